/*
 * Turns touch starts into the small reactions of a puzzle's objects. The base class subscribes on
 * enable, and the derived handlers ignore touches that are not on their own object. ClickToDrop
 * and MoveObjToVector3 both end by calling FreeHiddenToy for the picture they hide, the first
 * after its fall and the second at once on the tap. Their private state (dropping_, dropped_,
 * taps_) feeds Armed, which tells other code whether a tap would still release the toy.
 */
#include "game/activities/small_interactions.h"

#include "game/activities/toy.h"
#include "game/core/audio_controller.h"
#include "game/locations/play_animation_prop.h"

namespace game {

namespace {
// Accepts null because a touch may have no object under it, and the log line below is written
// before that is checked.
std::string NameOf(const lumo::GameObject* g) { return g ? g->name() + " (GameObject)" : std::string("null"); }

ToyScript* ScriptOn(lumo::GameObject* picture) { return picture ? picture->GetComponent<ToyScript>() : nullptr; }
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TouchStartComponent
// ---------------------------------------------------------------------------------------------------------

void TouchStartComponent::OnEnable() {
  // Passing this registers the component as the owner; the kept id is what Unsubscribe needs, and
  // a non-zero id stops a second subscription.
  if (!subscription_)
    subscription_ = lumo::TouchGestures::SubscribeStart([this](const lumo::Gesture& g) { OnTouchDown(g); }, this);
}

// Runs from both disable and destroy; clearing the id makes the second call do nothing.
void TouchStartComponent::Unsubscribe() {
  if (subscription_) lumo::TouchGestures::Remove(subscription_);
  subscription_ = 0;
}

void TouchStartComponent::OnDisable() { Unsubscribe(); }
void TouchStartComponent::OnDestroy() { Unsubscribe(); }

// ---------------------------------------------------------------------------------------------------------
// ClickToDrop
// ---------------------------------------------------------------------------------------------------------

void ClickToDrop::OnTouchDown(const lumo::Gesture& gesture) {
  // A tap during the fall or after it changes nothing, even when the level enables it again.
  if (!Mine(gesture) || dropping_ || dropped_) return;
  if (!phrasaClick.empty()) AudioController::PlaySound(phrasaClick, StreamGroup::FX, 1, false);
  if (shine) shine->SetActive(false);
  Drop();
}

// Can also be called without a tap, so it repeats the state test. Without a toy or a landing place
// it finishes at once and sets dropped_, so that enabling the component again does not revive it.
void ClickToDrop::Drop() {
  if (dropping_ || dropped_) return;
  if (!obj) {
    lumo::Log::Warning("ClickToDrop: " + gameObject()->name() + " holds no toy");
    dropped_ = true;
    SetEnabled(false);
    return;
  }
  if (!pos) {
    // Nowhere to fall: the toy is free where it is.
    lumo::Log::Warning("ClickToDrop: " + gameObject()->name() + " has no landing place; the toy is freed in place");
    dropped_ = true;
    FreeHiddenToy(obj.get(), ScriptOn(obj.get()));
    SetEnabled(false);
    return;
  }
  // Set before the tween exists and cleared by Landed, this flag lets OnKill tell a fall cut short
  // from one that has already landed, so landing is not run twice.
  dropping_ = true;
  // The callbacks hold references and test them, as the component or the picture may be gone by
  // the time they run.
  lumo::Ref<ClickToDrop> self(this);
  lumo::Ref<lumo::Transform> falling = obj->transform();
  lumo::DOMove(falling.get(), pos->position(), kFallSeconds)
      .SetEase(lumo::Ease::OutBounce)
      .OnStart([self, falling] {
        if (falling) lumo::DOScale(falling.get(), 1.0f, kFallSeconds);
        if (self) self->StartCoroutine(self->padaet());
      })
      .OnComplete([self] {
        if (self) self->Landed();
      })
      .OnKill([self] {
        // Killed on the way (a skip kills every move): it lands at once, so the toy is never stuck.
        if (self && self->dropping_) self->Landed();
      });
}

lumo::Routine ClickToDrop::padaet() {
  // Counted from the start of the fall. The standard OutBounce curve first touches its end at
  // about 0.36 of the time, so in a 1 s fall the thud at 0.4 s comes just after the first impact.
  co_await lumo::WaitForSeconds{kThudAfter};
  AudioController::PlaySound("padaet", StreamGroup::FX, 1, false);
}

void ClickToDrop::Landed() {
  dropping_ = false;
  dropped_ = true;
  // The slot moves before the picture's local position is zeroed: if the slot is the picture's
  // parent, zero then means the landing point rather than the old place.
  if (placeHolder && pos) placeHolder->SetPosition(pos->position());
  if (obj) {
    obj->transform()->SetLocalPosition({0, 0, 0});
    obj->transform()->SetLocalScale({1, 1, 1});
    FreeHiddenToy(obj.get(), ScriptOn(obj.get()));
  }
  SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------------------
// MoveObjToVector3
// ---------------------------------------------------------------------------------------------------------

void MoveObjToVector3::OnTouchDown(const lumo::Gesture& gesture) {
  // Logged before the ownership test, so touches on other objects appear here too.
  lumo::Log::Info(NameOf(gesture.touchedObject.get()) + " == " + NameOf(gameObject()));
  if (!Mine(gesture)) return;
  // The first tap ends Armed for good, and ChangeShine no longer lights this cover's glow.
  ++taps_;
  AudioController::PlaySound("kapystaShpenatLustok", StreamGroup::FX, 1, false);
  if (shine) shine->SetActive(false);
  MoveTo();
  // The toy is freed as the cover starts to move, not when the slide of 5 s is over.
  FreeHiddenToy(obj.get(), ScriptOn(obj.get()));
}

void MoveObjToVector3::MoveTo() {
  lumo::Log::Info("MoveTo");
  if (finish) {
    lumo::DOMove(transform(), finish->position(), kSlideSeconds);
    return;
  }
  // Each nudge goes from where the last one was going, so quick taps never drift it away.
  if (!has_goal_) {
    goal_x_ = transform()->position().x;
    has_goal_ = true;
  }
  // Starting at x = 2 with back false, the goals of successive taps are 3, 2, 3 and so on.
  goal_x_ += back ? -1.0f : 1.0f;
  back = !back;
  // The running nudge is stopped first, or two tweens would pull x towards different goals.
  lumo::Tweens::Kill(transform());
  lumo::DOMoveX(transform(), goal_x_, kNudgeSeconds);
}

// ---------------------------------------------------------------------------------------------------------
// ClickSwapShine
// ---------------------------------------------------------------------------------------------------------

void ClickSwapShine::OnTouchDown(const lumo::Gesture& gesture) {
  if (!Mine(gesture) || !SRender) return;
  SRender->sprite = newShine;
  // Centres the new picture on its parent, dropping any offset the old one had.
  SRender->transform()->SetLocalPosition({0, 0, 0});
}

// ---------------------------------------------------------------------------------------------------------
// Filler
// ---------------------------------------------------------------------------------------------------------

void Filler::Fill(float time, float delay) {
  if (!Img) return;
  // The tween keeps its own reference to the image, so it does not depend on this component; the
  // first callback reports whether the image still exists.
  lumo::Ref<lumo::Image> img = Img;
  // Starts from the current fill, not from 0. InBack first pulls back, so from an empty star the
  // values passed on dip briefly below 0 before rising to 1.
  lumo::Tween::ToFloat([img] { return static_cast<bool>(img); }, [img] { return img->fillAmount(); },
                       [img](float v) { img->SetFillAmount(v); }, 1, time)
      .SetDelay(delay)
      .SetEase(lumo::Ease::InBack)
      .OnStart([] { AudioController::PlaySound("star", StreamGroup::FX, 1, false); });
}

}  // namespace game
