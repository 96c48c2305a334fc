/*
 * Animates the places where toys hide: a glow that breathes by two endless tweens, a hidden toy
 * that is lifted and grown when freed, and a prop that opens and closes. A tap on an armed prop
 * runs PlayAnim, which disarms it and queues "Open"; the skeleton's complete event then reaches
 * OnEnd, which frees the toy. When no opening can be queued, PlayAnim frees the toy itself. The
 * listeners belong to one skeleton at a time and are dropped when the prop is destroyed.
 */
#include "game/locations/play_animation_prop.h"

#include "game/core/audio_controller.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// GlowPulse
// ---------------------------------------------------------------------------------------------------------

void GlowPulse::Awake() { scale_ = transform()->localScale(); }

void GlowPulse::Stop() {
  alpha_.Kill();
  size_.Kill();
}

// Restarts the breath only while the glow is shown; a hidden one gets its tweens from OnEnable
// when it appears.
void GlowPulse::Rewind() {
  Stop();
  if (auto* r = GetComponent<lumo::SpriteRenderer>()) r->color.a = 1;
  transform()->SetLocalScale(scale_);
  if (isActiveAndEnabled()) OnEnable();
}

void GlowPulse::OnEnable() {
  Stop();
  lumo::Ref<lumo::SpriteRenderer> r = GetComponent<lumo::SpriteRenderer>();
  if (r) {
    r->color.a = 1;
    alpha_ = lumo::Tween::ToAlpha([r] { return static_cast<bool>(r); }, [r] { return r->color; },
                                  [r](lumo::Color c) { r->color = c; }, lowAlpha, period)
                 .SetEase(lumo::Ease::InOutSine)
                 .SetLoops(-1, lumo::LoopType::Yoyo);
  }
  transform()->SetLocalScale(scale_);
  size_ = lumo::DOScale(transform(), scale_ * grow, period)
              .SetEase(lumo::Ease::InOutSine)
              .SetLoops(-1, lumo::LoopType::Yoyo);
}

// A glow hidden in mid-breath would otherwise keep its enlarged scale.
void GlowPulse::OnDisable() {
  Stop();
  transform()->SetLocalScale(scale_);
}

// ---------------------------------------------------------------------------------------------------------
// HiddenToy
// ---------------------------------------------------------------------------------------------------------

namespace {
void Lift(lumo::GameObject* g, int by) {
  if (!g) return;
  if (auto* r = g->GetComponent<lumo::SpriteRenderer>()) r->sortingOrder += by;
}
}  // namespace

void HiddenToy::Reveal(double grow_seconds) {
  // The lift is relative, so a second run would raise the toy by 4 instead of 2.
  if (revealed) return;
  revealed = true;
  Lift(gameObject(), kFreedLift);
  Lift(shine.get(), kFreedLift);
  // With no time to grow, the toy is lifted but its scale stays as it is.
  if (grow_seconds <= 0) return;
  // Not a transform tween: a touch on the picture kills its transform's moves, and the toy must still
  // end up at full size.
  lumo::Ref<lumo::Transform> t = transform();
  // The goal is scale 1 on every axis, whatever scale the toy had; OutBack overshoots it slightly
  // before settling.
  lumo::Tween::To([t] { return static_cast<bool>(t); }, [t] { return t->localScale(); },
                  [t](const lumo::Vector3& s) { t->SetLocalScale(s); }, lumo::Vector3{1, 1, 1}, grow_seconds)
      .SetEase(lumo::Ease::OutBack);
}

// Either argument may be null, and repeated calls do not lift the toy again.
void FreeHiddenToy(lumo::GameObject* picture, lumo::Behaviour* script) {
  if (script && !script->enabled()) script->SetEnabled(true);
  if (picture)
    if (auto* hidden = picture->GetComponent<HiddenToy>()) hidden->Reveal();
}

// ---------------------------------------------------------------------------------------------------------
// PlayAnimation
// ---------------------------------------------------------------------------------------------------------

void PlayAnimation::Awake() {
  if (skeleton) skeleton->Initialize(lumo::Rebuild::IfNeeded);
}

