/*
 * Drives one engine audio source per stream, from the start of a sound to its stop or natural end.
 * Play configures the source from a handler, then either starts one clip with an end watcher or
 * hands a clip list to a sequence routine. Both routes reach CompleteStream when the sound runs
 * out, and that goes through Stop, where the routines, the clip and the callbacks are released.
 * Fades, watchers and sequences are routines on the host of the stream's container, so without a
 * container or host none of them start. The `playing` flag guards Stop and CompleteStream, which
 * makes repeated or nested calls harmless.
 */
#include "framework/audio/audio_stream.h"

#include <algorithm>
#include <cmath>

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_handler.h"
#include "framework/audio/audio_source_component.h"
#include "framework/audio/audio_stream_container.h"
#include "platform/text.h"

namespace kelo {

bool SameName(std::string_view a, std::string_view b) { return lumo::EqualsIgnoreCase(a, b); }

namespace {

// The end watcher: completes the stream when its clip has ended.
lumo::Routine WatchEnd(std::shared_ptr<AudioStream> stream) {
  // The routine holds its own shared reference, so the stream outlives the wait. If the stream was
  // stopped meanwhile, CompleteStream finds it idle and does nothing.
  co_await std::make_shared<WaitForEndAudio>(stream);
  stream->CompleteStream();
}

// A per-stream fade, one step per frame.
lumo::Routine SmoothVolume(std::shared_ptr<AudioStream> stream, float target, float rate,
                           std::function<void()> callback) {
  while (true) {
    // Exact comparison works because the last step below assigns `target` itself instead of adding
    // to the volume. The callback therefore runs one pass after the target is reached, or on the
    // first pass when the volume is already there.
    if (stream->volume_self == target) {
      if (callback) callback();
      co_return;
    }
    lumo::AudioSource* source = stream->Source();
    // A source that ignores the listener pause fades in unscaled time, so its fade still advances
    // while the time scale is 0.
    double dt = source && source->IgnoreListenerPause() ? lumo::Time::unscaledDeltaTime() : lumo::Time::deltaTime();
    float step = static_cast<float>(dt) * rate;
    float distance = target - stream->volume_self;
    if (std::fabs(distance) <= step)
      stream->SetVolume(target);
    else
      stream->SetVolume(stream->volume_self + (distance > 0 ? step : -step));
    co_await lumo::NextFrame{};
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// AudioStream
// ---------------------------------------------------------------------------------------------------------

std::shared_ptr<AudioStream> AudioStream::Create(lumo::Ref<AudioSourceComponent> src, AudioStreamContainer* container) {
  // The constructor is private, which rules out make_shared. The shared owner has to exist before
  // BindStream receives the stream.
  std::shared_ptr<AudioStream> stream(new AudioStream());
  stream->src = src;
  stream->container = container;
  if (lumo::AudioSource* s = stream->Source()) s->Stop();
  if (container) container->BindStream(stream);
  return stream;
}

AudioStream::~AudioStream() = default;

lumo::AudioSource* AudioStream::Source() const {
  AudioSourceComponent* c = src.get();
  return c ? &c->source() : nullptr;
}

lumo::RoutineHandle AudioStream::Run(std::shared_ptr<lumo::Enumerator> routine) {
  AudioRoutineHost* host = container ? container->Host() : nullptr;
  if (!host) return {};
  return host->StartCoroutine(std::move(routine));
}

lumo::RoutineHandle AudioStream::Run(lumo::Routine routine) {
  AudioRoutineHost* host = container ? container->Host() : nullptr;
  if (!host) return {};
  return host->StartCoroutine(std::move(routine));
}

void AudioStream::StopRoutine(lumo::RoutineHandle& handle) {
  // This can be reached from inside the routine being stopped: the end watcher and a fade's
  // callback both lead to Stop, which calls this for their own handles.
  if (handle && handle.IsRunning()) {
    if (AudioRoutineHost* host = container ? container->Host() : nullptr) host->StopCoroutine(handle);
  }
  handle = {};
}

void AudioStream::StartStopMonitor() {
  // One watcher at a time. SetLoops may ask again while the watcher from Play is still waiting,
  // and a second one would be redundant.
  if (sound_stop_monitor && sound_stop_monitor.IsRunning()) return;
  sound_stop_monitor = Run(WatchEnd(shared_from_this()));
}

PlayingSound AudioStream::Play(AudioHandler& handler, bool firstOnly) {
  lumo::AudioSource* source = Source();
  if (!source) {
    AudioServices::ErrorAudio("Play is called on null AudioSource");
    return PlayingSound::Empty;
  }
  OnComplete = handler.complete_action;
  if (AudioServices::IsEditor() && handler.repeats < 0 && !handler.complete_action.empty())
    AudioServices::ErrorAudio(wrongOnCompleteSubscribe);
  // Listeners belong to one playback: those left from an earlier sound are dropped before the
  // handler's own are added.
  OnStop.Clear();
  for (auto& action : handler.stop_action) OnStop.Add(action);

  source->SetListenerPause(handler.ignore_pause ? lumo::ListenerPause::Ignore : lumo::ListenerPause::Obey);
  // No mixer group of its own: the sound goes to its group's bus, which names it in the driver's listing.
  source->SetGroup(handler.mixer_group.Valid() || !container ? handler.mixer_group
                                                             : lumo::AudioGroup::Named(container->stream_type_name));
  // Has to follow SetListenerPause, because ApplyPitch reads that setting to decide whether the
  // time scale applies.
  SetPitch(handler.pitch);
  // Only the group's mute counts here, since the caller's own mute is reset for each new sound
  // just below.
  source->SetMute(container && container->mute);
  playing = true;
  paused = false;
  mute_self = false;
  SetVolume(handler.volume);

  if (firstOnly) {
    lumo::ClipPtr clip = handler.audio_clips.empty() ? nullptr : handler.audio_clips.front();
    source->SetLoop(handler.loop);
    source->SetClip(clip);
    double length = clip ? clip->Length() : 0.0;
    // A start beyond the end wraps around: 7 s into a 3 s clip starts at 1 s. The length check
    // keeps fmod from dividing by zero for a missing or empty clip.
    source->SetTime(handler.start_time > 0 && length > 0 ? std::fmod(static_cast<double>(handler.start_time), length)
                                                         : 0.0);
    source->Play();
    // A looping sound, or one whose handler does not want a managed stop, gets no watcher and
    // stays in use until something stops it.
    if (!handler.loop && handler.managed_call_stop) StartStopMonitor();
    AudioServices::ClipLog(src.get(), GetClipName(), "Play");
  } else {
    // The source must not loop by itself, or the wait for the end of the first clip would never
    // finish.
    source->SetLoop(false);
    source->SetTime(0.0);
    auto sequence = std::make_shared<AudioSequenceStream>(shared_from_this(), handler.audio_clips, handler.intervals,
                                                          handler.CalculateFullLength(), handler.repeats);
    // Set before the routine is started: MoveNext ends at once when the stream's current sequence
    // is not itself.
    sequence_playing = sequence;
    sequence_routine_ = Run(sequence);
    std::string names;
    for (auto& c : handler.audio_clips) names += (names.empty() ? "" : ", ") + (c ? c->Name() : std::string("null"));
    AudioServices::LogAudio("Playing sequence " + names);
  }
  return PlayingSound(shared_from_this(), true);
}

void AudioStream::ApplyVolume() {
  if (lumo::AudioSource* s = Source())
    s->SetVolume(container ? container->VolumeMultiplierForStreams() * volume_self : volume_self);
}

void AudioStream::ApplyMute() {
  if (lumo::AudioSource* s = Source()) s->SetMute(mute_self || (container && container->mute));
}

void AudioStream::ApplyPitch() {
  lumo::AudioSource* s = Source();
  if (!s) return;
  bool scaled = container && container->handle_time_scale && !s->IgnoreListenerPause();
  // With an own pitch of 1.5 and a time scale of 0.5 the source gets 0.75. The comparison below
  // clamps first, so a wanted pitch of 4 counts as equal to a source already at 3.
  float wanted = scaled ? pitch_self * static_cast<float>(lumo::Time::timeScale()) : pitch_self;
  // Only a change goes to the mixer: every change makes the source answer from what it sent until the mixer
  // has caught up, and this runs every frame while a clip plays.
  if (s->Pitch() != std::clamp(wanted, -3.0f, 3.0f)) s->SetPitch(wanted);
}

void AudioStream::SetVolume(float volume) {
  volume_self = volume;
  ApplyVolume();
}

void AudioStream::SetMute(bool mute) {
  mute_self = mute;
  ApplyMute();
}

void AudioStream::SetPitch(float pitch) {
  pitch_self = pitch;
  ApplyPitch();
}

void AudioStream::SetLoops(int repetitions) {
  lumo::AudioSource* s = Source();
  if (!s) return;
  if (sequence_playing) {
    s->SetLoop(false);
    // MoveNext reads this at the end of a pass, so the count includes the pass now playing: 2
    // means finish this one and play one more, 0 or 1 means end after this one, and a negative
    // value repeats without end.
    sequence_playing->repeats = repetitions;
    return;
  }
  if (repetitions >= 0) {
    s->SetLoop(false);
    if (repetitions <= 1) {
      if (playing) StartStopMonitor();
    } else {
      AudioServices::ClipLog(src.get(), GetClipName(),
                             "Set repetitions not supported for started single play. Try set number of repetitions "
                             "before Start playback.",
                             AudioServices::ClipLogKind::Error);
    }
  } else {
    s->SetLoop(true);
    StopRoutine(sound_stop_monitor);
  }
}

void AudioStream::SetOutputMixerGroup(lumo::AudioGroup group) {
  if (lumo::AudioSource* s = Source()) s->SetGroup(group);
}

double AudioStream::GetTimeLeft() const {
  if (!playing) return 0.1;
  if (sequence_playing) return sequence_playing->length;
  lumo::AudioSource* s = Source();
  if (!s || !s->Clip()) return 0.0;
  // What is left of the clip, played at the pitch's speed whichever way; a still pitch changes nothing.
  double left = s->Clip()->Length() - s->Time();
  // For a 10 s clip at position 4 s and pitch -2 this gives 6 / 2 = 3 s.
  return pitch_self == 0 ? left : left / std::fabs(pitch_self);
}

double AudioStream::GetLength() const {
  if (sequence_playing) return sequence_playing->length;
  lumo::AudioSource* s = Source();
  if (!s || !s->Clip()) return 0.0;
  return s->Clip()->Length() / std::fabs(pitch_self);
}

bool AudioStream::IsPlayingClip(std::string_view clip_name, bool searchInWholeSequence) const {
  if (!playing) return false;
  if (sequence_playing && searchInWholeSequence) return sequence_playing->HasClip(clip_name);
  // Without the whole-sequence search, a sequence is judged by the clip now loaded. During a pause
  // that is still the clip that played last.
  return SameName(GetClipName(), clip_name);
}

bool AudioStream::IsAttachedTo(const lumo::GameObject* object) const {
  AudioSourceComponent* c = src.get();
  return c && object && c->gameObject() == object;
}

std::string AudioStream::GetClipName() const {
  lumo::AudioSource* s = Source();
  return s && s->Clip() ? s->Clip()->Name() : std::string();
}

void AudioStream::SetSmoothVolume(float duration, float target, std::function<void()> callback) {
  // Two fades would pull the volume in different directions each frame. The callback of the
  // replaced fade is never called.
  StopRoutine(smooth_volume_change_action);
  target = std::clamp(target, 0.0f, 1.0f);
  if (duration > 0) {
    // Volume change per second: from 1.0 to 0.25 over 3 s is 0.25. Equal volumes give 0, and the
    // fade then ends on its first pass.
    float rate = std::fabs(volume_self - target) / duration;
    smooth_volume_change_action = Run(SmoothVolume(shared_from_this(), target, rate, std::move(callback)));
    return;
  }
  SetVolume(target);
  if (callback) callback();
}

void AudioStream::Stop(float fade_duration) {
  // An idle stream has nothing to fade; a fade left on it would stop whatever plays on it next.
  if (!playing) return;
  lumo::AudioSource* s = Source();
  if (!s) return Stop();
  // A 2 s fade with 0.5 s left is cut to 0.5 s, so it is over by the time the sound is. For a
  // sequence the limit is its full length, because that is what GetTimeLeft answers.
  if (!s->Loop()) fade_duration = std::min(fade_duration, static_cast<float>(std::max(0.0, GetTimeLeft())));
  auto self = shared_from_this();
  SetSmoothVolume(fade_duration, 0.0f, [self] { self->Stop(); });
}

void AudioStream::StopFade() { StopRoutine(smooth_volume_change_action); }

void AudioStream::Stop() {
  if (!playing) return;
  auto keep = shared_from_this();  // unbinding may drop the group's reference
  StopRoutine(smooth_volume_change_action);
  // The sequence runs on the group's host; letting go of it and stopping it there ends it at once.
  sequence_playing = nullptr;
  StopRoutine(sequence_routine_);
  // Only a stream whose source sits outside the group's holder object is unbound; those on the
  // holder stay bound for reuse.
  if (container && container->src_parent && !IsAttachedTo(container->src_parent.get())) container->UnbindStream(this);
  StopRoutine(sound_stop_monitor);
  playing = false;
  paused = false;
  if (lumo::AudioSource* s = Source()) {
    AudioServices::ClipLog(src.get(), GetClipName(), "Stopped");
    s->Stop();
    s->SetClip(nullptr);
  } else {
    AudioServices::ErrorAudio("Stop is called on null AudioSource");
  }
  OnComplete.clear();
  // Raised before the stop callbacks run, so handles to the ended sound already read as empty
  // inside them. The stream is idle by then too, and a callback may start a new sound on it.
  ++generation_;
  OnStop.InvokeAndClear("Audio On Stop");
}

void AudioStream::Pause(bool pause) {
  lumo::AudioSource* s = Source();
  if (!s) return AudioServices::ErrorAudio("Pause is called on null AudioSource");
  if (!playing) return AudioServices::ErrorAudio("Pause is called on non-playing AudioStream");
  if (paused == pause) return;
  paused = pause;
  if (pause)
    s->Pause();
  else
    s->UnPause();
}

void AudioStream::CompleteStream() {
  if (!playing) return;
  AudioServices::ClipLog(src.get(), GetClipName(), "Completed");
  // Copied first because Stop clears OnComplete. Stopping before the calls lets a callback play
  // something new on this stream without that sound being stopped here.
  auto callbacks = OnComplete;
  Stop();
  for (auto& action : callbacks) {
    try {
      if (action) action();
    } catch (...) {
      AudioServices::LogException("Audio On Complete", std::current_exception());
    }
  }
}

void AudioStream::OnGroupVolume(float volume) {
  // The own volume is left unchanged, so repeated group changes do not compound: 0.5 under a group
  // volume of 0.8 gives 0.4, and under 1.0 gives 0.5 again.
  if (lumo::AudioSource* s = Source()) s->SetVolume(volume_self * volume);
}

// ---------------------------------------------------------------------------------------------------------
// AudioSequenceStream
// ---------------------------------------------------------------------------------------------------------

AudioSequenceStream::AudioSequenceStream(std::shared_ptr<AudioStream> s, std::vector<lumo::ClipPtr> c,
                                         std::optional<std::vector<float>> i, float l, int r)
    : stream(s), clips(std::move(c)), intervals(std::move(i)), length(l), repeats(r) {}

void AudioSequenceStream::Reset() {
  // Rewinds the position only; `repeats` keeps whatever count MoveNext has left.
  index = 0;
  delayNow = true;
}

bool AudioSequenceStream::HasClip(std::string_view name) const {
  for (auto& c : clips)
    if (c && SameName(c->Name(), name)) return true;
  return false;
}

bool AudioSequenceStream::MoveNext() {
  // A weak reference, because the stream owns its sequence and a shared one back would keep both
  // alive forever.
  auto s = stream.lock();
  // A stopped stream has let go of its sequence: this one is over.
  if (!s || s->sequence_playing.get() != this) return false;
  lumo::AudioSource* source = s->Source();
  if (!source) return false;
  // Paused by the caller between clips: the next clip waits for the resume.
  if (s->paused) {
    current_ = lumo::Yield(lumo::NextFrame{});
    return true;
  }
  // Each call sets up one wait. Clips A and B with pauses 0.5, 1 and 2 give: wait 0.5, A, wait 1,
  // B, wait 2, then the next pass. The guard allows at most four passes per call when passes yield
  // nothing to wait on.
  for (int guard = 0; guard < 4; ++guard) {
    while (true) {
      if (delayNow && intervals && index >= 0 && index < static_cast<int>(intervals->size())) {
        double pause = (*intervals)[static_cast<std::size_t>(index)];
        // Cleared so that the next call goes on to the clip at this index instead of repeating the
        // pause. Index may equal the clip count here, which is the pause after the last clip.
        delayNow = false;
        current_ = source->IgnoreListenerPause() ? lumo::Yield(lumo::WaitForSecondsRealtime{pause})
                                                 : lumo::Yield(lumo::WaitForSeconds{pause});
        return true;
      }
      if (index < static_cast<int>(clips.size())) {
        lumo::ClipPtr clip = clips[static_cast<std::size_t>(index)];
        // Advanced before playing, so the call after the wait moves on. A missing clip is skipped,
        // though its pause has already been taken.
        ++index;
        delayNow = true;
        if (clip) {
          source->SetClip(clip);
          source->Play();
          current_ = lumo::Yield(std::make_shared<WaitForEndAudio>(s));
          return true;
        }
        continue;
      }
      break;
    }
    if (repeats == 0 || repeats == 1) {
      // The stream lets go of this sequence inside the call, so no member is touched afterwards.
      s->CompleteStream();
      return false;
    }
    if (repeats > 0) --repeats;
    index = 0;
    delayNow = true;
  }
  // A pass with nothing to wait on (every clip missing, no pauses): go on next frame, never spin.
  current_ = lumo::Yield(lumo::NextFrame{});
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// WaitForEndAudio
// ---------------------------------------------------------------------------------------------------------

bool WaitForEndAudio::keepWaiting() {
  try {
    if (!stream) return false;
    // Asked again on each check, which is how a time scale changed in mid-clip reaches the source.
    stream->ApplyPitch();
    lumo::AudioSource* s = stream->Source();
    if (!s) return false;
    // A source paused before the mixer moved it stands at position 0 and is held, not finished.
    return s->IsPlaying() || s->IsPaused() || s->TimeSamples() != 0;
  } catch (...) {
    return false;
  }
}

}  // namespace kelo
