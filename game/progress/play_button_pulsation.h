// The pulse of the main menu's play button: four quick swells, then a rest, for ever.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/tween.h"

namespace game {

// Pulses its object: a 0.25 s swell to 1.4 times the local scale at creation, played four times back and
// forth, then a 2 s rest, for ever. Starts when the object wakes; stops with the object.
class PlayButtonPulsation final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayButtonPulsation"; }

  static constexpr float kSwell = 1.4f;
  static constexpr double kSwellSeconds = 0.25;
  static constexpr int kSwells = 4;
  static constexpr double kRestSeconds = 2.0;

  void Awake() override;
  void OnDestroy() override;

  // The running pulse (tests).
  const lumo::Sequence& pulse() const { return pulse_; }

 private:
  lumo::Sequence pulse_;
};

}  // namespace game