void PlayAnimation::OnDestroy() { Unsubscribe(); }

void PlayAnimation::Subscribe() {
  lumo::Skeleton* s = skeleton.get();
  if (!s || subscribed_ == s) return;
  Unsubscribe();
  // Once per skeleton: every opening re-initialises it, and the handlers must not pile up.
  lumo::Ref<PlayAnimation> self(this);
  startListener_ = s->AddStartListener(
      [self](const lumo::TrackEntry& e) {
        if (self) self->OnStart(e);
      },
      this);
  endListener_ = s->AddCompleteListener(
      [self](const lumo::TrackEntry& e) {
        if (self) self->OnEnd(e);
      },
      this);
  subscribed_ = s;
}

// Listeners are removed only while the reference still points at the skeleton they were added to.
// Otherwise the ids are just forgotten: subscribed_ is a plain pointer, used for comparison and
// not followed.
void PlayAnimation::Unsubscribe() {
  if (subscribed_ && skeleton.get() == subscribed_) {
    skeleton->RemoveListener(startListener_);
    skeleton->RemoveListener(endListener_);
  }
  subscribed_ = nullptr;
  startListener_ = endListener_ = 0;
}

void PlayAnimation::HideShine() {
  if (shine_animation) shine_animation->gameObject()->SetActive(false);
}

void PlayAnimation::FreeToy() {
  if (toy) FreeHiddenToy(toy->gameObject(), toy.get());
}

// A prop in state Close passes too, so the level can arm it again.
bool PlayAnimation::Armed() const {
  return isClicked && skeletonAnimationName != skeletonAnimationNames::Open && isActiveAndEnabled();
}

void PlayAnimation::PlayAnim(const std::string&) {
  if (skeleton) {
    skeleton->Initialize(lumo::Rebuild::Always);
    // The listeners must be in place before "Open" is queued, since its completion is what frees
    // the toy.
    Subscribe();
  }
  const std::optional<std::string> current = skeleton ? skeleton->CurrentAnimation(0) : std::nullopt;
  // A prop that is open, or about to be, stays as it is: no second opening, no second sound.
  if ((current && *current == "Open") || skeletonAnimationName == skeletonAnimationNames::Open) return;
  skeletonAnimationName = skeletonAnimationNames::Open;
  bool opening = false;
  if (skeleton) {
    // An empty result means there is no opening to wait for, which sends the toy to the immediate
    // release at the end.
    opening = static_cast<bool>(skeleton->QueueAnimation(0, "Open", false, 0));
    if (!opening && skeleton->valid())
      lumo::Log::Warning("PlayAnimation: " + gameObject()->name() + " has no \"Open\" animation; it opens at once");
  }
  if (shine_animation) shine_animation->Rewind();
  HideShine();
  // Further taps do nothing until the level arms the prop again.
  isClicked = false;
  if (!phrathe.empty()) AudioController::PlaySound(phrathe, StreamGroup::FX, 1, false);
  // Without an animation to wait for, what it holds is free now.
  if (!opening) FreeToy();
}

// A prop that was never opened, or is already closed, plays neither animation nor sound.
void PlayAnimation::PlayAnimClose(const std::string& name) {
  if (name != "Close" || skeletonAnimationName != skeletonAnimationNames::Open) return;
  skeletonAnimationName = skeletonAnimationNames::Close;
  if (skeleton) skeleton->QueueAnimation(0, "Close", false, 0);
  if (!phrathe2.empty()) AudioController::PlaySound(phrathe2, StreamGroup::FX, 1, false);
}

void PlayAnimation::OnStart(const lumo::TrackEntry&) { HideShine(); }

// The entry is not looked at, so the end of "Close" lands here as well as the end of "Open";
// HiddenToy's revealed flag keeps the toy from being lifted twice.
void PlayAnimation::OnEnd(const lumo::TrackEntry&) {
  FreeToy();
  HideShine();
}

void PlayAnimation::OnMouseDown() {
  if (isClicked) PlayAnim("Open");
}

}  // namespace game
