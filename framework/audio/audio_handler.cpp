/*
 * Collects the options of a sound request and turns them into a playing stream, or into callbacks
 * alone when nothing can play. Setters write plain fields; once a start has stored playingSound,
 * those that can still act on a live sound forward to it as well. Start, Playing, StartPhrase and
 * the conversion to double lead to InternalStart, which tests for clips, play permission and an
 * existing group before it joins a sound already playing or asks the group for a stream. The
 * stream then reads its settings from this object, so options must be in place by that time.
 */
#include "framework/audio/audio_handler.h"

#include <execinfo.h>

#include <cmath>
#include <cstdlib>

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_source_component.h"
#include "platform/engine.h"

namespace kelo {
namespace {

// Where a handler was made, for the "not started" warning (development environment only).
std::string CallStack() {
  void* frames[24];
  int count = ::backtrace(frames, 24);
  // The array and its strings are one malloc block, so the single free below releases everything.
  // On failure it is null: the loop is skipped and the text stays empty.
  char** symbols = ::backtrace_symbols(frames, count);
  std::string text;
  // Starts at 2 because the first two frames are normally this function and the handler's
  // constructor, which say nothing about the caller.
  for (int i = 2; symbols && i < count; ++i) text += std::string("  at ") + symbols[i] + "\n";
  std::free(symbols);
  return text;
}

}  // namespace

AudioHandler::AudioHandler(std::vector<lumo::ClipPtr> clips) : audio_clips(std::move(clips)) {
  // A non-empty stack doubles as the switch for the destructor's warning, so outside the
  // development environment, or without clips, no warning can come.
  if (!audio_clips.empty() && AudioServices::IsEditor()) start_call_stack = CallStack();
}

AudioHandler::~AudioHandler() {
  if (!moved_ && !started_ && !audio_clips.empty() && !start_call_stack.empty())
    AudioServices::ErrorAudio("Sound won't be played because you did not call Start()\n" + start_call_stack);
}

AudioHandler::AudioHandler(AudioHandler&& o) noexcept { *this = std::move(o); }

AudioHandler& AudioHandler::operator=(AudioHandler&& o) noexcept {
  if (this == &o) return *this;
  loop = o.loop;
  volume = o.volume;
  stream_group_id = o.stream_group_id;
  duplicates_allowed = o.duplicates_allowed;
  ignore_pause = o.ignore_pause;
  managed_call_stop = o.managed_call_stop;
  repeats = o.repeats;
  pitch = o.pitch;
  start_time = o.start_time;
  intervals = std::move(o.intervals);
  mixer_group = o.mixer_group;
  complete_action = std::move(o.complete_action);
  stop_action = std::move(o.stop_action);
  audio_clips = std::move(o.audio_clips);
  playingSound = std::move(o.playingSound);
  start_call_stack = std::move(o.start_call_stack);
  started_ = o.started_;
  moved_ = false;
  // The duty to start passes to the target with the clips, so the source's destructor must stay
  // silent.
  o.moved_ = true;
  return *this;
}

bool AudioHandler::RefuseAfterStart(std::string_view option) const {
  if (!started_) return false;
  AudioServices::ErrorAudio("Can't be changed " + std::string(option) + " after start");
  return true;
}

AudioHandler& AudioHandler::Group(int index) {
  if (!RefuseAfterStart("Group")) stream_group_id = index;
  return *this;
}
AudioHandler& AudioHandler::LikeVoice() { return Group(AudioGroupIndex::VOICE); }
AudioHandler& AudioHandler::LikeMusic() { return Group(AudioGroupIndex::MUSIC); }

AudioHandler& AudioHandler::Volume(float v) {
  // The corrected value is what gets stored and forwarded, so -1 reaches a playing sound as 1.
  volume = v < 0 ? 1.0f : v;
  if (playingSound) playingSound->Volume(volume);
  return *this;
}

AudioHandler& AudioHandler::Loop(bool l) {
  loop = l;
  // Keeps the two fields in step; Loop(false) after Loops(3) also drops the count, as the last
  // call wins.
  repeats = l ? -1 : 0;
  if (playingSound) playingSound->Loop(l);
  return *this;
}

AudioHandler& AudioHandler::Loops(int repetitions) {
  repeats = repetitions;
  loop = repetitions < 0;
  if (playingSound) playingSound->Loops(repetitions);
  return *this;
}

AudioHandler& AudioHandler::Pitch(float p) {
  pitch = p;
  if (playingSound) playingSound->Pitch(p);
  return *this;
}

AudioHandler& AudioHandler::OnComplete(std::function<void()> action) {
  // With a handle, the action must go to it directly, since the pending list was already dealt
  // with at the start.
  if (playingSound)
    playingSound->OnComplete(std::move(action));
  else
    complete_action.push_back(std::move(action));
  return *this;
}

AudioHandler& AudioHandler::OnStop(std::function<void()> action) {
  if (playingSound)
    playingSound->OnStop(std::move(action));
  else
    stop_action.push_back(std::move(action));
  return *this;
}

AudioHandler& AudioHandler::IgnorePause(bool flag) {
  if (!RefuseAfterStart("Ignore Pause")) ignore_pause = flag;
  return *this;
}

AudioHandler& AudioHandler::Intervals(std::vector<float> values) {
  if (!RefuseAfterStart("Intervals")) intervals = std::move(values);
  return *this;
}

AudioHandler& AudioHandler::AddIntervals(std::vector<float> values) {
  if (RefuseAfterStart("Intervals") || values.empty()) return *this;
  if (intervals) {
    // Only positions present in both lists are summed: {0.5, 1} plus {1, 1, 1} gives {1.5, 2}, and
    // the surplus value is dropped. With no intervals yet, the new list is taken whole.
    std::size_t n = std::min(intervals->size(), values.size());
    for (std::size_t i = 0; i < n; ++i) (*intervals)[i] += values[i];
  } else {
    intervals = std::move(values);
  }
  return *this;
}

AudioHandler& AudioHandler::AllowDuplicate(bool flag) {
  if (!RefuseAfterStart("AllowDuplicate")) duplicates_allowed = flag;
  return *this;
}

AudioHandler& AudioHandler::MixerGroup(lumo::AudioGroup group) {
  mixer_group = group;
  if (playingSound) playingSound->MixerGroup(group);
  return *this;
}

AudioHandler& AudioHandler::StartTime(float seconds) {
  if (!RefuseAfterStart("StartTime")) start_time = seconds;
  return *this;
}

AudioHandler& AudioHandler::Source(AudioSourceComponent*) { return *this; }

AudioHandler& AudioHandler::DisableManagedStopCall() {
  managed_call_stop = false;
  return *this;
}

AudioHandler& AudioHandler::DisableWarning() {
  start_call_stack.clear();
  return *this;
}

PlayingSound AudioHandler::Start() { return InternalStart(nullptr); }
PlayingSound AudioHandler::Start(AudioSourceComponent* source) { return InternalStart(source); }

PlayingSound AudioHandler::Playing() {
  if (!started_) return Start();
  // A start that yielded nothing is not tried again; the empty handle is returned instead.
  return playingSound ? *playingSound : PlayingSound::Empty;
}

bool AudioHandler::HasGroup(int index) {
  return index >= 0 && index < static_cast<int>(AudioControllerBase::GetGroups().size());
}

PlayingSound AudioHandler::InternalStart(AudioSourceComponent* source) {
  start_call_stack.clear();
  // Set before any check, so a refused start counts too: options limited to before the start are
  // rejected from here on.
  started_ = true;
  if (audio_clips.empty()) {
    // Nothing to play counts as finished at once, so both kinds of callback run, but through the
    // next-frame queue and not inside this call.
    for (auto& action : complete_action) AudioServices::NextFrame(action);
    for (auto& action : stop_action) AudioServices::NextFrame(action);
    complete_action.clear();
    stop_action.clear();
    return PlayingSound::Empty;
  }
  if (!AudioControllerBase::IsValidPlay()) {
    // Refused behind a covered screen: the stop callbacks still come, a second later, while the scene lives.
    auto stops = std::move(stop_action);
    stop_action.clear();
    complete_action.clear();
    // The job owns its copy of the callbacks because this handler may be gone by then. Each call
    // has its own try block, so one that throws does not keep the rest from running.
    AudioServices::DelayedCallInScene(1.0, [stops] {
      for (auto& action : stops) {
        try {
          if (action) action();
        } catch (...) {
          AudioServices::LogException("Audio On Stop", std::current_exception());
        }
      }
    });
    return PlayingSound::Empty;
  }
  if (!HasGroup(stream_group_id)) {
    // A group the settings do not have: an audio error like any other, logged, and the caller goes on.
    AudioServices::ErrorAudio("There is no audio group " + std::to_string(stream_group_id) +
                              "; the sound is not played");
    // Only the stop callbacks are delivered here; completion is dropped because the sound never
    // played.
    for (auto& action : stop_action) AudioServices::NextFrame(action);
    stop_action.clear();
    complete_action.clear();
    return PlayingSound::Empty;
  }
  AudioStreamContainer& group = AudioControllerBase::GetGroup(stream_group_id);
  // The first clip's name decides what is a duplicate, so a null first clip skips the search.
  if (!duplicates_allowed && audio_clips.front()) {
    if (auto existing = group.GetPlaying(audio_clips.front()->Name())) {
      // The caller's callbacks join those of the sound already playing, and this handler then
      // shares its handle instead of starting a second stream.
      for (auto& action : complete_action) existing->OnComplete(action);
      for (auto& action : stop_action) existing->OnStop(action);
      complete_action.clear();
      stop_action.clear();
      // The request wins over a fade on that sound: music asked for again while fading out to a stop stays.
      if (AudioStream* playing = existing->stream()) playing->StopFade();
      existing->Volume(volume);
      existing->Pitch(pitch);
      existing->MixerGroup(mixer_group);
      // A sequence takes the repeat count, while a single clip takes just the loop flag.
      if (existing->IsSequence())
        existing->Loops(repeats);
      else
        existing->Loop(loop);
      playingSound = *existing;
      return *existing;
    }
  }
  group.OnPrepareNewSound();
  std::shared_ptr<AudioStream> stream = source ? AudioStream::Create(source, &group) : group.GetEmpty();
  // One looping clip without intervals qualifies, as its repeats is -1; two clips, Loops(2) or any
  // interval list do not.
  bool first_only = audio_clips.size() <= 1 && repeats <= 1 && !intervals;
  PlayingSound handle = stream->Play(*this, first_only);
  playingSound = handle;
  complete_action.clear();
  return handle;
}

std::optional<PlayingSound> AudioHandler::StartPhrase(std::function<void(bool)> animation_action) {
  // A handler that is already started keeps its group, and skips the mute test below as well.
  // HasGroup must come before GetGroup there, because GetGroup throws for an unknown index.
  if (!started_) stream_group_id = AudioGroupIndex::VOICE;
  // Without a voice group the start below logs it and answers the empty handle.
  if (!started_ && HasGroup(stream_group_id) && AudioControllerBase::GetGroup(stream_group_id).IsMuted()) {
    // Nothing is said, but a chain of phrases waiting on this one goes on, silently, next frame.
    start_call_stack.clear();
    started_ = true;
    for (auto& action : complete_action) AudioServices::NextFrame(action);
    for (auto& action : stop_action) AudioServices::NextFrame(action);
    complete_action.clear();
    stop_action.clear();
    return PlayingSound::Empty;
  }
  if (animation_action) {
    animation_action(true);
    // Registered before Playing so that it is among the pending actions when the stream starts; on
    // a handler that already has a handle it goes straight to that.
    OnComplete([animation_action] { animation_action(false); });
  }
  return Playing();
}

AudioHandler::operator double() {
  PlayingSound handle = Playing();
  return handle.HasStream() ? handle.TimeLeft() : 0.1;
}

bool AudioHandler::isSoundStarted() const { return playingSound && playingSound->IsPlaying(); }

// Each interval is a pause before the clip of the same index. A null clip adds no length, but its
// pause carries over to the next clip, or to the end if none follows. With clips of 2 and 3
// seconds, pitch 2, intervals {0.5, 1} and a 0.02 frame: 0.1 + (0.5 + 1 + 0.02) + (1 + 1.5 + 0.02)
// = 4.14.
float AudioHandler::CalculateFullLength() const {
  if (audio_clips.empty()) return 0.1f;
  double total = 0.1;
  double pause = 0.0;
  double frame = lumo::Engine::Current() ? lumo::Time::deltaTime() : 0.0;
  for (std::size_t i = 0; i < audio_clips.size(); ++i) {
    if (intervals && i < intervals->size()) pause += (*intervals)[i];
    if (audio_clips[i]) {
      total += pause + audio_clips[i]->Length() / std::fabs(pitch) + frame;
      pause = 0.0;
    }
  }
  return static_cast<float>(total + pause);
}

}  // namespace kelo
