// An engine audio source as a component, so a source "sits on" an object: the groups keep their pooled
// sources on their holder objects, and callers may start sounds on sources of their own objects.
#pragma once

#include <string_view>

#include "platform/audio.h"
#include "platform/engine.h"

namespace kelo {

// Owns one platform audio source; destroying the component stops its sound (with the mixer's short fade).
// The source does not play when it wakes.
class AudioSourceComponent final : public lumo::Component {
 public:
  std::string_view TypeName() const override { return "AudioSource"; }
  // The source.
  lumo::AudioSource& source() { return source_; }
  const lumo::AudioSource& source() const { return source_; }

 private:
  lumo::AudioSource source_;
};

}  // namespace kelo
