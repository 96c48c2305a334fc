// The mixer behind platform/audio.h (internal to the audio kind).
//
// The main thread owns every AudioSource and only ever talks to the mixer through Commands pushed on a
// single-producer/single-consumer queue. The mixer (the device's audio thread, or the main thread inside a
// headless Advance) drains the queue at the start of each block, mixes, then publishes per-voice snapshots
// and the number of the last command it applied, all through atomics. Nothing on the mixing path takes a
// lock or allocates, except a streamed clip's piece changing (a short lock; a decode when the piece is new).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace lumo::audio_detail {

// Voices the mixer can hold at once (sources beyond this stay silent, with a warning).
inline constexpr int kMaxVoices = 512;
// Output groups, slot 0 being the master output.
inline constexpr int kMaxGroups = 64;
// Length of every fade: 5 ms at the mixing rate.
inline constexpr int kRampFrames = kMixRate / 200;
// Largest block the mixer is asked for at once by our own callers.
inline constexpr int kBlockFrames = 1024;

// A fixed-size lock-free ring for one producer thread and one consumer thread.
template <class T, std::size_t N>
class SpscQueue {
  static_assert((N & (N - 1)) == 0, "capacity must be a power of two");

 public:
  // False when full (the item is not taken).
  bool Push(const T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= N) return false;
    items_[head & (N - 1)] = item;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  // False when empty.
  bool Pop(T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    item = items_[tail & (N - 1)];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Pushes as many of `count` items as fit; returns how many.
  std::size_t PushMany(const T* items, std::size_t count) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t room = N - (head - tail_.load(std::memory_order_acquire));
    if (count > room) count = room;
    for (std::size_t i = 0; i < count; ++i) items_[(head + i) & (N - 1)] = items[i];
    head_.store(head + count, std::memory_order_release);
    return count;
  }
  // Pops up to `count` items; returns how many.
  std::size_t PopMany(T* items, std::size_t count) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t have = head_.load(std::memory_order_acquire) - tail;
    if (count > have) count = have;
    for (std::size_t i = 0; i < count; ++i) items[i] = items_[(tail + i) & (N - 1)];
    tail_.store(tail + count, std::memory_order_release);
    return count;
  }

 private:
  std::array<T, N> items_{};
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

// Play state as the mixer sees it.
enum class VoiceState : std::uint8_t { Stopped, Playing, Paused };

// One change from the main thread.
struct Command {
  enum class Kind : std::uint8_t { SetVoice, ReleaseVoice, SetGroup, SetListener };
  Kind kind = Kind::SetVoice;
  int slot = 0;           // voice slot, or group index for SetGroup
  std::uint64_t seq = 0;  // rising number of the command
  const AudioClip* clip = nullptr;
  VoiceState state = VoiceState::Stopped;
  bool changeState = false;  // settings-only changes leave the mixer's state alone (it may have ended)
  bool seek = false;         // jump to `cursor`
  bool loop = false;
  bool mute = false;
  bool ignorePause = false;
  float volume = 1.0f;  // voice, group or listener volume
  float pitch = 1.0f;
  int group = 0;
  bool paused = false;  // listener pause
  double cursor = 0.0;
};

// The mixer's copy of one source, plus what it publishes back.
struct Voice {
  // A fading copy of what the voice played before a stop, pause, seek or clip change.
  struct Tail {
    const AudioClip* clip = nullptr;
    double cursor = 0.0;
    float pitch = 1.0f;
    float gain = 0.0f;
    bool loop = false;
  };

  bool used = false;
  const AudioClip* clip = nullptr;
  VoiceState state = VoiceState::Stopped;
  bool loop = false;
  bool mute = false;
  bool ignorePause = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  int group = 0;
  double cursor = 0.0;
  float gain = 0.0f;  // current gain, moving towards the target along the ramp
  std::uint64_t appliedSeq = 0;
  std::array<Tail, 2> tails{};

  // Published after every block.
  std::atomic<double> snapCursor{0.0};
  std::atomic<std::uint8_t> snapState{0};
  std::atomic<std::uint64_t> snapSeq{0};
};

// Sums voices into interleaved stereo float.
class Mixer {
 public:
  Mixer();

  // Main thread: queue a command; false when the queue is full.
  bool Push(const Command& command) { return queue_.Push(command); }
  // Mixing thread: applies queued commands (also used by the main thread when it owns the mix).
  void ApplyCommands();
  // Mixing thread: applies commands, then mixes `frames` frames into `out` (overwriting it).
  void Mix(float* out, int frames);
  // Mixing thread: applies commands, then moves every voice on by `frames` frames exactly as Mix would
  // (positions, loops, natural ends, fades) without making a sample: for headless runs nobody hears.
  void Skip(int frames);

  // Published state, readable from the main thread.
  const Voice& VoiceAt(int slot) const { return voices_[static_cast<std::size_t>(slot)]; }
  std::uint64_t ProcessedSeq() const { return processedSeq_.load(std::memory_order_acquire); }
  std::int64_t MixedFrames() const { return mixedFrames_.load(std::memory_order_acquire); }

 private:
  void Apply(const Command& command);
  void SpawnTail(Voice& voice);
  bool Running(const Voice& voice) const;
  void MixVoice(Voice& voice, float* out, int frames);
  void SkipVoice(Voice& voice, int frames);
  void Publish(Voice& voice);
  // Marks a slot as one the mix must visit (it is used, or a tail of it still sounds).
  void MarkLive(int slot) { live_[static_cast<std::size_t>(slot) >> 6] |= std::uint64_t{1} << (slot & 63); }
  // Calls `visit(voice)` for every live slot in slot order; a slot whose voice is unused and silent after
  // the visit leaves the set.
  template <class Visit>
  void ForEachLive(Visit&& visit);

  SpscQueue<Command, 4096> queue_;
  std::vector<Voice> voices_;
  // Slots the mix must visit, so a block passes by the hundreds of idle ones without touching them.
  std::array<std::uint64_t, kMaxVoices / 64> live_{};
  std::array<float, kMaxGroups> groupVolume_{};
  float listenerVolume_ = 1.0f;
  bool listenerPaused_ = false;
  std::uint64_t lastSeq_ = 0;
  std::atomic<std::uint64_t> processedSeq_{0};
  std::atomic<std::int64_t> mixedFrames_{0};
};

}  // namespace lumo::audio_detail
