#include "platform/audio/mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace lumo::audio_detail {
namespace {

constexpr float kRampStep = 1.0f / static_cast<float>(kRampFrames);

// Moves `gain` one ramp step towards `target`.
inline float StepGain(float gain, float target) {
  if (gain < target) return std::min(target, gain + kRampStep);
  if (gain > target) return std::max(target, gain - kRampStep);
  return gain;
}

// A clip decoded whole: its frames straight from the data.
struct WholeFrames {
  const float* data;
  int channels;
  const float* At(std::int64_t frame) const { return data + frame * channels; }
};

// A streamed clip's frames, read piece by piece, holding the two pieces used last (a loop's seam reads the
// last piece and the first one in turn).
class StreamFrames {
 public:
  explicit StreamFrames(const AudioClip& clip) : clip_(clip), channels_(clip.Channels()) {}
  const float* At(std::int64_t frame) {
    for (const AudioClip::Piece& held : held_)
      if (held.samples && frame >= held.first && frame < held.first + held.frames)
        return held.samples->data() + (frame - held.first) * channels_;
    AudioClip::Piece& slot = held_[next_];
    next_ ^= 1;
    slot = clip_.PieceAt(frame);
    return slot.samples->data() + (frame - slot.first) * channels_;
  }

 private:
  const AudioClip& clip_;
  int channels_;
  std::array<AudioClip::Piece, 2> held_{};
  int next_ = 0;
};

// Runs `read` with the frame source that fits the clip.
template <class Read>
inline void WithFrames(const AudioClip& clip, Read&& read) {
  if (clip.Streamed()) {
    StreamFrames frames(clip);
    read(frames);
  } else {
    WholeFrames frames{clip.Data().data(), clip.Channels()};
    read(frames);
  }
}

// Reads the clip at a fractional frame with linear interpolation; the frame after the last is the first one
// for a looping clip and a repeat of the last one otherwise.
template <class Source>
inline void ReadFrame(Source& source, std::int64_t frames, int channels, double cursor, bool loop, float& left,
                      float& right) {
  std::int64_t i = static_cast<std::int64_t>(cursor);
  if (i >= frames) i = frames - 1;
  if (i < 0) i = 0;
  const float frac = static_cast<float>(cursor - static_cast<double>(i));
  std::int64_t j = i + 1;
  if (j >= frames) j = loop ? 0 : frames - 1;
  const float* a = source.At(i);
  const float* b = source.At(j);
  if (channels == 1) {
    left = right = a[0] + (b[0] - a[0]) * frac;
  } else {
    left = a[0] + (b[0] - a[0]) * frac;
    right = a[1] + (b[1] - a[1]) * frac;
  }
}

// Moves a cursor by `pitch` frames; wraps it for a looping clip. False when a non-looping clip has ended.
inline bool StepCursor(double& cursor, float pitch, std::int64_t frames, bool loop) {
  cursor += pitch;
  const double end = static_cast<double>(frames);
  if (cursor >= end) {
    if (!loop || frames == 0) return false;
    cursor = std::fmod(cursor, end);
  } else if (cursor < 0.0) {
    if (!loop || frames == 0) return false;
    cursor = std::fmod(cursor, end) + end;
    if (cursor >= end) cursor = 0.0;
  }
  return true;
}

}  // namespace

Mixer::Mixer() : voices_(kMaxVoices) { groupVolume_.fill(1.0f); }

template <class Visit>
void Mixer::ForEachLive(Visit&& visit) {
  for (std::size_t word = 0; word < live_.size(); ++word) {
    std::uint64_t bits = live_[word];
    while (bits != 0) {
      const int bit = std::countr_zero(bits);
      bits &= bits - 1;
      Voice& v = voices_[word * 64 + static_cast<std::size_t>(bit)];
      visit(v);
      if (!v.used && v.tails[0].gain <= 0.0f && v.tails[1].gain <= 0.0f) live_[word] &= ~(std::uint64_t{1} << bit);
    }
  }
}

bool Mixer::Running(const Voice& voice) const {
  if (!voice.used || voice.clip == nullptr || voice.state != VoiceState::Playing) return false;
  return !(listenerPaused_ && !voice.ignorePause);
}

