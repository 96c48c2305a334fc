/*
 * Forwards settings calls to the audio groups, the vibration service and the localization manager.
 * Handlers are registered on the service's own event, so an id is valid only for the remove
 * function paired with its add. Setters ask the service to save at once. Sounds and music have
 * separate volumes but share one mute switch.
 */
#include "game/progress/game_settings.h"

#include <utility>

#include "framework/audio/vibration.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "game/core/audio_controller.h"

namespace game {
namespace {

// The group is looked up on each call and no reference is kept here.
kelo::AudioStreamContainer& Music() { return AudioController::GetGroup(StreamGroup::MUSIC); }
kelo::AudioStreamContainer& Fx() { return AudioController::GetGroup(StreamGroup::FX); }

}  // namespace

std::uint64_t GameSettings::AddMusicVolumeChanged(std::function<void(float)> handler) {
  return static_cast<std::uint64_t>(Music().OnGroupVolumeChanged.Add(std::move(handler)));
}
void GameSettings::RemoveMusicVolumeChanged(std::uint64_t id) { Music().OnGroupVolumeChanged.Remove(id); }
std::uint64_t GameSettings::AddSoundsVolumeChanged(std::function<void(float)> handler) {
  return static_cast<std::uint64_t>(Fx().OnGroupVolumeChanged.Add(std::move(handler)));
}
void GameSettings::RemoveSoundsVolumeChanged(std::uint64_t id) { Fx().OnGroupVolumeChanged.Remove(id); }

std::uint64_t GameSettings::AddVibroEnabled(std::function<void(bool)> handler) {
  return kelo::Vibration::OnVibroEnabled.Add(std::move(handler));
}
void GameSettings::RemoveVibroEnabled(std::uint64_t id) { kelo::Vibration::OnVibroEnabled.Remove(id); }

// The handler is discarded without being called, and 0 is no subscription; the matching removes
// ignore whatever id they get.
std::uint64_t GameSettings::AddSoundsEnabled(std::function<void(bool)>) { return 0; }
std::uint64_t GameSettings::AddMusicEnabled(std::function<void(bool)>) { return 0; }
void GameSettings::RemoveSoundsEnabled(std::uint64_t) {}
void GameSettings::RemoveMusicEnabled(std::uint64_t) {}

bool GameSettings::IsVibroEnabled() { return kelo::Vibration::IsEnabled(); }
void GameSettings::EnableVibro(bool param) { kelo::Vibration::SetEnabled(param, kelo::SavePrefs::Yes); }

// The FX group stands for all groups, because EnableSounds mutes them together.
bool GameSettings::IsSoundsEnabled() { return !Fx().IsMuted(); }
bool GameSettings::IsMusicEnabled() { return IsSoundsEnabled(); }
// The argument is inverted: true means enabled, so MuteAllStreams receives false. EnableMusic
// comes here too, so turning music off also silences the effects.
void GameSettings::EnableSounds(bool param) { AudioController::MuteAllStreams(!param, kelo::SavePrefs::Yes); }
void GameSettings::EnableMusic(bool param) { EnableSounds(param); }

float GameSettings::GetMusicVol() { return Music().Volume(); }
void GameSettings::SetMusicVol(float param) { Music().SetVolume(param, kelo::SavePrefs::Yes); }
float GameSettings::GetSoundsVol() { return Fx().Volume(); }
void GameSettings::SetSoundsVol(float param) { Fx().SetVolume(param, kelo::SavePrefs::Yes); }

std::string GameSettings::GetCurrentLang() { return kelo::LanguageName(kelo::LocalizationManager::GetLanguage()); }
void GameSettings::SetCurrentLang(const std::string&) {}

}  // namespace game
