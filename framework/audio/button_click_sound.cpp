/*
 * Ties a button's click to a fixed sound and a vibration; Awake adds the listener and OnDestroy
 * removes it by its stored id.
 */
#include "framework/audio/button_click_sound.h"

#include "framework/audio/audio_controller_base.h"
#include "platform/ui.h"

namespace kelo {

void ButtonClickSound::Play() {
  AudioControllerBase::Play(std::vector<std::string>{AudioServices::ClickButtonSound()})
      .Group(AudioGroupIndex::FX)
      .IgnorePause(true)
      .Start();
  AudioServices::Vibrate(20);
}

void ButtonClickSound::Awake() {
  if (auto* button = gameObject()->GetComponent<lumo::Button>())
    listener_ = button->onClick.AddListener([] { Play(); });
}

void ButtonClickSound::OnDestroy() {
  if (auto* button = gameObject()->GetComponent<lumo::Button>()) button->onClick.RemoveListener(listener_);
}

}  // namespace kelo
