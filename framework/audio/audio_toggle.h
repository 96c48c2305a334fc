// A settings toggle for sound: all sound, vibration, or one group. "On" means switched off or muted.
//
// The toggle reads its state each time it is enabled; the change events caused by that read are ignored
// (`active` is false meanwhile), so only the child's own taps act. The group toggles change the group for
// this run only; the Sounds and Vibro toggles are remembered.
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace kelo {

class AudioToggle final : public lumo::Behaviour {
 public:
  enum class Toggles : int { MusicDeprecated = 0, Sounds = 1, Vibro = 2, FX = 3, Music = 4, Voice = 5 };

  std::string_view TypeName() const override { return "AudioToggle"; }

  // What this toggle switches (set before the object wakes).
  Toggles ToggleType = Toggles::Sounds;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  // The state the toggle shows for its kind (true: switched off or muted).
  bool ShownState() const;
  // A change of the toggle to `param`.
  void OnChanged(bool param);

 private:
  bool active = false;
  int listener_ = 0;
};

}  // namespace kelo
