/*
 * Drives the snail from one tap to its crawl: OnTouchDown has Lumo speak and calls Show, the end
 * of the "Show" animation reaches OnEnd, and that starts the looping "Move" and the movement. The
 * clicked flag is never cleared here, so later taps are ignored. The touch subscription lasts
 * while the component is enabled, the animation listener only until "Show" ends or the snail is
 * destroyed.
 */
#include "game/locations/snail.h"

#include "game/locations/location_scene.h"
#include "platform/tween.h"

namespace game {

void PlayAnimationRavluk::Awake() { phratheClick = LoadLocationVoice("lu-73"); }

void PlayAnimationRavluk::OnEnable() {
  // A touch_ of 0 means not subscribed, so enabling twice adds no second handler.
  if (!touch_) touch_ = lumo::TouchGestures::SubscribeStart([this](const lumo::Gesture& g) { OnTouchDown(g); }, this);
}

void PlayAnimationRavluk::Unsubscribe() {
  if (touch_) lumo::TouchGestures::Remove(touch_);
  touch_ = 0;
}

void PlayAnimationRavluk::OnDisable() { Unsubscribe(); }

void PlayAnimationRavluk::OnDestroy() {
  Unsubscribe();
  if (CharacterAnimation && endListener_) CharacterAnimation->RemoveListener(endListener_);
  endListener_ = 0;
}

void PlayAnimationRavluk::OnTouchDown(const lumo::Gesture& gesture) {
  // The handler also hears touches on other objects, so the touched one is compared with the
  // snail.
  if (clicked || gesture.touchedObject.get() != gameObject()) return;
  clicked = true;
  if (LocationLevel* level = LocationLevel::Current())
    if (PlayAnimationBase* scene = level->LocationScript()) scene->Says(phratheClick);
  Show();
}

void PlayAnimationRavluk::Show() {
  if (!CharacterAnimation || !CharacterAnimation->SetAnimation(0, "Show", false)) {
    // Nothing to wait for: it sets off at once.
    if (CharacterAnimation) CharacterAnimation->SetAnimation(0, "Move", true);
    MoveTo();
    return;
  }
  if (!endListener_) {
    lumo::Ref<PlayAnimationRavluk> self(this);
    endListener_ = CharacterAnimation->AddCompleteListener(
        [self](const lumo::TrackEntry& e) {
          if (self) self->OnEnd(e);
        },
        this);
  }
}

void PlayAnimationRavluk::OnEnd(const lumo::TrackEntry& entry) {
  // Completions of other animations must not start the crawl.
  if (entry.animation != "Show") return;
  if (CharacterAnimation) {
    CharacterAnimation->SetAnimation(0, "Move", true);
    if (endListener_) CharacterAnimation->RemoveListener(endListener_);
  }
  endListener_ = 0;
  MoveTo();
}

void PlayAnimationRavluk::MoveTo() {
  lumo::Log::Info("asda");
  if (!finish) {
    lumo::Log::Warning("PlayAnimationRavluk: no finish; the snail stays where it is");
    return;
  }
  // Head first: it is drawn facing right, so a crawl to the left mirrors it.
  const lumo::Vector3 goal = finish->position();
  const lumo::Vector3 scale = transform()->localScale();
  const bool leftwards = goal.x < transform()->position().x;
  // Flips only when facing and direction disagree. From x 5 to x 2 with scale.x 1 the result is
  // -1; with scale.x already -1 nothing changes.
  if (leftwards == (scale.x > 0)) transform()->SetLocalScale({-scale.x, scale.y, scale.z});
  lumo::DOMove(transform(), goal, kCrawlSeconds);
}

}  // namespace game
