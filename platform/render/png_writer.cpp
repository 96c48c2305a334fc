// The fastest zlib level and no row filter give files about the size of the default ones in a fifth of the
// time. A large frame is compressed in bands of rows on several threads, each band its own piece of raw
// deflate ending on a byte boundary, joined into one zlib stream (the same pixels decode from it; the bytes
// differ from a single-thread stream's).
#include "platform/render/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <thread>

#include "platform/app.h"

namespace lumo::render_detail {

namespace {

constexpr int kZlibLevel = 1;
constexpr int kRowsPerBandAtLeast = 128;
constexpr int kMostBands = 4;

struct Band {
  int y0 = 0;
  int y1 = 0;
  std::vector<std::uint8_t> deflated;
  uLong adler = 0;
  bool ok = false;
};

// Raw deflate of the band's scanlines (a filter byte 0, then the row); the last band finishes the stream,
// the others end with a sync flush so the next one starts on a byte boundary.
void Compress(const std::uint8_t* pixels, int width, int stride, bool last, Band& band) {
  z_stream zs{};
  if (deflateInit2(&zs, kZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  const std::size_t raw = (row_bytes + 1) * static_cast<std::size_t>(band.y1 - band.y0);
  band.deflated.resize(deflateBound(&zs, static_cast<uLong>(raw)) + 64);
  zs.next_out = band.deflated.data();
  zs.avail_out = static_cast<uInt>(band.deflated.size());
  band.adler = adler32(0L, Z_NULL, 0);
  static const Bytef kNoFilter = 0;
  bool ok = true;
  for (int y = band.y0; y < band.y1 && ok; ++y) {
    const Bytef* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    band.adler = adler32(band.adler, &kNoFilter, 1);
    band.adler = adler32(band.adler, row, static_cast<uInt>(row_bytes));
    zs.next_in = const_cast<Bytef*>(&kNoFilter);
    zs.avail_in = 1;
    ok = deflate(&zs, Z_NO_FLUSH) == Z_OK;
    zs.next_in = const_cast<Bytef*>(row);
    zs.avail_in = static_cast<uInt>(row_bytes);
    ok = ok && deflate(&zs, Z_NO_FLUSH) == Z_OK && zs.avail_in == 0;
  }
  if (ok) {
    const int result = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = last ? result == Z_STREAM_END : result == Z_OK;
  }
  band.deflated.resize(band.deflated.size() - zs.avail_out);
  deflateEnd(&zs);
  band.ok = ok;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t length) {
  PutU32(out, static_cast<std::uint32_t>(length));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + length);
  const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(length + 4));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodeRgbaPng(const std::uint8_t* pixels, int width, int height, int stride) {
  if (width <= 0 || height <= 0 || !pixels) return {};
  static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int bands = std::clamp(std::min(cores, height / kRowsPerBandAtLeast), 1, kMostBands);
  std::vector<Band> parts(static_cast<std::size_t>(bands));
  for (int k = 0; k < bands; ++k) {
    parts[static_cast<std::size_t>(k)].y0 = height * k / bands;
    parts[static_cast<std::size_t>(k)].y1 = height * (k + 1) / bands;
  }
  {
    std::vector<std::thread> helpers;
    for (int k = 1; k < bands; ++k)
      helpers.emplace_back(Compress, pixels, width, stride, k == bands - 1,
                           std::ref(parts[static_cast<std::size_t>(k)]));
    Compress(pixels, width, stride, bands == 1, parts[0]);
    for (std::thread& t : helpers) t.join();
  }
  std::size_t deflated = 0;
  for (const Band& b : parts) {
    if (!b.ok) {
      Log::Error("Renderer: PNG encoding failed: zlib could not compress the frame");
      return {};
    }
    deflated += b.deflated.size();
  }

  // The zlib stream: header, the bands' deflate data, the Adler-32 of all scanlines.
  std::vector<std::uint8_t> stream;
  stream.reserve(deflated + 6);
  stream.push_back(0x78);  // deflate, 32 KB window
  stream.push_back(0x01);  // fastest, no dictionary (the header check makes 0x7801 a multiple of 31)
  uLong adler = adler32(0L, Z_NULL, 0);
  const std::size_t row_raw = static_cast<std::size_t>(width) * 4 + 1;
  for (const Band& b : parts) {
    stream.insert(stream.end(), b.deflated.begin(), b.deflated.end());
    adler = adler32_combine(adler, b.adler, static_cast<z_off_t>(row_raw * static_cast<std::size_t>(b.y1 - b.y0)));
  }
  PutU32(stream, static_cast<std::uint32_t>(adler));

  std::vector<std::uint8_t> out;
  out.reserve(stream.size() + 64);
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  for (std::uint8_t v : {8, 6, 0, 0, 0}) header.push_back(v);  // 8 bits, RGBA, deflate, no filter kinds, no interlace
  PutChunk(out, "IHDR", header.data(), header.size());
  PutChunk(out, "IDAT", stream.data(), stream.size());
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace lumo::render_detail
