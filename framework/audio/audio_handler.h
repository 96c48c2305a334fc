// AudioHandler: the builder behind every sound request. Options chain in any order; Start plays the sound
// and gives its handle; options that can still change a playing sound are forwarded to it after the start.
//
// A handler lives only as long as its request: made by AudioControllerBase::Play, configured, started once.
// It is a move-only value; one that holds clips and is dropped without a start says so in the development
// environment (with where it was made), because a forgotten Start() is a silent missing sound.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/audio/playing_sound.h"
#include "platform/audio.h"

namespace kelo {

class AudioSourceComponent;

class AudioHandler {
 public:
  explicit AudioHandler(std::vector<lumo::ClipPtr> clips = {});
  ~AudioHandler();
  AudioHandler(AudioHandler&& other) noexcept;
  AudioHandler& operator=(AudioHandler&& other) noexcept;
  AudioHandler(const AudioHandler&) = delete;
  AudioHandler& operator=(const AudioHandler&) = delete;

  // Options (each returns the handler). "Before start only" options log an error once started.
  AudioHandler& Group(int index);        // before start only
  AudioHandler& LikeVoice();             // group 1
  AudioHandler& LikeMusic();             // group 2
  AudioHandler& Volume(float volume);    // negative means 1
  AudioHandler& Loop(bool loop);         // repeats -1 or 0
  AudioHandler& Loops(int repetitions);  // loop when negative
  AudioHandler& Pitch(float pitch);
  AudioHandler& OnComplete(std::function<void()> action);
  AudioHandler& OnStop(std::function<void()> action);
  AudioHandler& IgnorePause(bool flag);                      // before start only
  AudioHandler& Intervals(std::vector<float> intervals);     // before start only
  AudioHandler& AddIntervals(std::vector<float> intervals);  // before start only
  AudioHandler& AllowDuplicate(bool flag);                   // before start only
  AudioHandler& MixerGroup(lumo::AudioGroup group);
  AudioHandler& StartTime(float seconds);  // before start only
  // Accepted and ignored: a caller's own source goes to Start(source).
  AudioHandler& Source(AudioSourceComponent* custom_source);
  // The stream will not watch for the clip's end (the sound never completes by itself).
  AudioHandler& DisableManagedStopCall();
  // Forgets where the handler was made (no "not started" warning).
  AudioHandler& DisableWarning();
  AudioHandler& SetVolume(float volume) { return Volume(volume); }
  AudioHandler& SetLoop(bool loop) { return Loop(loop); }
  AudioHandler& SetPitch(float pitch) { return Pitch(pitch); }
  AudioHandler& SetIgnorePause(bool flag) { return IgnorePause(flag); }
  AudioHandler& SetIntervals(std::vector<float> intervals) { return Intervals(std::move(intervals)); }
  AudioHandler& SetMixerGroup(lumo::AudioGroup group) { return MixerGroup(group); }
  bool Loop() const { return loop; }
  float Pitch() const { return pitch; }
  float Volume() const { return volume; }

  // Starting: on a pooled source, or on the caller's own source.
  PlayingSound Start();
  PlayingSound Play() { return Start(); }
  PlayingSound Start(AudioSourceComponent* source);
  PlayingSound Play(AudioSourceComponent* source) { return Start(source); }
  // Starts if not started yet; the handle.
  PlayingSound Playing();
  PlayingSound Wait() { return Playing(); }
  // For speaking characters: plays on VOICE unless already started; `animation_action(true)` at once and
  // `(false)` when the phrase ends. On a muted group nothing is said: the empty handle, and the completion
  // and stop callbacks come next frame, so a chain of phrases goes on silently. A group the settings do
  // not have is logged and answers the empty handle too.
  std::optional<PlayingSound> StartPhrase(std::function<void(bool)> animation_action = {});
  // As a number: starts if needed; the time left (the full length right after the start; 0.1 when
  // nothing could start).
  explicit operator double();
  double TimeLeft() { return static_cast<double>(*this); }
  // True while its handle has a playing stream.
  bool isSoundStarted() const;
  // The length used for sequences: pauses plus clip lengths / |pitch| plus a frame each, from 0.1.
  float CalculateFullLength() const;

  // Fields of the design (read by the streams).
  bool loop = false;
  float volume = 1.0f;
  int stream_group_id = 0;
  bool duplicates_allowed = true;
  bool ignore_pause = false;
  bool managed_call_stop = true;
  int repeats = 0;
  float pitch = 1.0f;
  float start_time = 0.0f;
  std::optional<std::vector<float>> intervals;
  lumo::AudioGroup mixer_group;
  std::vector<std::function<void()>> complete_action;
  std::vector<std::function<void()>> stop_action;
  std::vector<lumo::ClipPtr> audio_clips;
  std::optional<PlayingSound> playingSound;
  std::string start_call_stack;

 private:
  PlayingSound InternalStart(AudioSourceComponent* source);
  // True when the settings have a group of that index.
  static bool HasGroup(int index);
  // True (and an error naming the option) once started.
  bool RefuseAfterStart(std::string_view option) const;
  bool started_ = false;
  bool moved_ = false;
};

}  // namespace kelo
