// Clips: decoding WAV (our own RIFF reader) and OGG Vorbis (libvorbisfile), and conversion to the mixing rate.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/app.h"
#include "platform/audio.h"

namespace lumo {
namespace {

// Decoded data before conversion.
struct Decoded {
  std::vector<float> samples;  // interleaved
  int channels = 0;
  int rate = 0;
};

std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Reads a RIFF/WAVE file: integer PCM of 8, 16, 24 or 32 bits and IEEE float of 32 or 64 bits, plain or
// "extensible". Every length is checked against the bytes there are; a damaged file is an error text.
std::optional<Decoded> DecodeWav(std::span<const std::uint8_t> b, std::string& error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return std::nullopt;
  }
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::uint32_t size = U32(b.data() + pos + 4);
    const std::size_t body = pos + 8;
    const std::size_t avail = b.size() - body;
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
      if (size < 16 || size > avail) {
        error = "damaged format chunk";
        return std::nullopt;
      }
      format = U16(b.data() + body);
      channels = U16(b.data() + body + 2);
      rate = U32(b.data() + body + 4);
      bits = U16(b.data() + body + 14);
      if (format == 0xFFFE && size >= 40) format = U16(b.data() + body + 24);
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      data = b.data() + body;
      // A writer that never came back to fix the size (streaming) leaves it too large: take what is there.
      dataSize = std::min<std::size_t>(size, avail);
    }
    pos = body + size + (size & 1u);
    if (size > avail) break;
  }
  if (format == 0 || data == nullptr) {
    error = "no format or data chunk";
    return std::nullopt;
  }
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == 3 && (bits == 32 || bits == 64);
  if (!pcm && !flt) {
    error = "unsupported sample format " + std::to_string(format) + "/" + std::to_string(bits) + " bits";
    return std::nullopt;
  }
  if (channels < 1 || channels > 32 || rate < 1000 || rate > 768000) {
    error = "unsupported channels or rate";
    return std::nullopt;
  }
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  const std::size_t count = dataSize / width / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels);
  Decoded d;
  d.channels = channels;
  d.rate = static_cast<int>(rate);
  d.samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = data + i * width;
    float v = 0.0f;
    if (flt && bits == 32) {
      std::memcpy(&v, p, 4);
    } else if (flt) {
      double dv;
      std::memcpy(&dv, p, 8);
      v = static_cast<float>(dv);
    } else if (bits == 8) {
      v = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
    } else if (bits == 24) {
      const std::int32_t s =
          static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                                    (static_cast<std::uint32_t>(p[2]) << 24)) >>
          8;
      v = static_cast<float>(s) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(U32(p))) / 2147483648.0);
    }
    d.samples[i] = std::isfinite(v) ? v : 0.0f;
  }
  return d;
}

// libvorbisfile reads through these callbacks from memory.
struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};
std::size_t MemRead(void* dst, std::size_t size, std::size_t count, void* src) {
  auto* r = static_cast<MemoryReader*>(src);
  if (size == 0) return 0;
  const std::size_t n = std::min(count, (r->bytes.size() - r->pos) / size);
  std::memcpy(dst, r->bytes.data() + r->pos, n * size);
  r->pos += n * size;
  return n;
}
int MemSeek(void* src, ogg_int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(src);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(r->pos);
  if (whence == SEEK_END) base = static_cast<ogg_int64_t>(r->bytes.size());
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(r->bytes.size())) return -1;
  r->pos = static_cast<std::size_t>(to);
  return 0;
}
long MemTell(void* src) { return static_cast<long>(static_cast<MemoryReader*>(src)->pos); }

