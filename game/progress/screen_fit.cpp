/*
 * Fits the view and scene objects to the screen's shape, and draws a filling cover over scene
 * changes. Most of the fitting runs once at the start and again from a screen-change listener held
 * between OnEnable and OnDisable; the panel aligner compares canvas sizes every frame instead. The
 * cover is one persistent object reached through shared static state: the switch hook starts its
 * fill, Update advances it, and the scene-loaded callback drains it. Two small spinning components
 * close the file.
 */
#include "game/progress/screen_fit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/foundation/delayed_call_handler.h"
#include "framework/interface/ui_kit.h"
#include "game/core/scene_loader.h"
#include "game/progress/game_menu_controller.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform/render.h"

namespace game {
namespace {

using lumo::Screen;

// Kept outside the component so that the readiness callback and the override can be set before a
// cover exists and outlast it.
struct CoverState {
  lumo::Ref<FadeScreenByFilled> instance;
  std::function<bool()> readiness;
  std::optional<bool> override_ready;
};

CoverState& Cover() {
  static CoverState state;
  return state;
}

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Screen shape
// ---------------------------------------------------------------------------------------------------------

ScreenShape ShapeOf(int width, int height) {
  // Empty sizes are refused before the division. The ratio is width over height, so a portrait
  // screen such as 1080x1920 (0.5625) matches nothing, while the 0.01 tolerance admits near sizes:
  // 1366x768 gives 1.7786 and counts as 16:9.
  if (width <= 0 || height <= 0) return ScreenShape::None;
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  if (std::abs(ratio - 1.3333334f) < 0.01f) return ScreenShape::Ratio4x3;
  if (std::abs(ratio - 1.7777778f) < 0.01f) return ScreenShape::Ratio16x9;
  if (std::abs(ratio - 1.6f) < 0.01f) return ScreenShape::Ratio16x10;
  return ScreenShape::None;
}

ScreenShape CurrentShape() { return ShapeOf(Screen::width(), Screen::height()); }

std::string_view ShapeName(ScreenShape shape) {
  switch (shape) {
    case ScreenShape::Ratio4x3: return "4:3";
    case ScreenShape::Ratio16x9: return "16:9";
    case ScreenShape::Ratio16x10: return "16:10";
    case ScreenShape::None: break;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------------------
// ScreenFit
// ---------------------------------------------------------------------------------------------------------

std::vector<kelo::Aspect> ScreenFit::GameAspects() {
  // Works on a copy of the default list; only the type of three long aspects is changed, their
  // ratios stay.
  std::vector<kelo::Aspect> list = kelo::SmartAspectRatio::DefaultAspects();
  for (kelo::Aspect& a : list)
    if ((a.x == 18 && a.y == 9) || (a.x == 37 && a.y == 18) || (a.x == 13 && a.y == 6)) a.type = 0;
  return list;
}

float ScreenFit::NarrowWidth() {
  static const float width = [] {
    // 1440x1080 is exactly 4:3, so SizeFor skips its narrow branch here. A narrower size would
    // call NarrowWidth again while this static is still being initialised.
    const float size = SizeFor(kDesignSize, 1440, 1080);
    return 2 * size * 4.0f / 3.0f;
  }();
  return width;
}

// Returns the orthographic size, half the visible height, for a W by H screen. The design size
// comes back unchanged when the screen has no area, and also stands in when the aspect rule yields
// no value.
float ScreenFit::SizeFor(float design, int W, int H) {
  if (W <= 0 || H <= 0) return design;
  static const std::vector<kelo::Aspect> list = GameAspects();
  float size = kelo::SmartAspectRatio::FitSize(design, W, H, 16, 9, list).value_or(design);
  const float a = static_cast<float>(W) / static_cast<float>(H);
  if (a < 4.0f / 3.0f) {
    // Narrower than 4:3: never less than the 4:3 width in view (the rule alone would cut the room's sides).
    const float narrow = (design == kDesignSize ? NarrowWidth() : 2 * SizeFor(design, 1440, 1080) * 4.0f / 3.0f);
    // The visible width is 2 * size * a, so this solves for the size that keeps the narrow width
    // in view. If the 4:3 size were 6, that width would be 2 * 6 * 4/3 = 16, and a square screen
    // (a = 1) would need at least 16 / 2 = 8.
    size = std::max(size, narrow / (2 * a));
  }
  return size;
}

void ScreenFit::Apply() {
  auto* cam = gameObject()->GetComponent<lumo::Camera>();
  if (!cam) {
    kelo::GetScreen::CameraOrWarn("ScreenFit");
    return;
  }
  if (Screen::width() <= 0 || Screen::height() <= 0) return;  // the next real size applies
  cam->orthographicSize = SizeFor(designSize, Screen::width(), Screen::height());
}

void ScreenFit::Awake() { Apply(); }

void ScreenFit::OnEnable() {
  // The listener tests this reference before use, so a call that comes after the object is gone
  // does nothing.
  lumo::Ref<ScreenFit> self(this);
  listener_ = Screen::AddChangeListener(
      [self] {
        if (self) self->Apply();
      },
      kelo::kRefitCameraOrder);
}

void ScreenFit::OnDisable() {
  Screen::RemoveChangeListener(listener_);
  listener_ = 0;
}

lumo::Camera* MakeGameCamera(lumo::Color clear) {
  lumo::GameObject* go = lumo::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->transform()->SetPosition({0, 0, -10});
  auto* cam = go->AddComponent<lumo::Camera>();
  cam->orthographicSize = ScreenFit::kDesignSize;
  cam->backgroundColor = clear;
  // Added after the Camera, because Apply looks for one on the same object. The design size set
  // above stands while the screen reports no size.
  go->AddComponent<ScreenFit>();
  return cam;
}

// ---------------------------------------------------------------------------------------------------------
// FadeScreenByFilled
// ---------------------------------------------------------------------------------------------------------

FadeScreenByFilled* FadeScreenByFilled::Instance() { return Cover().instance.get(); }

void FadeScreenByFilled::SetInterstitialReadiness(std::function<bool()> ready) { Cover().readiness = std::move(ready); }

void FadeScreenByFilled::OverrideInterstitialReady(std::optional<bool> ready) { Cover().override_ready = ready; }

// An override wins over the callback even when it holds false; with neither set the answer is
// false and no cover is shown.
bool FadeScreenByFilled::InterstitialReady() {
  const CoverState& c = Cover();
  if (c.override_ready) return *c.override_ready;
  return c.readiness ? c.readiness() : false;
}

void FadeScreenByFilled::ResetForTests() { Cover() = CoverState{}; }

// Speed in fill per second: from 0 to 1 in 2 s gives 0.5. A zero duration gives 0 instead of a
// division by zero.
float FadeScreenByFilled::CalcMultiplier(float current, float target, float duration) {
  if (duration == 0) return 0;
  return std::abs(target - current) / duration;
}

// A duplicate hides itself and returns before it subscribes to scene loads or is made persistent,
// so only the registered cover reacts to them.
void FadeScreenByFilled::Awake() {
  if (Instance()) {
    // The first one serves the whole run; a second cover must not lie over the scene.
    lumo::Transform* parent = transform()->parent();
    (parent ? parent->gameObject() : gameObject())->SetActive(false);
    return;
  }
  Cover().instance = this;
  if (!image) image = gameObject()->GetComponent<lumo::Image>();
  if (!canvas) {
    lumo::Transform* parent = transform()->parent();
    canvas = parent ? parent->gameObject() : gameObject();
  }
  // The parent (the canvas) lives on across scenes, and the cover with it.
  lumo::Transform* parent = transform()->parent();
  Object::DontDestroyOnLoad(parent ? parent->gameObject() : gameObject());
  if (canvas) canvas->SetActive(false);
  lumo::Ref<FadeScreenByFilled> self(this);
  loaded_subscription_ = SceneLoader::AddSceneLoaded([self](Scenes from, Scenes to) {
    if (self) self->SceneLoaded(from, to);
  });
  isFirstRun = true;
}

void FadeScreenByFilled::OnDestroy() {
  // A duplicate being destroyed must not clear the registration of the cover in use.
  if (Cover().instance.get() == this) Cover().instance = nullptr;
  if (loaded_subscription_) SceneLoader::RemoveSceneLoaded(loaded_subscription_);
  loaded_subscription_ = 0;
}

bool FadeScreenByFilled::CanBeShowInter() const {
  Scenes current = SceneLoader::GetCurrentScene();
  return std::find(notAllowedInterScenes.begin(), notAllowedInterScenes.end(), current) == notAllowedInterScenes.end();
}

void FadeScreenByFilled::FadeAction(float aTarget, float aDuration) {
  const bool shown = canvas && canvas->activeSelf();
  lumo::Log::Info(lumo::FormatNumber(aTarget) + "   " + lumo::FormatNumber(aDuration));
  lumo::Log::Info(std::string(TrueFalse(shown)) + "   " + lumo::FormatNumber(aDuration));
  // The first request is used up here whatever its target and whether or not an advert is ready,
  // so the first scene change after waking goes uncovered.
  if (isFirstRun) {
    isFirstRun = false;
    return;
  }
  // A request to uncover (target below 1) passes at any time; a request to cover passes only while
  // the canvas is hidden, so a cover already in view is not restarted from empty.
  if (!(aTarget < 1 || !shown)) return;
  if (!InterstitialReady() || !CanBeShowInter()) return;
  // Tells SceneLoaded that this change was covered. Without it the new scene would stay hidden,
  // since a fill that ends at 1 leaves the canvas active.
  isNeededHide = true;
  target = aTarget;
  duration = aDuration;
  if (canvas) canvas->SetActive(true);
  SetFill(1 - target);
  StartFill();
}

void FadeScreenByFilled::SceneLoaded(Scenes, Scenes) {
  lumo::Log::Info(TrueFalse(isNeededHide));
  if (!isNeededHide) return;
  if (canvas) canvas->SetActive(true);
  lumo::Ref<FadeScreenByFilled> self(this);
  // The full cover is held for 0.2 s after the load, then drains from 1 to 0 in one second, and
  // Update hides the canvas at the end. The flag stays set until the delayed call runs.
  kelo::DelayedCallHandler::DelayedCall(
      [self] {
        if (!self) return;
        self->isNeededHide = false;
        self->target = 0;
        self->duration = 1;
        self->SetFill(1);
        self->StartFill();
      },
      0.2);
}

// The emblem copies the amount read back from the image, so the two stay in step even if the image
// adjusts what it was given.
void FadeScreenByFilled::SetFill(float amount) {
  if (image) image->SetFillAmount(amount);
  if (emblem) emblem->SetFillAmount(image ? image->fillAmount() : amount);
}

// Starts at the opposite end, 1 - target, whatever the fill was before. Target 1 over 1 s begins
// at 0 with speed 1, so a frame of 0.02 s adds 0.02.
void FadeScreenByFilled::StartFill() {
  SetFill(1 - target);
  target = std::clamp(target, 0.0f, 1.0f);
  // With no time to run, the fill jumps to its end and finishes here as Update would. A zero
  // duration must not go further: its speed of 0 would never move the fill.
  if (duration <= 0) {
    SetFill(target);
    filling_ = false;
    if (target == 0 && canvas) canvas->SetActive(false);
    return;
  }
  speed_ = CalcMultiplier(image ? image->fillAmount() : 1 - target, target, duration);
  filling_ = true;
}

void FadeScreenByFilled::Update() {
  if (!filling_) return;
  if (!image) {
    filling_ = false;
    return;
  }
  // Unscaled time keeps the cover moving while game time is slowed or paused.
  const float step = static_cast<float>(lumo::Time::unscaledDeltaTime()) * speed_;
  const float fill = image->fillAmount();
  // The last step lands on the target itself instead of overshooting, which lets the exact
  // comparison below end the fill. At 0.99 with a step of 0.02, the fill becomes 1, not 1.01.
  if (std::abs(target - fill) <= step)
    SetFill(target);
  else
    SetFill(fill + (target > fill ? step : -step));
  if (image->fillAmount() == target) {
    filling_ = false;
    if (target == 0 && canvas) canvas->SetActive(false);
  }
}

void BuildSceneCover() {
  if (FadeScreenByFilled::Instance()) return;
  lumo::GameObject* cover_canvas = kelo::MakeCanvas("CoverCanvas");
  cover_canvas->GetComponent<lumo::Canvas>()->sortingOrder = kCoverSortingOrder;
  // A plain fill, radial from the top: no picture to stretch on any screen shape. It takes every press
  // while it shows, so nothing is tapped through a covered screen.
  lumo::Image* fill = kelo::FullImage("FadeScreenByFilled", cover_canvas, "");
  fill->color = kCoverColor;
  fill->type = lumo::ImageType::Filled;
  fill->fillMethod = lumo::FillMethod::Radial360;
  fill->fillOrigin = 2;
  fill->SetFillAmount(0);
  auto* cover = fill->gameObject()->AddComponent<FadeScreenByFilled>();
  cover->image = fill;
  if (auto star = lumo::Pictures::TryLoad("Pictures/UI/CoverStar")) {
    lumo::GameObject* stage = kelo::MakeStage(fill->gameObject());
    auto* emblem = kelo::Place("Emblem", stage, {960, 540}, {420, 420})->AddComponent<lumo::Image>();
    emblem->sprite = star;
    emblem->raycastTarget = false;
    emblem->preserveAspect = true;
    // Same fill method and origin as the plain fill behind it, so both are swept open and shut by
    // the same angle.
    emblem->type = lumo::ImageType::Filled;
    emblem->fillMethod = lumo::FillMethod::Radial360;
    emblem->fillOrigin = 2;
    emblem->SetFillAmount(0);
    cover->emblem = emblem;
  } else {
    lumo::Log::Warning("Cover emblem \"Pictures/UI/CoverStar\" is missing: the cover is plain");
  }
}

void InstallSwitchCover() {
  // The cover is looked up at each switch, not when the hook is installed, so the hook may be set
  // before a cover exists; without one the call does nothing.
  SceneLoader::SetSwitchCover([] {
    if (FadeScreenByFilled* cover = FadeScreenByFilled::Instance()) cover->FadeAction(1, 1);
  });
}

// ---------------------------------------------------------------------------------------------------------
// ConfigureObjects, ScaleDisplaySize
// ---------------------------------------------------------------------------------------------------------

void ConfigureObjects::ConfigurateWorld() {
  lumo::GameObject* shown = nullptr;
  switch (CurrentShape()) {
    case ScreenShape::Ratio4x3: shown = lineDots43.get(); break;
    case ScreenShape::Ratio16x9: shown = lineDots169.get(); break;
    case ScreenShape::Ratio16x10: shown = lineDots1610.get(); break;
    case ScreenShape::None: ConfigurateWorld53(); return;
  }
  // Exactly one variant stays on: at 1920x1200 (1.6) the 16:10 dots show and the other two are
  // hidden. A variant that is not assigned is skipped.
  for (lumo::GameObject* variant : {lineDots43.get(), lineDots169.get(), lineDots1610.get()})
    if (variant) variant->SetActive(variant == shown);
  // The map controller on the same object must point at the dots now visible, so it is updated
  // with every change of variant.
  if (auto* map = gameObject()->GetComponent<GameMenuController>()) map->lineDots = shown;
}

void ConfigureObjects::Start() { ConfigurateWorld(); }

void ConfigureObjects::OnEnable() {
  lumo::Ref<ConfigureObjects> self(this);
  listener_ = Screen::AddChangeListener(
      [self] {
        if (self) self->ConfigurateWorld();
      },
      kelo::kRefitSceneOrder);
}

void ConfigureObjects::OnDisable() {
  Screen::RemoveChangeListener(listener_);
  listener_ = 0;
}

// Gives the shape as a number, 0 for an unlisted one; ApplyScale acts only on the 4 of 4:3.
int ScaleDisplaySize::ConfigurateWorld() {
  switch (CurrentShape()) {
    case ScreenShape::Ratio4x3: return 4;
    case ScreenShape::Ratio16x9: return 9;
    case ScreenShape::Ratio16x10: return 10;
    case ScreenShape::None: break;
  }
  return 0;
}

void ScaleDisplaySize::ApplyScale() {
  const bool squeeze = ConfigurateWorld() == 4;
  for (auto& ref : GO) {
    lumo::GameObject* go = ref.get();
    if (!go) continue;
    // The scale is set outright, not multiplied, so repeated calls cannot shrink 0.8 to 0.64, and
    // leaving 4:3 restores full width. Any other scale on these objects is overwritten.
    go->transform()->SetLocalScale(squeeze ? lumo::Vector3(0.8f, 1, 1) : lumo::Vector3(1, 1, 1));
    if (squeeze)
      if (auto* align = go->GetComponent<kelo::Alignment>()) align->SetAlignment();
  }
}

void ScaleDisplaySize::Start() {
  started_ = true;
  ApplyScale();
}

void ScaleDisplaySize::OnEnable() {
  lumo::Ref<ScaleDisplaySize> self(this);
  listener_ = Screen::AddChangeListener(
      [self] {
        // A screen change before Start is ignored; Start then applies the scale for the size
        // current at that time.
        if (self && self->started_) self->ApplyScale();
      },
      kelo::kRefitSceneOrder);
}

void ScaleDisplaySize::OnDisable() {
  Screen::RemoveChangeListener(listener_);
  listener_ = 0;
}

// ---------------------------------------------------------------------------------------------------------
// RectTransformAligner
// ---------------------------------------------------------------------------------------------------------

lumo::Vector2 RectTransformAligner::OffsetFor(float w, float h, float panelWidth, float panelHeight, float aspect) {
  const float shorter = std::min(w, h);
  if (shorter <= 0) return {0, 0};  // a minimised window: nothing to widen for
  const float current = std::max(w, h) / shorter;
  if (current <= aspect) return {0, 0};
  // Half of the extra length beyond the reference aspect. On a 2400x1080 screen with a panel 1080
  // high and aspect 16:9, that is (2400 - 1920) / 2 = 240 in x; a portrait screen gets the same in
  // y, from the panel's width.
  if (w > h) return {(panelHeight * current - panelHeight * aspect) * 0.5f, 0};
  return {0, (panelWidth * current - panelWidth * aspect) * 0.5f};
}

void RectTransformAligner::UpdatePanel() {
  if (!_rt) _rt = gameObject()->rectTransform();
  if (!_c) _c = gameObject()->GetComponentInParent<lumo::Canvas>();
  if (!_rt || !_c) return;
  lumo::Canvas* root = _c->rootCanvas();
  const float scale = root ? root->scaleFactor() : 1;
  const lumo::Vector2 canvas_size = root ? root->size() : lumo::Vector2{};
  const float w = canvas_size.x * scale, h = canvas_size.y * scale;
  auto rect = lumo::CanvasRectOf(gameObject());
  const float pw = rect ? rect->width : 0, ph = rect ? rect->height : 0;
  // The widening runs along the other side, so the side it is measured on never changes with it.
  _rt->SetSizeDelta(OffsetFor(w, h, pw, ph, aspect));
  // Remembered as canvas size times scale, the same product Update compares, so the panel is
  // recomputed only when it changes.
  seen_ = {w, h};
}

void RectTransformAligner::Start() { UpdatePanel(); }

void RectTransformAligner::Update() {
  // The canvas is found by UpdatePanel, so until that has succeeded there is nothing to compare.
  lumo::Canvas* root = _c ? _c->rootCanvas() : nullptr;
  if (!root) return;
  const lumo::Vector2 size = root->size() * root->scaleFactor();
  if (size.x != seen_.x || size.y != seen_.y) UpdatePanel();
}

// ---------------------------------------------------------------------------------------------------------
// light, Rotate
// ---------------------------------------------------------------------------------------------------------

void light::Start() {
  // One full turn about z takes 3 s, fast at first and slowing to its end. Relative and
  // incremental loops make each turn go on from where the last one stopped, and the rotate mode
  // allows a full 360 degrees instead of the shortest way, which would be no turn.
  lumo::DORotate(transform(), {0, 0, 360}, 3, lumo::RotateMode::FastBeyond360)
      .SetEase(lumo::Ease::OutCubic)
      .SetRelative()
      .SetLoops(-1, lumo::LoopType::Incremental);
}

void light::Blinck() {
  lumo::Log::Info("asd");
  // Punches only the scale for one second, so it can play over the endless rotation.
  lumo::DOPunchScale(transform(), {0.25f, 0.25f, 0.25f}, 1, 1, 2);
}

// The angles are read once and then kept in the field, since Euler angles read back from a
// rotation may come as a different, equivalent set.
void Rotate::Start() { angle = transform()->localEulerAngles(); }

void Rotate::Update() {
  // 100 degrees per second of game time, a full turn in 3.6 s at any frame rate.
  angle.y += 100 * static_cast<float>(lumo::Time::deltaTime());
  transform()->SetLocalEulerAngles(angle);
}

}  // namespace game
