// Audio of the platform: decoded clips, sources that play them, named output groups, the listener, and the
// mixing system that sums everything into the sound device (or, headless, into nothing or a WAV file).
//
// Sections
//   1. Clips    - sound data at the mixing rate; loaded from OGG Vorbis / WAV or made from samples. OGG Vorbis
//                 at the mixing rate is decoded as it is heard (streamed), everything else when it is loaded.
//   2. Groups   - named output groups with their own volume.
//   3. Sources  - plain objects that play one clip: play, pause, stop, loop, volume, pitch, position, ...
//   4. Listener - the global volume and pause.
//   5. System   - start and stop, headless advance, the device callback mode, output capture, listing.
//
// Threads. Everything in this header is called on the main thread. The mixer runs on the device's audio
// thread (device mode) or inside AudioSystem::Advance (headless). The main thread hands changes to the mixer
// through a lock-free single-producer/single-consumer queue of commands; the mixer hands positions and
// playing states back through per-voice atomics. A source answers "is it playing" and "where is it" from
// what it last sent until the mixer has caught up, and from the mixer's snapshot after that, so the answer
// right after Play() is already "playing". Headless, the mixer catches up inside every Advance, so answers
// there are exact to the sample.
//
// Ownership. A clip is shared (std::shared_ptr): a source holds its clip while it uses it, and the mixer only
// reads clips that some source still holds; clips a source let go of are freed on the main thread once the
// mixer can no longer touch them. A source is owned by whoever made it; destroying it stops its sound with a
// short fade (the fade plays out in the mixer after the source is gone).
//
// Clicks. Every start, stop, pause, seek and change of gain moves the output along a short ramp (5 ms), so no
// sound jumps in or out. A clip that ends by itself ends where its data ends: make clips that end in silence.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace lumo {

// The rate everything is mixed at, and the rate every clip is converted to when it is made.
inline constexpr int kMixRate = 48000;
// Output channels of the mixer (interleaved stereo).
inline constexpr int kMixChannels = 2;

// ---------------------------------------------------------------------------------------------------------
// 1. Clips
// ---------------------------------------------------------------------------------------------------------

class AudioClip;
// Clips are shared between their users and the mixer; a clip never changes after it is made.
using ClipPtr = std::shared_ptr<const AudioClip>;

// Sound: interleaved 32-bit float frames at kMixRate, one or two channels.
class AudioClip {
 public:
  // Loads an OGG Vorbis or WAV file (recognised by its content, not its name). The clip's name is `name`, or
  // the file name without folder and extension when `name` is empty. A missing or damaged file gives none
  // and an error log line.
  static ClipPtr Load(const std::string& path, const std::string& name = {});
  // Decodes an OGG Vorbis or WAV file held in memory; none and an error log line when it cannot.
  static ClipPtr Decode(std::span<const std::uint8_t> bytes, const std::string& name);
  // A clip made from interleaved samples at `frequency` (resampled to kMixRate when different). Channels
  // above two are folded to stereo. Throws std::invalid_argument on 0 channels or a non-positive frequency.
  static ClipPtr FromSamples(const std::string& name, std::vector<float> interleaved, int channels,
                             int frequency = kMixRate);

  // Name the game knows the clip by.
  const std::string& Name() const { return name_; }
  // Length in seconds.
  double Length() const { return static_cast<double>(frames_) / kMixRate; }
  // Length in sample frames (one frame holds one sample per channel).
  std::int64_t Samples() const { return frames_; }
  // 1 (mono) or 2 (stereo).
  int Channels() const { return channels_; }
  // Sample rate of the data: always kMixRate.
  int Frequency() const { return kMixRate; }
  // The interleaved samples. A streamed clip decodes all of them on the first call and keeps them (tests and
  // tools ask for this; the mixer reads pieces).
  const std::vector<float>& Data() const;

  // True for a clip decoded piece by piece as it is heard (OGG Vorbis at the mixing rate): until then only the
  // compressed file and its length are in memory, and a long one keeps only the pieces around what plays.
  // Nothing a source or the mixer answers differs from a clip decoded whole.
  bool Streamed() const { return stream_ != nullptr; }

