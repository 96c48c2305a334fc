// Texture memory, the PNG / JPEG codecs (SDL2_image) and sprites.
#include "platform/texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "platform/app.h"
#include "platform/render.h"

namespace lumo {

namespace {

// Keeps a picture in memory as RGBA rows, bottom row first, and moves it between encoded files,
// SDL surfaces and a renderer's device copy. LoadImage checks a plain PNG and holds its bytes in
// pending_ until the pixels are needed, when DecodePending unpacks them; other pictures are
// decoded at once. Edits write pixels_ and widen a dirty rectangle, and Apply raises version_.
// UploadedFor compares that with uploaded_version_ and sends the changed part, so an edit is not
// sent until the version rises. Sprites are rectangles cut from a shared texture.
std::uint8_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// SDL_image keeps its decoders loaded once asked; asking twice is harmless.
void EnsureImageCodecs() {
  static const bool ready = [] {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return true;
  }();
  (void)ready;
}

// Writes into a growing byte vector through an SDL stream.
struct ByteSink {
  std::vector<std::uint8_t> bytes;
  static Sint64 Size(SDL_RWops*) { return -1; }
  // Does not move: whatever the offset, it reports the end of the bytes, since Write can only
  // append.
  static Sint64 Seek(SDL_RWops* ctx, Sint64, int) {
    auto* self = static_cast<ByteSink*>(ctx->hidden.unknown.data1);
    return static_cast<Sint64>(self->bytes.size());
  }
  static size_t Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
  static size_t Write(SDL_RWops* ctx, const void* ptr, size_t size, size_t num) {
    auto* self = static_cast<ByteSink*>(ctx->hidden.unknown.data1);
    const auto* p = static_cast<const std::uint8_t*>(ptr);
    self->bytes.insert(self->bytes.end(), p, p + size * num);
    return num;
  }
  // Frees the stream but not the bytes, which belong to the sink and are read after the encoder
  // has closed the stream.
  static int Close(SDL_RWops* ctx) {
    SDL_FreeRW(ctx);
    return 0;
  }
  // The stream holds a bare pointer to this sink, so the sink must stay in place until the stream
  // is closed. Null when SDL cannot allocate one.
  SDL_RWops* Open() {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = &ByteSink::Size;
    rw->seek = &ByteSink::Seek;
    rw->read = &ByteSink::Read;
    rw->write = &ByteSink::Write;
    rw->close = &ByteSink::Close;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = this;
    return rw;
  }
};

// libpng reads the picture from memory through this.
struct PngSource {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // pos does not pass size, so the subtraction cannot wrap. png_error does not return: it jumps
  // out through SilentPngError, and the copy below is not reached.
  if (length > src->size - src->pos) png_error(png, "the file ends early");
  std::memcpy(out, src->bytes + src->pos, length);
  src->pos += length;
}

// libpng requires that its error handler does not return. The jump lands at setjmp in
// DecodePlainPng, and nothing is printed.
void SilentPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void SilentPngWarning(png_structp, png_const_charp) {}

// Failed means libpng gave up on the data, and LoadImage then refuses the picture; NotPlain sends
// it on to the general decoder.
enum class PngDecode { Done, Failed, NotPlain };

// The plain pictures the build makes (8-bit RGBA or RGB without a transparent colour) decoded straight into
// bottom-up rows: one buffer instead of three, the same pixels the general decoder gives. Anything else is
// NotPlain and goes the general way.
PngDecode DecodePlainPng(const std::vector<std::uint8_t>& encoded, int& width, int& height,
                         std::vector<Color32>& pixels) {
  if (encoded.size() < 8 || png_sig_cmp(encoded.data(), 0, 8) != 0) return PngDecode::NotPlain;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentPngError, SilentPngWarning);
  if (!png) return PngDecode::NotPlain;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PngDecode::NotPlain;
  }
  PngSource source{encoded.data(), encoded.size(), 0};
  // Declared ahead of setjmp, so a jump back finds it constructed and the return there frees it.
  std::vector<png_bytep> rows;
  // Locals changed after setjmp are volatile or set before it.
  volatile PngDecode result = PngDecode::Failed;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  png_set_read_fn(png, &source, ReadPngBytes);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  const bool plain = depth == 8 && (type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_RGB) &&
                     !png_get_valid(png, info, PNG_INFO_tRNS) && w > 0 && h > 0 && w <= 32768 && h <= 32768;
  if (!plain) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngDecode::NotPlain;
  }
  // RGB files get a 0xFF byte after each triple, so both kinds arrive as four bytes a pixel and
  // fit Color32. This and the interlace setting must come before png_read_update_info, which
  // settles the row layout.
  if (type == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  pixels.resize(static_cast<std::size_t>(w) * h);
  rows.resize(h);
  // libpng delivers rows top first, so the pointers run backwards: with h = 3, row 0 of the file
  // lands in row 2 of `pixels`.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.data() + (h - 1 - y) * w);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return PngDecode::Done;
}