std::optional<Decoded> DecodeOgg(std::span<const std::uint8_t> bytes, std::string& error) {
  MemoryReader reader{bytes, 0};
  OggVorbis_File vf;
  const ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
  if (ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks) != 0) {
    error = "not an OGG Vorbis stream";
    return std::nullopt;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  Decoded d;
  d.channels = info ? info->channels : 0;
  d.rate = info ? static_cast<int>(info->rate) : 0;
  if (d.channels < 1 || d.rate < 1000) {
    ov_clear(&vf);
    error = "bad stream header";
    return std::nullopt;
  }
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) break;
    if (n == OV_HOLE) continue;  // a gap in the data: go on with what follows
    if (n < 0) {
      ov_clear(&vf);
      error = "damaged stream data";
      return std::nullopt;
    }
    const vorbis_info* now = ov_info(&vf, section);
    if (now == nullptr || now->channels != d.channels) {
      ov_clear(&vf);
      error = "channel count changes inside the stream";
      return std::nullopt;
    }
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < d.channels; ++c) d.samples.push_back(pcm[c][i]);
  }
  ov_clear(&vf);
  return d;
}

// Frames per decoded piece of a streamed clip (about a third of a second).
constexpr std::int64_t kPieceFrames = 16384;
// A streamed clip up to this long keeps every piece it decoded (voices and effects, heard again and again);
// a longer one (music) keeps the first piece, for its loop seam, and the few it played last.
constexpr std::int64_t kKeepEveryPieceFrames = 20 * kMixRate;
constexpr std::size_t kLongClipPieces = 8;

// One libvorbisfile decoder over the clip's compressed bytes, delivering exact frames in order.
class OggReader {
 public:
  explicit OggReader(std::span<const std::uint8_t> bytes) : reader_{bytes, 0} {
    const ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    open_ = ov_open_callbacks(&reader_, &vf_, nullptr, 0, callbacks) == 0;
  }
  ~OggReader() {
    if (open_) ov_clear(&vf_);
  }
  OggReader(const OggReader&) = delete;
  OggReader& operator=(const OggReader&) = delete;

  bool Open() const { return open_; }
  OggVorbis_File& File() { return vf_; }
  // The frame the next Read starts at.
  std::int64_t Next() const { return next_; }
  // Moves to `frame`; false when the stream cannot seek there.
  bool Seek(std::int64_t frame) {
    if (!open_ || ov_pcm_seek(&vf_, frame) != 0) return false;
    next_ = frame;
    return true;
  }
  // Decodes `frames` frames of `channels` channels into `out` (interleaved), exactly as a decode of the whole
  // stream gives them. What the stream lacks (its end came early, its data is damaged) is silence; `error`
  // names the first fault.
  void Read(float* out, std::int64_t frames, int channels, std::string& error) {
    std::int64_t done = 0;
    while (done < frames && open_ && error.empty()) {
      float** pcm = nullptr;
      int section = 0;
      const long n = ov_read_float(&vf_, &pcm, static_cast<int>(std::min<std::int64_t>(frames - done, 4096)), &section);
      if (n == 0) break;
      if (n == OV_HOLE) continue;  // a gap in the data: go on with what follows, as a whole decode does
      if (n < 0) {
        error = "damaged stream data";
        break;
      }
      const vorbis_info* now = ov_info(&vf_, section);
      if (now == nullptr || now->channels != channels) {
        error = "channel count changes inside the stream";
        break;
      }
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) out[(done + i) * channels + c] = pcm[c][i];
      done += n;
    }
    std::fill(out + done * channels, out + frames * channels, 0.0f);
    next_ += frames;
  }

 private:
  MemoryReader reader_;
  OggVorbis_File vf_{};
  bool open_ = false;
  std::int64_t next_ = 0;
};

}  // namespace

// The decoder and the decoded pieces of a streamed clip. Pieces are decoded in order while a clip plays on;
// a jump (a seek, a loop back to the start) seeks the decoder, which gives the same samples.
class AudioClip::Stream {
 public:
  Stream(std::string name, std::vector<std::uint8_t> bytes, int channels, std::int64_t frames)
      : name_(std::move(name)), bytes_(std::move(bytes)), channels_(channels), frames_(frames) {}