  // A run of decoded frames: `frames` frames from frame `first`, interleaved.
  struct Piece {
    std::shared_ptr<const std::vector<float>> samples;
    std::int64_t first = 0;
    std::int64_t frames = 0;
  };
  // The piece holding `frame` (0 <= frame < Samples()), decoded when it is not at hand. Safe from any thread;
  // the piece stays valid while it is held.
  Piece PieceAt(std::int64_t frame) const;

  // The decoder behind a streamed clip (audio_clip.cpp).
  class Stream;

  // Use the factories above; public only for std::make_shared.
  AudioClip(std::string name, std::vector<float> data, int channels);
  AudioClip(std::string name, std::shared_ptr<Stream> stream, int channels, std::int64_t frames);
  ~AudioClip();

 private:
  std::string name_;
  mutable std::vector<float> data_;  // a streamed clip fills it only when Data() is asked for
  int channels_ = 1;
  std::int64_t frames_ = 0;
  std::shared_ptr<Stream> stream_;
  mutable std::once_flag whole_;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Groups
// ---------------------------------------------------------------------------------------------------------

// A named output group (a bus of the mixer): every source routed to it is scaled by its volume. A small value
// handle; the default handle is "no group" (the master output). Groups live as long as the audio system.
class AudioGroup {
 public:
  // The group of this name, made on first use. Names compare exactly. An empty name gives "no group".
  static AudioGroup Named(const std::string& name);

  // "No group" (the master output).
  AudioGroup() = default;
  // "No group", spelled out at call sites.
  static AudioGroup None() { return AudioGroup(); }

  // True for a real group.
  bool Valid() const { return id_ > 0; }
  // The group's name; empty for "no group".
  std::string Name() const;
  // Volume of the group, 0..1 (values outside are clamped). Ignored for "no group".
  void SetVolume(float volume) const;
  float Volume() const;

  friend bool operator==(AudioGroup a, AudioGroup b) { return a.id_ == b.id_; }
  // Internal index of the group (0 = none).
  int Id() const { return id_; }

 private:
  friend class AudioSystem;
  explicit AudioGroup(int id) : id_(id) {}

  int id_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Sources
// ---------------------------------------------------------------------------------------------------------

// Whether a source keeps playing while the listener is paused (interface sounds do).
enum class ListenerPause { Obey, Ignore };

// Plays one clip. Not copyable or movable: the mixer knows it by its slot, and engine components own it.
// A source made before the audio system starts works once it starts; with no system at all it only keeps
// its settings (and reports not playing).
class AudioSource {
 public:
  AudioSource();
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // The clip to play. Changing it stops what plays (with a fade) and rewinds to the start.
  void SetClip(ClipPtr clip);
  const ClipPtr& Clip() const { return clip_; }

  // Starts the clip. From a stopped source it starts at the position last set (0 after Stop or after the
  // clip ended); a playing or paused source restarts from the start. No clip: nothing happens.
  void Play();
  // Holds the sound at its position; UnPause goes on from there. Pause on a stopped source does nothing.
  void Pause();
  void UnPause();
  // Stops and rewinds to the start.
  void Stop();
  // True from Play until Stop, Pause or the natural end of a non-looping clip. A source held by the
  // listener's pause still counts as playing.
  bool IsPlaying() const;
  // True between Pause and UnPause/Play/Stop.
  bool IsPaused() const;

  // A looping source goes on from the start when it reaches the end.
  void SetLoop(bool loop);
  bool Loop() const { return loop_; }
  // Volume 0..1 (clamped).
  void SetVolume(float volume);
  float Volume() const { return volume_; }
  // Playback rate: 1 is normal, 2 an octave up in half the time, negative plays backwards. Clamped to -3..3.
  void SetPitch(float pitch);
  float Pitch() const { return pitch_; }
  // A muted source goes on playing (its position moves) but is silent.
  void SetMute(bool mute);
  bool Mute() const { return mute_; }
  // Whether the listener's pause holds this source.
  void SetListenerPause(ListenerPause mode);
  bool IgnoreListenerPause() const { return pauseMode_ == ListenerPause::Ignore; }
  // Output group (AudioGroup::None() for the master output).
  void SetGroup(AudioGroup group);
  AudioGroup Group() const { return group_; }

