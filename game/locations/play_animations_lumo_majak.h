// What the toy-search level asks of the lighthouse scene: the dialogue of a dialogue toy's first placement,
// and the finale once every toy is in the album. The lighthouse scene derives from it.
#pragma once

#include "game/locations/play_animation_base.h"

namespace game {

class Toy;

class PlayAnimationsLumoMajak : public PlayAnimationBase {
 public:
  std::string_view TypeName() const override { return "PlayAnimationsLumoMajak"; }
  // Runs the toy's dialogue; it marks the toy and hands it back to the level's OnOverShadow itself.
  virtual void Dialog(Toy& toy) = 0;
  // The finale; it switches scenes itself.
  virtual void Dialog2(Toy& toy) = 0;
};

}  // namespace game
