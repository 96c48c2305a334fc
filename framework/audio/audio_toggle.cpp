/*
 * Connects a toggle control to the sound, vibration or group mute setting chosen by ToggleType.
 * Awake hides kinds that do not apply or adds the listener, OnEnable shows the current state, and
 * OnChanged writes a change back. ShownState and OnChanged must agree for each kind, or the toggle
 * would show the opposite of what it sets.
 */
#include "framework/audio/audio_toggle.h"

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/vibration.h"
#include "platform/app.h"
#include "platform/ui.h"

namespace kelo {

void AudioToggle::Awake() {
  // Vibration calls do nothing off Android, so that toggle is hidden there. Hidden kinds return
  // before a listener is added.
  bool hidden = ToggleType == Toggles::MusicDeprecated ||
                (ToggleType == Toggles::Vibro && lumo::Application::Platform() != lumo::RuntimePlatform::Android);
  if (hidden) {
    gameObject()->SetActive(false);
    return;
  }
  if (auto* toggle = gameObject()->GetComponent<lumo::Toggle>())
    listener_ = toggle->onValueChanged.AddListener([this](bool on) { OnChanged(on); });
}

void AudioToggle::OnEnable() {
  auto* toggle = gameObject()->GetComponent<lumo::Toggle>();
  if (!toggle) return;
  // Without this guard, a change event raised by SetIsOn would reach OnChanged and write, and for
  // some kinds save, a state that was only being displayed.
  active = false;
  toggle->SetIsOn(ShownState());
  active = true;
}

void AudioToggle::OnDestroy() {
  if (auto* toggle = gameObject()->GetComponent<lumo::Toggle>()) toggle->onValueChanged.RemoveListener(listener_);
}

bool AudioToggle::ShownState() const {
  switch (ToggleType) {
    // Only a volume of exactly 0 shows as off; 0.01 still counts as sound on.
    case Toggles::Sounds: return AudioControllerBase::GetVolume() == 0.0f;
    case Toggles::Vibro: return !Vibration::IsEnabled();
    case Toggles::FX: return AudioControllerBase::GetGroup(AudioGroupIndex::FX).IsMuted();
    case Toggles::Music: return AudioControllerBase::GetGroup(AudioGroupIndex::MUSIC).IsMuted();
    case Toggles::Voice: return AudioControllerBase::GetGroup(AudioGroupIndex::VOICE).IsMuted();
    case Toggles::MusicDeprecated: break;
  }
  return false;
}

void AudioToggle::OnChanged(bool param) {
  if (!active) return;
  switch (ToggleType) {
    case Toggles::Sounds: AudioControllerBase::Mute(param, SavePrefs::Yes); break;
    // Inverted because the toggle means "off": param true disables vibration, matching the
    // negation in ShownState.
    case Toggles::Vibro: Vibration::SetEnabled(!param, SavePrefs::Yes); break;
    case Toggles::FX: AudioControllerBase::GetGroup(AudioGroupIndex::FX).Mute(param, SavePrefs::No); break;
    case Toggles::Music: AudioControllerBase::GetGroup(AudioGroupIndex::MUSIC).Mute(param, SavePrefs::No); break;
    case Toggles::Voice: AudioControllerBase::GetGroup(AudioGroupIndex::VOICE).Mute(param, SavePrefs::No); break;
    case Toggles::MusicDeprecated: break;
  }
}

}  // namespace kelo