// The casts come before the shifts because a byte of 0x80 or more, shifted by 24 as a signed int,
// would overflow.
std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// True for a PNG the plain decoder takes whose chunks are all whole, in order and with their checksums right
// (a file cut short or damaged on disk fails here, at load); its size comes from the header.
bool CheckPlainPng(const std::vector<std::uint8_t>& b, int& width, int& height) {
  if (b.size() < 8 || png_sig_cmp(b.data(), 0, 8) != 0) return false;
  std::size_t pos = 8;
  bool header = false;
  bool data = false;
  // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 more than its
  // length: the 13-byte header takes 25 and moves pos from 8 to 33.
  while (pos + 12 <= b.size()) {
    const std::uint32_t length = BigEndian32(b.data() + pos);
    if (length > b.size() - pos - 12) return false;
    const std::uint8_t* type = b.data() + pos + 4;
    const std::uint8_t* body = type + 4;
    // The checksum covers type and data but not the length field, hence length + 4 bytes counted
    // from `type`.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, static_cast<uInt>(length + 4));
    if (crc != BigEndian32(body + length)) return false;
    if (!header) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
      const std::uint32_t w = BigEndian32(body);
      const std::uint32_t h = BigEndian32(body + 4);
      // Depth, colour type, compression, filter and interlace, in that order. These limits must
      // stay in step with DecodePlainPng: a picture passed here is decoded later by DecodePending,
      // which has no other decoder to fall back on.
      const bool plain = body[8] == 8 && (body[9] == PNG_COLOR_TYPE_RGB || body[9] == PNG_COLOR_TYPE_RGB_ALPHA) &&
                         body[10] == 0 && body[11] == 0 && body[12] <= 1;
      if (!plain || w == 0 || h == 0 || w > 32768 || h > 32768) return false;
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      header = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      data = true;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      return false;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      // The end chunk counts only once picture data has been seen. Running out of bytes without
      // one ends in the false below.
      return data;
    }
    pos += 12 + length;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Pixel colours
// ---------------------------------------------------------------------------------------------------------

Color32 ToColor32(const Color& c) { return Color32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Color ToColor(Color32 c) {
  Color out;
  out.r = c.r / 255.0f;
  out.g = c.g / 255.0f;
  out.b = c.b / 255.0f;
  out.a = c.a / 255.0f;
  return out;
}

// The '#' is optional and alpha defaults to 255: "#FF8000" gives 255, 128, 0, 255. Other lengths
// or a character that is not a hex digit give nullopt.
std::optional<Color32> ParseHexColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Color32{channels[0], channels[1], channels[2], channels[3]};
}

// ---------------------------------------------------------------------------------------------------------
// Texture
// ---------------------------------------------------------------------------------------------------------

Texture::Texture(int width, int height) { Resize(width, height); }

Texture::~Texture() { ForgetUpload(); }

// Drops the old picture, including one still waiting to be decoded, since a later DecodePending
// would put it over the new pixels. Sizes below 1 become 1, which keeps the clamping range in
// GetPixel32 valid.
void Texture::Resize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  pending_.clear();
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{});
  MarkAll();
  ++version_;
}

