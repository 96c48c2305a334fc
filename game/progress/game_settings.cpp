#include "game/progress/game_settings.h"

#include <utility>
#include <vector>

#include "framework/audio/vibration.h"
#include "platform/app.h"
#include "platform/audio.h"

namespace game {
namespace {

template <class Arg>
struct Listeners {
  struct Entry {
    int id;
    std::function<void(Arg)> fn;
  };
  std::vector<Entry> entries;
  int next = 0;
  int Add(std::function<void(Arg)> fn) {
    entries.push_back({++next, std::move(fn)});
    return next;
  }
  void Remove(int id) { std::erase_if(entries, [id](const Entry& e) { return e.id == id; }); }
  void Raise(Arg value) {
    auto snapshot = entries;
    for (auto& e : snapshot) {
      try {
        if (e.fn) e.fn(value);
      } catch (const std::exception& ex) {
        lumo::Log::Exception(std::string("GameSettings: ") + ex.what());
      }
    }
  }
};

struct State {
  Listeners<float> music_volume;
  Listeners<float> sounds_volume;
  bool muted = false;
  float music_volume_before_mute = 1.0f;
  float sounds_volume_before_mute = 1.0f;
};

State& S() {
  static State state;
  return state;
}

// The group names the audio framework routes streams to.
lumo::AudioGroup Music() { return lumo::AudioGroup::Named("MUSIC"); }
lumo::AudioGroup Fx() { return lumo::AudioGroup::Named("FX"); }

}  // namespace

int GameSettings::AddMusicVolumeChanged(std::function<void(float)> handler) { return S().music_volume.Add(std::move(handler)); }
void GameSettings::RemoveMusicVolumeChanged(int id) { S().music_volume.Remove(id); }
int GameSettings::AddSoundsVolumeChanged(std::function<void(float)> handler) { return S().sounds_volume.Add(std::move(handler)); }
void GameSettings::RemoveSoundsVolumeChanged(int id) { S().sounds_volume.Remove(id); }
int GameSettings::AddVibroEnabled(std::function<void(bool)> handler) {
  return kelo::Vibration::SubscribeVibroEnabled(std::move(handler));
}
void GameSettings::RemoveVibroEnabled(int id) { kelo::Vibration::UnsubscribeVibroEnabled(id); }
int GameSettings::AddSoundsEnabled(std::function<void(bool)>) { return 0; }
int GameSettings::AddMusicEnabled(std::function<void(bool)>) { return 0; }

bool GameSettings::IsVibroEnabled() { return kelo::Vibration::IsEnabled(); }
void GameSettings::EnableVibro(bool param) { kelo::Vibration::SetEnabled(param, kelo::Vibration::SaveSettings::Yes); }
bool GameSettings::IsSoundsEnabled() { return !S().muted; }
bool GameSettings::IsMusicEnabled() { return IsSoundsEnabled(); }

void GameSettings::EnableSounds(bool param) {
  State& s = S();
  if (param == !s.muted) return;
  if (!param) {
    s.music_volume_before_mute = Music().Volume();
    s.sounds_volume_before_mute = Fx().Volume();
    Music().SetVolume(0);
    Fx().SetVolume(0);
  } else {
    Music().SetVolume(s.music_volume_before_mute);
    Fx().SetVolume(s.sounds_volume_before_mute);
  }
  s.muted = !param;
}
void GameSettings::EnableMusic(bool param) { EnableSounds(param); }

float GameSettings::GetMusicVol() { return S().muted ? S().music_volume_before_mute : Music().Volume(); }
void GameSettings::SetMusicVol(float param) {
  if (S().muted)
    S().music_volume_before_mute = param;
  else
    Music().SetVolume(param);
  S().music_volume.Raise(param);
}
float GameSettings::GetSoundsVol() { return S().muted ? S().sounds_volume_before_mute : Fx().Volume(); }
void GameSettings::SetSoundsVol(float param) {
  if (S().muted)
    S().sounds_volume_before_mute = param;
  else
    Fx().SetVolume(param);
  S().sounds_volume.Raise(param);
}

std::string GameSettings::GetCurrentLang() {
  return std::string(lumo::SystemLanguageName(lumo::Application::GetSystemLanguage()));
}
void GameSettings::SetCurrentLang(const std::string&) {}

void GameSettings::ResetForTests() { S() = State{}; }

}  // namespace game
