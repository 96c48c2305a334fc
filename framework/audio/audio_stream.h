// One voice of an audio group: AudioStream drives one engine audio source; AudioSequenceStream plays a
// list of clips with pauses on it; WaitForEndAudio is the wait step that sees a clip end.
//
// Sections
//   1. AudioStream          - play, volume, mute, pitch, repetitions, fades, stop, pause, completion.
//   2. AudioSequenceStream  - clips with pauses, repeated, as a routine.
//   3. WaitForEndAudio      - waits while the source plays (or is paused mid-clip).
//
// Life of a stream. It is idle or in use. Play puts it in use; Stop (for any reason) makes it idle again:
// fades, a sequence and the end watcher are stopped, the source stops and lets go of its clip, completion
// callbacks are dropped, and the stop callbacks run once. A sound that ends by itself goes through
// CompleteStream: stop first, then the completion callbacks captured before the stop. Endless sounds never
// complete. Streams live as long as their group; the routines of a stream run on the group's persistent
// holder, so scene changes do not cut them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/audio_services.h"
#include "framework/audio/playing_sound.h"
#include "platform/audio.h"
#include "platform/engine.h"

namespace kelo {

class AudioHandler;
class AudioSequenceStream;
class AudioStreamContainer;

// ---------------------------------------------------------------------------------------------------------
// 1. AudioStream
// ---------------------------------------------------------------------------------------------------------

class AudioStream : public std::enable_shared_from_this<AudioStream> {
 public:
  // The warning given when a completion listener is added to an endless sound.
  static constexpr std::string_view wrongOnCompleteSubscribe =
      "You are trying to add a listener to the OnComplete event, while the sound is in the loop. Under these "
      "conditions, the event will never be triggered.\nYou can use the Onstop event that will be triggered "
      "when sound is interrupted.\nThe subscription will still be successful if you are confident that you "
      "are doing.";

  // A stream on `src`, bound to `container` (use Create: the stream binds itself, which needs a shared
  // owner).
  static std::shared_ptr<AudioStream> Create(lumo::Ref<AudioSourceComponent> src, AudioStreamContainer* container);
  ~AudioStream();

  // Starts the sound the handler describes; `firstOnly` plays its first clip as a single sound.
  PlayingSound Play(AudioHandler& handler, bool firstOnly);

  // The stream's own volume factor; the source gets group volume x multiplier x this.
  void SetVolume(float volume);
  // Muted by the caller (independent of the group).
  void SetMute(bool mute);
  // The stream's own pitch (times the time scale when the group follows it).
  void SetPitch(float pitch);
  // Repetitions on a started stream (see the rules in the source).
  void SetLoops(int repetitions);
  void SetOutputMixerGroup(lumo::AudioGroup group);

  // Seconds left: 0.1 when idle; a sequence's full length; otherwise (clip length - position) / |pitch|
  // (pitch 0: clip length - position).
  double GetTimeLeft() const;
  // A sequence's full length; 0 without a clip; otherwise clip length / |pitch|.
  double GetLength() const;
  bool IsSequence() const { return sequence_playing != nullptr; }
  // True while in use and playing that clip (any clip of a sequence with `searchInWholeSequence`);
  // names compare case-insensitively.
  bool IsPlayingClip(std::string_view clip_name, bool searchInWholeSequence) const;
  // The source sits on that object.
  bool IsAttachedTo(const lumo::GameObject* object) const;
  // Name of the loaded clip, or "".
  std::string GetClipName() const;

  // Fades the own volume to `target` (0..1) over `duration`, then calls `callback`; at once for
  // duration <= 0. A running fade is replaced.
  void SetSmoothVolume(float duration, float target, std::function<void()> callback);
  // Ends a running fade where it stands (a fade to a stop then does not stop).
  void StopFade();
  // Stops after fading out (a non-looping sound fades at most over its time left); nothing when idle.
  void Stop(float fade_duration);
  // Stops at once.
  void Stop();
  // Pauses or resumes the source.
  void Pause(bool pause);
  // The sound ended by itself: stops, then runs the completion callbacks.
  void CompleteStream();
  // Source volume <- own volume x `volume` (the group's effective volume).
  void OnGroupVolume(float volume);
  // Valid while the stream still has its source.
  explicit operator bool() const { return static_cast<bool>(src); }

  // The source's pitch from the own pitch and the time scale.
  void ApplyPitch();
  // The source's volume and mute from the group.
  void ApplyVolume();
  void ApplyMute();
  // The platform source, or nullptr when the component is gone.
  lumo::AudioSource* Source() const;
  // Counts the stops: handles made before the last stop read as empty.
  std::uint64_t Generation() const { return generation_; }
  // The group is gone (the controller was reset): the stream only stops from now on.
  void Detach() { container = nullptr; }

  // Fields of the design.
  lumo::Ref<AudioSourceComponent> src;
  AudioStreamContainer* container = nullptr;
  bool playing = false;
  bool paused = false;
  bool mute_self = false;
  float volume_self = 1.0f;
  float pitch_self = 1.0f;
  std::vector<std::function<void()>> OnComplete;
  AudioEvent<> OnStop;
  std::shared_ptr<AudioSequenceStream> sequence_playing;
  lumo::RoutineHandle sound_stop_monitor;
  lumo::RoutineHandle smooth_volume_change_action;

 private:
  AudioStream() = default;
  // Starts the end watcher on the group's runner.
  void StartStopMonitor();
  void StopRoutine(lumo::RoutineHandle& handle);
  lumo::RoutineHandle Run(std::shared_ptr<lumo::Enumerator> routine);
  lumo::RoutineHandle Run(lumo::Routine routine);

  std::uint64_t generation_ = 0;
  lumo::RoutineHandle sequence_routine_;  // the running sequence on the group's host
};

// ---------------------------------------------------------------------------------------------------------
// 2. AudioSequenceStream
// ---------------------------------------------------------------------------------------------------------

// Plays `clips` on a stream with `intervals[i]` seconds of pause before clip i (one extra entry is a pause
// after the last clip), the whole list `repeats` times (negative: without end).
class AudioSequenceStream final : public lumo::Enumerator {
 public:
  AudioSequenceStream(std::shared_ptr<AudioStream> stream, std::vector<lumo::ClipPtr> clips,
                      std::optional<std::vector<float>> intervals, float length, int repeats);

  bool MoveNext() override;
  const lumo::Yield& Current() const override { return current_; }
  void Reset() override;

  // True when a clip of the sequence has this name (case-insensitive).
  bool HasClip(std::string_view name) const;

  std::weak_ptr<AudioStream> stream;
  std::vector<lumo::ClipPtr> clips;
  std::optional<std::vector<float>> intervals;
  float length = 0.1f;
  int repeats = 0;
  int index = 0;
  bool delayNow = true;

 private:
  lumo::Yield current_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. WaitForEndAudio
// ---------------------------------------------------------------------------------------------------------

// Keeps waiting while the stream's source plays or stands mid-clip (a paused source keeps the wait alive);
// re-applies the time-scale pitch each time it is asked. Any failure while checking ends the wait.
class WaitForEndAudio final : public lumo::CustomYield {
 public:
  explicit WaitForEndAudio(std::shared_ptr<AudioStream> s) : stream(std::move(s)) {}
  bool keepWaiting() override;

  std::shared_ptr<AudioStream> stream;
};

// Case-insensitive (ASCII) equality of names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace kelo