void Mixer::SpawnTail(Voice& voice) {
  if (voice.gain <= 0.0f || voice.clip == nullptr) {
    voice.gain = 0.0f;
    return;
  }
  // Two tails cover a stop right after a start; a third transition within 5 ms replaces the quieter one.
  Voice::Tail* slot = &voice.tails[0];
  for (auto& tail : voice.tails) {
    if (tail.gain <= 0.0f) {
      slot = &tail;
      break;
    }
    if (tail.gain < slot->gain) slot = &tail;
  }
  *slot = Voice::Tail{voice.clip, voice.cursor, voice.pitch, voice.gain, voice.loop};
  voice.gain = 0.0f;
}

void Mixer::Apply(const Command& c) {
  lastSeq_ = c.seq;
  if ((c.kind == Command::Kind::SetVoice || c.kind == Command::Kind::ReleaseVoice) && c.slot >= 0 &&
      c.slot < kMaxVoices)
    MarkLive(c.slot);
  switch (c.kind) {
    case Command::Kind::SetGroup:
      if (c.slot > 0 && c.slot < kMaxGroups) groupVolume_[static_cast<std::size_t>(c.slot)] = c.volume;
      return;
    case Command::Kind::SetListener:
      listenerVolume_ = c.volume;
      listenerPaused_ = c.paused;
      return;
    case Command::Kind::ReleaseVoice: {
      Voice& v = voices_[static_cast<std::size_t>(c.slot)];
      if (Running(v)) SpawnTail(v);
      v.used = false;
      v.clip = nullptr;
      v.state = VoiceState::Stopped;
      v.cursor = 0.0;
      v.gain = 0.0f;
      v.appliedSeq = c.seq;
      return;
    }
    case Command::Kind::SetVoice: {
      Voice& v = voices_[static_cast<std::size_t>(c.slot)];
      if (!v.used) {
        v.used = true;
        v.gain = 0.0f;
        v.clip = nullptr;
        v.state = VoiceState::Stopped;
        v.cursor = 0.0;
      }
      // A jump in what is heard (other clip, other position) fades the old sound out on a tail and the new
      // one in from silence.
      const bool jump = c.clip != v.clip || (c.seek && c.cursor != v.cursor);
      if (jump && Running(v)) SpawnTail(v);
      if (c.clip != v.clip) v.cursor = 0.0;
      v.clip = c.clip;
      v.loop = c.loop;
      v.mute = c.mute;
      v.ignorePause = c.ignorePause;
      v.volume = c.volume;
      v.pitch = c.pitch;
      v.group = (c.group >= 0 && c.group < kMaxGroups) ? c.group : 0;
      if (c.changeState) v.state = c.state;
      if (c.seek) v.cursor = c.cursor;
      v.appliedSeq = c.seq;
      return;
    }
  }
}

void Mixer::ApplyCommands() {
  Command c;
  bool any = false;
  while (queue_.Pop(c)) {
    Apply(c);
    any = true;
  }
  if (any) {
    // Publish states changed by commands right away, so the main thread owning the mix sees them.
    // Every slot a command touched is live until the next block has visited it.
    ForEachLive([](Voice& v) {
      if (v.appliedSeq != v.snapSeq.load(std::memory_order_relaxed)) {
        v.snapCursor.store(v.cursor, std::memory_order_relaxed);
        v.snapState.store(static_cast<std::uint8_t>(v.state), std::memory_order_relaxed);
        v.snapSeq.store(v.appliedSeq, std::memory_order_release);
      }
    });
    processedSeq_.store(lastSeq_, std::memory_order_release);
  }
}

