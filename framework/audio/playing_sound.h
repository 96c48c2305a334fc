// PlayingSound: the light handle callers keep on a sound.
//
// A handle never owns or keeps a sound going. It names a stream together with the stream's generation
// (the count of its stops, in the manner of a generational handle): once the stream stops, for any reason,
// its generation moves on and every handle made before reads as empty, so a handle can never touch a
// stream that has been reused for another sound. This replaces a stop listener per handle: copies of a
// handle stay cheap values and all empty themselves at the same moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio.h"
#include "platform/engine.h"

namespace kelo {

class AudioStream;
class AudioSourceComponent;

class PlayingSound {
 public:
  // The handle with no stream, returned whenever nothing was started.
  static const PlayingSound Empty;

  PlayingSound() = default;
  // A handle on `stream` as it is now; `allow_warnings` for handles made on a playing stream.
  PlayingSound(std::shared_ptr<AudioStream> stream, bool allow_warnings);

  // The stream while it has not stopped since this handle was made; nullptr afterwards.
  AudioStream* stream() const;
  // True while the handle still has its stream: it names a live sound.
  bool HasStream() const { return stream() != nullptr; }
  bool IsValid() const { return HasStream(); }
  explicit operator bool() const { return HasStream(); }
  // Handles made on a playing stream warn when used after it stopped.
  bool allowWarnings() const { return allowWarnings_; }

  // State of the sound; neutral values (false, 1, 0, 0.1, none) once it is gone.
  bool IsPlaying() const;
  bool IsPaused() const;
  bool IsSequence() const;
  bool Mute() const;
  bool IgnoreListenerPause() const;
  float Volume() const;
  float Pitch() const;
  bool Loop() const;
  int Loops() const;
  lumo::ClipPtr Clip() const;
  lumo::AudioGroup MixerGroup() const;
  double Time() const;
  double Length() const;
  double TimeLeft() const;

  // Changes, forwarded to the stream (nothing once it is gone).
  void Volume(float volume);  // a negative value means 1
  void Pitch(float pitch);
  void Mute(bool mute);
  void Loops(int repetitions);
  void Loop(bool loop);
  void MixerGroup(lumo::AudioGroup group);
  void Time(double seconds);
  // Adds a completion callback; once the stream is gone the action runs on the next frame instead.
  void OnComplete(std::function<void()> action);
  // Adds a stop callback; once the stream is gone the action runs on the next frame instead.
  void OnStop(std::function<void()> action);
  // Fades the stream's own volume to `target` over `duration` seconds, then calls `callback`.
  void FadeVolume(float target, float duration, std::function<void()> callback = {});
  // Stops the sound (no check, no warning), at once or with a fade.
  void Stop();
  void Stop(float fade_duration);
  void Pause(bool paused);
  // The handle itself (for chaining a wait).
  PlayingSound& Wait() { return *this; }
  // The stream's source, only when it sits on the group's holder object.
  bool TryGetSource(AudioSourceComponent*& source) const;
  // Forgets the stream.
  void Dispose();

  // A wait step: keeps waiting while the handle has its stream, and while the controller refuses to play.
  std::shared_ptr<lumo::CustomYield> AsWait() const;
  // As a number: the time left.
  explicit operator double() const { return TimeLeft(); }

  // Equal when both are empty or both name the same live stream.
  bool operator==(const PlayingSound& other) const { return stream() == other.stream(); }
  // Hash derived from the stream.
  std::size_t Hash() const { return std::hash<const void*>()(stream()); }

 private:
  // The stream for a getter; logs the completed-stream warning when gone and warnings are allowed.
  AudioStream* Checked() const;

  std::shared_ptr<AudioStream> stream_;
  std::uint64_t generation_ = 0;
  bool allowWarnings_ = false;
};

}  // namespace kelo

template <>
struct std::hash<kelo::PlayingSound> {
  std::size_t operator()(const kelo::PlayingSound& s) const { return s.Hash(); }
};
