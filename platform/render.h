// Drawing: the renderer device (a window, or an off-screen software surface), its primitives (textured
// quads, filled images, rectangles, clipping, text), screenshots, the picture cache, and on top of the
// engine the camera, the screen, sprite renderers and the render system that draws each frame.
//
// Sections
//   1. Spaces and conventions - pixel space, world space, draw order.
//   2. Renderer device        - window or off-screen; frame (clear, present); screenshots.
//   3. Primitives             - quads with tint, rotation, flip and pivot; filled images; rectangles; clips.
//   4. Text                   - fonts, rich text, wrapping, alignment, best fit; measure and draw.
//   5. Pictures               - PNG pictures by resource path, cached; the missing-picture placeholder.
//   6. Screen                 - size, safe area, orientation, sleep timeout.
//   7. Camera                 - orthographic camera component; screen <-> world.
//   8. Sprite renderer        - a sprite in the world, with colour, sorting and flip.
//   9. Render system          - the frame's drawing at the engine's Render hook; overlay drawers.
//
// 1. Spaces and conventions
//   Pixel (screen) space: pixels of the output, origin at the TOP-left corner, x right, y down - the same
//   space as pointer positions. Rectangles in pixel space are {x, y, width, height} with (x, y) top-left.
//   World space: units of the scene, y up; an orthographic camera shows 2 x orthographic size units of it
//   from bottom to top. Angles are degrees counter-clockwise as seen on the screen (the world's z turn).
//   Sprite draw order (back to front): sorting layer, then sorting order, then depth (larger world z is
//   farther and is drawn first), then creation order of the renderer. Overlays (the UI) draw after all
//   sprites, in their registration order value; backdrops (a camera canvas's UI) draw before them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/texture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace lumo::render_detail {
class SoftBatch;
struct SoftSurface;
}  // namespace lumo::render_detail

namespace lumo {

class TextEngine;

// ---------------------------------------------------------------------------------------------------------
// 2. Renderer device
// ---------------------------------------------------------------------------------------------------------

// Where the frames go.
enum class RenderOutput {
  Window,     // a resizable window titled "lumo", hardware renderer with vsync when available (see Renderer)
  Offscreen,  // SDL's software renderer on an RGBA surface; needs no video device
};

// Whether presenting waits for the display's refresh (window output only).
enum class VSync { Off, On };

// How to open a renderer.
struct RendererOptions {
  RenderOutput output = RenderOutput::Offscreen;
  int width = 1920;  // pixels; the window's initial size or the surface's size
  int height = 1080;
  std::string title = "lumo";
  VSync vsync = VSync::On;
  // Fonts for text; the DejaVu faces cover Latin and Cyrillic.
  std::string regular_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string bold_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// The drawing device. One drawing code serves both outputs: every primitive goes through SDL's renderer,
// which for Offscreen is the software renderer drawing into a surface the program can read at any time;
// plain quads are drawn into that surface directly, with SDL's own arithmetic (see FlushQuads). A window
// whose OpenGL rasterises on the processor draws into such a surface too and shows it.
// Not thread-safe: draw from the main thread.
class Renderer {
 public:
  // Opens the output; throws std::runtime_error when SDL cannot (no display for a window, out of memory).
  explicit Renderer(const RendererOptions& options = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Output size in pixels (follows window resizes).
  int width() const;
  int height() const;
  // Changes the output size: a new surface off-screen, a window resize otherwise.
  void Resize(int width, int height);
  RenderOutput output() const { return options_.output; }
  // Whether frames are drawn by the processor into a surface the renderer holds: always off screen, and in a
  // window whose only OpenGL rasterises on the processor too (the frames are then copied to the window).
  bool drawsToSurface() const { return surface_ != nullptr; }

  // Starts a frame: no clip, the whole output filled with `color`.
  void Clear(const Color& color);
  // Ends a frame: serves screenshot requests, then shows the frame (off-screen it stays in the surface).
  void Present();
  // Frames presented so far.
  std::uint64_t frame() const { return frame_; }

  // The current frame's pixels as a texture (pixel (0, 0) is the lower-left one, as for every texture).
  std::shared_ptr<Texture> CaptureFrame();
  // The current frame as PNG bytes; empty on failure.
  std::vector<std::uint8_t> ScreenshotPNG();
  // Writes the current frame as a PNG file (written to a temporary name, then renamed); false on failure,
  // with the reason in the log.
  bool SaveScreenshot(const std::string& path);
  // Calls `done` with the PNG bytes of the next frame just before it is presented (a window's back buffer
  // is not readable after presenting).
  void RequestScreenshot(std::function<void(std::vector<std::uint8_t>)> done);

  // -------------------------------------------------------------------------------------------------------
  // 3. Primitives (pixel space)
  // -------------------------------------------------------------------------------------------------------

  // Mirroring of a quad's picture (the quad itself stays in place).
  enum class Flip : std::uint8_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

  // One textured quad. `rect` is the quad before turning; it turns by `angle` about `pivot`, a fraction of
  // the rect from its top-left corner ((0.5, 0.5) = centre). Without a sprite the quad is a solid `color`.
  struct Quad {
    const Sprite* sprite = nullptr;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float angle = 0.0f;
    Flip flip = Flip::None;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};  // multiplies the picture; alpha fades it
  };
  // Draws a quad.
  void DrawQuad(const Quad& quad);
  // Draws a solid rectangle (blended by the colour's alpha).
  void FillRect(const Rect& rect, const Color& color);

