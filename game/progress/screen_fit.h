// The game's fit to the screen shape and its scene cover.
//
// Sections
//   1. Screen shape        - the 4:3 / 16:9 / 16:10 test of the rendering size.
//   2. ScreenFit           - the camera size of every game camera, re-applied at each change of shape.
//   3. FadeScreenByFilled  - the full-screen fill that covers a scene change when an advert is due.
//   4. ConfigureObjects, ScaleDisplaySize - per-shape variants of objects.
//   5. RectTransformAligner - widens a panel on screens longer than 16:9.
//   6. light, Rotate       - two endless motions of decorations.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/interface/screen_fitting.h"
#include "game/core/scenes.h"
#include "platform/engine.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. Screen shape
// ---------------------------------------------------------------------------------------------------------

enum class ScreenShape { None, Ratio4x3, Ratio16x9, Ratio16x10 };

// The shape of a rendering size (the ratio in float, within 0.01); None for a side of 0.
ScreenShape ShapeOf(int width, int height);
// The shape of the screen now.
ScreenShape CurrentShape();
// "4:3", "16:9", "16:10", or "" for None.
std::string_view ShapeName(ScreenShape shape);

// ---------------------------------------------------------------------------------------------------------
// 2. ScreenFit
// ---------------------------------------------------------------------------------------------------------

// The game camera's fit: from the design size (5.4 units, 1920 x 1080 at 100 px a unit) the shape rule
// with the game's list, and on shapes narrower than 4:3 (tall windows too) the size that keeps the 4:3
// width in view. Computed from the design size every time, so re-fits never compound.
class ScreenFit final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ScreenFit"; }

  static constexpr float kDesignSize = 5.4f;
  // The widest view the narrow rule keeps: what the rule shows at 4:3 (16.46 units).
  static float NarrowWidth();

  float designSize = kDesignSize;

  // The default list with t 0 for 18:9, 37:18 and 13:6: wide screens show more of the room at the sides
  // instead of cutting its top and bottom.
  static std::vector<kelo::Aspect> GameAspects();
  // The orthographic size for a screen; the design size when a side is 0.
  static float SizeFor(float designSize, int screenWidth, int screenHeight);

  void Apply();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = 0;
};

// The camera of a game scene: "Main Camera", tagged main, at (0, 0, -10), clearing to `clear` (the art's
// edge colour, for the band beyond the painted bleed), with the game's fit.
lumo::Camera* MakeGameCamera(lumo::Color clear);

// ---------------------------------------------------------------------------------------------------------
// 3. FadeScreenByFilled
// ---------------------------------------------------------------------------------------------------------

// One instance for the whole process (the first one made; later ones do nothing). Its canvas stays hidden
// while idle. A qualifying scene switch fills the cover in; 0.2 s after the next scene is loaded it empties.
class FadeScreenByFilled final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "FadeScreenByFilled"; }

  std::vector<Scenes> notAllowedInterScenes{Scenes::None, Scenes::MainMenu, Scenes::RateMeScene, Scenes::HomeADSBox,
                                            Scenes::GameMenu};
  lumo::Ref<lumo::GameObject> canvas;
  lumo::Ref<lumo::Image> image;
  // The star over the cover, at its own aspect; its fill follows the cover's (none: the plain cover).
  lumo::Ref<lumo::Image> emblem;
  float target = 0;
  float duration = 0;
  bool isFirstRun = true;
  bool isNeededHide = false;

  static FadeScreenByFilled* Instance();

  void FadeAction(float target, float duration);
  void SceneLoaded(Scenes from, Scenes to);
  bool CanBeShowInter() const;
  static float CalcMultiplier(float current, float target, float duration);
  // True while the fill moves.
  bool filling() const { return filling_; }

  // Whether an interstitial advert is ready: the ads service plugs in here; until then it answers false.
  static void SetInterstitialReadiness(std::function<bool()> ready);
  // Replaces only the cover's answer (development builds and tests); nothing clears it.
  static void OverrideInterstitialReady(std::optional<bool> ready);
  static bool InterstitialReady();
  // Forgets the instance, the readiness and the override (tests).
  static void ResetForTests();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void StartFill();
  void SetFill(float amount);
  bool filling_ = false;
  float speed_ = 0;
  int loaded_subscription_ = 0;
};

// Cover colour, a plain warm purple (#9B6BD6), and the sorting order of "CoverCanvas": above every scene
// canvas, below the service canvas.
inline constexpr lumo::Color kCoverColor{0.608f, 0.420f, 0.839f, 1.0f};
inline constexpr int kCoverSortingOrder = 30000;
// Builds "CoverCanvas" with the cover "FadeScreenByFilled" unless the run already has its cover.
void BuildSceneCover();

// The switch cover of the scene loader: FadeAction(1, 1) on the instance, when there is one.
void InstallSwitchCover();

// ---------------------------------------------------------------------------------------------------------
// 4. ConfigureObjects, ScaleDisplaySize
// ---------------------------------------------------------------------------------------------------------

// The map's dotted path per shape: the shown variant becomes the map controller's lineDots. Run when the
// map starts and at each change of shape; another shape changes nothing.
class ConfigureObjects final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ConfigureObjects"; }

  lumo::Ref<lumo::GameObject> lineDots43;
  lumo::Ref<lumo::GameObject> lineDots169;
  lumo::Ref<lumo::GameObject> lineDots1610;

  void ConfigurateWorld();
  void ConfigurateWorld53() {}

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int listener_ = 0;
};

// On 4:3 screens the objects of GO are squeezed to 0.8 wide and re-aligned; elsewhere they are whole.
// Only objects with an Alignment belong in GO, never a picture (the squeeze would distort it).
class ScaleDisplaySize final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ScaleDisplaySize"; }

  std::vector<lumo::Ref<lumo::GameObject>> GO;

  // 4 for 4:3, 9 for 16:9, 10 for 16:10, 0 otherwise.
  static int ConfigurateWorld();
  void ApplyScale();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool started_ = false;
  int listener_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 5. RectTransformAligner
// ---------------------------------------------------------------------------------------------------------

// Widens its panel by half the excess of the canvas over `aspect` (landscape: the width; portrait: the
// height), so a full-height panel reaches the sides of a 21:9 screen.
class RectTransformAligner final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "RectTransformAligner"; }

  float aspect = 1.7777778f;

  // The size offset for a canvas of w x h pixels and a panel of panelWidth x panelHeight.
  static lumo::Vector2 OffsetFor(float w, float h, float panelWidth, float panelHeight, float aspect);
  void UpdatePanel();

  void Start() override;
  void Update() override;

 private:
  lumo::Ref<lumo::RectTransform> _rt;
  lumo::Ref<lumo::Canvas> _c;
  lumo::Vector2 seen_{-1, -1};
};

// ---------------------------------------------------------------------------------------------------------
// 6. light, Rotate
// ---------------------------------------------------------------------------------------------------------

// An endless turn (360 degrees every 3 s, out-cubic, each loop from the last one's end); Blinck punches it.
class light final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "light"; }
  void Start() override;
  void Blinck();
};

// Turns about y by 100 degrees a second of game time.
class Rotate final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Rotate"; }
  lumo::Vector3 angle;
  void Start() override;
  void Update() override;
};

}  // namespace game