void Texture::MarkAll() {
  dirty_x0_ = 0;
  dirty_y0_ = 0;
  dirty_x1_ = width_;
  dirty_y1_ = height_;
}

// The extents are turned inside out, starts at the far edge and ends at 0, which changedRect reads
// as empty.
void Texture::ClearChanged() {
  dirty_x0_ = width_;
  dirty_y0_ = height_;
  dirty_x1_ = 0;
  dirty_y1_ = 0;
}

Texture::PixelRect Texture::changedRect() const {
  if (dirty_x0_ >= dirty_x1_ || dirty_y0_ >= dirty_y1_) return {};
  return {dirty_x0_, dirty_y0_, dirty_x1_ - dirty_x0_, dirty_y1_ - dirty_y0_};
}

// Coordinates outside are pulled to the nearest edge, so (-3, 0) reads (0, 0); SetPixel32 ignores
// them instead. Row 0 is the bottom one.
Color32 Texture::GetPixel32(int x, int y) const {
  Decoded();
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

Color Texture::GetPixel(int x, int y) const { return ToColor(GetPixel32(x, y)); }

void Texture::SetPixel32(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Has to come before the write: pixels_ is empty while the picture is pending, and decoding
  // afterwards would replace the new pixel.
  Decoded();
  pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
  MarkPixel(x, y);
}

void Texture::SetPixel(int x, int y, const Color& color) { SetPixel32(x, y, ToColor32(color)); }

std::vector<Color> Texture::GetPixels() const {
  Decoded();
  std::vector<Color> out;
  out.reserve(pixels_.size());
  for (const Color32 p : pixels_) out.push_back(ToColor(p));
  return out;
}

void Texture::SetPixels32(const std::vector<Color32>& pixels) {
  Decoded();
  if (pixels.size() != pixels_.size()) {
    throw std::invalid_argument("Texture::SetPixels32: " + std::to_string(pixels.size()) + " pixels for a " +
                                std::to_string(width_) + "x" + std::to_string(height_) + " texture");
  }
  pixels_ = pixels;
  MarkAll();
}

void Texture::SetPixels(const std::vector<Color>& pixels) {
  Decoded();
  if (pixels.size() != pixels_.size()) {
    throw std::invalid_argument("Texture::SetPixels: " + std::to_string(pixels.size()) + " pixels for a " +
                                std::to_string(width_) + "x" + std::to_string(height_) + " texture");
  }
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels_[i] = ToColor32(pixels[i]);
  MarkAll();
}

void Texture::Fill(Color32 color) {
  // The waiting picture is about to be painted over, so it is dropped undecoded, and pixels_,
  // empty until now, is given its size.
  if (!pending_.empty()) {
    pending_.clear();
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), color);
  }
  std::fill(pixels_.begin(), pixels_.end(), color);
  MarkAll();
}

void Texture::Apply() { ++version_; }

// The caller owns the surface and must free it. Null when SDL cannot create one.
SDL_Surface* Texture::ToSurface() const {
  Decoded();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  for (int row = 0; row < height_; ++row) {
    // Surface rows run top-down, ours bottom-up.
    const Color32* src = pixels_.data() + static_cast<std::size_t>(height_ - 1 - row) * width_;
    std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(row) * surface->pitch, src,
                static_cast<std::size_t>(width_) * 4);
  }
  return surface;
}