  // How a filled image uncovers itself as its amount goes from 0 to 1.
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // Where the fill starts, per method:
  //   Horizontal: 0 left, 1 right.       Vertical: 0 bottom, 1 top.
  //   Radial90:   0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (the centre of the turn).
  //   Radial180:  0 bottom, 1 left, 2 top, 3 right (the edge whose middle is the centre of the turn).
  //   Radial360:  0 bottom, 1 right, 2 top, 3 left (the direction from the centre the turn starts at).
  // A radial fill turns clockwise from its start unless `clockwise` is false; Radial90 and Radial180 start
  // along the edge from which the turn sweeps across the picture.
  struct Fill {
    FillMethod method = FillMethod::Horizontal;
    int origin = 0;
    float amount = 1.0f;  // clamped to 0..1
    bool clockwise = true;
  };
  // Draws the part of a quad that `fill` uncovers (through SDL_RenderGeometry).
  void DrawFilled(const Quad& quad, const Fill& fill);

  // Clipping for masks: draws outside the clip are dropped. Push intersects with the current clip.
  void PushClip(const Rect& rect);
  void PopClip();
  // The current clip; none when the whole output is open.
  std::optional<Rect> clip() const;

  // -------------------------------------------------------------------------------------------------------
  // 4. Text
  // -------------------------------------------------------------------------------------------------------

  // Where text sits in its box.
  enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
  };
  // Whether long lines break at spaces to stay inside the box width.
  enum class TextWrap { Overflow, Wrap };
  // Whether <b>..</b> and <color=#RRGGBB>..</color> (also #RRGGBBAA) are markup or plain text.
  enum class RichText { Off, On };
  // Regular or bold face.
  enum class FontWeight { Regular, Bold };

  // How to set a text.
  struct TextStyle {
    int font_size = 32;  // pixels
    FontWeight weight = FontWeight::Regular;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    TextAnchor alignment = TextAnchor::UpperLeft;
    TextWrap wrap = TextWrap::Wrap;
    RichText rich_text = RichText::On;
    float line_spacing = 1.0f;  // multiplies the font's line height
    // Best fit: the largest whole size in [min, max] at which the text fits its box (min when none does).
    bool best_fit = false;
    int best_fit_min = 10;
    int best_fit_max = 40;
  };

  // A laid-out text: the size it was set in and the pixel size of its lines.
  struct TextLayout {
    int font_size = 0;
    float width = 0.0f;
    float height = 0.0f;
    int lines = 0;
  };

  // Lays out `text` for a box (only the box size matters for wrapping and best fit).
  TextLayout MeasureText(std::string_view text, const TextStyle& style, const Rect& box);
  // Width and height of `text` on one line per '\n', unwrapped, at the style's size.
  Vector2 MeasureText(std::string_view text, const TextStyle& style);
  // Draws `text` inside `box`; `alpha` multiplies the colours (canvas-group fades). Returns the layout.
  TextLayout DrawText(std::string_view text, const TextStyle& style, const Rect& box, float alpha = 1.0f);
  // Rendered text runs kept for reuse (tests, benchmarks).
  std::size_t cached_text_count() const;