  // Play position in seconds of the clip. Setting it clamps to the clip; it takes effect at once when
  // playing and becomes the start point when stopped.
  double Time() const;
  void SetTime(double seconds);
  // Play position in sample frames of the clip.
  std::int64_t TimeSamples() const;
  void SetTimeSamples(std::int64_t samples);

 private:
  friend class AudioSystem;
  enum class State : std::uint8_t { Stopped, Playing, Paused };
  // What a command to the mixer changes besides the settings.
  enum class Change : std::uint8_t { Settings, Seek, State, StateAndSeek };
  // Takes a mixer slot for the running system when there is none yet; false when none can be had.
  bool Attach();
  // Sends the settings (and per `change` the state and position) to the mixer.
  void Send(Change change);
  // Takes the mixer's view of state and position once it has applied everything this source sent.
  void Sync() const;

  ClipPtr clip_;
  bool loop_ = false;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool mute_ = false;
  ListenerPause pauseMode_ = ListenerPause::Obey;
  AudioGroup group_;
  int slot_ = -1;                // voice slot in the mixer; -1 without a running system
  std::uint64_t systemRun_ = 0;  // which start of the system the slot belongs to
  // What this source last asked for, and the command number that carried it.
  mutable State state_ = State::Stopped;
  mutable double cursor_ = 0.0;  // position in frames (fractional with pitch)
  std::uint64_t sentSeq_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 4. Listener
// ---------------------------------------------------------------------------------------------------------

// The one listener: a master volume and a global pause.
class AudioListener {
 public:
  // Master volume 0..1 (clamped).
  static void SetVolume(float volume);
  static float Volume();
  // While paused, every source that obeys the listener's pause holds its position and is silent.
  static void SetPause(bool paused);
  static bool Paused();
};

// ---------------------------------------------------------------------------------------------------------
// 5. System
// ---------------------------------------------------------------------------------------------------------

// Where the mix goes.
enum class AudioOutput {
  Headless,  // mixed on the caller's thread by Advance, on the simulated clock
  Device,    // mixed by the SDL audio device's callback in real time; falls back to Headless when no device
};

// One source that is playing, for the test driver's listing.
struct PlayingSoundInfo {
  std::string group;  // group name; empty for the master output
  std::string clip;   // clip name
  float volume = 1.0f;
  bool loop = false;
  double time = 0.0;  // play position in seconds
};

// The mixing system (class-level: there is one sound output).
class AudioSystem {
 public:
  // Starts mixing. Starting again first shuts the running system down. Returns the output actually used.
  static AudioOutput Start(AudioOutput output);
  // Stops mixing, closes the device and the output file; sources keep their settings and read as stopped.
  static void Shutdown();
  // True between Start and Shutdown.
  static bool Running();
  // The output in use (Headless when not running).
  static AudioOutput Output();

  // Headless: mixes exactly `realSeconds` more audio (kept on a frame-exact clock, so many small steps add
  // up without drift). Device mode: only does the main thread's housekeeping (freeing retired clips and
  // slots, writing captured output). Call once per frame either way.
  static void Advance(double realSeconds);
  // Frames mixed since Start.
  static std::int64_t MixedFrames();

  // Writes everything mixed from now on to this WAV file (32-bit float stereo at kMixRate); empty path
  // closes the file. Returns false (and logs) when the file cannot be opened. The file is complete on disk
  // after each Advance.
  static bool SetOutputFile(const std::string& path);

  // The sources playing now, in slot order.
  static std::vector<PlayingSoundInfo> PlayingSounds();

  // Shuts down and forgets groups and listener settings (tests).
  static void Reset();

  // The device callback's work, public so the benchmark can drive it: mixes `frames` stereo frames into
  // `out` (interleaved). Only for the thread that owns the mix (see the header's prose).
  static void MixInto(float* out, int frames);
};

}  // namespace lumo
