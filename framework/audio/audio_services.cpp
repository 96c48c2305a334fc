#include "framework/audio/audio_services.h"

#include <map>

#include "framework/audio/audio_source_component.h"
#include "framework/audio/vibration.h"
#include "framework/foundation/catched_exception.h"
#include "framework/foundation/delayed_call_handler.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/kelo_settings.h"
#include "framework/foundation/next_frame_call.h"
#include "framework/foundation/utils.h"
#include "framework/localization/localization_manager.h"
#include "framework/scenes/scene_loader_base.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/resources.h"

namespace kelo {
namespace {

struct ServiceState {
  AudioServices::Hooks hooks;
  std::map<std::string, lumo::ClipPtr> clips;  // the default lookup's cache, by exact name
};

ServiceState& S() {
  static ServiceState state;
  return state;
}

lumo::ClipPtr DefaultClip(const std::string& name) {
  auto& cache = S().clips;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  auto path = lumo::Resources::FindPath("Sounds/NonLanguage/" + name, lumo::kSoundExtensions);
  if (!path) return nullptr;
  lumo::ClipPtr clip = lumo::AudioClip::Load(path->string(), name);
  if (clip) cache[name] = clip;
  return clip;
}

}  // namespace

std::string AudioGroupIndex::GetDefaultNameGroup(int index) {
  switch (index) {
    case FX: return "FX";
    case VOICE: return "VOICE";
    case MUSIC: return "MUSIC";
    default: return "Id " + std::to_string(index);
  }
}

std::vector<AudioGroupSettings> AudioGroupIndex::DefaultList() {
  // The settings record's defaults: one list, so the two cannot drift apart.
  return KeloSettingsData{}.audio_groups;
}

AudioServices::Hooks& AudioServices::Get() { return S().hooks; }

void AudioServices::Reset() {
  S().hooks = Hooks{};
  S().clips.clear();
}

lumo::ClipPtr AudioServices::GetClip(const std::string& name) {
  if (name.empty()) return nullptr;
  if (auto& hook = Get().get_clip) return hook(name);
  // The localization manager serves the language's voice and the common sounds under one name space. Before
  // it has a storage (very early in the boot, or a program without languages) the common sounds are read
  // from their folder directly, so the click and the music never depend on the text tables.
  if (LocalizationManager::storage()) return LocalizationManager::GetSound(name);
  return DefaultClip(name);
}

void AudioServices::NextFrame(std::function<void()> job) {
  if (auto& hook = Get().next_frame) return hook(std::move(job));
  NextFrameCall::Add(job ? Action(std::move(job)) : Action());
}

void AudioServices::SavePrefsNextFrame() {
  if (auto& hook = Get().save_prefs_next_frame) return hook();
  // One save for any number of asks before the next run of the queue.
  NextFrameCall::SavePrefs();
}

void AudioServices::DelayedCallInScene(double seconds, std::function<void()> job) {
  if (auto& hook = Get().delayed_call_in_scene) return hook(seconds, std::move(job));
  // The scene runner dies with the scene, and the call with it, without calling back.
  if (job) DelayedCallHandler::Invoke(nullptr, std::move(job), seconds, TimeMode::Scaled, RunOn::Scene);
}

bool AudioServices::IsLoadingLevel() {
  auto& hook = Get().is_loading_level;
  return hook ? hook() : SceneLoaderBase::IsLoadingLevel();
}

bool AudioServices::IsEditor() {
  auto& hook = Get().is_editor;
  return hook ? hook() : lumo::Application::IsDevelopmentBuild();
}

void AudioServices::MuteAdsSounds(bool mute) {
  if (auto& hook = Get().mute_ads_sounds) hook(mute);
}

void AudioServices::Vibrate(int milliseconds) {
  if (auto& hook = Get().vibrate) return hook(milliseconds);
  Vibration::Vibrate(milliseconds);
}

std::vector<AudioGroupSettings> AudioServices::GroupSettings() {
  auto& hook = Get().group_settings;
  return hook ? hook() : KeloSettings::settings().audio_groups;
}

std::string AudioServices::ClickButtonSound() {
  auto& hook = Get().click_btn_sound;
  return hook ? hook() : KeloSettings::settings().click_btn_sound;
}

bool AudioServices::AudioControllerDebug() {
  auto& hook = Get().audio_controller_debug;
  return hook ? hook() : KeloSettings::settings().audio_controller_debug;
}

void AudioServices::LogAudio(std::string_view text) { KeloDebugExtensions::Log(KeloDebug::Audio, text); }

void AudioServices::ErrorAudio(std::string_view text) { KeloDebugExtensions::Error(KeloDebug::Audio, text); }

void AudioServices::ClipLog(const AudioSourceComponent* source, std::string_view clip, std::string_view message,
                            ClipLogKind kind) {
  if (kind == ClipLogKind::Plain && !AudioControllerDebug()) return;
  std::string line = "Audio: " + (source ? source->name() : std::string("source is missing")) + " [" +
                     std::string(clip) + "] " + std::string(message);
  if (kind == ClipLogKind::Error)
    lumo::Log::Error(line);
  else
    lumo::Log::Info(line);
}

void AudioServices::LogException(std::string_view prefix, std::exception_ptr failure) {
  Utils::LogException(failure, prefix);
}

}  // namespace kelo