  // --- Device access (the render and UI kinds only) ------------------------------------------------------
  // The SDL renderer; nullptr never while the Renderer lives.
  SDL_Renderer* device() const { return renderer_; }
  // The window; nullptr off screen.
  SDL_Window* window() const { return window_; }
  // Textures uploaded to this renderer forget their copies when it goes away.
  void TrackUpload(Texture* texture) { uploads_.insert(texture); }
  void UntrackUpload(Texture* texture) { uploads_.erase(texture); }
  // Sends the quads gathered so far. In a window, consecutive quads of one texture and blend mode gather
  // into one geometry call; everything else that touches the device (other primitives, clips, text,
  // uploads, read-backs, presenting) sends them first, so the order on screen is the order of the calls.
  // Off screen each quad goes at once; a plain one (not turned, not mirrored, not smooth) is drawn straight
  // into the surface, byte for byte as SDL's software renderer would draw it.
  void FlushQuads();
  // Off screen: whether plain quads are drawn straight into the surface (on) or through SDL's software
  // renderer (off; the same pixels, slower). For tests and benchmarks that compare the two; the environment
  // LUMO_SDL_COPIES=1 starts a renderer with it off.
  void SetDirectCopies(bool on) { direct_copies_ = on; }
  // Geometry calls sent so far (tests, benchmarks).
  std::uint64_t quad_batches() const { return quad_batches_; }

 private:
  void ApplyClip();
  void ReplaceSurface(int width, int height);
  void ShowSurface();
  // The surface as the direct copies see it, with the current clip.
  render_detail::SoftSurface SoftTarget() const;
  std::vector<std::uint8_t> ReadFramePNG();
  SDL_Texture* SpriteTexture(const Sprite* sprite, Rect& source_top_down);

  RendererOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // what the frames are drawn into, off screen (and see drawsToSurface)
  bool window_shows_surface_ = false;
  bool show_failed_ = false;  // said once
  SDL_Renderer* renderer_ = nullptr;
  bool video_initialised_ = false;
  std::uint64_t frame_ = 0;
  std::vector<Rect> clips_;
  bool clip_empty_ = false;
  std::shared_ptr<Sprite> white_;  // 1x1 white picture behind solid quads
  std::unordered_set<Texture*> uploads_;
  std::vector<std::function<void(std::vector<std::uint8_t>)>> screenshot_requests_;
  std::unique_ptr<TextEngine> text_;
  // The quads gathered for one geometry call (window output).
  SDL_Texture* batch_texture_ = nullptr;
  int batch_blend_ = 0;
  std::vector<float> batch_xy_;
  std::vector<float> batch_uv_;
  std::vector<std::uint32_t> batch_colors_;
  std::vector<int> batch_indices_;
  std::uint64_t quad_batches_ = 0;
  bool direct_copies_ = true;
  std::unique_ptr<render_detail::SoftBatch> soft_batch_;  // plain copies waiting for the next use of SDL
  std::array<int, 4> soft_clip_{};                        // the clip off screen, in surface pixels: x0, y0, x1, y1
};

// ---------------------------------------------------------------------------------------------------------
// 5. Pictures
// ---------------------------------------------------------------------------------------------------------

// PNG pictures by resource path ("Pictures/UI/White"), as sprites over the whole picture with the pivot in the
// centre and 100 pixels per unit. Paths compare case-insensitively. A picture is decoded once and shared while
// anything holds it; pictures nothing holds any more stay cached up to kPictureCacheBytes (the ones asked for
// most recently; the map's background, between two places), and the rest are freed when the next new picture is
// decoded. A missing or broken picture gives a magenta and black checker placeholder and one warning per path, so a gap
// in the art is obvious on screen and in the log but never stops the game.
class Pictures {
 public:
  // Turns a resource path into a file path; nothing when there is no such picture.
  using Resolver = std::function<std::optional<std::string>(std::string_view resource_path)>;

