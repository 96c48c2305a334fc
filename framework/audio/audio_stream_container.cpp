/*
 * Keeps the streams of one audio group in a single list and sends stops, queries, volume and mute
 * through it. New sounds take a stream from GetEmpty, and OnPrepareNewSound clears the way first
 * in groups with the SOLO rule. Stopping a stream can change the list and run callbacks, so the
 * loops that call Stop walk a copy. Sounds outside the list take part through events whose counter
 * they may raise. Volume changes made here pass through ApplyVolume, and fades run as a routine on
 * the holder's host, whose Update also triggers the check for lost sources.
 */
#include "framework/audio/audio_stream_container.h"

#include <algorithm>
#include <cmath>

#include "framework/audio/audio_source_component.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform/prefs.h"

namespace kelo {

AudioStreamContainer::AudioStreamContainer(AudioGroupSettings settings, std::string name)
    : stream_type_name(std::move(name)), group_settings(settings), solo_playing(settings.isSoloGroup) {
  // `name` has been moved from by now, so the keys use the member. A group named FX reads
  // "kelogroupvolumeFX"; with nothing saved it starts at volume 1 and unmuted.
  volume = lumo::Prefs::GetFloat(std::string(settings_volume_pref) + stream_type_name, 1.0f);
  mute = lumo::Prefs::GetInt(std::string(settings_muted_pref) + stream_type_name, 0) == 1;
  lumo::GameObject* holder = lumo::GameObject::Create("[" + stream_type_name + "] AudioSources");
  lumo::Object::DontDestroyOnLoad(holder);
  src_parent = holder;
  host_ = holder->AddComponent<AudioRoutineHost>();
  // The host keeps a raw pointer back to the group, so the destructor has to clear it.
  host_->group = this;
}

void AudioRoutineHost::Update() {
  if (group) group->StopStreamsWithoutSource();
}

// Handles share ownership of streams, so a stream can outlive the group and is detached first. The
// host's routines are stopped because a running fade works on this object's members.
AudioStreamContainer::~AudioStreamContainer() {
  for (auto& stream : elements) stream->Detach();
  if (AudioRoutineHost* host = host_.get()) {
    host->group = nullptr;
    host->StopAllCoroutines();
  }
  if (lumo::GameObject* holder = src_parent.get()) lumo::Object::Destroy(holder);
}

int AudioStreamContainer::StopSound(std::string_view snd_name, float fade_duration) {
  if (snd_name.empty()) return 0;
  AudioServices::LogAudio("StopSound " + std::string(snd_name) + " with fade " + lumo::FormatFloat(fade_duration));
  int count = 0;
  // The copy keeps the loop valid when Stop removes a stream from the list, and its shared
  // pointers keep the streams alive until the loop ends.
  auto snapshot = elements;
  for (auto& stream : snapshot) {
    if (!stream->IsPlayingClip(snd_name, true)) continue;
    stream->Stop(fade_duration);
    ++count;
  }
  std::optional<std::string> name = std::string(snd_name);
  OnStopSound.Invoke(ExceptionPrefix(), name, count);
  return count;
}

void AudioStreamContainer::StopSounds(float fade_duration) {
  auto snapshot = elements;
  for (auto& stream : snapshot) stream->Stop(fade_duration);
  int count = static_cast<int>(snapshot.size());
  std::optional<std::string> none;
  OnStopSound.Invoke(ExceptionPrefix(), none, count);
}

void AudioStreamContainer::Release() { StopSounds(0); }

bool AudioStreamContainer::IsSoundPlaying(std::string_view snd_name, bool searchInWholeSequence) {
  if (snd_name.empty()) return false;
  for (auto& stream : elements)
    if (stream->IsPlayingClip(snd_name, searchInWholeSequence)) return true;
  // Outside players are asked only when no stream of the group matches; one subscriber raising the
  // counter from 0 to 1 is enough for true.
  int counter = 0;
  std::optional<std::string> name = std::string(snd_name);
  OnSoundPlayingRequest.Invoke(ExceptionPrefix(), name, counter);
  return counter > 0;
}

bool AudioStreamContainer::IsSoundPlayingAny() {
  for (auto& stream : elements)
    if (stream->playing) return true;
  int counter = 0;
  std::optional<std::string> none;
  OnSoundPlayingRequest.Invoke(ExceptionPrefix(), none, counter);
  return counter > 0;
}

std::optional<PlayingSound> AudioStreamContainer::GetPlaying(std::string_view snd_name) {
  if (snd_name.empty()) return std::nullopt;
  for (auto& stream : elements)
    if (stream->IsPlayingClip(snd_name, true)) return PlayingSound(stream, true);
  return std::nullopt;
}

std::vector<PlayingSound> AudioStreamContainer::GetAllPlaying() {
  std::vector<PlayingSound> out;
  for (auto& stream : elements)
    if (stream->playing) out.emplace_back(stream, true);
  return out;
}

std::shared_ptr<AudioStream> AudioStreamContainer::GetEmpty() {
  lumo::GameObject* holder = src_parent.get();
  for (auto& stream : elements)
    if (!stream->playing && stream->IsAttachedTo(holder)) return stream;
  AudioServices::LogAudio("Creating new stream on group " + stream_type_name);
  // Counts the streams already listed, so the report first appears when a 17th is needed. It is
  // only a report: the new stream is still made.
  if (AudioServices::IsEditor() && elements.size() > 15) {
    std::string text = "Too many [" + std::to_string(elements.size()) + "] sound streams are created for " +
                       stream_type_name + " group.\nIt is recommended to take measures to reduce their number.\n" +
                       "List active streams now:\n";
    // The printed number is the position in the whole list, so idle streams leave gaps in the
    // numbering.
    for (std::size_t i = 0; i < elements.size(); ++i)
      if (elements[i]->playing) text += std::to_string(i) + ". " + elements[i]->GetClipName() + "\n";
    AudioServices::ErrorAudio(text);
  }
  if (!holder) {
    // The holder went with its engine; a new one keeps the group usable.
    holder = lumo::GameObject::Create("[" + stream_type_name + "] AudioSources");
    lumo::Object::DontDestroyOnLoad(holder);
    src_parent = holder;
    host_ = holder->AddComponent<AudioRoutineHost>();
    host_->group = this;
  }
  return AudioStream::Create(holder->AddComponent<AudioSourceComponent>(), this);
}

void AudioStreamContainer::OnPrepareNewSound() {
  if (!solo_playing) return;
  int stopped = 0;
  auto snapshot = elements;
  for (auto& stream : snapshot) {
    if (!stream->playing) continue;
    // A sound with completion listeners is left playing, so it overlaps the new one despite the
    // SOLO rule; the error log tells which sound it was.
    if (!stream->OnComplete.empty()) {
      AudioServices::ErrorAudio("[" + stream_type_name + "] Sound " + stream->GetClipName() +
                                " cannot be stopped due to SOLO playback, as it has listeners for OnComplete.");
      continue;
    }
    stream->Stop(0);
    ++stopped;
  }
  std::optional<std::string> none;
  // Raised even when nothing was stopped here, so that outside players also hear that the group
  // wants silence.
  OnStopSound.Invoke(ExceptionPrefix(), none, stopped);
}

void AudioStreamContainer::BindStream(std::shared_ptr<AudioStream> stream) { elements.push_back(std::move(stream)); }

void AudioStreamContainer::StopStreamsWithoutSource() {
  for (auto& stream : elements) {
    // Runs each frame, so the list is copied only once a lost source has been found.
    if (!stream->playing || stream->src) continue;
    auto snapshot = elements;  // stopping unbinds and runs callbacks
    // Each stream is tested again because the callbacks of an earlier stop may already have ended
    // it. The return afterwards is needed: the outer loop's iterators may no longer be valid.
    for (auto& s : snapshot)
      if (s->playing && !s->src) s->Stop();
    return;
  }
}

// Erasing drops the group's reference, which may be the last one, so a caller that goes on using
// the stream must hold its own.
void AudioStreamContainer::UnbindStream(const AudioStream* stream) {
  std::erase_if(elements, [stream](const std::shared_ptr<AudioStream>& s) { return s.get() == stream; });
}

void AudioStreamContainer::Mute(bool param, SavePrefs save_prefs) {
  // ApplyMute takes no argument, so the flag is set before the loop for code that reads the
  // group's state.
  mute = param;
  if (save_prefs == SavePrefs::Yes) {
    lumo::Prefs::SetInt(std::string(settings_muted_pref) + stream_type_name, param ? 1 : 0);
    AudioServices::SavePrefsNextFrame();
  }
  for (auto& stream : elements) stream->ApplyMute();
  groupMuted.Invoke(ExceptionPrefix(), param);
}

void AudioStreamContainer::ApplyVolume(float new_volume) {
  for (auto& stream : elements) stream->OnGroupVolume(group_settings.volume_multiplier * new_volume);
  OnGroupVolumeChanged.Invoke(ExceptionPrefix(), group_settings.volume_multiplier * new_volume);
}

void AudioStreamContainer::SetVolume(float new_volume, SavePrefs save_prefs) {
  // The last call decides: a fade begun earlier must not carry the volume away from this one.
  StopFade();
  if (save_prefs == SavePrefs::Yes) {
    lumo::Prefs::SetFloat(std::string(settings_volume_pref) + stream_type_name, new_volume);
    AudioServices::SavePrefsNextFrame();
  }
  // Subscribers run before `volume` is updated, so they must use the value they are given;
  // Volume() still returns the old one.
  ApplyVolume(new_volume);
  volume = new_volume;
}

// Waits before each step, so the first change comes 0.2 s after the start. A remaining distance no
// larger than `step` jumps to the exact target, which prevents overshoot and makes the equality
// test above it reliable as the end condition.
lumo::Routine AudioStreamContainer::FadeRoutine(float target, float step) {
  while (true) {
    co_await lumo::WaitForSecondsRealtime{0.2};
    if (volume == target) co_return;
    float distance = target - volume;
    float next = std::fabs(distance) <= step ? target : volume + (distance > 0 ? step : -step);
    ApplyVolume(next);
    volume = next;
  }
}

void AudioStreamContainer::SetVolume(float new_volume, float duration, SavePrefs save_prefs) {
  if (duration <= 0) return SetVolume(new_volume, save_prefs);
  float target = std::clamp(new_volume, 0.0f, 1.0f);
  if (save_prefs == SavePrefs::Yes) {
    // The target is saved at the start, so the preference holds the final value even if the fade
    // is cut short.
    lumo::Prefs::SetFloat(std::string(settings_volume_pref) + stream_type_name, target);
    AudioServices::SavePrefsNextFrame();
  }
  StopFade();
  AudioRoutineHost* host = host_.get();
  // The share of the distance covered in one 0.2 s tick. From 1 to 0 over 2 s this is 0.5 x 1 x
  // 0.2 = 0.1, so about ten ticks. StopFade comes first so that the distance is measured from
  // where the old fade stood.
  float step = (1.0f / duration) * std::fabs(volume - target) * 0.2f;
  if (host) fadeVolumeAction = host->StartCoroutine(FadeRoutine(target, step));
}

void AudioStreamContainer::StopFade() {
  AudioRoutineHost* host = host_.get();
  if (fadeVolumeAction && fadeVolumeAction.IsRunning() && host) host->StopCoroutine(fadeVolumeAction);
  fadeVolumeAction = {};
}

void AudioStreamContainer::HandleTimeScale(bool handle) {
  // The flag changes first, then each stream's own pitch is written to its source again; streams
  // without a source are skipped.
  handle_time_scale = handle;
  for (auto& stream : elements)
    if (lumo::AudioSource* s = stream->Source()) s->SetPitch(stream->pitch_self);
}

}  // namespace kelo
