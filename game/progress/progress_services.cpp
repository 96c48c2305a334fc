#include "game/progress/progress_services.h"

#include <optional>

#include "framework/audio/audio_controller_base.h"
#include "framework/scenes/scene_loader_base.h"
#include "game/core/scene_loader.h"
#include "game/core/scenes.h"
#include "platform/app.h"

namespace game::progress_services {
namespace {

// The index of the music group in the project's audio groups.
constexpr int kMusicGroup = 2;

}  // namespace

bool SwitchToScene(std::string_view name) {
  if (IsSwitching()) {
    lumo::Log::Info("Scene change to \"" + std::string(name) + "\" refused: another change runs");
    return false;
  }
  std::optional<Scenes> scene = ParseScene(name);
  // The loader answers no transition for a change it turns down (no scene, "None"): that is no switch.
  kelo::SceneLoaderBase::Transition started =
      scene && *scene != Scenes::None
          ? SceneLoader::SwitchToScene(*scene)  // with the game's screen-fill cover when an advert is due
          : kelo::SceneLoaderBase::SwitchToScene(std::string(name));
  return started != nullptr;
}

bool IsSwitching() { return kelo::SceneLoaderBase::IsLoadingLevel(); }

void PlayMusic(std::string_view name, float volume, bool loop) {
  kelo::AudioControllerBase::PlayMusic(std::string(name), volume, loop);
}

void Release(LeaveMusic leave_music) { kelo::AudioControllerBase::Release(leave_music == LeaveMusic::Yes); }

void SetMusicVolume(float volume, SavePrefs save_prefs) {
  kelo::AudioControllerBase::SetMusicVolume(volume, save_prefs);
}

std::string PlayingMusic() {
  for (const kelo::PlayingSound& sound : kelo::AudioControllerBase::GetGroup(kMusicGroup).GetAllPlaying())
    if (sound.IsPlaying() && sound.Clip()) return sound.Clip()->Name();
  return {};
}

void ResetForTests() {}

}  // namespace game::progress_services