void Texture::DecodePending() const {
  // Taking the bytes out first means a picture is tried once, whether or not it decodes.
  const std::vector<std::uint8_t> encoded = std::move(pending_);
  pending_.clear();
  int w = 0;
  int h = 0;
  std::vector<Color32> pixels;
  // LoadImage took the size from the header and callers may already have used it, so a decode of
  // another size is refused.
  if (DecodePlainPng(encoded, w, h, pixels) == PngDecode::Done && w == width_ && h == height_) {
    pixels_ = std::move(pixels);
    return;
  }
  Log::Warning("Texture: " + name + " cannot be decoded (its picture data is damaged); it shows transparent");
  // Filled even on failure, because the rest of the class indexes pixels_ by width_ and height_
  // without checking its length.
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{});
}

bool Texture::LoadImage(const std::vector<std::uint8_t>& encoded) {
  if (encoded.empty()) return false;
  // Size and checksums are settled now, while unpacking waits for the first use of the pixels;
  // until then the texture holds just the encoded bytes.
  if (int w = 0, h = 0; CheckPlainPng(encoded, w, h)) {
    width_ = w;
    height_ = h;
    pixels_.clear();
    pixels_.shrink_to_fit();
    pending_ = encoded;
    MarkAll();
    ++version_;
    return true;
  }
  {
    int w = 0;
    int h = 0;
    std::vector<Color32> pixels;
    const PngDecode plain = DecodePlainPng(encoded, w, h, pixels);
    // libpng started on the picture and failed, so the general decoder is not tried and the
    // texture is left as it was.
    if (plain == PngDecode::Failed) return false;
    if (plain == PngDecode::Done) {
      AdoptDecoded(w, h, std::move(pixels));
      return true;
    }
  }
  EnsureImageCodecs();
  SDL_RWops* rw = SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size()));
  if (!rw) return false;
  if (!IMG_isPNG(rw) && !IMG_isJPG(rw)) {
    SDL_RWclose(rw);
    return false;
  }
  // The 1 has SDL_image close the stream, on failure as well, so it is not closed here.
  SDL_Surface* decoded = IMG_Load_RW(rw, 1);
  if (!decoded) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (!rgba) return false;
  const int w = rgba->w;
  const int h = rgba->h;
  std::vector<Color32> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  SDL_LockSurface(rgba);
  for (int row = 0; row < h; ++row) {
    std::memcpy(pixels.data() + static_cast<std::size_t>(h - 1 - row) * w,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(row) * rgba->pitch,
                static_cast<std::size_t>(w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  AdoptDecoded(w, h, std::move(pixels));
  return true;
}

void Texture::AdoptDecoded(int w, int h, std::vector<Color32> pixels) {
  width_ = w;
  height_ = h;
  pixels_ = std::move(pixels);
  MarkAll();
  ++version_;
}

std::vector<std::uint8_t> Texture::EncodeToPNG() const {
  EnsureImageCodecs();
  SDL_Surface* surface = ToSurface();
  if (!surface) return {};
  ByteSink sink;
  SDL_RWops* rw = sink.Open();
  // The 1 closes the stream through ByteSink::Close, which leaves the encoded bytes in the sink.
  const int rc = rw ? IMG_SavePNG_RW(surface, rw, 1) : -1;
  SDL_FreeSurface(surface);
  if (rc != 0) return {};
  return std::move(sink.bytes);
}

std::vector<std::uint8_t> Texture::EncodeToJPG(int quality) const {
  EnsureImageCodecs();
  SDL_Surface* surface = ToSurface();
  if (!surface) return {};
  ByteSink sink;
  SDL_RWops* rw = sink.Open();
  const int rc = rw ? IMG_SaveJPG_RW(surface, rw, 1, std::clamp(quality, 1, 100)) : -1;
  SDL_FreeSurface(surface);
  if (rc != 0) return {};
  return std::move(sink.bytes);
}

std::shared_ptr<Texture> Texture::FromEncoded(const std::vector<std::uint8_t>& encoded) {
  auto texture = std::make_shared<Texture>(2, 2);
  if (!texture->LoadImage(encoded)) return nullptr;
  return texture;
}

std::shared_ptr<Texture> Texture::LoadFromFile(const std::string& path) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (!rw) {
    Log::Warning("Texture: cannot open " + path);
    return nullptr;
  }
  std::vector<std::uint8_t> bytes;
  const Sint64 size = SDL_RWsize(rw);
  // An unknown size is negative and leaves `bytes` empty, which LoadImage refuses. A short read is
  // trimmed to what arrived.
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    const std::size_t got = SDL_RWread(rw, bytes.data(), 1, bytes.size());
    bytes.resize(got);
  }
  SDL_RWclose(rw);
  auto texture = FromEncoded(bytes);
  if (!texture) {
    Log::Warning("Texture: " + path + " is not a readable PNG or JPEG picture");
    return nullptr;
  }
  texture->name = path;
  return texture;
}