  // Opens the stream; false (with the reason) when it is no OGG Vorbis stream of a known length at the mixing
  // rate with one or two channels.
  // The bytes are taken only when it opens.
  static std::shared_ptr<Stream> Open(const std::string& name, std::vector<std::uint8_t>& bytes, int& channels,
                                      std::int64_t& frames) {
    {
      OggReader probe(bytes);
      if (!probe.Open()) return nullptr;
      const vorbis_info* info = ov_info(&probe.File(), -1);
      if (info == nullptr || info->rate != kMixRate || info->channels < 1 || info->channels > 2) return nullptr;
      if (ov_streams(&probe.File()) != 1) return nullptr;
      const ogg_int64_t total = ov_pcm_total(&probe.File(), -1);
      if (total <= 0) return nullptr;
      channels = info->channels;
      frames = total;
    }
    return std::make_shared<Stream>(name, std::move(bytes), channels, frames);
  }

  Piece At(std::int64_t frame) {
    const std::int64_t index = std::clamp<std::int64_t>(frame, 0, frames_ - 1) / kPieceFrames;
    std::lock_guard lock(mutex_);
    ++clock_;
    for (Kept& kept : kept_) {
      if (kept.index == index) {
        kept.used = clock_;
        return kept.piece;
      }
    }
    Kept fresh{index, Decode(index), clock_};
    const bool keepAll = frames_ <= kKeepEveryPieceFrames;
    if (keepAll || kept_.size() < kLongClipPieces) {
      kept_.push_back(fresh);
    } else {
      // The least recently heard piece goes, never the first one (every loop comes back to it).
      Kept* oldest = nullptr;
      for (Kept& kept : kept_)
        if (kept.index != 0 && (oldest == nullptr || kept.used < oldest->used)) oldest = &kept;
      *oldest = fresh;
    }
    return fresh.piece;
  }

  // Every frame, decoded in order by a decoder of its own.
  std::vector<float> Whole() {
    std::vector<float> all(static_cast<std::size_t>(frames_ * channels_));
    OggReader reader(bytes_);
    std::string error;
    reader.Read(all.data(), frames_, channels_, error);
    if (!error.empty()) Report(error);
    return all;
  }

 private:
  struct Kept {
    std::int64_t index = 0;
    Piece piece;
    std::uint64_t used = 0;
  };

  Piece Decode(std::int64_t index) {
    const std::int64_t first = index * kPieceFrames;
    const std::int64_t count = std::min(kPieceFrames, frames_ - first);
    auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(count * channels_));
    if (!reader_) reader_ = std::make_unique<OggReader>(bytes_);
    std::string error;
    if (reader_->Next() != first && !reader_->Seek(first)) error = "cannot seek to frame " + std::to_string(first);
    if (error.empty()) reader_->Read(samples->data(), count, channels_, error);
    if (!error.empty()) {
      // Silence from the fault on; the decoder starts afresh for the next piece.
      Report(error);
      reader_.reset();
    }
    return Piece{std::move(samples), first, count};
  }

  void Report(const std::string& error) {
    if (reported_.exchange(true)) return;
    Log::Error("Audio clip \"" + name_ + "\" cannot be decoded further: " + error + "; the rest plays as silence");
  }

  std::string name_;
  std::vector<std::uint8_t> bytes_;
  int channels_;
  std::int64_t frames_;
  std::mutex mutex_;
  std::unique_ptr<OggReader> reader_;
  std::vector<Kept> kept_;
  std::uint64_t clock_ = 0;
  std::atomic<bool> reported_{false};
};

