// The warning panel's first form: the no-connection message a scene change shows above the fade when the
// first scene cannot be loaded. The dialogue toolkit grows it into the full message box.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine.h"

namespace kelo {

class WarningPanel final : public lumo::Behaviour {
 public:
  // Resource path of the panel's template; without it a plain built-in panel is shown.
  static constexpr std::string_view prefab_path = "WarningPanel";

  std::string_view TypeName() const override { return "WarningPanel"; }

  // Shows the no-connection message; above the fade (last among the service views) when asked.
  static WarningPanel* ShowNoConnection(bool layer_above_fade = true, bool isOrderedView = true);
  // The panel shown last, or none.
  static WarningPanel* Current();

  // The panel's message text.
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace kelo
