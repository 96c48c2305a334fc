// The click sound of controls: put ButtonClickSound on an object with a button and every click plays the
// project's click sound on FX (heard even while the listener is paused) with a short vibration.
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace kelo {

class ButtonClickSound final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ButtonClickSound"; }
  // Plays the settings' click_btn_sound by name on FX, ignoring the listener pause, and vibrates 20 ms.
  static void Play();

  void Awake() override;
  void OnDestroy() override;

 private:
  int listener_ = 0;
};

}  // namespace kelo