SDL_Texture* Texture::UploadedFor(Renderer& renderer) {
  SDL_Renderer* device = renderer.device();
  if (!device) return nullptr;
  if (uploaded_by_ != &renderer) ForgetUpload();
  if (gpu_ && (uploaded_width_ != width_ || uploaded_height_ != height_)) ForgetUpload();
  if (!gpu_) {
    // ARGB8888 is the layout SDL's software blitters have fast paths for; pixels convert on upload.
    // Drawn to a surface, the copy is a streaming one: locking it answers where the software renderer keeps its
    // pixels, so the renderer can draw plain copies of it itself.
    const bool offscreen = renderer.drawsToSurface();
    gpu_ = SDL_CreateTexture(device, SDL_PIXELFORMAT_ARGB8888,
                             offscreen ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, width_, height_);
    if (!gpu_) return nullptr;
    uploaded_width_ = width_;
    uploaded_height_ = height_;
    uploaded_pixels_ = nullptr;
    uploaded_pitch_ = 0;
    if (offscreen) {
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_LockTexture(gpu_, nullptr, &pixels, &pitch) == 0) {
        uploaded_pixels_ = static_cast<const std::uint32_t*>(pixels);
        uploaded_pitch_ = pitch;
        SDL_UnlockTexture(gpu_);
      }
    }
    SDL_SetTextureBlendMode(gpu_, SDL_BLENDMODE_BLEND);
    uploaded_by_ = &renderer;
    renderer.TrackUpload(this);
    // 0 marks a device copy with nothing in it yet: the upload below then sends the whole picture,
    // whatever the dirty rectangle says.
    uploaded_version_ = 0;
    uploaded_smooth_ = false;
  }
  if (uploaded_smooth_ != smooth) {
    // Quads already queued were meant for the old filter, so they go out before it changes.
    renderer.FlushQuads();
    SDL_SetTextureScaleMode(gpu_, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    uploaded_smooth_ = smooth;
  }
  if (uploaded_version_ != version_) {
    Decoded();
    // Quads of the old picture may be waiting to be sent.
    renderer.FlushQuads();
    // A fresh device copy takes everything; a kept one only what changed since it was last brought up.
    const PixelRect r = uploaded_version_ == 0 ? PixelRect{0, 0, width_, height_} : changedRect();
    if (!r.empty()) {
      // The memory copy is bottom-up RGBA; the device wants rows top-down in its own layout. Converting from
      // the rectangle's top row with a negative pitch turns the rows over in the same pass.
      std::vector<std::uint32_t> converted(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
      // The rectangle's top row is the one with its highest y, and a pitch of minus one row walks
      // down from there.
      const auto* top_row = reinterpret_cast<const std::uint8_t*>(
          pixels_.data() + static_cast<std::size_t>(r.y + r.height - 1) * width_ + r.x);
      SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_RGBA32, top_row, -width_ * 4, SDL_PIXELFORMAT_ARGB8888,
                        converted.data(), r.width * 4);
      // The y axis turns over: in a picture 100 high, a rectangle at y = 10 with height 20 covers
      // rows 10 to 29 from the bottom and starts at 100 - 30 = 70 from the top.
      const SDL_Rect target{r.x, height_ - (r.y + r.height), r.width, r.height};
      SDL_UpdateTexture(gpu_, &target, converted.data(), r.width * 4);
    }
    last_upload_ = r;
    ClearChanged();
    const bool whole = r.x == 0 && r.y == 0 && r.width == width_ && r.height == height_;
    // Has to be worked out before uploaded_version_ is overwritten on the next line, as a 0 there
    // means uploaded_opaque_ does not yet describe an upload.
    const bool was_opaque = uploaded_version_ != 0 && uploaded_opaque_;
    uploaded_version_ = version_;
    if (whole) {
      uploaded_opaque_ = std::all_of(pixels_.begin(), pixels_.end(), [](Color32 p) { return p.a == 255; });
    } else if (was_opaque && !r.empty()) {
      // Painting into an opaque picture: only the changed rectangle can have lost its opacity. A picture
      // that was not opaque stays blended (always right, and no full scan per brush stroke).
      for (int y = r.y; uploaded_opaque_ && y < r.y + r.height; ++y) {
        const Color32* row = pixels_.data() + static_cast<std::size_t>(y) * width_ + r.x;
        uploaded_opaque_ = std::all_of(row, row + r.width, [](Color32 p) { return p.a == 255; });
      }
    } else {
      uploaded_opaque_ = was_opaque;
    }
  }
  return gpu_;
}

