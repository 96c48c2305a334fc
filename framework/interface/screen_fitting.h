// Fitting a 2D scene to the device screen: the scene camera and its visible world rectangle, objects pinned
// to a screen edge or centre in world space, UI rectangles kept inside the safe area (away from notches and
// rounded corners), and the orthographic camera size chosen for the screen's shape.
//
// Sections
//   1. GetScreen          - the scene camera; its visible rectangle; screen <-> world.
//   2. Alignment          - pin an object to the camera's edges or centre.
//   3. SafeAreaAlignment  - the same against the safe area.
//   4. SafeAreaContainer  - a UI rectangle over the safe area; the safe area in world points.
//   5. SmartAspectRatio   - the camera size for the screen's shape, and the rule as a function.
//
// Pixels: the screen's pixel space has its origin at the top left (y down). The safe area is turned into
// the y-up form that anchors and world corners use in one place, SafeAreaContainer::SafeArea().
// Windows change size: every component here re-applies from its design values when the screen reports a
// change of size or safe area (lumo::Screen's change listeners), the camera fit first, then alignments.
// Without a camera the components do nothing, with one warning per scene.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace kelo {

// Listener orders on lumo::Screen: cameras are fitted before anything reads their view.
inline constexpr int kRefitCameraOrder = -100;
inline constexpr int kRefitAlignOrder = 0;
inline constexpr int kRefitSceneOrder = 100;

// ---------------------------------------------------------------------------------------------------------
// 1. GetScreen
// ---------------------------------------------------------------------------------------------------------

class GetScreen {
 public:
  // The main camera; else the first camera named "Main Camera"; else the first camera; else none.
  static lumo::Camera* FindCamera();
  // Through that camera (pixel space, top-left origin); the origin without a camera.
  static lumo::Vector3 ScreenToWorldPoint(lumo::Vector3 point);
  static lumo::Vector2 WorldToScreenPoint(lumo::Vector3 point);
  // The camera's visible rectangle in world units (0 without a camera).
  static float left();
  static float right();
  static float bottom();
  static float top();
  static float width();
  static float height();
  // Lower-left and upper-right world corners of `cam` (z = the camera's z).
  static lumo::Vector3 MinWorld(const lumo::Camera* cam);
  static lumo::Vector3 MaxWorld(const lumo::Camera* cam);

  // Logs "no camera" once per scene for `who`; false when there is a camera to work with.
  static lumo::Camera* CameraOrWarn(std::string_view who);
};

// ---------------------------------------------------------------------------------------------------------
// 2. Alignment
// ---------------------------------------------------------------------------------------------------------

enum class VAlign { none = 0, top = 1, center = 2, bottom = 3, centerRelative = 4 };
enum class HAlign { none = 0, left = 1, center = 2, right = 3, centerRelative = 4 };