namespace {

// Keeps at most two channels (front left and right).
std::vector<float> ToStereoAtMost(std::vector<float> in, int& channels) {
  if (channels <= 2) return in;
  const std::size_t frames = in.size() / static_cast<std::size_t>(channels);
  std::vector<float> out(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    out[2 * f] = in[f * static_cast<std::size_t>(channels)];
    out[2 * f + 1] = in[f * static_cast<std::size_t>(channels) + 1];
  }
  channels = 2;
  return out;
}

// Converts to the mixing rate with 4-point Hermite interpolation: cheap, and clean enough for speech and
// effects that our own pipeline already delivers at the mixing rate.
std::vector<float> Resample(const std::vector<float>& in, int channels, int rate) {
  if (rate == kMixRate) return in;
  const std::int64_t inFrames = static_cast<std::int64_t>(in.size()) / channels;
  const std::int64_t outFrames =
      static_cast<std::int64_t>(std::llround(static_cast<double>(inFrames) * kMixRate / rate));
  std::vector<float> out(static_cast<std::size_t>(outFrames * channels));
  const double step = static_cast<double>(rate) / kMixRate;
  auto at = [&](std::int64_t f, int c) {
    f = std::clamp<std::int64_t>(f, 0, inFrames - 1);
    return in[static_cast<std::size_t>(f * channels + c)];
  };
  for (std::int64_t o = 0; o < outFrames; ++o) {
    const double x = static_cast<double>(o) * step;
    const std::int64_t i = static_cast<std::int64_t>(x);
    const float t = static_cast<float>(x - static_cast<double>(i));
    for (int c = 0; c < channels; ++c) {
      const float y0 = at(i - 1, c), y1 = at(i, c), y2 = at(i + 1, c), y3 = at(i + 2, c);
      const float c1 = 0.5f * (y2 - y0);
      const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
      const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
      out[static_cast<std::size_t>(o * channels + c)] = ((c3 * t + c2) * t + c1) * t + y1;
    }
  }
  return out;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> data, int channels)
    : name_(std::move(name)),
      data_(std::move(data)),
      channels_(channels),
      frames_(static_cast<std::int64_t>(data_.size()) / channels) {}

AudioClip::AudioClip(std::string name, std::shared_ptr<Stream> stream, int channels, std::int64_t frames)
    : name_(std::move(name)), channels_(channels), frames_(frames), stream_(std::move(stream)) {}

AudioClip::~AudioClip() = default;

const std::vector<float>& AudioClip::Data() const {
  if (stream_) std::call_once(whole_, [this] { data_ = stream_->Whole(); });
  return data_;
}

AudioClip::Piece AudioClip::PieceAt(std::int64_t frame) const {
  if (stream_) return stream_->At(frame);
  // A clip decoded whole is one piece; it lives as long as the clip, so the piece does not own it.
  return Piece{std::shared_ptr<const std::vector<float>>(std::shared_ptr<const std::vector<float>>(), &data_), 0,
               frames_};
}

ClipPtr AudioClip::FromSamples(const std::string& name, std::vector<float> interleaved, int channels, int frequency) {
  if (channels < 1) throw std::invalid_argument("AudioClip::FromSamples: channels must be at least 1");
  if (frequency <= 0) throw std::invalid_argument("AudioClip::FromSamples: frequency must be positive");
  interleaved.resize(interleaved.size() / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels));
  std::vector<float> data = ToStereoAtMost(std::move(interleaved), channels);
  data = Resample(data, channels, frequency);
  return std::make_shared<const AudioClip>(name, std::move(data), channels);
}

ClipPtr AudioClip::Decode(std::span<const std::uint8_t> bytes, const std::string& name) {
  std::string error;
  std::optional<Decoded> d;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    d = DecodeOgg(bytes, error);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    d = DecodeWav(bytes, error);
  } else {
    error = "neither OGG Vorbis nor WAV";
  }
  if (!d) {
    Log::Error("Audio clip \"" + name + "\" cannot be decoded: " + error);
    return nullptr;
  }
  return FromSamples(name, std::move(d->samples), d->channels, d->rate);
}

ClipPtr AudioClip::Load(const std::string& path, const std::string& name) {
  const std::string clipName = name.empty() ? std::filesystem::path(path).stem().string() : name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Audio clip \"" + clipName + "\" cannot be loaded: no file " + path);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
  }
  if (in.bad()) {
    Log::Error("Audio clip \"" + clipName + "\" cannot be loaded: read error in " + path);
    return nullptr;
  }
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    // Decoded as it is heard: loading costs only reading the headers (a scene's voices, a long music).
    int channels = 0;
    std::int64_t frames = 0;
    if (auto stream = Stream::Open(clipName, bytes, channels, frames))
      return std::make_shared<const AudioClip>(clipName, std::move(stream), channels, frames);
  }
  ClipPtr clip = Decode(bytes, clipName);
  if (!clip) Log::Error("Audio clip file " + path + " was not loaded");
  return clip;
}

}  // namespace lumo
