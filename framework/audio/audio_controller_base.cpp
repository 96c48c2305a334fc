/*
 * Keeps the one set of audio groups and the main volume, and turns sound names or clips into
 * handlers that callers configure and start. All state sits in a single function-local object, and
 * the calls that need it start the controller on first use. Play requests resolve clips and pauses
 * into a handler, while volume, mute and stop requests fan out to the groups. Scene loading events
 * switch a flag that says whether new sounds are valid, and a screen cover can also stop
 * everything but music.
 */
#include "framework/audio/audio_controller_base.h"

#include <cmath>
#include <stdexcept>

#include "framework/foundation/pause_manager.h"
#include "framework/scenes/scene_loader_base.h"
#include "platform/engine.h"
#include "platform/json.h"
#include "platform/prefs.h"

namespace kelo {
namespace {

struct ControllerState {
  bool initialized = false;
  bool valid_play = true;
  bool release_on_change_scene = true;
  // The id handed out on subscribing; ResetForTests needs it to unsubscribe.
  int progress_subscription = 0;
  // A group's position is its index in GetGroup. Each group is held by pointer, so the raw
  // pointers given out survive growth of the vector and end with ResetForTests.
  std::vector<std::unique_ptr<AudioStreamContainer>> groups;
};

// The state is built on first call, so it does not depend on the order in which static objects of
// other files are set up.
ControllerState& C() {
  static ControllerState state;
  return state;
}

ControllerState& Ready() {
  if (!C().initialized) AudioControllerBase::Init();
  return C();
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

void AudioControllerBase::Init() {
  ControllerState& s = C();
  if (s.initialized) return;
  // Set before the rest of the work, so a set-up call that comes back through Ready does not run
  // Init a second time.
  s.initialized = true;
  s.valid_play = true;
  float main_volume = lumo::Prefs::GetFloat(main_volume_settings_pref, 1.0f);
  lumo::AudioListener::SetVolume(main_volume);
  // An app pause that came before the first sound still holds: the set-up never lifts it.
  lumo::AudioListener::SetPause(PauseManager::IsPaused());
  // Below 0.01 counts as silent for ads, as in SetVolume. IsMuted is stricter and needs exactly 0.
  if (main_volume < 0.01f) AudioServices::MuteAdsSounds(true);
  auto settings = AudioServices::GroupSettings();
  for (std::size_t i = 0; i < settings.size(); ++i)
    s.groups.push_back(
        std::make_unique<AudioStreamContainer>(settings[i], AudioGroupIndex::GetDefaultNameGroup(static_cast<int>(i))));
  // A free function: the event holds it once however often the controller starts, and finds it to remove.
  SceneLoaderBase::screenObscured().Add(Action::Of(&AudioControllerBase::ScreenObscured));
  // A lambda cannot be found again by comparison, so the returned id is kept for removal.
  s.progress_subscription = SceneLoaderBase::AddLoadProgressChange(
      [](float progress) { AudioControllerBase::LoadProgressChanged(progress); });
}

bool AudioControllerBase::Initialized() { return C().initialized; }

void AudioControllerBase::ResetForTests() {
  ControllerState& s = C();
  for (auto& group : s.groups) {
    // Loops over a copy of the list, so a stream that leaves its group while stopping does not
    // disturb the iteration.
    auto streams = group->Elements();
    for (auto& stream : streams) stream->Stop();
  }
  if (s.initialized) {
    SceneLoaderBase::screenObscured().Remove(Action::Of(&AudioControllerBase::ScreenObscured));
    SceneLoaderBase::RemoveLoadProgressChange(s.progress_subscription);
  }
  // Drops the groups and clears the initialized flag, so the next call through Ready starts from
  // the preferences again.
  s = ControllerState{};
}

// ---------------------------------------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------------------------------------

AudioHandler AudioControllerBase::Play(const std::vector<std::string>& sound) {
  if (sound.empty()) {
    AudioServices::ErrorAudio("ArgumentNull - Audio clip names can not be empty!");
    return AudioHandler();
  }
  if (sound.size() == 1) {
    lumo::ClipPtr clip = GetSound(sound.front());
    return clip ? AudioHandler({clip}) : AudioHandler();
  }
  std::vector<lumo::ClipPtr> clips;
  // pauses[i] is the silence before clips[i], with one optional extra entry for silence after the
  // last clip. For pause 0.5, "a", pause 1, pause 0.5, "b", pause 2 the clips are a, b and the
  // pauses 0.5, 1.5, 2.
  std::vector<float> pauses;
  double sum = 0;
  for (const std::string& entry : sound) {
    if (entry.starts_with(PAUSE)) {
      // A pause entry that does not read as a number adds nothing; an endless or undefined one is refused.
      auto seconds = lumo::ParseNumber(std::string_view(entry).substr(PAUSE.size()));
      if (seconds && !std::isfinite(*seconds)) {
        AudioServices::ErrorAudio("A pause must last a finite time: \"" + entry + "\" counts as 0");
        seconds.reset();
      }
      if (seconds) sum += *seconds;
      continue;
    }
    // A name without a clip is dropped but the running sum is kept, so the pauses around it merge:
    // pause 1, a missing name, pause 2, "b" makes b wait 3 seconds.
    if (lumo::ClipPtr clip = GetSound(entry)) {
      pauses.push_back(static_cast<float>(sum));
      clips.push_back(clip);
      sum = 0;
    }
  }
  if (clips.empty()) {
    AudioServices::ErrorAudio("No sound was found for a queue! Sound Names: " + JoinNames(sound));
    return AudioHandler();
  }
  if (sum > 0) pauses.push_back(static_cast<float>(sum));
  AudioHandler handler(std::move(clips));
  handler.Intervals(std::move(pauses));
  return handler;
}

AudioHandler AudioControllerBase::Play(const std::vector<lumo::ClipPtr>& clip) {
  if (clip.empty()) {
    AudioServices::ErrorAudio("ArgumentNull - AudioClips can not be empty!");
    return AudioHandler();
  }
  if (!clip.front()) {
    AudioServices::ErrorAudio("You're trying to play a NULL AudioClip! Check it.");
    return AudioHandler();
  }
  return AudioHandler(clip);
}

AudioHandler AudioControllerBase::PlayRandom(const std::vector<std::string>& sound) {
  // Play reports the empty list and returns an empty handler; going on would index into nothing.
  if (sound.empty()) return Play(sound);
  return Play(std::vector<std::string>{
      sound[static_cast<std::size_t>(lumo::Random::Range(0, static_cast<int>(sound.size())))]});
}

AudioHandler AudioControllerBase::PlayRandom(const std::vector<lumo::ClipPtr>& clip) {
  if (clip.empty()) return Play(clip);
  return Play(std::vector<lumo::ClipPtr>{
      clip[static_cast<std::size_t>(lumo::Random::Range(0, static_cast<int>(clip.size())))]});
}

PlayingSound AudioControllerBase::PlayMusic(const std::string& name, float volume, bool loop) {
  return Play(std::vector<std::string>{name})
      .Group(AudioGroupIndex::MUSIC)
      .Volume(volume)
      .AllowDuplicate(false)
      .Loop(loop)
      .Start();
}

PlayingSound AudioControllerBase::PlayMusic(lumo::ClipPtr clip, float volume, bool loop) {
  // A null clip is still wrapped in a list, so Play reports it and the chain continues on an empty
  // handler.
  return Play(std::vector<lumo::ClipPtr>{std::move(clip)})
      .Group(AudioGroupIndex::MUSIC)
      .Volume(volume)
      .AllowDuplicate(false)
      .Loop(loop)
      .Start();
}

PlayingSound AudioControllerBase::PlayVoice(const std::string& snd_name, float volume_override, bool loop) {
  return Play(std::vector<std::string>{snd_name})
      .Group(AudioGroupIndex::VOICE)
      .Volume(volume_override)
      .AllowDuplicate(false)
      .Loop(loop)
      .Start();
}

// ---------------------------------------------------------------------------------------------------------
// Control
// ---------------------------------------------------------------------------------------------------------

void AudioControllerBase::SetVolume(float volume, SavePrefs save_prefs) {
  // Must come first: a first-time Init loads the saved volume and would overwrite the one set
  // here.
  Ready();
  lumo::AudioListener::SetVolume(volume);
  // Without saving, the change touches the listener alone: the stored volume and the muting of ads
  // stay as they were.
  if (save_prefs == SavePrefs::Yes) {
    lumo::Prefs::SetFloat(main_volume_settings_pref, volume);
    AudioServices::SavePrefsNextFrame();
    AudioServices::MuteAdsSounds(volume < 0.01f);
  }
}

float AudioControllerBase::GetVolume() {
  Ready();
  return lumo::AudioListener::Volume();
}

// Unmuting sets full volume, not the level from before: 0.4, muted and unmuted, becomes 1.
void AudioControllerBase::Mute(bool main_mute, SavePrefs save_prefs) { SetVolume(main_mute ? 0.0f : 1.0f, save_prefs); }
bool AudioControllerBase::IsMuted() { return GetVolume() == 0.0f; }

void AudioControllerBase::Pause(bool param) {
  // Init sets the pause from PauseManager, so it has to run before the requested value is applied.
  Ready();
  lumo::AudioListener::SetPause(param);
}

bool AudioControllerBase::IsPaused() {
  Ready();
  return lumo::AudioListener::Paused();
}

void AudioControllerBase::SetSoundsVolume(float volume, SavePrefs save_prefs) {
  for (auto* g : GetGroups(false)) g->SetVolume(volume, save_prefs);
}

void AudioControllerBase::SetMusicVolume(float volume, SavePrefs save_prefs) {
  for (auto* g : GetGroups(true)) g->SetVolume(volume, save_prefs);
}

void AudioControllerBase::MuteAllStreams(bool mute, SavePrefs save_prefs) {
  for (auto* g : GetGroups()) g->Mute(mute, save_prefs);
}

void AudioControllerBase::EnableSounds(bool enable, SavePrefs save_prefs) { MuteAllStreams(!enable, save_prefs); }

// Returns the total of what the groups report, asking every group even after one has found the
// sound.
int AudioControllerBase::StopSound(std::string_view snd_name, float fade_duration) {
  int sum = 0;
  for (auto* g : GetGroups()) sum += g->StopSound(snd_name, fade_duration);
  return sum;
}

void AudioControllerBase::Release(bool leave_music) {
  if (leave_music) return ReleaseLeaveMusic();
  for (auto* g : GetGroups()) g->StopSounds(0);
}

void AudioControllerBase::ReleaseLeaveMusic() {
  for (auto* g : GetGroups(false)) g->StopSounds(0);
}

void AudioControllerBase::ReleaseOnChangeScene(bool enabled) { Ready().release_on_change_scene = enabled; }

// ---------------------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------------------

AudioStreamContainer& AudioControllerBase::GetGroup(int index) {
  // An index outside the configured groups throws instead of returning a fallback, so callers must
  // pass one that exists.
  auto& groups = Ready().groups;
  if (index < 0 || index >= static_cast<int>(groups.size()))
    throw std::out_of_range("AudioControllerBase::GetGroup: no audio group " + std::to_string(index));
  return *groups[static_cast<std::size_t>(index)];
}

std::vector<AudioStreamContainer*> AudioControllerBase::GetGroups() {
  std::vector<AudioStreamContainer*> out;
  for (auto& g : Ready().groups) out.push_back(g.get());
  return out;
}

std::vector<AudioStreamContainer*> AudioControllerBase::GetGroups(bool music_like) {
  std::vector<AudioStreamContainer*> out;
  for (auto& g : Ready().groups)
    if (g->IsMusicLike() == music_like) out.push_back(g.get());
  return out;
}

lumo::ClipPtr AudioControllerBase::GetSound(const std::string& snd_name) { return AudioServices::GetClip(snd_name); }

bool AudioControllerBase::IsEnabledSounds() {
  // Sound counts as enabled only if the main volume is not zero and at least one group is unmuted;
  // with no groups the answer is false.
  if (GetVolume() == 0.0f) return false;
  for (auto* g : GetGroups())
    if (!g->IsMuted()) return true;
  return false;
}

bool AudioControllerBase::IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence) {
  for (auto* g : GetGroups())
    if (g->IsSoundPlaying(snd_name, searchInWholeSequence)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Scene seam
// ---------------------------------------------------------------------------------------------------------

void AudioControllerBase::ScreenObscured() {
  ControllerState& s = Ready();
  // Refuse first: a stop callback of the release that asks for a new sound is behind the cover too.
  s.valid_play = false;
  if (s.release_on_change_scene) ReleaseLeaveMusic();
}

// Each report sets the flag afresh: 0.5 still refuses, 0.51 allows, and a later low value refuses
// again.
void AudioControllerBase::LoadProgressChanged(float progress) { Ready().valid_play = progress > 0.5f; }

bool AudioControllerBase::IsValidPlay() {
  ControllerState& s = Ready();
  // Lifts a refusal left over when no progress above one half was reported, once no level is
  // loading. This query therefore changes the state it reads.
  if (!s.valid_play && !AudioServices::IsLoadingLevel()) s.valid_play = true;
  return s.valid_play;
}

}  // namespace kelo
