// Clips: decoding WAV (our own RIFF reader) and OGG Vorbis (libvorbisfile), and conversion to the mixing rate.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    Log::Error("Audio clip \"" + clipName + "\" cannot be loaded: read error in " + path);
    return nullptr;
  }
  ClipPtr clip = Decode(bytes, clipName);
  if (!clip) Log::Error("Audio clip file " + path + " was not loaded");
  return clip;
}

}  // namespace lumo
