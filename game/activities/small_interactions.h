// The small things of a toy-search puzzle a child can tap: a thing a toy falls out of (ClickToDrop), a
// cover that slides off a toy (MoveObjToVector3), a lamp that lights up (ClickSwapShine); the win table's
// filling star (Filler); and two bare components (InputBase, SkipTpTouch).
//
// Sections
//   1. TouchStartComponent - what the tappable ones share: the touch-start subscription.
//   2. ClickToDrop         - the toy falls out when tapped, and can be moved where it landed.
//   3. MoveObjToVector3    - the cover slides aside (or is nudged right, left, right, ...).
//   4. ClickSwapShine      - the glow picture swaps on a tap.
//   5. Filler              - a star image filling up.
//   6. InputBase, SkipTpTouch.
//
// Taps come from the touch-gesture service's start event, subscribed while the component is enabled and
// removed when it is disabled or destroyed; each component reacts only when the touched object (the top
// collider under the finger) is its own object.
#pragma once

#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/touch.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. TouchStartComponent
// ---------------------------------------------------------------------------------------------------------

class TouchStartComponent : public lumo::Behaviour {
 public:
  // Every touch start while enabled.
  virtual void OnTouchDown(const lumo::Gesture& gesture) = 0;
  // True while the touch-start handler is subscribed.
  bool listening() const { return subscription_ != 0; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // The gesture is on this component's own object.
  bool Mine(const lumo::Gesture& gesture) const { return gesture.touchedObject.get() == gameObject(); }

 private:
  void Unsubscribe();
  int subscription_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 2. ClickToDrop
// ---------------------------------------------------------------------------------------------------------

class ClickToDrop final : public TouchStartComponent {
 public:
  std::string_view TypeName() const override { return "ClickToDrop"; }

  // The toy picture that falls.
  lumo::Ref<lumo::GameObject> obj;
  // Where it lands; without one the toy is freed where it is.
  lumo::Ref<lumo::Transform> pos;
  // Moved to the landing point: the toy's table slot, so a toy let go later swims back to where it fell.
  lumo::Ref<lumo::Transform> placeHolder;
  // The glow behind the thing.
  lumo::Ref<lumo::GameObject> shine;
  // Tap sound by name on the FX group ("" for none).
  std::string phrasaClick;

  static constexpr double kFallSeconds = 1;
  static constexpr double kThudAfter = 0.4;

  void OnTouchDown(const lumo::Gesture& gesture) override;
  void Drop();
  lumo::Routine padaet();

  // True when a tap now would drop the toy.
  bool Armed() const { return isActiveAndEnabled() && !dropping_ && !dropped_; }
  bool dropped() const { return dropped_; }

 private:
  void Landed();
  bool dropping_ = false;
  bool dropped_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// 3. MoveObjToVector3
// ---------------------------------------------------------------------------------------------------------

class MoveObjToVector3 final : public TouchStartComponent {
 public:
  std::string_view TypeName() const override { return "MoveObjToVector3"; }

  // Direction of the next nudge: false to the right.
  bool back = false;
  // The toy picture behind it.
  lumo::Ref<lumo::GameObject> obj;
  // Where it slides to; without one it is nudged 1 unit along x.
  lumo::Ref<lumo::Transform> finish;
  lumo::Ref<lumo::GameObject> shine;

  static constexpr double kSlideSeconds = 5;
  static constexpr double kNudgeSeconds = 1;

  void OnTouchDown(const lumo::Gesture& gesture) override;
  void MoveTo();

  // True until the first tap has moved it off its toy.
  bool Armed() const { return isActiveAndEnabled() && taps_ == 0; }
  int taps() const { return taps_; }

 private:
  int taps_ = 0;
  bool has_goal_ = false;
  float goal_x_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 4. ClickSwapShine
// ---------------------------------------------------------------------------------------------------------

class ClickSwapShine final : public TouchStartComponent {
 public:
  std::string_view TypeName() const override { return "ClickSwapShine"; }

  std::shared_ptr<lumo::Sprite> newShine;
  lumo::Ref<lumo::SpriteRenderer> SRender;

  void OnTouchDown(const lumo::Gesture& gesture) override;
};

// ---------------------------------------------------------------------------------------------------------
// 5. Filler
// ---------------------------------------------------------------------------------------------------------

class Filler final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Filler"; }

  lumo::Ref<lumo::Image> Img;

  // Fills the image to 1 over `time` seconds after `delay` seconds; "star" sounds as it starts.
  void Fill(float time, float delay);
};

// ---------------------------------------------------------------------------------------------------------
// 6. InputBase, SkipTpTouch
// ---------------------------------------------------------------------------------------------------------

// A base for touch-driven components; its handlers do nothing and answer false.
class InputBase : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "InputBase"; }
  bool focus = false;
  bool IsFocused() const { return focus; }
  virtual bool OnTouchDown(lumo::Vector2 point) {
    (void)point;
    return false;
  }
  virtual bool OnTouchUp(lumo::Vector2 point) {
    (void)point;
    return false;
  }
  virtual bool OnTouchMove(lumo::Vector2 point) {
    (void)point;
    return false;
  }
  virtual bool OnTouchExit(lumo::Vector2 point) {
    (void)point;
    return false;
  }
};

// A marker with no behaviour.
class SkipTpTouch final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SkipTpTouch"; }
};

}  // namespace game