  // The picture at `resource_path`, or the placeholder (never null).
  static std::shared_ptr<Sprite> Load(std::string_view resource_path);
  // The picture at `resource_path`, or nothing (no warning): for code that asks "is there one?".
  static std::shared_ptr<Sprite> TryLoad(std::string_view resource_path);
  // True for the placeholder sprite.
  static bool IsPlaceholder(const Sprite* sprite);
  // The placeholder itself (64 x 64, 8-pixel checker of magenta and black).
  static std::shared_ptr<Sprite> Placeholder();
  // Replaces the path lookup (default: Resources::FindPath with the picture extensions).
  static void SetResolver(Resolver resolver);
  // Forgets every cached picture, every warning given and the custom resolver.
  static void Reset();
  // Pixels held by the cache: every picture, and those nothing else holds (4 bytes a pixel, for the test driver
  // and the benchmarks).
  struct Usage {
    std::size_t pictures = 0;
    std::size_t bytes = 0;
    std::size_t unused_pictures = 0;
    std::size_t unused_bytes = 0;
  };
  static Usage CacheUsage();
};

// Pixels of pictures nothing holds that the cache keeps for a quick return.
inline constexpr std::size_t kPictureCacheBytes = 16u << 20;

// ---------------------------------------------------------------------------------------------------------
// 6. Screen
// ---------------------------------------------------------------------------------------------------------

// How the device is held.
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// The output screen as the game sees it. With a render system running, the size is its renderer's output
// size (a window follows resizes); without one it is the configured headless size (1920 x 1080 by default).
// The safe area (pixel space, top-left origin) is the whole screen unless set: headless runs set it to act
// out a phone with a notch. Class-level state; Reset() restores the defaults.
class Screen {
 public:
  // Sleep timeout values with a meaning of their own.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  // Size in pixels.
  static int width();
  static int height();
  // Headless size; with a render system it also resizes its renderer.
  static void SetSize(int width, int height);
  // The part of the screen free of notches and rounded corners.
  static Rect safeArea();
  // Sets the safe area; nothing (std::nullopt) means "the whole screen" again. An area reaching past the
  // screen is clipped to it when read; one that leaves nothing of the screen reads as the whole screen.
  static void SetSafeArea(std::optional<Rect> area);
  // Insets in pixels from the left, top, right and bottom edges: a notch or rounded corners stay where
  // they are when the screen changes size. Replaces a set area; nothing means the whole screen again.
  struct Insets {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
  };
  static void SetSafeAreaInsets(std::optional<Insets> insets);
  static std::optional<Insets> safeAreaInsets();
  // Changes of size or safe area. Poll() compares the screen with what it last reported and, on a
  // difference, bumps changeCount() and calls the listeners by `order`, then registration. The setters poll; a
  // render system polls at the start of every frame, so a window resize reaches the listeners before
  // Update. Cheap per-frame checks compare changeCount() with the value they last saw.
  static void Poll();
  static std::uint64_t changeCount();
  static int AddChangeListener(std::function<void()> listener, int order = 0);
  static void RemoveChangeListener(int id);
  // The orientation: the one set, else landscape-left when wider than high, portrait otherwise.
  static ScreenOrientation orientation();
  static void SetOrientation(ScreenOrientation orientation);
  // Seconds of no input before the display may dim, or kNeverSleep / kSystemSetting (the default).
  // kNeverSleep keeps a desktop window's screen saver off.
  static int sleepTimeout();
  static void SetSleepTimeout(int timeout);
  // Back to the defaults (tests).
  static void Reset();
};

// ---------------------------------------------------------------------------------------------------------
// 7. Camera
// ---------------------------------------------------------------------------------------------------------

// What a camera does with the frame before drawing.
enum class CameraClear { SolidColor, Nothing };

// An orthographic 2D camera looking along +z: it shows the world rectangle centred on its position,
// 2 x orthographicSize high and aspect() times as wide, over the whole screen. Its rotation is not used.
// Cameras draw in rising `depth`; the first one usually clears. Screen points are in pixel space (top-left
// origin, y down, like pointer positions); their z is the distance in front of the camera.
class Camera : public Behaviour {
 public:
  // Every camera is on a list from construction to destruction, so asking for the cameras looks at the
  // few cameras instead of walking every object of every scene.
  Camera();
  ~Camera() override;

  std::string_view TypeName() const override { return "Camera"; }

