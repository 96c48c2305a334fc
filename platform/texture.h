// Pictures in memory: textures (pixels the code can read and write, uploaded to the renderer on Apply),
// sprites (a region of a texture with a pivot and a scale) and the PNG / JPEG codecs.
//
// Sections
//   1. Pixel colours - Color32 (8-bit RGBA) and its conversion to and from the float Color.
//   2. Texture       - a W x H grid of RGBA pixels; create, read, write, apply, decode, encode, load.
//   3. Sprite        - a rectangle of a texture with pivot, pixels per unit and name.
//
// Pixel coordinates, as everywhere in the engine, start at the LOWER-left corner with y going up: pixel (0, 0)
// is the bottom-left one, and GetPixels/SetPixels list rows from the bottom row up. Image files store rows
// top-down; the codecs turn them over, so a picture loaded and read back keeps its look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"  // Color, Vector2, Rect

struct SDL_Texture;
struct SDL_Renderer;
struct SDL_Surface;

namespace lumo {

class Renderer;

// ---------------------------------------------------------------------------------------------------------
// 1. Pixel colours
// ---------------------------------------------------------------------------------------------------------

// One pixel in 8-bit channels; {0, 0, 0, 0} is transparent black.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  friend bool operator==(const Color32&, const Color32&) = default;
};

// Float colour (0..1 per channel) to 8-bit channels, rounded to nearest and clamped.
Color32 ToColor32(const Color& color);
// 8-bit channels to float colour (value / 255).
Color ToColor(Color32 color);
// "#RRGGBB" or "#RRGGBBAA" (the '#' optional, hex digits of either case); nothing when malformed.
std::optional<Color32> ParseHexColor(std::string_view text);

// ---------------------------------------------------------------------------------------------------------
// 2. Texture
// ---------------------------------------------------------------------------------------------------------

// Encoded image formats the codecs speak.
enum class ImageFormat { Png, Jpeg };