void Mixer::MixVoice(Voice& v, float* out, int frames) {
  // A voice that has just stopped being heard (paused, held by the listener) hands its sound to a tail.
  const bool running = Running(v);
  if (!running && v.gain > 0.0f) SpawnTail(v);

  // Fading tails: they never stop the voice and keep moving at their own pitch.
  for (auto& tail : v.tails) {
    if (tail.gain <= 0.0f || tail.clip == nullptr) continue;
    const std::int64_t len = tail.clip->Samples();
    const int channels = tail.clip->Channels();
    WithFrames(*tail.clip, [&](auto& source) {
      for (int f = 0; f < frames && tail.gain > 0.0f; ++f) {
        float l, r;
        ReadFrame(source, len, channels, tail.cursor, tail.loop, l, r);
        out[2 * f] += l * tail.gain;
        out[2 * f + 1] += r * tail.gain;
        tail.gain -= kRampStep;
        if (!StepCursor(tail.cursor, tail.pitch, len, tail.loop)) tail.gain = 0.0f;
      }
    });
    if (tail.gain <= 0.0f) tail = Voice::Tail{};
  }
  if (!running) return;

  const AudioClip& clip = *v.clip;
  const std::int64_t len = clip.Samples();
  if (len == 0) {
    v.state = VoiceState::Stopped;
    v.cursor = 0.0;
    return;
  }
  const float target = v.mute ? 0.0f : v.volume * groupVolume_[static_cast<std::size_t>(v.group)] * listenerVolume_;
  float gain = v.gain;
  double cursor = v.cursor;
  const int channels = clip.Channels();
  WithFrames(clip, [&](auto& source) {
    for (int f = 0; f < frames; ++f) {
      gain = StepGain(gain, target);
      if (gain > 0.0f) {
        float l, r;
        ReadFrame(source, len, channels, cursor, v.loop, l, r);
        out[2 * f] += l * gain;
        out[2 * f + 1] += r * gain;
      }
      if (!StepCursor(cursor, v.pitch, len, v.loop)) {
        // Natural end: the sound ends where its data ends, and the position returns to the start.
        v.state = VoiceState::Stopped;
        cursor = 0.0;
        gain = 0.0f;
        break;
      }
    }
  });
  v.gain = gain;
  v.cursor = cursor;
}

void Mixer::SkipVoice(Voice& v, int frames) {
  // Tails are only ever heard: without output they simply go.
  const bool running = Running(v);
  if (!running && v.gain > 0.0f) v.gain = 0.0f;
  v.tails = {};
  if (!running) return;

  const AudioClip& clip = *v.clip;
  const std::int64_t len = clip.Samples();
  if (len == 0) {
    v.state = VoiceState::Stopped;
    v.cursor = 0.0;
    return;
  }
  const float target = v.mute ? 0.0f : v.volume * groupVolume_[static_cast<std::size_t>(v.group)] * listenerVolume_;
  // The gain only shapes what is heard; it still follows its ramp so a fade reads the same.
  const float ramp = kRampStep * static_cast<float>(frames);
  v.gain = v.gain < target ? std::min(target, v.gain + ramp) : std::max(target, v.gain - ramp);

  const double end = static_cast<double>(len);
  if (v.pitch == 1.0f && v.cursor >= 0.0 && v.cursor == std::floor(v.cursor)) {
    // Whole frames at pitch 1 add exactly, so the position after `frames` steps is one sum.
    const double moved = v.cursor + static_cast<double>(frames);
    if (moved < end) {
      v.cursor = moved;
    } else if (v.loop) {
      v.cursor = std::fmod(moved, end);
    } else {
      v.state = VoiceState::Stopped;
      v.cursor = 0.0;
      v.gain = 0.0f;
    }
    return;
  }
  // Any other pitch steps frame by frame, as the mix does, so rounding matches to the last bit.
  double cursor = v.cursor;
  for (int f = 0; f < frames; ++f) {
    if (!StepCursor(cursor, v.pitch, len, v.loop)) {
      v.state = VoiceState::Stopped;
      cursor = 0.0;
      v.gain = 0.0f;
      break;
    }
  }
  v.cursor = cursor;
}

void Mixer::Publish(Voice& v) {
  v.snapCursor.store(v.cursor, std::memory_order_relaxed);
  v.snapState.store(static_cast<std::uint8_t>(v.state), std::memory_order_relaxed);
  v.snapSeq.store(v.appliedSeq, std::memory_order_release);
}

void Mixer::Skip(int frames) {
  ApplyCommands();
  ForEachLive([&](Voice& v) {
    if (!v.used && v.tails[0].gain <= 0.0f && v.tails[1].gain <= 0.0f) return;
    SkipVoice(v, frames);
    if (v.used) Publish(v);
  });
  mixedFrames_.fetch_add(frames, std::memory_order_release);
  processedSeq_.store(lastSeq_, std::memory_order_release);
}

void Mixer::Mix(float* out, int frames) {
  ApplyCommands();
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * kMixChannels, 0.0f);
  ForEachLive([&](Voice& v) {
    if (!v.used && v.tails[0].gain <= 0.0f && v.tails[1].gain <= 0.0f) return;
    MixVoice(v, out, frames);
    if (v.used) Publish(v);
  });
  for (int i = 0; i < frames * kMixChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  mixedFrames_.fetch_add(frames, std::memory_order_release);
  processedSeq_.store(lastSeq_, std::memory_order_release);
}

}  // namespace lumo::audio_detail
