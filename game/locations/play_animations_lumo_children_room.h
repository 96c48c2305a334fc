// The kid room's location scene, as far as the toy-search level reads it: whether Lumo waits for the
// wrapped candy to be handed to him.
#pragma once

#include "game/locations/play_animation_base.h"

namespace game {

class PlayAnimationsLumoChildrenRoom : public PlayAnimationBase {
 public:
  std::string_view TypeName() const override { return "PlayAnimationsLumoChildrenRoom"; }
  bool IsWillCandy = false;
};

}  // namespace game
