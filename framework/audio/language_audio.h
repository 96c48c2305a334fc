// Voice lookup by name for the game's speaking characters.
#pragma once

#include <string>

#include "framework/audio/audio_controller_base.h"

namespace kelo {

class LanguageAudio {
 public:
  // The clip for `name` in the current language (or the common sound of that name). `multilanguage` is
  // kept for callers; every name is looked up the same way.
  static lumo::ClipPtr GetSoundByName(const std::string& name, bool multilanguage = true) {
    (void)multilanguage;
    return AudioControllerBase::GetSound(name);
  }
};

}  // namespace kelo
