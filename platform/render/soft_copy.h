// Textured copies drawn straight into the off-screen surface, pixel for pixel as SDL 2's software renderer
// draws an SDL_RenderCopyF, without its per-copy set-up (a command queued, surface flags changed, a blitter
// chosen, an intermediate surface for stretched copies crossing the edge).
#pragma once

#include <cstdint>

namespace lumo::render_detail {

// ARGB8888 rows, top first; pitch in pixels.
struct SoftPixels {
  const std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
};

// The surface drawn into, and the clip in its pixels (x0 <= x < x1, y0 <= y < y1, inside the surface).
struct SoftSurface {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  int clip_x0 = 0;
  int clip_y0 = 0;
  int clip_x1 = 0;
  int clip_y1 = 0;
  // Only rows band_y0 <= y < band_y1 are written (one thread's share of a frame); what is drawn where does not
  // depend on it.
  int band_y0 = 0;
  int band_y1 = 1 << 30;
};

struct SoftCopy {
  int src_x = 0;  // the part of the picture, rows counted from the top
  int src_y = 0;
  int src_w = 0;
  int src_h = 0;
  float x = 0.0f;  // where it goes, before SDL turns it into whole pixels
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  std::uint8_t r = 255;  // colour and alpha modulation
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;
  bool blend = true;  // SDL_BLENDMODE_BLEND; false: SDL_BLENDMODE_NONE
};

// Draws `copy` as SDL_RenderCopyF on a software renderer over the whole surface would. Answers false, having
// drawn nothing, for what it leaves to SDL: a stretched copy cut by a clip inside the surface (SDL clips those
// in floating point), or a source part not wholly inside the picture.
bool SoftDraw(const SoftPixels& source, const SoftSurface& target, const SoftCopy& copy);
// Whether SoftDraw takes `copy` (true) or leaves it to SDL (false), without drawing.
bool SoftDraws(const SoftPixels& source, const SoftSurface& target, const SoftCopy& copy);

}  // namespace lumo::render_detail
