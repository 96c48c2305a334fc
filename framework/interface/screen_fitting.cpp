/*
 * Fits cameras and objects to the screen through an orthographic camera. The camera lookup yields
 * one camera, whose position, orthographic size and aspect give the world edges of the view. The
 * two alignment components place their objects against those edges, or against the device's safe
 * area mapped through the same camera. The container turns the safe area into anchors of a
 * RectTransform instead. The camera component changes its own camera's orthographic size once and
 * then removes itself. Screen changes reach the aligners and a still waiting camera component as
 * ordered listeners, while the container compares a change counter in its Update.
 */
#include "framework/interface/screen_fitting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "framework/foundation/next_frame_call.h"
#include "platform/app.h"

namespace kelo {
namespace {

using lumo::Camera;
using lumo::Rect;
using lumo::Screen;
using lumo::Vector2;
using lumo::Vector3;

// One camera search per frame: a re-fit of many aligned objects asks for it once each.
struct CameraCache {
  // A Ref and not a plain pointer, so that FindCamera can notice a camera that no longer exists.
  lumo::Ref<Camera> camera;
  long long frame = -1;
  std::uint64_t change = 0;
  lumo::Engine* engine = nullptr;
};

// The function-local static gives all callers the same cache, built at the first call.
CameraCache& Cache() {
  static CameraCache cache;
  return cache;
}

// Tries the engine's main camera, then the first camera whose object is named "Main Camera", then
// simply the first in the list. Null only when there is no camera at all.
Camera* SearchCamera() {
  if (Camera* main = Camera::main()) return main;
  std::vector<Camera*> cameras = Camera::allCameras();
  for (Camera* camera : cameras)
    if (camera->gameObject()->name() == "Main Camera") return camera;
  return cameras.empty() ? nullptr : cameras.front();
}

// The scene a "no camera" warning was last given for.
std::string& WarnedScene() {
  // Starts as a text that no ordinary scene name equals, so the first scene without a camera is
  // reported even if it has no name.
  static std::string scene = "\x01";
  return scene;
}

// A pixel of the y-up form (origin bottom left) as a world point through `cam`.
Vector3 UpPixelToWorld(const Camera* cam, float x, float y_up) {
  // ScreenToWorldPoint takes y from the top, so the y-up value is turned over: with a height of
  // 1000, a y_up of 100 becomes 900.
  const float h = static_cast<float>(cam->pixelHeight());
  Vector3 p = cam->ScreenToWorldPoint(Vector3(x, h - y_up, 0));
  // The depth is replaced by the camera's own z, which is also what MinWorld and MaxWorld return.
  p.z = cam->transform()->position().z;
  return p;
}

// Returns the listener's id, which the caller must keep for RemoveChangeListener.
int AddRefit(int order, std::function<void()> fn) { return Screen::AddChangeListener(std::move(fn), order); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// GetScreen
// ---------------------------------------------------------------------------------------------------------

Camera* GetScreen::FindCamera() {
  // The cached camera counts only for the same engine, frame and screen change count; a difference
  // in one of them leads to a new search.
  CameraCache& c = Cache();
  lumo::Engine* engine = lumo::Engine::Current();
  const long long frame = lumo::Time::frameCount();
  // Only a found camera is kept: one made later in the same frame (a scene being built) must be seen.
  if (c.engine == engine && c.frame == frame && c.change == Screen::changeCount()) {
    Camera* cam = c.camera.get();
    // A camera can be destroyed, disabled or deactivated within the frame it was cached in, so it
    // is tested again at each use.
    if (cam && cam->enabled() && cam->gameObject()->activeInHierarchy()) return cam;
  }
  // Without an engine there is nothing to search, and the result is null.
  Camera* cam = engine ? SearchCamera() : nullptr;
  c = {lumo::Ref<Camera>(cam), frame, Screen::changeCount(), engine};
  return cam;
}

// Only the last scene reported is remembered: many objects in scene A cause one warning, but going
// from A to B and back to A, all without a camera, gives three.
Camera* GetScreen::CameraOrWarn(std::string_view who) {
  Camera* cam = FindCamera();
  if (cam) return cam;
  std::string scene = lumo::SceneManager::GetActiveScene().name();
  if (WarnedScene() != scene) {
    WarnedScene() = scene;
    lumo::Log::Warning(std::string(who) + ": no camera in scene \"" + scene + "\"; nothing is fitted");
  }
  return nullptr;
}

Vector3 GetScreen::ScreenToWorldPoint(Vector3 point) {
  Camera* cam = FindCamera();
  // Without a camera the result is the zero vector, which a caller cannot tell from a real point
  // at the origin.
  return cam ? cam->ScreenToWorldPoint(point) : Vector3();
}

Vector2 GetScreen::WorldToScreenPoint(Vector3 point) {
  Camera* cam = FindCamera();
  if (!cam) return {};
  Vector3 p = cam->WorldToScreenPoint(point);
  return {p.x, p.y};
}

// The orthographic size is half the view's height, and times the aspect it is half the width. With
// size 5, aspect 1.6 and the camera at x = 2, the half width is 8, so left is -6 and right is 10.
// Only the camera's position is used, not its rotation.
float GetScreen::left() {
  Camera* c = FindCamera();
  return c ? c->transform()->position().x - c->orthographicSize * c->aspect() : 0;
}
float GetScreen::right() {
  Camera* c = FindCamera();
  return c ? c->transform()->position().x + c->orthographicSize * c->aspect() : 0;
}
float GetScreen::bottom() {
  Camera* c = FindCamera();
  return c ? c->transform()->position().y - c->orthographicSize : 0;
}
float GetScreen::top() {
  Camera* c = FindCamera();
  return c ? c->transform()->position().y + c->orthographicSize : 0;
}
float GetScreen::width() {
  Camera* c = FindCamera();
  return c ? 2 * c->orthographicSize * c->aspect() : 0;
}
float GetScreen::height() {
  Camera* c = FindCamera();
  return c ? 2 * c->orthographicSize : 0;
}

// Takes the camera as an argument, so that a caller computes both corners from the very camera it
// has already checked.
Vector3 GetScreen::MinWorld(const Camera* cam) {
  if (!cam) return {};
  Vector3 p = cam->transform()->position();
  return {p.x - cam->orthographicSize * cam->aspect(), p.y - cam->orthographicSize, p.z};
}

Vector3 GetScreen::MaxWorld(const Camera* cam) {
  if (!cam) return {};
  Vector3 p = cam->transform()->position();
  return {p.x + cam->orthographicSize * cam->aspect(), p.y + cam->orthographicSize, p.z};
}

// ---------------------------------------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------------------------------------

void Alignment::Awake() {
  // awakeApply selects which of Awake and Start does the first placement; the other does nothing.
  if (awakeApply) SetAlignment();
}

void Alignment::Start() {
  if (!awakeApply) SetAlignment();
}

void Alignment::OnEnable() {
  // The listener captures a Ref, so a call that comes after the component is gone does nothing.
  lumo::Ref<Alignment> self(this);
  listener_ = AddRefit(kRefitAlignOrder, [self] {
    if (self && self->applied_) self->SetAlignment();
  });
}

void Alignment::OnDisable() {
  // Paired with OnEnable: the object follows screen changes only while it is enabled.
  Screen::RemoveChangeListener(listener_);
  listener_ = 0;
}

void Alignment::SetAlignment() {
  Camera* cam = GetScreen::CameraOrWarn("Alignment");
  if (!cam) return;
  // A zero-sized screen has no view to align to; the next real size re-applies.
  if (cam->pixelWidth() <= 0 || cam->pixelHeight() <= 0) return;
  applied_ = true;
  const Vector3 c = cam->transform()->position();
  const Vector3 lo = GetScreen::MinWorld(cam);
  const Vector3 hi = GetScreen::MaxWorld(cam);
  // relative overrides both alignment settings, none included.
  HAlign h = relative ? HAlign::centerRelative : hAlign;
  VAlign v = relative ? VAlign::centerRelative : vAlign;
  Vector3 p = transform()->position();
  // For left, center and right the offset is in world units; for centerRelative it is a fraction
  // of the half extent. With the centre at 2, the right edge at 10 and an offset of 0.5, x becomes
  // 6; if the edge moves out to 12, x becomes 7. With none the coordinate stays as it is.
  switch (h) {
    case HAlign::left: p.x = lo.x + xOffset; break;
    case HAlign::center: p.x = c.x + xOffset; break;
    case HAlign::right: p.x = hi.x + xOffset; break;
    case HAlign::centerRelative: p.x = c.x + std::abs(hi.x - c.x) * xOffset; break;
    case HAlign::none: break;
  }
  switch (v) {
    case VAlign::top: p.y = hi.y + yOffset; break;
    case VAlign::center: p.y = c.y + yOffset; break;
    case VAlign::bottom: p.y = lo.y + yOffset; break;
    case VAlign::centerRelative: p.y = c.y + std::abs(hi.y - c.y) * yOffset; break;
    case VAlign::none: break;
  }
  // p began as the object's own position, so its z is kept.
  transform()->SetPosition(p);
}

// The inverse of centerRelative in SetAlignment: it stores the present position as fractions of
// the half extents. With the centre at 2 and the right edge at 10, an object at 6 gets 0.5. An
// axis set to none gets offset 0, so a later SetAlignment centres it.
void Alignment::GetRelativePosition() {
  Camera* cam = GetScreen::CameraOrWarn("Alignment");
  if (!cam) return;
  const Vector3 c = cam->transform()->position();
  const Vector3 hi = GetScreen::MaxWorld(cam);
  const Vector3 p = transform()->position();
  const float half_w = std::abs(hi.x - c.x);
  const float half_h = std::abs(hi.y - c.y);
  // A zero half extent (a screen side of 0) gives no fraction to keep: the offset is 0 then.
  xOffset = (hAlign != HAlign::none && half_w > 0) ? (p.x - c.x) / half_w : 0;
  yOffset = (vAlign != VAlign::none && half_h > 0) ? (p.y - c.y) / half_h : 0;
  // The modes change only after both offsets are computed, because those lines still read the old
  // ones.
  hAlign = HAlign::centerRelative;
  vAlign = VAlign::centerRelative;
}

// ---------------------------------------------------------------------------------------------------------
// SafeAreaAlignment
// ---------------------------------------------------------------------------------------------------------

void SafeAreaAlignment::Awake() {
  if (awakeApply) SetAlignment();
}

void SafeAreaAlignment::Start() {
  if (!awakeApply) SetAlignment();
}

void SafeAreaAlignment::OnEnable() {
  lumo::Ref<SafeAreaAlignment> self(this);
  listener_ = AddRefit(kRefitAlignOrder, [self] {
    if (self && self->applied_) self->SetAlignment();
  });
}

void SafeAreaAlignment::OnDisable() {
  Screen::RemoveChangeListener(listener_);
  listener_ = 0;
}

void SafeAreaAlignment::SetAlignment() {
  Camera* cam = GetScreen::CameraOrWarn("SafeAreaAlignment");
  if (!cam) return;
  if (cam->pixelWidth() <= 0 || cam->pixelHeight() <= 0) return;
  applied_ = true;
  Vector3 c, lo, hi;
  // The safe-area corners look up the camera themselves through FindCamera, so they are not given
  // cam here.
  if (relativeSafeArea) {
    c = SafeAreaContainer::CenterSafeAreaWorld();
    lo = SafeAreaContainer::MinSafeAreaWorld();
    hi = SafeAreaContainer::MaxSafeAreaWorld();
  } else {
    c = cam->transform()->position();
    lo = GetScreen::MinWorld(cam);
    hi = GetScreen::MaxWorld(cam);
  }
  Vector3 p = transform()->position();
  switch (hAlign) {
    case SafeHAlign::left: p.x = lo.x + xOffset; break;
    case SafeHAlign::center: p.x = c.x + xOffset; break;
    case SafeHAlign::right: p.x = hi.x + xOffset; break;
    case SafeHAlign::none: break;
  }
  switch (vAlign) {
    case SafeVAlign::top: p.y = hi.y + yOffset; break;
    case SafeVAlign::center: p.y = c.y + yOffset; break;
    case SafeVAlign::bottom: p.y = lo.y + yOffset; break;
    case SafeVAlign::none: break;
  }
  transform()->SetPosition(p);
}

// ---------------------------------------------------------------------------------------------------------
// SafeAreaContainer
// ---------------------------------------------------------------------------------------------------------

Rect SafeAreaContainer::SafeArea() {
  // The one place where the screen's top-left pixel space turns into the y-up form.
  const Rect a = Screen::safeArea();
  const float h = static_cast<float>(Screen::height());
  // The rectangle's lower edge becomes its y. With a screen height of 2000, a top of 120 and a
  // height of 1800, the lower edge is at 1920 from the top, so y is 80.
  return Rect(a.x, h - (a.y + a.height), a.width, a.height);
}

Vector3 SafeAreaContainer::MinSafeAreaWorld() {
  Camera* cam = GetScreen::FindCamera();
  if (!cam) return {};
  const Rect a = SafeArea();
  return UpPixelToWorld(cam, a.x, a.y);
}

Vector3 SafeAreaContainer::MaxSafeAreaWorld() {
  Camera* cam = GetScreen::FindCamera();
  if (!cam) return {};
  const Rect a = SafeArea();
  return UpPixelToWorld(cam, a.x + a.width, a.y + a.height);
}

Vector3 SafeAreaContainer::CenterSafeAreaWorld() {
  Camera* cam = GetScreen::FindCamera();
  if (!cam) return {};
  const Rect a = SafeArea();
  // The middle of the safe area, which differs from the middle of the view when the insets on
  // opposite sides are unequal.
  return UpPixelToWorld(cam, a.x + a.width * 0.5f, a.y + a.height * 0.5f);
}

float SafeAreaContainer::left() { return MinSafeAreaWorld().x; }
float SafeAreaContainer::right() { return MaxSafeAreaWorld().x; }
float SafeAreaContainer::bottom() { return MinSafeAreaWorld().y; }
float SafeAreaContainer::top() { return MaxSafeAreaWorld().y; }

// Expresses the area as fractions of the screen. An area of (0, 80, 1000, 1800) on a 1000 by 2000
// screen gives min (0, 0.04) and max (1, 0.94). An ignored axis spans the full 0 to 1. The size
// test comes first because both sides are divisors.
std::optional<SafeAreaContainer::Anchors> SafeAreaContainer::AnchorsFor(Rect area, int screenWidth, int screenHeight,
                                                                        bool IgnoreX, bool IgnoreY) {
  if (screenWidth <= 0 || screenHeight <= 0) return std::nullopt;
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  if (IgnoreX) {
    area.x = 0;
    area.width = w;
  }
  if (IgnoreY) {
    area.y = 0;
    area.height = h;
  }
  return Anchors{{area.x / w, area.y / h}, {(area.x + area.width) / w, (area.y + area.height) / h}};
}

void SafeAreaContainer::Refresh(lumo::RectTransform* rect, bool IgnoreX, bool IgnoreY) {
  if (!rect) return;
  auto anchors = AnchorsFor(SafeArea(), Screen::width(), Screen::height(), IgnoreX, IgnoreY);
  if (!anchors) {
    // A minimised window: fit again once the screen has a size.
    lumo::Ref<lumo::RectTransform> target(rect);
    // The queued call runs Refresh again, which queues another while the screen still has no size;
    // the chain ends when the anchors are set or the target is gone.
    NextFrameCall::Add(Action([target, IgnoreX, IgnoreY] {
      if (target) Refresh(target.get(), IgnoreX, IgnoreY);
    }));
    return;
  }
  rect->SetAnchorMin(anchors->min);
  rect->SetAnchorMax(anchors->max);
}

void SafeAreaContainer::Awake() {
  // If this is null, RefreshOwn returns at once, so the later Update calls have no effect.
  container = gameObject()->rectTransform();
  if (!container) {
    lumo::Log::Error("Cannot apply safe area - no RectTransform found on " + gameObject()->name());
    return;
  }
  RefreshOwn();
}

void SafeAreaContainer::Update() { CheckForChange(); }

void SafeAreaContainer::CheckForChange() {
  // Comparing a counter keeps the per-frame cost small; before the first successful fit the test
  // is bypassed and RefreshOwn runs each time.
  if (fitted_ && seen_change_ == Screen::changeCount()) return;
  RefreshOwn();
}

void SafeAreaContainer::RefreshOwn() {
  if (!container) return;
  // Recorded before the early returns, so that once fitted, a change that leaves the area and size
  // alone is examined only once.
  seen_change_ = Screen::changeCount();
  // A screen side of 0 (a minimised window) has no safe area: checked again every frame until it has.
  if (Screen::width() <= 0 || Screen::height() <= 0) return;
  const Rect area = SafeArea();
  // The screen size is compared as well as the area, because equal areas can need different
  // anchors: a width of 1000 is all of a 1000-pixel screen but half of a 2000-pixel one.
  if (fitted_ && area.x == lastSafeArea.x && area.y == lastSafeArea.y && area.width == lastSafeArea.width &&
      area.height == lastSafeArea.height && Screen::width() == fitted_width_ && Screen::height() == fitted_height_)
    return;
  lastSafeArea = area;
  fitted_width_ = Screen::width();
  fitted_height_ = Screen::height();
  fitted_ = true;
  // Both sides are known to be above 0 here, so Refresh sets the anchors now and does not queue a
  // retry.
  Refresh(container.get(), ignoreX, ignoreY);
}

// ---------------------------------------------------------------------------------------------------------
// SmartAspectRatio
// ---------------------------------------------------------------------------------------------------------

std::vector<Aspect> SmartAspectRatio::DefaultAspects() {
  // Each entry is x, y and type. The ratios must fall from first to last, here from 13:6 (about
  // 2.17) to 4:3 (about 1.33), because Choose takes the first entry that the screen reaches.
  return {{13, 6, 1}, {37, 18, 1}, {18, 9, 1}, {16, 9, 0}, {17, 10, 2}, {16, 10, 2}, {3, 2, 1}, {4, 3, 1}};
}

// The tolerance grows with the larger value, so it is relative. The tiny floor matters near zero:
// for two zeros the relative part is 0, and the strict comparison would otherwise call them
// different.
bool SmartAspectRatio::Approximately(float a, float b) {
  const float tolerance =
      std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8 * std::numeric_limits<float>::denorm_min());
  return std::abs(b - a) < tolerance;
}

namespace {

struct Ratios {
  float r;  // the screen's long side over its short side (landscape: width over height)
  float c;  // the design ratio in the same orientation
};

std::optional<Ratios> RatiosFor(int W, int H, int defaultAspectX, int defaultAspectY) {
  if (W <= 0 || H <= 0 || defaultAspectX <= 0 || defaultAspectY <= 0) return std::nullopt;
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  const float dx = static_cast<float>(defaultAspectX), dy = static_cast<float>(defaultAspectY);
  // The screen alone decides the orientation, and the design sides are divided in the same order.
  // A square screen takes the second form.
  if (H < W) return Ratios{w / h, dx / dy};
  return Ratios{h / w, dy / dx};
}

}  // namespace

std::optional<Aspect> SmartAspectRatio::Choose(int W, int H, int defaultAspectX, int defaultAspectY,
                                               const std::vector<Aspect>& aspects) {
  auto ratios = RatiosFor(W, H, defaultAspectX, defaultAspectY);
  if (!ratios || Approximately(ratios->r, ratios->c)) return std::nullopt;
  // Halves to even: nearbyint in the default rounding mode.
  const float g = static_cast<float>(std::nearbyint(ratios->r * 100.0f)) / 100.0f;
  for (const Aspect& entry : aspects) {
    if (entry.y == 0) continue;  // a damaged entry names no shape
    // Cut down here while g is rounded, so a screen of exactly the entry's shape still matches:
    // 16:9 gives 1.77 here and 1.78 for g.
    const float h = std::trunc(static_cast<float>(entry.x) / static_cast<float>(entry.y) * 100.0f) / 100.0f;
    // The first match wins. A 1920 by 1200 screen has g = 1.6, fails against 1.77 and 1.7, and
    // stops at 16:10.
    if (g > h || Approximately(g, h)) return entry;
  }
  // The screen is squarer than every usable entry, for example 5:4 with the default list.
  return std::nullopt;
}

std::optional<float> SmartAspectRatio::FitSize(float designSize, int W, int H, int defaultAspectX, int defaultAspectY,
                                               const std::vector<Aspect>& aspects) {
  auto ratios = RatiosFor(W, H, defaultAspectX, defaultAspectY);
  if (!ratios) return std::nullopt;
  auto chosen = Choose(W, H, defaultAspectX, defaultAspectY, aspects);
  // No size means that the camera keeps the one it has; type 0 asks for that on purpose.
  if (!chosen || chosen->type == 0) return std::nullopt;
  const float t = chosen->type;
  const float a = static_cast<float>(W) / static_cast<float>(H);
  const float c = ratios->c;
  // The type blends the divisor between c and a: type 2 leaves a, type 1 takes their mean. For a
  // 16:9 design of size 9 on a 1920 by 1200 screen, c * designSize is 16 and a is 1.6, so type 2
  // gives 10, and the half width stays 16. On a 3:2 screen, type 1 divides 16 by about 1.64 and
  // gives about 9.76.
  return c * designSize / (a + (1 - t / 2) * (c - a));
}

void SmartAspectRatio::Awake() {
  // True means finished, whether or not the size was changed; only a screen without a size leaves
  // work for the listener.
  if (TryApply()) return;
  // A screen side of 0 (a minimised window): wait for a real size.
  lumo::Ref<SmartAspectRatio> self(this);
  listener_ = AddRefit(kRefitCameraOrder, [self] {
    if (self) self->TryApply();
  });
}

void SmartAspectRatio::OnDestroy() {
  // The id is 0 when Awake finished at once and no listener was added.
  if (listener_) Screen::RemoveChangeListener(listener_);
  listener_ = 0;
}

bool SmartAspectRatio::TryApply() {
  auto* cam = gameObject()->GetComponent<Camera>();
  if (!cam) {
    // Called only for its warning, which appears when the whole scene lacks a camera; a camera on
    // another object is not adjusted.
    GetScreen::CameraOrWarn("SmartAspectRatio");
    Destroy(this);
    return true;
  }
  const int W = Screen::width(), H = Screen::height();
  if (W <= 0 || H <= 0) return false;
  // The camera's current size is taken as the design size, so the fit must not run twice: in the
  // 16:10 case 9 would become 10 and then about 11.1. Destroying the component afterwards keeps it
  // to one run.
  if (auto size = FitSize(cam->orthographicSize, W, H, defaultAspectX, defaultAspectY, aspects))
    cam->orthographicSize = *size;
  Destroy(this);
  return true;
}

}  // namespace kelo