  // The first enabled camera of an active object tagged "MainCamera" in the loaded scenes; nullptr if none.
  static Camera* main();
  // Every enabled camera of an active object, in rising depth (then tree order).
  static std::vector<Camera*> allCameras();

  // Half the visible height in world units.
  float orthographicSize = 5.0f;
  // Draw order among cameras.
  float depth = 0.0f;
  CameraClear clearFlags = CameraClear::SolidColor;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

  // Screen width / height.
  float aspect() const;
  // Screen size in pixels.
  int pixelWidth() const;
  int pixelHeight() const;
  // Screen pixel (z: distance in front of the camera) to world point.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // World point to screen pixel (z: distance in front of the camera).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // World units to pixels: screen height / (2 x orthographicSize).
  float PixelsPerUnit() const;

 private:
  const Engine* engine_ = nullptr;  // the engine current when it was made
  std::uint64_t creation_index_ = 0;
  std::size_t list_index_ = 0;  // place on the camera list
  friend struct CameraListAccess;
};

// ---------------------------------------------------------------------------------------------------------
// 8. Sprite renderer
// ---------------------------------------------------------------------------------------------------------

// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;
  Vector3 size;
  Vector3 min() const { return center - size * 0.5f; }
  Vector3 max() const { return center + size * 0.5f; }
  // True when the point's x and y lie inside (z is not checked; the world is flat).
  bool Contains2D(Vector3 p) const;
  // The world box around a rectangle of an object's local plane, from (left, bottom) to (right, top), through
  // the object's whole transform (turned, scaled, mirrored).
  static Bounds AroundLocalRect(const Transform& t, Vector2 low, Vector2 high);
};

// The sorting layers by name, back to front. "Default" always exists; an unknown name sorts as Default
// (and is reported once). Class-level; Reset() leaves only "Default".
class SortingLayers {
 public:
  // Replaces the list (back to front); "Default" is added at the front when missing.
  static void Set(std::vector<std::string> names);
  // Draw position of a layer name.
  static int ValueOf(std::string_view name);
  static std::vector<std::string> Names();
  static void Reset();
};

class RenderSystem;

// What the world pass draws: anything with a place in the sorted world (sprites, skeletons, particle
// systems). The render system collects every enabled world renderer of an active object, sorts them by the
// draw order at the top (layer, order, depth, creation) and asks each to draw through the camera. A kind
// adds itself by deriving from this class; nothing else has to know about it.
class WorldRenderer : public Behaviour {
 public:
  // Every world renderer is on the render kind's list from construction to destruction (not through the
  // lifecycle callbacks, which a kind may override), so a frame never walks the scene's objects for them.
  WorldRenderer();
  ~WorldRenderer() override;

  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  // What tools call this kind ("sprite", "skeleton", "particles").
  virtual std::string_view worldKind() const = 0;
  // False when there is nothing to draw this frame (no sprite, no data, no live particle).
  virtual bool HasSomethingToDraw() const = 0;
  // Draws through `camera` into the system's renderer (no sorting, no clear).
  virtual void DrawWorld(RenderSystem& system, const Camera& camera) const = 0;
  // World box around what is drawn (zero size at the position when nothing is).
  virtual Bounds bounds() const = 0;
  // The picture tools name for it ("" when it has none).
  virtual std::string pictureName() const { return {}; }
  // Creation sequence (ties of the draw order).
  std::uint64_t creationIndex() const { return creation_index_; }
  // The engine current when it was made (the one its object lives in).
  const Engine* engine() const { return engine_; }

 private:
  std::uint64_t creation_index_ = 0;
  const Engine* engine_ = nullptr;
  std::size_t list_index_ = 0;  // place on the render kind's list
  friend struct WorldListAccess;
};

// Draws a sprite at its object's place in the world: pivot at the position, turned by the z rotation,
// sized by the sprite's pixels per unit and the object's scale, tinted by `color`. Draws only while enabled
// and active in the hierarchy and with a sprite. See the draw order at the top.
class SpriteRenderer : public WorldRenderer {
 public:
  std::string_view TypeName() const override { return "SpriteRenderer"; }

  std::shared_ptr<Sprite> sprite;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool flipX = false;
  bool flipY = false;
  // Kept for scenes that set them; a flat 2D world draws no shadows.
  bool castShadows = false;
  bool receiveShadows = false;