// A picture in memory. Reads and writes touch only the memory copy; Apply() marks it for upload and the
// renderer brings its own copy up to date before the next draw that uses it. So painting many pixels and
// applying once per event costs one upload. The texture keeps the rectangle written since its last upload,
// and only that rectangle goes up (a brush stamp on a big painting layer sends a few thousand pixels, not
// the whole layer); the first upload, and one after a resize or a load, sends everything. A texture may be drawn by one
// renderer at a time; it forgets its uploaded copy when that renderer goes away and uploads again to the next one.
class Texture {
 public:
  // A new texture of width x height pixels, all transparent black (0, 0, 0, 0). Sizes below 1 become 1.
  Texture(int width, int height);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }

  // Name for logs and the test driver (the resource path for loaded pictures).
  std::string name;
  // Drawn enlarged with smooth (linear) filtering instead of square pixels: for painting layers shown big.
  bool smooth = false;

  // One pixel (x right, y up from the lower-left corner). Reads outside the picture clamp to the edge;
  // writes outside it are ignored.
  Color32 GetPixel32(int x, int y) const;
  Color GetPixel(int x, int y) const;
  void SetPixel32(int x, int y, Color32 color);
  void SetPixel(int x, int y, const Color& color);

  // All pixels, rows from the bottom up (width x height entries).
  const std::vector<Color32>& GetPixels32() const {
    Decoded();
    return pixels_;
  }
  std::vector<Color> GetPixels() const;
  // Replaces all pixels; throws std::invalid_argument when the count is not width x height.
  void SetPixels32(const std::vector<Color32>& pixels);
  void SetPixels(const std::vector<Color>& pixels);
  // Sets every pixel to one colour.
  void Fill(Color32 color);

  // Changes the size; the content becomes transparent black.
  void Resize(int width, int height);

  // Marks the memory copy as the one to show: the renderer uploads it before its next draw.
  void Apply();
  // How many times Apply() (or a load) happened; the renderer compares it with what it uploaded.
  std::uint64_t version() const { return version_; }

  // A rectangle of pixels, (x, y) its lower-left pixel.
  struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
  };
  // The pixels written since the last upload (empty when none).
  PixelRect changedRect() const;
  // What the last upload sent (empty before the first).
  PixelRect lastUploadRect() const { return last_upload_; }

  // Replaces size and content with a decoded PNG or JPEG (the format is sniffed). On failure logs nothing,
  // keeps the texture as it was and returns false; the caller decides how loud to be. A plain PNG whose every
  // chunk is whole and checks out is decoded only when its pixels are first read, drawn or changed (headless
  // runs that never draw it never pay for it); should its compressed data still fail then, it reads as
  // transparent, with one warning naming it.
  bool LoadImage(const std::vector<std::uint8_t>& encoded);
  // False while a loaded picture's pixels wait to be decoded.
  bool pixelsDecoded() const { return pending_.empty(); }

  // Encoded bytes of the current memory copy; empty on failure. JPEG quality 1..100 (alpha is dropped).
  std::vector<std::uint8_t> EncodeToPNG() const;
  std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

  // Decodes a file into a new texture; nothing (and a warning in the log) when it is missing or broken.
  static std::shared_ptr<Texture> LoadFromFile(const std::string& path);
  // Decodes bytes into a new texture; nothing when they are not a PNG or JPEG.
  static std::shared_ptr<Texture> FromEncoded(const std::vector<std::uint8_t>& encoded);

  // --- Renderer side (platform/render only) -------------------------------------------------------
  // The uploaded copy for `renderer`, created or refreshed when the memory copy changed; nullptr on failure.
  SDL_Texture* UploadedFor(Renderer& renderer);
  // Drops the uploaded copy (its renderer is going away).
  void ForgetUpload();
  // True when every pixel of the uploaded copy is fully opaque (found at upload): such a picture drawn with
  // an opaque tint needs no blending.
  bool uploadedOpaque() const { return uploaded_opaque_; }
  // Drawn to a surface: the software renderer's own pixels of the uploaded copy (ARGB8888 rows, top first; pitch in
  // bytes), which the renderer reads to draw plain copies itself; nullptr otherwise.
  const std::uint32_t* uploadedPixels() const { return uploaded_pixels_; }
  int uploadedPitch() const { return uploaded_pitch_; }
  // A top-down RGBA32 surface of the memory copy (caller frees); for the codecs and uploads.
  SDL_Surface* ToSurface() const;

 private:
  int width_ = 1;
  int height_ = 1;
  mutable std::vector<Color32> pixels_;  // rows bottom-up; empty while a loaded picture waits to be decoded
  // A loaded picture whose pixels nothing has asked for yet: its PNG file, decoded on first use.
  mutable std::vector<std::uint8_t> pending_;
  void Decoded() const {
    if (!pending_.empty()) DecodePending();
  }
  void DecodePending() const;
  // Takes `pixels` (w x h, rows from the bottom) as the whole picture, a new version to upload.
  void AdoptDecoded(int w, int h, std::vector<Color32> pixels);
  std::uint64_t version_ = 1;
  Renderer* uploaded_by_ = nullptr;  // the renderer holding gpu_
  SDL_Texture* gpu_ = nullptr;
  int uploaded_width_ = 0;  // the size gpu_ was made with
  int uploaded_height_ = 0;
  const std::uint32_t* uploaded_pixels_ = nullptr;
  int uploaded_pitch_ = 0;
  std::uint64_t uploaded_version_ = 0;
  // Written since the last upload: columns [x0, x1), rows [y0, y1); empty when x0 >= x1.
  void MarkAll();
  void MarkPixel(int x, int y) {
    if (x < dirty_x0_) dirty_x0_ = x;
    if (x >= dirty_x1_) dirty_x1_ = x + 1;
    if (y < dirty_y0_) dirty_y0_ = y;
    if (y >= dirty_y1_) dirty_y1_ = y + 1;
  }
  void ClearChanged();
  int dirty_x0_ = 0;
  int dirty_y0_ = 0;
  int dirty_x1_ = 0;
  int dirty_y1_ = 0;
  PixelRect last_upload_;
  bool uploaded_opaque_ = false;
  bool uploaded_smooth_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Sprite
// ---------------------------------------------------------------------------------------------------------

// A region of a texture as the world and the UI draw it. `rect` is in texture pixels from the lower-left
// corner; `pivot` is a fraction of the rect (0.5, 0.5 = centre) that sits at the drawing position;
// `pixels_per_unit` says how many texture pixels make one world unit.
struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;
  Vector2 pivot{0.5f, 0.5f};
  float pixels_per_unit = 100.0f;
  std::string name;

  // A sprite over the whole texture, pivot in the centre, named after the texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, float pixels_per_unit = 100.0f);
  // A sprite over part of a texture; the rect is clamped to the texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot,
                                        float pixels_per_unit = 100.0f);

  // Size in world units (rect size / pixels per unit).
  Vector2 WorldSize() const;
};

}  // namespace lumo