// Places its object against the camera's view: an edge plus an offset in world units, or (centerRelative,
// and both axes when `relative`) the centre plus a fraction of the half extent. z is kept.
class Alignment : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Alignment"; }

  bool awakeApply = true;  // apply when created; false: before the first frame
  bool relative = false;
  VAlign vAlign = VAlign::none;
  HAlign hAlign = HAlign::none;
  float xOffset = 0;
  float yOffset = 0;

  void SetAlignment();
  // Authoring aid: the offsets that reproduce the current position, then both axes centerRelative.
  void GetRelativePosition();
  // True once it has been applied (re-fits on screen changes only follow a first apply).
  bool applied() const { return applied_; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool applied_ = false;
  int listener_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 3. SafeAreaAlignment
// ---------------------------------------------------------------------------------------------------------

enum class SafeVAlign { none = 0, top = 1, center = 2, bottom = 3 };
enum class SafeHAlign { none = 0, left = 1, center = 2, right = 3 };

// As Alignment without the relative mode; with `relativeSafeArea` the centre and corners are the safe
// area's (as world points) instead of the camera's. Offsets are world units.
class SafeAreaAlignment : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SafeAreaAlignment"; }

  bool awakeApply = true;
  bool relativeSafeArea = true;
  SafeVAlign vAlign = SafeVAlign::none;
  SafeHAlign hAlign = SafeHAlign::none;
  float xOffset = 0;
  float yOffset = 0;

  void SetAlignment();
  bool applied() const { return applied_; }

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool applied_ = false;
  int listener_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 4. SafeAreaContainer
// ---------------------------------------------------------------------------------------------------------

// Keeps its rectangle over the screen's safe area (anchors in normalised screen coordinates, so its parent
// must span the whole screen: a root canvas). Checked every frame; a change is applied in the frame it is
// seen.
class SafeAreaContainer : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SafeAreaContainer"; }

  bool ignoreX = false;
  bool ignoreY = false;
  lumo::Ref<lumo::RectTransform> container;
  lumo::Rect lastSafeArea{0, 0, 0, 0};

  // The safe area in pixels with the origin at the bottom left (x, y of its lower-left corner).
  static lumo::Rect SafeArea();
  // Its corners and centre as world points through GetScreen::FindCamera() (the origin without a camera).
  static lumo::Vector3 MinSafeAreaWorld();
  static lumo::Vector3 MaxSafeAreaWorld();
  static lumo::Vector3 CenterSafeAreaWorld();
  static float left();
  static float right();
  static float bottom();
  static float top();

  // Fits any rectangle to the current safe area; with a screen side of 0 it tries again next frame.
  static void Refresh(lumo::RectTransform* rect, bool IgnoreX, bool IgnoreY);
  // The anchors (min x, min y, max x, max y) for a safe area (bottom-left origin) on a screen; nothing
  // for a screen side of 0 or less.
  struct Anchors {
    lumo::Vector2 min;
    lumo::Vector2 max;
  };
  static std::optional<Anchors> AnchorsFor(lumo::Rect safeArea, int screenWidth, int screenHeight, bool IgnoreX,
                                           bool IgnoreY);

  void Awake() override;
  void Update() override;

  // What the per-frame check does: re-fits only when the screen changed since it last looked.
  void CheckForChange();

 private:
  void RefreshOwn();
  std::uint64_t seen_change_ = 0;
  bool fitted_ = false;
  int fitted_width_ = 0;  // the anchors are fractions of the screen: a new size alone re-fits
  int fitted_height_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 5. SmartAspectRatio
// ---------------------------------------------------------------------------------------------------------

// A screen shape with how much of the design width to keep: `type` 0 leaves the camera, 2 keeps the design
// width visible, 1 goes half way.
struct Aspect {
  int x = 16;
  int y = 9;
  float type = 0;
};

// Adjusts the orthographic size once, when created, for the screen's shape, then removes itself. With a
// screen side of 0 it waits for a real size.
class SmartAspectRatio : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SmartAspectRatio"; }

  int defaultAspectX = 16;
  int defaultAspectY = 9;
  std::vector<Aspect> aspects = DefaultAspects();

  // 13:6, 37:18, 18:9 (t 1), 16:9 (0), 17:10, 16:10 (2), 3:2, 4:3 (1).
  static std::vector<Aspect> DefaultAspects();
  // The rule: the orthographic size for a screen, from the design size; nothing when the camera stays
  // at the design size (the design shape, no entry chosen, t 0) or a screen side is 0.
  static std::optional<float> FitSize(float designSize, int screenWidth, int screenHeight, int defaultAspectX,
                                      int defaultAspectY, const std::vector<Aspect>& aspects);
  // The entry the rule chooses for a screen, if any (nothing also when the shape is the design's).
  static std::optional<Aspect> Choose(int screenWidth, int screenHeight, int defaultAspectX, int defaultAspectY,
                                      const std::vector<Aspect>& aspects);
  // The approximate equality of the rule.
  static bool Approximately(float a, float b);

  void Awake() override;
  void OnDestroy() override;

 private:
  bool TryApply();
  int listener_ = 0;
};

}  // namespace kelo