  std::string_view worldKind() const override { return "sprite"; }
  bool HasSomethingToDraw() const override { return sprite != nullptr; }
  void DrawWorld(RenderSystem& system, const Camera& camera) const override;
  // World box around the drawn sprite (zero size at the position without a sprite).
  Bounds bounds() const override;
  std::string pictureName() const override;
};

// ---------------------------------------------------------------------------------------------------------
// 9. Render system
// ---------------------------------------------------------------------------------------------------------

// When a render system draws. A window shows every frame. Off screen a frame is only looked at when someone
// asks for it (a screenshot), and the software renderer spends tens of milliseconds on a full-size frame, so
// headless runs draw on request and keep their simulated frames cheap.
enum class RenderSchedule {
  EveryFrame,  // at the engine's Render hook, each frame
  OnRequest,   // only when RenderFrame() is called
};

// Draws an engine's frames. At the engine's Render hook it clears with the first camera's colour (black
// without a camera), calls the backdrop drawers in rising order, draws for each camera (rising depth) the sprites of
// the loaded scenes in draw order, then calls the overlay drawers in rising order (the UI draws its canvases there,
// above the world), then presents. The newest live render system is RenderSystem::Current(); Screen reads its size.
class RenderSystem {
 public:
  // Draws into `renderer`, which must outlive the system.
  RenderSystem(Engine& engine, Renderer& renderer);
  // Opens and owns a renderer.
  RenderSystem(Engine& engine, const RendererOptions& options);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // The newest live render system, or nullptr.
  static RenderSystem* Current();

  Renderer& renderer() { return *renderer_; }
  Engine& engine() { return engine_; }

  // An overlay drawer runs every frame after the sprites, by `order` then registration; returns an id.
  // A failure inside one is logged and the frame goes on.
  using OverlayDrawer = std::function<void(Renderer&)>;
  int AddOverlay(OverlayDrawer draw, int order = 0);
  // A backdrop drawer runs every frame before the sprites (after the clear), likewise; RemoveOverlay
  // removes it too.
  int AddBackdrop(OverlayDrawer draw, int order = 0);
  void RemoveOverlay(int id);

  // Draws and presents one frame now (the Render hook calls this while the schedule is EveryFrame).
  void RenderFrame();
  // When frames are drawn (EveryFrame unless set).
  RenderSchedule schedule() const { return schedule_; }
  void SetSchedule(RenderSchedule schedule) { schedule_ = schedule; }
  // The sprite renderers drawn by the last frame, in draw order (tests and tools).
  const std::vector<SpriteRenderer*>& lastDrawn() const { return last_drawn_; }
  // Every world renderer drawn by the last frame (sprites, skeletons, particles), in draw order.
  const std::vector<WorldRenderer*>& lastDrawnWorld() const { return last_drawn_world_; }
  // The world renderers a frame drawn now would show, back to front (what the last frame sorted, made
  // anew without drawing).
  std::vector<WorldRenderer*> SortedWorld() const;

  // Draws one sprite renderer through `camera` (no sorting, no clear); used by RenderFrame.
  void DrawSprite(const SpriteRenderer& sprite, const Camera& camera);

 private:
  void DrawOverlays(bool behind);
  struct Overlay {
    int id = 0;
    int order = 0;
    OverlayDrawer draw;
    bool behind = false;  // a backdrop
  };

  Engine& engine_;
  std::unique_ptr<Renderer> owned_;
  Renderer* renderer_ = nullptr;
  void PollScreenEachFrame();
  int hook_ = 0;
  int poll_hook_ = 0;
  // Cleared when the system goes: the hook cannot always be removed then (see the destructor).
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  RenderSchedule schedule_ = RenderSchedule::EveryFrame;
  int next_overlay_ = 1;
  std::vector<Overlay> overlays_;
  std::vector<SpriteRenderer*> last_drawn_;
  std::vector<WorldRenderer*> last_drawn_world_;
  // The world renderers of this engine in the last sorted order, with the list generation they were taken
  // at: while no renderer was made or destroyed a frame checks the order and sorts only when it changed.
  mutable std::vector<WorldRenderer*> ranked_;
  mutable std::uint64_t ranked_generation_ = 0;
  RenderSystem* previous_ = nullptr;
};

}  // namespace lumo
