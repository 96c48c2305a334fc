// The renderer device: output set-up, frames, primitives, clipping and screenshots.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/render.h"
#include "platform/render/png_writer.h"
#include "platform/render/soft_batch.h"
#include "platform/render/soft_copy.h"
#include "platform/render/text_engine.h"
#include "platform/text.h"

namespace lumo {

namespace {

// The off-screen surface uses the layout SDL's software blitters have fast paths for (the same as the
// uploaded textures); pixels read back are converted to RGBA.
constexpr Uint32 kSurfaceFormat = SDL_PIXELFORMAT_ARGB8888;

// Maps 0..1 to 0..255 with rounding, so 0.5 becomes 127.5 and then 128. The negated test also
// sends NaN to 0, which a plain `v <= 0` would let through to lround.
std::uint8_t Channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

SDL_Color ToSdl(const Color& c) { return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

Rect MakeRect(float x, float y, float w, float h) {
  Rect r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x);
  const float y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  return MakeRect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

struct UV {
  float u = 0;
  float v = 0;
};

// Boundary point of the unit square hit by the ray from `c` in direction `angle_deg` (counter-clockwise,
// v up).
UV RayToSquare(UV c, double angle_deg) {
  // Each axis the ray moves along gives a distance to the side it is heading for, and the nearest
  // side wins. From the centre at 45 degrees both are 0.5 / 0.7071, which lands on the corner
  // (1,1). Directions under 1e-9 count as parallel to that side, so cos(90 degrees), not quite
  // zero in floating point, causes no division.
  const double a = angle_deg * M_PI / 180.0;
  const double dx = std::cos(a);
  const double dy = std::sin(a);
  double t = 1e9;
  if (dx > 1e-9) t = std::min(t, (1.0 - c.u) / dx);
  if (dx < -1e-9) t = std::min(t, -c.u / dx);
  if (dy > 1e-9) t = std::min(t, (1.0 - c.v) / dy);
  if (dy < -1e-9) t = std::min(t, -c.v / dy);
  UV p{static_cast<float>(c.u + t * dx), static_cast<float>(c.v + t * dy)};
  // Rounding may leave the point a hair outside the square, and DrawFilled turns it directly into
  // positions and texture coordinates.
  p.u = std::clamp(p.u, 0.0f, 1.0f);
  p.v = std::clamp(p.v, 0.0f, 1.0f);
  return p;
}

double Wrap360(double a) {
  // fmod keeps the sign of its argument, so -90 stays -90 and needs the extra turn to become 270.
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360.0;
  return a;
}

// The uncovered region of a radial fill as a fan around its centre (first point).
std::vector<UV> RadialFan(Renderer::FillMethod method, int origin, float amount, bool clockwise) {
  // A pivot and a range of angles are chosen first, then the region is walked along the square's
  // outline. Half a clockwise full circle from the top (origin 2) starts at 90 degrees and sweeps
  // 180: the points are the centre, (0.5,1), (1,1), (1,0) and (0.5,0), the right half.
  UV centre;
  double span = 360.0;
  double ccw_start = 0.0;  // the counter-clockwise first edge of the swept range
  switch (method) {
    case Renderer::FillMethod::Radial90: {
      static const UV corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      static const double starts[4] = {0, 270, 180, 90};
      // Masking keeps the table index within 0..3 for any origin, negative ones included.
      origin &= 3;
      centre = corners[origin];
      span = 90.0;
      ccw_start = starts[origin];
      break;
    }
    case Renderer::FillMethod::Radial180: {
      static const UV middles[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      static const double starts[4] = {0, 270, 180, 90};
      origin &= 3;
      centre = middles[origin];
      span = 180.0;
      ccw_start = starts[origin];
      break;
    }
    default: {
      static const double starts[4] = {270, 0, 90, 180};
      origin &= 3;
      centre = UV{0.5f, 0.5f};
      span = 360.0;
      ccw_start = starts[origin];
      break;
    }
  }
  const double sweep = span * std::clamp(amount, 0.0f, 1.0f);
  // Clockwise turns start at the far edge of the range and run back; the full-circle case starts at the
  // origin direction either way.
  double start = ccw_start;
  // For the bottom-left quarter the range is 0..90 degrees, so a clockwise fill starts at 90 and
  // runs down towards 0.
  if (clockwise && span < 360.0) start = ccw_start + span;
  const double dir = clockwise ? -1.0 : 1.0;

  std::vector<UV> fan;
  fan.push_back(centre);
  fan.push_back(RayToSquare(centre, start));
  static const UV square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Corners strictly inside the sweep must become fan points, or the outline would cut straight
  // across them. They are collected with their distance along the sweep because the square's own
  // order need not match the turning direction.
  std::vector<std::pair<double, UV>> between;
  for (const UV& corner : square) {
    const double du = corner.u - centre.u;
    const double dv = corner.v - centre.v;
    // In Radial90 the centre is itself a corner, which has no direction from there.
    if (std::abs(du) < 1e-6 && std::abs(dv) < 1e-6) continue;
    const double angle = std::atan2(dv, du) * 180.0 / M_PI;
    const double along = Wrap360(dir * (angle - start));
    // The margins leave out corners lying on the first or last edge, since RayToSquare already
    // supplies those points. A full quarter from (0,0) adds only (1,1) between (1,0) and (0,1).
    if (along > 1e-6 && along < sweep - 1e-6) between.emplace_back(along, corner);
  }
  std::sort(between.begin(), between.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [along, corner] : between) fan.push_back(corner);
  fan.push_back(RayToSquare(centre, start + dir * sweep));
  return fan;
}

// Whether `renderer` is OpenGL rasterised on the processor.
bool OnlySoftwareGl(SDL_Renderer* renderer) {
  // Anything that cannot be determined answers false, which keeps the renderer SDL chose. The
  // driver name is matched as a prefix, so the OpenGL ES drivers count too.
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::string_view(info.name).find("opengl") != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up through SDL, so nothing here links to OpenGL directly. It needs the current context
  // that creating an SDL OpenGL renderer leaves behind, hence the call right after
  // SDL_CreateRenderer.
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string(kGlRenderer);
  if (!name) return false;
  const std::string lower = ToLowerAscii(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
    if (lower.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------------------------------------

Renderer::Renderer(const RendererOptions& options)
    : options_(options), soft_batch_(std::make_unique<render_detail::SoftBatch>()) {
  // LUMO_SDL_COPIES=1 draws every quad through SDL, to compare frames with the direct copies.
  if (const char* v = std::getenv("LUMO_SDL_COPIES"); v && std::string_view(v) == "1") direct_copies_ = false;
  // Surfaces and windows need at least one pixel each way, so zero and negative sizes become 1.
  options_.width = std::max(1, options_.width);
  options_.height = std::max(1, options_.height);
  if (options_.output == RenderOutput::Window) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      throw std::runtime_error(std::string("Renderer: no video device: ") + SDL_GetError());
    }
    video_initialised_ = true;
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                               options_.height, SDL_WINDOW_RESIZABLE);
    if (!window_) {
      // Copied before the clean-up, whose own SDL calls could replace the error text.
      const std::string why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      throw std::runtime_error("Renderer: cannot open a window: " + why);
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (options_.vsync == VSync::On) flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, flags);
    // A driver named through SDL's hint is respected: the off-screen route is tried only when the
    // choice was left to SDL.
    if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && OnlySoftwareGl(renderer_)) {
      // An OpenGL that rasterises on the processor (Mesa's llvmpipe, as under Xvfb or in a virtual machine)
      // draws our many small quads slower than the off-screen drawing does: draw off screen and show each
      // finished frame in the window through X directly (a texture of that same OpenGL costs more).
      int w = options_.width;
      int h = options_.height;
      // The window may not have got the size asked for, and the surface has to match what it will
      // be shown in.
      SDL_GetWindowSize(window_, &w, &h);
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32, kSurfaceFormat);
      SDL_Renderer* drawing = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
      if (drawing) {
        // The OpenGL renderer goes only once its replacement exists, so a failure above leaves it
        // in use.
        SDL_DestroyRenderer(renderer_);
        // Keeps SDL from putting the window surface behind an accelerated texture, which would
        // bring the slow OpenGL back for every shown frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = drawing;
        window_shows_surface_ = true;
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
        Log::Info("Renderer: OpenGL draws on the processor here; frames are drawn off screen and shown whole");
      } else if (surface_) {
        SDL_FreeSurface(surface_);
        // Must be null again: the rest of the class takes a non-null surface_ to mean that drawing
        // lands in that surface, and DrawQuad picks its path by it.
        surface_ = nullptr;
      }
    }
    // A window without an accelerated renderer gets SDL's software one. surface_ stays null here,
    // so quads still go through the geometry batch.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  } else {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, kSurfaceFormat);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  }
  // A constructor that throws does not run the destructor, so the SDL handles made so far are
  // released by hand.
  if (!renderer_) {
    const std::string why = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (video_initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("Renderer: cannot create the renderer: " + why);
  }
  // FillRect relies on this mode and does not set it, so code that changes it has to put it back,
  // as Clear does.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  // Quads without a sprite use this single white pixel, so a plain coloured quad takes the same
  // path as a picture and its colour comes from the tint alone.
  auto white = std::make_shared<Texture>(1, 1);
  white->Fill(Color32{255, 255, 255, 255});
  white->name = "white";
  white_ = Sprite::Create(white, 1.0f);
  // TextEngine receives the renderer itself, so it is made after the SDL renderer and the white
  // sprite are ready. ApplyClip then gives soft_clip_ its first value.
  text_ = std::make_unique<TextEngine>(*this, options_.regular_font, options_.bold_font);
  ApplyClip();
}

Renderer::~Renderer() {
  // Order matters throughout: gathered quads refer to textures, the text engine and the uploads
  // belong to the SDL renderer, and a software renderer draws into surface_. Each therefore goes
  // before what it depends on.
  FlushQuads();
  text_.reset();
  // Uploaded copies die with the SDL renderer; tell their textures first.
  const std::vector<Texture*> uploads(uploads_.begin(), uploads_.end());
  // Works on a copy of the set, so the loop does not depend on uploads_ staying unchanged while
  // textures drop their uploads. Textures can outlive the renderer and must not keep pointers into
  // it.
  for (Texture* texture : uploads) texture->ForgetUpload();
  white_.reset();
  SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (video_initialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Renderer::width() const {
  if (!window_) return surface_->w;  // off screen the surface is the output
  int w = options_.width;
  int h = options_.height;
  // A window showing the off-screen surface answers its own size: the surface follows it at the next frame.
  if (window_shows_surface_) {
    SDL_GetWindowSize(window_, &w, &h);
    return std::max(1, w);
  }
  // The output size in pixels, which can differ from the window size on high-density displays.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int Renderer::height() const {
  if (!window_) return surface_->h;
  int w = options_.width;
  int h = options_.height;
  if (window_shows_surface_) {
    SDL_GetWindowSize(window_, &w, &h);
    return std::max(1, h);
  }
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

void Renderer::Resize(int width, int height) {
  FlushQuads();
  width = std::max(1, width);
  height = std::max(1, height);
  // Remembered as the starting value that width() and height() hand to SDL's size queries.
  options_.width = width;
  options_.height = height;
  if (window_) {
    SDL_SetWindowSize(window_, width, height);
    // Uses the size the window reports after the request, which the window system may have
    // altered.
    if (window_shows_surface_) ReplaceSurface(this->width(), this->height());
    return;
  }
  ReplaceSurface(width, height);
}

void Renderer::ReplaceSurface(int width, int height) {
  // Both replacements are made before anything old is released, so a failure on either leaves the
  // renderer drawing at its former size. On success the picture drawn so far and the clip stack
  // are gone.
  FlushQuads();
  // A software renderer is bound to its surface: make both anew. Uploaded copies go with the old one.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, kSurfaceFormat);
  if (!surface) {
    Log::Error(std::string("Renderer: cannot resize the off-screen surface: ") + SDL_GetError());
    return;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    SDL_FreeSurface(surface);
    Log::Error(std::string("Renderer: cannot resize the off-screen renderer: ") + SDL_GetError());
    return;
  }
  // Has to happen while the old SDL renderer still exists, because destroying it also destroys its
  // textures and would leave the owners with dangling pointers.
  text_->ForgetTextures();
  const std::vector<Texture*> uploads(uploads_.begin(), uploads_.end());
  for (Texture* texture : uploads) texture->ForgetUpload();
  SDL_DestroyRenderer(renderer_);
  SDL_FreeSurface(surface_);
  surface_ = surface;
  renderer_ = renderer;
  // The frame is copied to the window as it is, not blended over what it showed.
  if (window_shows_surface_) SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // Clips were given for the old output. ApplyClip is needed even with none left, since the new
  // renderer has no state yet and soft_clip_ still holds the old size.
  clips_.clear();
  ApplyClip();
}

void Renderer::Clear(const Color& color) {
  FlushQuads();
  // A resized window is caught up with here, at the start of a frame, because replacing the
  // surface discards whatever has been drawn.
  if (window_shows_surface_ && (surface_->w != width() || surface_->h != height())) ReplaceSurface(width(), height());
  // Clips left over from the previous frame would otherwise limit the fill below, which carries
  // soft_clip_ in its target.
  clips_.clear();
  ApplyClip();
  const SDL_Color c = ToSdl(color);
  if (surface_ && direct_copies_) {
    // The same bytes SDL's clear writes, with ordinary stores (SDL's bypass the caches, so every copy drawn
    // next would fetch its rows from memory again), queued with the copies that follow so a large frame
    // shares its clear between the two threads too.
    SDL_RenderFlush(renderer_);
    // Packed to match the surface's ARGB8888 layout: opaque red becomes 0xFFFF0000.
    const std::uint32_t pixel = (static_cast<std::uint32_t>(c.a) << 24) | (static_cast<std::uint32_t>(c.r) << 16) |
                                (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    soft_batch_->AddFill(SoftTarget(), pixel);
    return;
  }
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::Present() {
  // Screenshots are read before SDL_RenderPresent, since the back buffer's content is undefined
  // after it.
  FlushQuads();
  if (!screenshot_requests_.empty()) {
    // Moved out first, so a callback may call RequestScreenshot again: the new request waits for
    // the next Present and does not disturb this loop.
    auto requests = std::move(screenshot_requests_);
    screenshot_requests_.clear();
    // Encoded once for all requests. If reading or encoding fails the callbacks still run, with an
    // empty vector.
    const std::vector<std::uint8_t> png = ReadFramePNG();
    for (auto& done : requests) {
      // One failing callback must not keep the others from their picture or stop the frame from
      // being shown.
      try {
        done(png);
      } catch (const std::exception& e) {
        Log::Exception(std::string("Renderer: screenshot callback failed: ") + e.what());
      }
    }
  }
  SDL_RenderPresent(renderer_);
  if (window_shows_surface_) ShowSurface();
  text_->EndFrame();
  ++frame_;
}

render_detail::SoftSurface Renderer::SoftTarget() const {
  // A snapshot with the pitch in pixels and the clip as left, top, right, bottom. Copies are drawn
  // later than they are added, so each is queued with the target of its own moment. Needs a
  // surface_.
  return render_detail::SoftSurface{static_cast<std::uint32_t*>(surface_->pixels),
                                    surface_->pitch / 4,
                                    surface_->w,
                                    surface_->h,
                                    soft_clip_[0],
                                    soft_clip_[1],
                                    soft_clip_[2],
                                    soft_clip_[3]};
}

void Renderer::ShowSurface() {
  // Asked for again on every frame because SDL's window surface becomes invalid when the window is
  // resized.
  SDL_Surface* shown = SDL_GetWindowSurface(window_);
  if (!shown || SDL_BlitSurface(surface_, nullptr, shown, nullptr) != 0 || SDL_UpdateWindowSurface(window_) != 0) {
    // Logged only the first time, as the failure would otherwise repeat with every frame.
    if (!show_failed_) Log::Error(std::string("Renderer: cannot show the frame in the window: ") + SDL_GetError());
    show_failed_ = true;
  }
}

std::shared_ptr<Texture> Renderer::CaptureFrame() {
  FlushQuads();
  SDL_RenderFlush(renderer_);
  const int w = width();
  const int h = height();
  std::vector<Color32> top_down(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Read the whole output: the clip must not limit what a screenshot sees.
  SDL_Rect full{0, 0, w, h};
  if (SDL_RenderReadPixels(renderer_, &full, SDL_PIXELFORMAT_RGBA32, top_down.data(), w * 4) != 0) {
    Log::Error(std::string("Renderer: cannot read the frame: ") + SDL_GetError());
    return nullptr;
  }
  auto texture = std::make_shared<Texture>(w, h);
  std::vector<Color32> bottom_up(top_down.size());
  // SDL reads the top row first while Texture counts rows from the bottom: of three rows, row 0
  // goes to row 2 and row 1 stays.
  for (int row = 0; row < h; ++row) {
    std::copy_n(top_down.begin() + static_cast<std::ptrdiff_t>(row) * w, w,
                bottom_up.begin() + static_cast<std::ptrdiff_t>(h - 1 - row) * w);
  }
  texture->SetPixels32(bottom_up);
  texture->name = "screenshot";
  return texture;
}

std::vector<std::uint8_t> Renderer::ReadFramePNG() {
  FlushQuads();
  SDL_RenderFlush(renderer_);
  const int w = width();
  const int h = height();
  // Read back top-down, as the file stores it: no turning over, no texture in between.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  SDL_Rect full{0, 0, w, h};
  if (SDL_RenderReadPixels(renderer_, &full, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
    Log::Error(std::string("Renderer: cannot read the frame: ") + SDL_GetError());
    return {};
  }
  return render_detail::EncodeRgbaPng(rgba.data(), w, h, w * 4);
}

std::vector<std::uint8_t> Renderer::ScreenshotPNG() { return ReadFramePNG(); }

bool Renderer::SaveScreenshot(const std::string& path) {
  const std::vector<std::uint8_t> png = ReadFramePNG();
  // An empty result means the frame could not be read or encoded. Returning here leaves a file
  // already at that path as it was.
  if (png.empty()) {
    Log::Error("Renderer: screenshot " + path + " not written: the frame could not be encoded");
    return false;
  }
  // Atomic, and never over a device or folder of that name.
  if (FileResult written = Files::WriteBytes(path, png); !written) {
    Log::Error("Renderer: screenshot " + path + " not written: " + written.error());
    return false;
  }
  return true;
}

void Renderer::RequestScreenshot(std::function<void(std::vector<std::uint8_t>)> done) {
  // Empty functions are dropped here, so Present can call each stored one without checking.
  if (done) screenshot_requests_.push_back(std::move(done));
}

// ---------------------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------------------

SDL_Texture* Renderer::SpriteTexture(const Sprite* sprite, Rect& source) {
  const Sprite* s = sprite ? sprite : white_.get();
  // Callers take the null as "draw nothing" and must not use `source` then, as it has not been
  // set.
  if (!s->texture) return nullptr;
  // In a texture 100 high, a rect with y 10 and height 20 starts 100 - 30 = 70 rows from the top.
  Texture& texture = *s->texture;
  // Sprite rects count from the lower-left corner; the device's from the top-left.
  source = MakeRect(s->rect.x, static_cast<float>(texture.height()) - (s->rect.y + s->rect.height), s->rect.width,
                    s->rect.height);
  return texture.UploadedFor(*this);
}

void Renderer::DrawQuad(const Quad& quad) {
  // Width and height are compared with zero exactly, because negative sizes are valid here and
  // mean mirroring.
  if (clip_empty_ || quad.rect.width == 0.0f || quad.rect.height == 0.0f) return;
  // Written as a negation so that a NaN alpha is dropped too.
  if (!(quad.color.a > 0.0f)) return;
  Rect source;
  SDL_Texture* texture = SpriteTexture(quad.sprite, source);
  if (!texture) return;
  const SDL_Color c = ToSdl(quad.color);
  // A negative size mirrors the quad, like a negative scale.
  Rect dest = quad.rect;
  int flip = static_cast<int>(quad.flip);
  Vector2 pivot = quad.pivot;
  // The quad is rewritten to cover the same pixels with a positive size. With x 100, width -30 and
  // pivot 0.25, the pivot lies at 92.5; afterwards x is 70, width 30 and pivot 0.75, still 92.5.
  // Toggling the flip lets a quad that was already mirrored come out unmirrored.
  if (dest.width < 0) {
    dest.width = -dest.width;
    dest.x -= dest.width;
    pivot.x = 1.0f - pivot.x;
    flip ^= static_cast<int>(Flip::Horizontal);
  }
  if (dest.height < 0) {
    dest.height = -dest.height;
    dest.y -= dest.height;
    pivot.y = 1.0f - pivot.y;
    flip ^= static_cast<int>(Flip::Vertical);
  }
  const SDL_Rect src{static_cast<int>(std::lround(source.x)), static_cast<int>(std::lround(source.y)),
                     static_cast<int>(std::lround(source.width)), static_cast<int>(std::lround(source.height))};
  const SDL_FRect dst{dest.x, dest.y, dest.width, dest.height};
  const SDL_FPoint centre{pivot.x * dest.width, pivot.y * dest.height};
  SDL_RendererFlip sdl_flip = SDL_FLIP_NONE;
  if (flip & static_cast<int>(Flip::Horizontal))
    sdl_flip = static_cast<SDL_RendererFlip>(sdl_flip | SDL_FLIP_HORIZONTAL);
  if (flip & static_cast<int>(Flip::Vertical)) sdl_flip = static_cast<SDL_RendererFlip>(sdl_flip | SDL_FLIP_VERTICAL);
  // With no surface of its own the renderer gathers quads as geometry, so a run with the same
  // texture costs one draw call.
  if (!surface_) {
    const Sprite* s = quad.sprite ? quad.sprite : white_.get();
    // A turned quad is blended even if its picture is opaque, like on the surface path.
    const bool opaque = c.a == 255 && s->texture->uploadedOpaque() && quad.angle == 0.0f;
    const int blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    // One batch has one texture and one blend mode. A change of either draws what is waiting
    // first, which also keeps the painting order.
    if (texture != batch_texture_ || blend != batch_blend_) {
      FlushQuads();
      batch_texture_ = texture;
      batch_blend_ = blend;
    }
    const float tw = static_cast<float>(s->texture->width());
    const float th = static_cast<float>(s->texture->height());
    float u0 = static_cast<float>(src.x) / tw, u1 = static_cast<float>(src.x + src.w) / tw;
    float v0 = static_cast<float>(src.y) / th, v1 = static_cast<float>(src.y + src.h) / th;
    // Mirroring swaps the texture coordinates and leaves the corners where they are, so it does
    // not affect the turn below.
    if (sdl_flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
    if (sdl_flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
    // Corners turned about the pivot, counter-clockwise on screen (y down).
    const float rad = quad.angle * static_cast<float>(M_PI) / 180.0f;
    const float cs = quad.angle == 0.0f ? 1.0f : std::cos(rad);
    const float sn = quad.angle == 0.0f ? 0.0f : std::sin(rad);
    // The pivot is a fraction of the rect counted from its top-left corner, unlike sprite rects,
    // which count from the bottom.
    const float px = dst.x + centre.x;
    const float py = dst.y + centre.y;
    const float xs[4] = {dst.x, dst.x + dst.w, dst.x + dst.w, dst.x};
    const float ys[4] = {dst.y, dst.y, dst.y + dst.h, dst.y + dst.h};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    // Indices count from the start of the whole batch, so the number of vertices already gathered
    // is the offset.
    const int first = static_cast<int>(batch_colors_.size());
    std::uint32_t colour;
    const SDL_Color sc{c.r, c.g, c.b, c.a};
    // Copies the four bytes in r, g, b, a order whatever the machine's byte order, because
    // FlushQuads hands the array back to SDL as SDL_Color.
    std::memcpy(&colour, &sc, sizeof colour);
    for (int k = 0; k < 4; ++k) {
      const float lx = xs[k] - px;
      const float ly = ys[k] - py;
      // At 90 degrees a corner 10 to the right of the pivot goes to 10 above it: y is py - 10, and
      // y grows downwards.
      batch_xy_.push_back(px + lx * cs + ly * sn);
      batch_xy_.push_back(py - lx * sn + ly * cs);
      batch_uv_.push_back(us[k]);
      batch_uv_.push_back(vs[k]);
      batch_colors_.push_back(colour);
    }
    // Two triangles share the diagonal from corner 0 to corner 2; for the second quad in a batch
    // the indices are 4, 5, 6 and 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) batch_indices_.push_back(first + k);
    return;
  }
  if (quad.angle == 0.0f && sdl_flip == SDL_FLIP_NONE) {
    // An opaque picture at full alpha covers what is under it whether blended or not; copying skips the
    // blend arithmetic (a full-screen background costs a fifth). Turned and mirrored quads keep blending:
    // their corners outside the picture must stay untouched.
    const Sprite* s = quad.sprite ? quad.sprite : white_.get();
    const bool opaque = c.a == 255 && s->texture->uploadedOpaque();
    if (direct_copies_ && s->texture->uploadedPixels() && !s->texture->smooth) {
      // Plain copies are drawn here, byte for byte as SDL would, without its per-copy set-up. They gather
      // until the next use of SDL (which draws them first, see FlushQuads); what SDL has queued before them
      // goes first.
      render_detail::SoftPixels pixels{s->texture->uploadedPixels(), s->texture->uploadedPitch() / 4,
                                       s->texture->width(), s->texture->height()};
      const render_detail::SoftSurface target = SoftTarget();
      render_detail::SoftCopy copy{src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h, c.r, c.g, c.b, c.a, !opaque};
      if (render_detail::SoftDraws(pixels, target, copy)) {
        // Only the first copy of a batch needs this. While copies are waiting nothing newer can be
        // in SDL's queue, as the drawing methods call FlushQuads before using SDL.
        if (soft_batch_->empty()) SDL_RenderFlush(renderer_);
        soft_batch_->Add(pixels, target, copy);
        return;
      }
    }
    // What SDL draws comes after the copies gathered so far.
    FlushQuads();
    // Tint, alpha and blend mode stay on the texture between draws, so they are set for every copy
    // and not assumed from the last one.
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderCopyF(renderer_, texture, &src, &dst);
  } else {
    FlushQuads();
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    // SDL turns clockwise on screen; our angles turn counter-clockwise.
    SDL_RenderCopyExF(renderer_, texture, &src, &dst, -static_cast<double>(quad.angle), &centre, sdl_flip);
  }
}

void Renderer::FlushQuads() {
  // At most one of the two batches holds anything: the direct copies need surface_, and the
  // geometry is gathered only without it. Whatever draws through SDL, reads the frame, or changes
  // the clip or the target has to call this first, or waiting quads would land too late or under
  // the wrong clip.
  if (!soft_batch_->empty()) soft_batch_->Draw();
  if (batch_indices_.empty()) return;
  // The colours travel with the vertices, so a tint left on the texture would be multiplied in a
  // second time.
  SDL_SetTextureColorMod(batch_texture_, 255, 255, 255);
  SDL_SetTextureAlphaMod(batch_texture_, 255);
  SDL_SetTextureBlendMode(batch_texture_, static_cast<SDL_BlendMode>(batch_blend_));
  SDL_RenderGeometryRaw(renderer_, batch_texture_, batch_xy_.data(), 2 * sizeof(float),
                        reinterpret_cast<const SDL_Color*>(batch_colors_.data()), sizeof(std::uint32_t),
                        batch_uv_.data(), 2 * sizeof(float), static_cast<int>(batch_colors_.size()),
                        batch_indices_.data(), static_cast<int>(batch_indices_.size()), sizeof(int));
  ++quad_batches_;
  batch_xy_.clear();
  batch_uv_.clear();
  batch_colors_.clear();
  batch_indices_.clear();
}

void Renderer::FillRect(const Rect& rect, const Color& color) {
  FlushQuads();
  // Unlike DrawQuad, a negative size draws nothing here.
  if (clip_empty_ || rect.width <= 0.0f || rect.height <= 0.0f || !(color.a > 0.0f)) return;
  const SDL_Color c = ToSdl(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  const SDL_FRect r{rect.x, rect.y, rect.width, rect.height};
  SDL_RenderFillRectF(renderer_, &r);
}

void Renderer::DrawFilled(const Quad& quad, const Fill& fill) {
  FlushQuads();
  if (clip_empty_ || !(quad.color.a > 0.0f)) return;
  const float amount = std::clamp(fill.amount, 0.0f, 1.0f);
  // Stops at nothing to show, and at NaN, which clamp passes through unchanged.
  if (!(amount > 0.0f)) return;
  Rect source;
  SDL_Texture* texture = SpriteTexture(quad.sprite, source);
  if (!texture) return;
  int tw = 1;
  int th = 1;
  // Texture coordinates are fractions of the whole texture, so its real size is needed besides the
  // sprite's own rect.
  SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);

  // The uncovered region in the quad's own unit square (u right, v up), as a fan or a rectangle.
  std::vector<UV> fan;
  switch (fill.method) {
    case FillMethod::Horizontal: {
      // Only the lowest bit of the origin counts: at amount 0.25, origin 0 shows u 0..0.25 and
      // origin 1 shows u 0.75..1.
      const float u0 = (fill.origin & 1) ? 1.0f - amount : 0.0f;
      const float u1 = (fill.origin & 1) ? 1.0f : amount;
      fan = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
      break;
    }
    case FillMethod::Vertical: {
      const float v0 = (fill.origin & 1) ? 1.0f - amount : 0.0f;
      const float v1 = (fill.origin & 1) ? 1.0f : amount;
      fan = {{0, v0}, {1, v0}, {1, v1}, {0, v1}};
      break;
    }
    default: fan = RadialFan(fill.method, fill.origin, amount, fill.clockwise); break;
  }

  const SDL_Color c = ToSdl(quad.color);
  const float rad = quad.angle * static_cast<float>(M_PI) / 180.0f;
  const float cs = std::cos(rad);
  const float sn = std::sin(rad);
  const float px = quad.rect.x + quad.pivot.x * quad.rect.width;
  const float py = quad.rect.y + quad.pivot.y * quad.rect.height;
  // A flip mirrors only the picture, not the region: positions below use p and texture coordinates
  // the mirrored value, so a flipped bar still fills from the same side.
  const bool flip_h = static_cast<int>(quad.flip) & static_cast<int>(Flip::Horizontal);
  const bool flip_v = static_cast<int>(quad.flip) & static_cast<int>(Flip::Vertical);
  std::vector<SDL_Vertex> vertices;
  vertices.reserve(fan.size());
  for (const UV& p : fan) {
    // Position: unit square -> rect (v up becomes y down) -> turned about the pivot.
    const float lx = quad.rect.x + p.u * quad.rect.width - px;
    const float ly = quad.rect.y + (1.0f - p.v) * quad.rect.height - py;
    SDL_Vertex v;
    v.position.x = px + lx * cs + ly * sn;
    v.position.y = py - lx * sn + ly * cs;
    v.color = c;
    const float tu = flip_h ? 1.0f - p.u : p.u;
    const float tv = flip_v ? 1.0f - p.v : p.v;
    v.tex_coord.x = (source.x + tu * source.width) / static_cast<float>(tw);
    v.tex_coord.y = (source.y + (1.0f - tv) * source.height) / static_cast<float>(th);
    vertices.push_back(v);
  }
  std::vector<int> indices;
  // Each triangle joins point 0 to two neighbours, so n points give n - 2 triangles. Four points
  // make (0,1,2) and (0,2,3), which suits the rectangles as well as the radial fans.
  for (std::size_t i = 1; i + 1 < vertices.size(); ++i) {
    indices.push_back(0);
    indices.push_back(static_cast<int>(i));
    indices.push_back(static_cast<int>(i + 1));
  }
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
}

// The stack holds finished intersections, so its top alone is the clip in force. An inner clip can
// narrow the outer one but not widen it: 0..100 with 50..150 pushed inside leaves 50..100.
void Renderer::PushClip(const Rect& rect) {
  Rect r = rect;
  if (r.width < 0) r.width = 0;
  if (r.height < 0) r.height = 0;
  if (!clips_.empty()) r = Intersect(clips_.back(), r);
  clips_.push_back(r);
  ApplyClip();
}

void Renderer::PopClip() {
  // A pop on an empty stack does no harm, which matters because Clear and ReplaceSurface may empty
  // it between a push and its pop.
  if (!clips_.empty()) clips_.pop_back();
  ApplyClip();
}

std::optional<Rect> Renderer::clip() const {
  if (clips_.empty()) return std::nullopt;
  return clips_.back();
}

void Renderer::ApplyClip() {
  // Quads gathered so far belong to the clip that was in force when they were added.
  FlushQuads();
  const int out_w = surface_ ? surface_->w : 0;
  const int out_h = surface_ ? surface_->h : 0;
  // Starts as the whole surface, kept as left, top, right, bottom. Without a surface it is empty
  // and nothing reads it.
  soft_clip_ = {0, 0, out_w, out_h};
  if (clips_.empty()) {
    clip_empty_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const Rect& r = clips_.back();
  // Rounds outwards so that partly covered pixels stay visible: x 10.4 with width 5.2 reaches 15.6
  // and becomes 10..16.
  const int x0 = static_cast<int>(std::floor(r.x));
  const int y0 = static_cast<int>(std::floor(r.y));
  const int x1 = static_cast<int>(std::ceil(r.x + r.width));
  const int y1 = static_cast<int>(std::ceil(r.y + r.height));
  // SDL reads an empty clip rectangle as "no clip"; an empty mask must hide everything instead.
  clip_empty_ = x1 <= x0 || y1 <= y0 || r.width <= 0.0f || r.height <= 0.0f;
  // Neither SDL's clip nor soft_clip_ expresses the empty mask, so hiding depends on the drawing
  // methods testing clip_empty_ themselves. A new primitive has to do the same.
  if (clip_empty_) return;
  const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderSetClipRect(renderer_, &clip);
  // Direct copies write into the surface's memory themselves, so their clip must not reach past
  // its edges. SDL gets the unclamped rectangle above.
  soft_clip_ = {std::max(0, x0), std::max(0, y0), std::min(out_w, x1), std::min(out_h, y1)};
}

// ---------------------------------------------------------------------------------------------------------
// Text (the work is in TextEngine)
// ---------------------------------------------------------------------------------------------------------

Renderer::TextLayout Renderer::MeasureText(std::string_view text, const TextStyle& style, const Rect& box) {
  return text_->Measure(text, style, box);
}

Vector2 Renderer::MeasureText(std::string_view text, const TextStyle& style) {
  // Wrapping and best fit depend on a box, so both are turned off in a copy of the style and the
  // box is made practically endless. The result is the text's natural size.
  TextStyle one_line = style;
  one_line.wrap = TextWrap::Overflow;
  one_line.best_fit = false;
  const TextLayout layout = text_->Measure(text, one_line, MakeRect(0, 0, 1e9f, 1e9f));
  Vector2 size;
  size.x = layout.width;
  size.y = layout.height;
  return size;
}

Renderer::TextLayout Renderer::DrawText(std::string_view text, const TextStyle& style, const Rect& box, float alpha) {
  // Quads gathered earlier have to be drawn first, so the text lies over them.
  FlushQuads();
  // Hidden text is still measured, so callers get a layout whether or not anything is visible.
  if (clip_empty_) return text_->Measure(text, style, box);
  return text_->Draw(text, style, box, alpha);
}

std::size_t Renderer::cached_text_count() const { return text_->cached_count(); }

}  // namespace lumo
