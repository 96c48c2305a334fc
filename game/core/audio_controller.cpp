/*
 * Turns the game's StreamGroup into the integer index the framework works with and passes each
 * call on, keeping no state of its own. Questions, volumes, mutes and stops go to the group's
 * container or the base class. The PlaySound forms build a handler with Play, set group, volume
 * and loop on it, and call Start last, since that is what sets the sound going.
 */
#include "game/core/audio_controller.h"

namespace game {
namespace {

// The enumerator's value is the group's place in the framework's list, so FX is 0, VOICE 1 and
// MUSIC 2; reordering the enumeration would send sounds to other groups.
int Index(StreamGroup group) { return static_cast<int>(group); }

}  // namespace

kelo::AudioStreamContainer& AudioController::GetGroup(StreamGroup group) {
  return kelo::AudioControllerBase::GetGroup(Index(group));
}

void AudioController::SetStreamsVolume(StreamGroup group, float volume) {
  GetGroup(group).SetVolume(volume, kelo::SavePrefs::No);
}

void AudioController::SetStreamsVolume(float volume, bool is_music) {
  if (is_music)
    SetMusicVolume(volume, kelo::SavePrefs::No);
  else
    SetSoundsVolume(volume, kelo::SavePrefs::No);
}

void AudioController::MuteStreams(StreamGroup group, bool param, kelo::SavePrefs save_prefs) {
  GetGroup(group).Mute(param, save_prefs);
}

// The flag is turned round, because the container knows only muting: true becomes Mute(false).
void AudioController::EnableMusic(bool param) { GetGroup(StreamGroup::MUSIC).Mute(!param, kelo::SavePrefs::Yes); }

float AudioController::GetGroupVolume(StreamGroup group) { return GetGroup(group).Volume(); }

int AudioController::StopSound(const std::string& snd_name, StreamGroup group) {
  return GetGroup(group).StopSound(snd_name, 0);
}

void AudioController::Release(StreamGroup group) { GetGroup(group).StopSounds(0); }

bool AudioController::IsSoundPlaying(const std::string& snd_name, StreamGroup group) {
  return GetGroup(group).IsSoundPlaying(snd_name, false);
}

kelo::PlayingSound AudioController::PlaySound(const std::string& snd_name, StreamGroup group, float volume_override,
                                              bool loop) {
  return Play(std::vector<std::string>{snd_name}).Group(Index(group)).Volume(volume_override).Loop(loop).Start();
}

kelo::PlayingSound AudioController::PlaySound(lumo::ClipPtr clip, StreamGroup group, float volume_override, bool loop) {
  return Play(std::vector<lumo::ClipPtr>{std::move(clip)})
      .Group(Index(group))
      .Volume(volume_override)
      .Loop(loop)
      .Start();
}

kelo::PlayingSound AudioController::PlaySound(const std::vector<lumo::ClipPtr>& clips, StreamGroup group,
                                              std::vector<float> intervals, float volume_override, bool loop) {
  // The caller's list of intervals goes on unchanged, whereas the form taking names builds one
  // from a single number.
  return Play(clips).Group(Index(group)).Volume(volume_override).Loop(loop).Intervals(std::move(intervals)).Start();
}

kelo::PlayingSound AudioController::PlaySound(const std::vector<std::string>& snd_names, StreamGroup group,
                                              float interval, float volume_override, bool loop) {
  kelo::AudioHandler handler = Play(snd_names);
  handler.Group(Index(group)).Volume(volume_override).Loop(loop);
  // Three names with an interval of 0.5 give {0.5, 0.5, 0.5}. At zero or below no intervals are
  // added at all.
  if (interval > 0) handler.AddIntervals(std::vector<float>(snd_names.size(), interval));
  return handler.Start();
}

double AudioController::PlaySound(const std::string& snd_name, StreamGroup group, float volume_override, bool loop,
                                  kelo::AudioSourceComponent* custom_src, float pitch,
                                  std::function<void()> on_complete) {
  kelo::AudioHandler handler = Play(std::vector<std::string>{snd_name});
  handler.Group(Index(group)).Volume(volume_override).Loop(loop).Pitch(pitch);
  // An empty function is not handed over, so callers may pass nullptr when they need no notice.
  if (on_complete) handler.OnComplete(std::move(on_complete));
  // The time left is read straight after the start, so the result is a snapshot and not a handle
  // to the sound.
  return handler.Start(custom_src).TimeLeft();
}

double AudioController::PlaySound(lumo::ClipPtr clip, StreamGroup group, float volume_override, bool loop,
                                  kelo::AudioSourceComponent* custom_src, float pitch,
                                  std::function<void()> on_complete) {
  kelo::AudioHandler handler = Play(std::vector<lumo::ClipPtr>{std::move(clip)});
  handler.Group(Index(group)).Volume(volume_override).Loop(loop).Pitch(pitch);
  if (on_complete) handler.OnComplete(std::move(on_complete));
  return handler.Start(custom_src).TimeLeft();
}

namespace Audio {

bool Common::IsMusicLikeGroup(StreamGroup group) { return AudioController::GetGroup(group).IsMusicLike(); }

bool Common::IsGroupSettingsMuted(StreamGroup group) {
  // Only the MUSIC and FX flags are consulted. A VOICE group that is not music-like therefore
  // reports the FX flag, even if VOICE itself was muted through MuteStreams.
  return AudioController::GetGroup(IsMusicLikeGroup(group) ? StreamGroup::MUSIC : StreamGroup::FX).IsMuted();
}

float Common::GetGroupVolume(StreamGroup group) { return AudioController::GetGroup(group).Volume(); }

bool Common::IsSoloGroup(StreamGroup group) { return AudioController::GetGroup(group).Solo(); }

}  // namespace Audio

kelo::AudioStreamContainer& AudioHandlerExtensions::Container(StreamGroup type) {
  return AudioController::GetGroup(type);
}

kelo::AudioHandler& AudioHandlerExtensions::Group(kelo::AudioHandler& handler, StreamGroup group) {
  // Passes on the reference from the handler's own Group, so further settings can be chained to
  // the call.
  return handler.Group(static_cast<int>(group));
}

}  // namespace game
