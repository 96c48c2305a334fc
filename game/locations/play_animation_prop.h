// Openable props of a location: a chest, a box, a toolbox or a door that opens with a skeleton animation
// and may hold a toy. Also the two small pieces every hiding place shares: the pulsing glow behind it and
// the mark on a toy picture that hides somewhere.
//
// Sections
//   1. GlowPulse     - a glow picture that breathes while it is shown.
//   2. HiddenToy     - a toy picture drawn small and behind its hiding place until it is freed.
//   3. PlayAnimation - the openable prop.
//
// A prop goes None (as built) -> Open (a tap once the level has armed it, or its scene opens it) -> Close
// (its toy has been found). The level arms it (`isClicked`) when its toy is due; every opening disarms it.
// The toy inside answers touches once "Open" has played; a prop without a skeleton (or without an "Open"
// animation) frees its toy at once, so a damaged prop never keeps a toy locked away.
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/skeleton.h"
#include "platform/tween.h"

namespace game {

// Sorting orders of the hiding places: above the toy pictures (which peek out from behind them), below
// the album; a freed toy is lifted above its hiding place.
inline constexpr int kHidingOrder = 7;
inline constexpr int kHidingGlowOrder = 4;
inline constexpr int kFreedLift = 2;
// A hidden toy is drawn at this scale; it grows back to full size once it is freed.
inline constexpr float kHiddenScale = 0.7f;

// ---------------------------------------------------------------------------------------------------------
// 1. GlowPulse
// ---------------------------------------------------------------------------------------------------------

// Breathes the sprite on its object (alpha and a little scale) for as long as the object is shown.
class GlowPulse final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "GlowPulse"; }

  double period = 0.8;  // seconds from bright to dim
  float lowAlpha = 0.35f;
  float grow = 1.08f;

  // Back to the start of a breath: full alpha, the built scale.
  void Rewind();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Stop();
  lumo::Vector3 scale_{1, 1, 1};
  lumo::Tween alpha_, size_;
};

// ---------------------------------------------------------------------------------------------------------
// 2. HiddenToy
// ---------------------------------------------------------------------------------------------------------

// On a toy picture that hides in something. Reveal lifts it (and its glow) above the hiding place and lets
// it grow to full size; it happens once.
class HiddenToy final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "HiddenToy"; }

  // The picture's glow object, lifted with it.
  lumo::Ref<lumo::GameObject> shine;
  bool revealed = false;

  void Reveal(double grow_seconds = 0.35);
};

// Frees the toy picture `picture`: its touch component `script` is enabled and a HiddenToy on it revealed.
void FreeHiddenToy(lumo::GameObject* picture, lumo::Behaviour* script);

// ---------------------------------------------------------------------------------------------------------
// 3. PlayAnimation
// ---------------------------------------------------------------------------------------------------------

class PlayAnimation final : public lumo::Behaviour {
 public:
  enum class skeletonAnimationNames : int { Close = 0, Open = 1, None = 2 };

  std::string_view TypeName() const override { return "PlayAnimation"; }

  // Sounds by name on the FX group: opening and closing ("" for none).
  std::string phrathe;
  std::string phrathe2;
  // The level lets the child open it.
  bool isClicked = false;
  // The glow behind the prop.
  lumo::Ref<GlowPulse> shine_animation;
  lumo::Ref<lumo::Skeleton> skeleton;
  // The touch component of the toy picture hidden inside (its ToyScript), or none.
  lumo::Ref<lumo::Behaviour> toy;
  skeletonAnimationNames skeletonAnimationName = skeletonAnimationNames::None;

  // Opens (the argument is not used).
  void PlayAnim(const std::string& nameAnimation);
  // Closes an open prop when `name` is "Close".
  void PlayAnimClose(const std::string& name);
  void OnStart(const lumo::TrackEntry& entry);
  void OnEnd(const lumo::TrackEntry& entry);

  // True when a tap now would open it and free what it holds.
  bool Armed() const;

  void Awake() override;
  void OnDestroy() override;
  void OnMouseDown() override;

 private:
  void Subscribe();
  void Unsubscribe();
  void HideShine();
  void FreeToy();
  lumo::Skeleton* subscribed_ = nullptr;
  int startListener_ = 0;
  int endListener_ = 0;
};

}  // namespace game
