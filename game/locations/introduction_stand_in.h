// Stands in for the first-run introduction until Lumo and Mama's scene exists: after a short pause it does
// the introduction's last step, marking the first run done and going to the map.
#pragma once

#include "game/locations/play_animation_base.h"

namespace game {

class IntroductionStandIn final : public PlayAnimationBase {
 public:
  std::string_view TypeName() const override { return "IntroductionStandIn"; }
  // Seconds from the start to the last step.
  double delay = 3;
  void Start() override;

 private:
  lumo::Routine Run();
};

}  // namespace game
