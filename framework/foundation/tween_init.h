// TweenInit: the start-up glue of the tweening library.
//
// InitDefault (a guarded start-up function) sets the library's options — no recycling, safe mode on,
// errors only in the log — and subscribes OnPause to the pause manager. OnPause(true) pauses every tween
// and remembers the ones it paused; OnPause(false) plays exactly those again, so a tween that was paused
// before the app went to the background stays paused when it comes back.
#pragma once

#include <optional>
#include <vector>

#include "platform/tween.h"

namespace kelo {

class TweenInit {
 public:
  // The start-up function. Guarded.
  static void InitDefault();
  // The pause manager's pause event handler.
  static void OnPause(bool paused);
  // The tweens OnPause(true) paused, or none.
  static const std::optional<std::vector<lumo::Tween>>& pausedTweens();

  static void ResetForTests();
};

}  // namespace kelo