// Queued quads may still refer to the texture, so they are sent before it is destroyed. The
// renderer in uploaded_by_ must still exist at this point. Afterwards UploadedFor builds a new
// device copy; with no upload to drop, this just resets the fields.
void Texture::ForgetUpload() {
  if (gpu_ && uploaded_by_) uploaded_by_->FlushQuads();
  if (gpu_) SDL_DestroyTexture(gpu_);
  if (uploaded_by_) uploaded_by_->UntrackUpload(this);
  gpu_ = nullptr;
  uploaded_pixels_ = nullptr;
  uploaded_pitch_ = 0;
  uploaded_by_ = nullptr;
  uploaded_version_ = 0;
  uploaded_opaque_ = false;
}

// ---------------------------------------------------------------------------------------------------------
// Sprite
// ---------------------------------------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, float pixels_per_unit) {
  if (!texture) return nullptr;
  Rect rect;
  rect.x = 0;
  rect.y = 0;
  rect.width = static_cast<float>(texture->width());
  rect.height = static_cast<float>(texture->height());
  Vector2 pivot;
  pivot.x = 0.5f;
  pivot.y = 0.5f;
  return Create(std::move(texture), rect, pivot, pixels_per_unit);
}

// The position is clamped first and the size then to what is left: on a texture 64 wide, x = 50
// and width = 30 give a width of 14. The pivot is stored as given, and a null texture gives a null
// sprite.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                       float pixels_per_unit) {
  if (!texture) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  const float tw = static_cast<float>(texture->width());
  const float th = static_cast<float>(texture->height());
  rect.x = std::clamp(rect.x, 0.0f, tw);
  rect.y = std::clamp(rect.y, 0.0f, th);
  rect.width = std::clamp(rect.width, 0.0f, tw - rect.x);
  rect.height = std::clamp(rect.height, 0.0f, th - rect.y);
  // Read before the move below empties `texture`.
  sprite->name = texture->name;
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = pivot;
  // Zero, negative and NaN values fall back to 100, so WorldSize does not divide by zero.
  sprite->pixels_per_unit = pixels_per_unit > 0.0f ? pixels_per_unit : 100.0f;
  return sprite;
}

// Measures the cut-out rectangle, not the whole texture: 200 pixels at 100 per unit are 2 units.
Vector2 Sprite::WorldSize() const {
  Vector2 size;
  size.x = rect.width / pixels_per_unit;
  size.y = rect.height / pixels_per_unit;
  return size;
}

}  // namespace lumo
