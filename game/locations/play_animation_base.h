// What every location scene offers the toy-search level: Lumo saying a phrase.
#pragma once

#include <string_view>

#include "platform/audio.h"
#include "platform/engine.h"

namespace game {

class PlayAnimationBase : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayAnimationBase"; }
  // Lumo speaks `aClip`. A scene without a character says nothing.
  virtual void Says(lumo::ClipPtr aClip) { (void)aClip; }
};

}  // namespace game
