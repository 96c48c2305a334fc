/*
 * Runs a toy from the table to its target. Touches reach ToyScript, which drags the picture or,
 * when DataManager::Difficulty() is true, lets it fly by itself; either way the static
 * OnOverShadow event then carries the toy's index to its subscribers. Toy holds the box tests that
 * judge where the picture is, and ReturnToTable and MarkAsWin, which settle the outcome. Toy::Init
 * must run first, because it gives both halves their index and links the picture back to its toy.
 */
#include "game/activities/toy.h"

#include <cmath>

#include "framework/audio/vibration.h"
#include "game/activities/playground_controller.h"
#include "game/activities/puzzles_controller.h"
#include "game/activities/small_interactions.h"
#include "game/core/audio_controller.h"
#include "game/locations/location_scene.h"
#include "game/locations/play_animation_prop.h"
#include "game/progress/data_manager.h"
#include "platform/tween.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// ToyShadowScript
// ---------------------------------------------------------------------------------------------------------

lumo::Vector2 ToyShadowScript::GetSize() const {
  auto* r = GetComponent<lumo::SpriteRenderer>();
  // A zero size makes InBox false for every point, since its comparisons are strict, so without a
  // sprite no placement test can succeed.
  if (!r || !r->sprite) return {0, 0};
  lumo::Bounds b = r->bounds();
  return {b.size.x, b.size.y};
}

void ToyShadowScript::SetPosition(lumo::Transform* parent, float) {
  transform()->SetParent(parent, lumo::ParentMode::KeepLocal);
  transform()->SetLocalPosition({0, 0, 0});
}

void ToyShadowScript::Update() {
  if (auto* r = GetComponent<lumo::SpriteRenderer>()) {
    // Looked at on each update, so both flags come back on if something clears them; they are
    // written only when off.
    if (!r->castShadows) r->castShadows = true;
    if (!r->receiveShadows) r->receiveShadows = true;
  }
}

// ---------------------------------------------------------------------------------------------------------
// ToyScript
// ---------------------------------------------------------------------------------------------------------

ToyScript::OverShadowEvent ToyScript::OnOverShadow;

int ToyScript::OverShadowEvent::Add(CallBack fn) {
  // Ids count up from 1 and are not reused after Remove, so an old id cannot hit a later handler.
  handlers_.emplace_back(++next_, std::move(fn));
  return next_;
}

bool ToyScript::OverShadowEvent::Remove(int id) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
    if (it->first == id) {
      // Erasing invalidates the iterator, so the loop has to be left at once; ids are unique, so
      // there is no second match.
      handlers_.erase(it);
      return true;
    }
  return false;
}

void ToyScript::OverShadowEvent::Invoke(int indx) {
  // A handler may add or remove handlers: walk a copy, skipping the ones removed meanwhile.
  auto snapshot = handlers_;
  // A handler added during the walk is not in the copy and first hears the next event. The copied
  // function also stays alive while it removes its own subscription.
  for (auto& [id, fn] : snapshot) {
    bool still = false;
    for (auto& h : handlers_) still = still || h.first == id;
    if (still && fn) fn(indx);
  }
}

void ToyScript::SetPosition(lumo::Transform* parent, float) {
  TableTr = parent;
  transform()->SetParent(parent, lumo::ParentMode::KeepLocal);
  transform()->SetLocalPosition({0, 0, 0});
}

void ToyScript::SetWinPosition(lumo::Transform* parent, float) {
  transform()->SetParent(parent, lumo::ParentMode::KeepLocal);
  transform()->SetLocalPosition({0, 0, -0.1f});
  // From here on OnTouchDown ignores the picture. Its order is not lowered: a picture raised from
  // 6 stays at 9, and with raised_ cleared a late Lower() does nothing.
  winner = true;
  // The order it was raised to while moving is where it rests now, so a later touch raises it from there.
  raised_ = false;
}

// Shifts by a difference instead of setting a value, so the distance between the picture and its
// shine stays the same.
void ToyScript::SetOrders(int delta) {
  if (auto* r = GetComponent<lumo::SpriteRenderer>()) r->sortingOrder += delta;
  if (shine)
    if (auto* r = shine->GetComponent<lumo::SpriteRenderer>()) r->sortingOrder += delta;
}

void ToyScript::Raise() {
  // Without this check a second touch before the picture is home would go from 6 to 9 to 12, and
  // the single Lower() would leave it at 9.
  if (raised_) return;
  SetOrders(kRaise);
  raised_ = true;
}

void ToyScript::Lower() {
  if (!raised_) return;
  SetOrders(-kRaise);
  raised_ = false;
}

void ToyScript::SwimBackOnTable(float, float time) {
  lumo::Log::Info("SwimBackOnTable");
  // A flight still running on this transform would pull against the way home.
  lumo::Tweens::Kill(transform());
  lumo::Ref<ToyScript> self(this);
  // Local zero is the parent's origin, where SetPosition put the picture. The order drops only on
  // arrival, so the picture travels raised; the Ref covers a picture destroyed on the way.
  lumo::DOLocalMove(transform(), {0, 0, 0}, time).OnComplete([self] {
    if (self) self->Lower();
  });
}

lumo::GameObject* ToyScript::getNewPosition(int i) const {
  PlaygroundController* level = PlaygroundController::Instance.get();
  if (!level) return nullptr;
  auto* slots = level->AlbumSlots();
  // With three slots only 0 to 2 pass; any other index gives null, just like a missing level or
  // slot list.
  if (!slots || i < 0 || i >= static_cast<int>(slots->size())) return nullptr;
  return (*slots)[static_cast<std::size_t>(i)].get();
}

void ToyScript::OnEnable() {
  // Remember exactly what was subscribed, so disabling removes those and nothing else.
  subscriptions_.push_back(
      lumo::TouchGestures::SubscribeStart([this](const lumo::Gesture& g) { OnTouchDown(g); }, this));
  // The mode is read when the picture is enabled, so a change reaches the subscriptions at the
  // next enable. A flying picture needs only the start of a touch, because its tween raises the
  // event; a dragged one needs the hold and the end too.
  if (!DataManager::Difficulty()) {
    subscriptions_.push_back(lumo::TouchGestures::SubscribeEnd([this](const lumo::Gesture& g) { OnTouchUp(g); }, this));
    subscriptions_.push_back(
        lumo::TouchGestures::SubscribeHeld([this](const lumo::Gesture& g) { OnTouchMove(g); }, this));
  }
}

void ToyScript::OnDisable() {
  // The ids are cleared as well, so enabling again starts from an empty list. Dropping focus ends
  // a drag in progress without raising the event.
  for (int id : subscriptions_) lumo::TouchGestures::Remove(id);
  subscriptions_.clear();
  focus = false;
}

namespace {
std::string NameOf(const lumo::GameObject* g) { return g ? g->name() + " (GameObject)" : std::string("null"); }
}  // namespace

void ToyScript::OnTouchDown(const lumo::Gesture& gesture) {
  lumo::GameObject* touched = gesture.touchedObject.get();
  lumo::Log::Info("OnTouchDown " + NameOf(touched) + " == " + NameOf(gameObject()));
  // The touch may belong to another object, and a placed picture no longer reacts; both stop here,
  // before any sound, tween or change of order.
  if (touched != gameObject() || winner) return;
  AudioController::PlaySound(phrasaClick ? phrasaClick->Name() : std::string("Ikonka"), StreamGroup::FX, 1, false);
  lumo::Tweens::Kill(transform());
  Raise();
  Toy* owner = toy.get();
  if (DataManager::Difficulty()) {
    PlaygroundController* level = PlaygroundController::Instance.get();
    bool fly = true;
    if (level && level->AlbumIsShowed) {
      Vector3PointMove = getNewPosition(index);
      // The introduction has no album slots: the picture stays where it is.
      fly = static_cast<bool>(Vector3PointMove);
    }
    if (fly) {
      // A toy that is not ready goes next to Lumo even if it has a slot. With neither target the
      // tween ends where it began, so the event still comes after its one second.
      lumo::Vector3 target = owner && owner->isNotReady ? kNextToLumo
                             : Vector3PointMove         ? Vector3PointMove->transform()->position()
                                                        : transform()->position();
      // The index is copied, so the callback does not need the picture to exist any more.
      const int at = index;
      lumo::DOMove(transform(), target, 1).OnComplete([at] { OnOverShadow.Invoke(at); });
    }
  }
  if (owner && owner->Marked && owner->ToyOnScreen) {
    if (auto* r = owner->ToyOnScreen->GetComponent<lumo::SpriteRenderer>()) r->SetEnabled(false);
    if (owner->ToyOnScreen->shadow) owner->ToyOnScreen->shadow->SetActive(false);
  }
  if (!winner) focus = true;
}

void ToyScript::OnTouchMove(const lumo::Gesture& gesture) {
  if (!focus) return;
  if (Toy* owner = toy.get(); owner && owner->Marked && owner->ToyOnScreen)
    if (auto* r = owner->ToyOnScreen->GetComponent<lumo::SpriteRenderer>()) r->SetEnabled(false);
  // When the gesture yields no world point, the picture keeps its last place.
  if (auto at = gesture.WorldPoint(9)) transform()->SetPosition(*at);
}

void ToyScript::OnTouchUp(const lumo::Gesture&) {
  if (!focus) return;
  // Cleared before the event, so handlers see the drag as finished and a further touch end raises
  // nothing.
  focus = false;
  if (OnOverShadow.HasSubscribers()) OnOverShadow.Invoke(index);
}

// ---------------------------------------------------------------------------------------------------------
// Toy
// ---------------------------------------------------------------------------------------------------------

lumo::ClipPtr Toy::LoadVoice(const std::string& id) { return LoadLocationVoice(id, "Toy"); }

lumo::ClipPtr Toy::VoiceId(const std::string& id) { return lumo::AudioClip::FromSamples(id, {}, 1); }

void Toy::initSounds() {
  // Each clip that is set is swapped for the voice of the same name. Empty fields stay empty, and
  // a voice that cannot be found leaves its field null.
  for (lumo::ClipPtr* field : {&phraseShow, &phraseHelp, &phraseHelpIsNotReady})
    if (*field) *field = LoadVoice((*field)->Name());
}

void Toy::Init(lumo::Transform* TableParrent, lumo::Transform* ToysParrent, int Index) {
  initSounds();
  if (ToyOnTable) {
    if (TableParrent) ToyOnTable->SetPosition(TableParrent, 0);
    ToyOnTable->SetIndex(Index);
    // OnTouchDown and OnTouchMove use this link to reach the silhouette and isNotReady; without it
    // a picture counts as ready.
    ToyOnTable->toy = this;
  }
  if (ToyOnScreen) {
    if (ToysParrent) ToyOnScreen->SetPosition(ToysParrent, 0);
    ToyOnScreen->SetIndex(Index);
  }
  // Whatever it falls out of waits until the puzzle arms it.
  if (LightParent)
    if (auto* drop = LightParent->gameObject()->GetComponentInParent<ClickToDrop>(lumo::Inactive::Include))
      drop->SetEnabled(false);
}

void Toy::ShineToy() {
  lumo::Log::Info("ShineToy");
  if (Light) Light->color.a = 1;
}

bool Toy::InBox(lumo::Vector3 p, lumo::Vector3 t, lumo::Vector2 size, float up) {
  const float w = size.x, h = size.y;
  // For a target at (0, 0), size 2 by 1 and up 1.5, x must lie between -3 and 3 and y between -1.5
  // and 1.5; with up 5.5 the top edge moves to 5.5.
  return t.y - 1.5f * h < p.y && p.y < t.y + up * h && t.x - 1.5f * w < p.x && p.x < t.x + 1.5f * w;
}

namespace {
lumo::Vector2 SizeOf(const Toy& toy) { return toy.ToyOnScreen ? toy.ToyOnScreen->GetSize() : lumo::Vector2{0, 0}; }
lumo::Vector3 PictureAt(const Toy& toy) {
  return toy.ToyOnTable ? toy.ToyOnTable->GetPosition() : toy.transform()->position();
}
}  // namespace

// The box is sized by the silhouette, not the picture. Like the two tests below it acts on
// success, so calling it twice for one release vibrates twice.
bool Toy::IsOverShadow() {
  if (!ToyOnScreen || !InBox(PictureAt(*this), ToyOnScreen->GetPosition(), SizeOf(*this), 1.5f)) return false;
  kelo::Vibration::Vibrate(30);
  return true;
}

bool Toy::IsOverShadowInLumo() {
  lumo::Log::Info("IsOverShadowInLumo");
  // The tall box is needed because the flight ends at y -2.25 while the test measures from -4. At
  // height 1 the top edge is 1.5; a factor of 1.5 would put it at -2.5 and miss.
  if (!InBox(PictureAt(*this), kLumoPoint, SizeOf(*this), 5.5f)) return false;
  kelo::Vibration::Vibrate(30);
  if (PuzzlesController* puzzle = PuzzlesController::Instance.get()) puzzle->Say(LoadVoice("lu-13"));
  return true;
}

bool Toy::IsOverShadowInAlbum(int value) {
  PlaygroundController* level = PlaygroundController::Instance.get();
  if (!level || !InBox(PictureAt(*this), level->GetPosition(value), SizeOf(*this), 5.5f)) return false;
  kelo::Vibration::Vibrate(30);
  // A hit also changes the slot's sprite, so this is more than a question.
  level->SetSprite(value);
  AudioController::PlaySound("knopka 1-2-3", StreamGroup::FX, 1, false);
  return true;
}

lumo::Vector3 Toy::GetPos() const { return ToyOnScreen ? ToyOnScreen->GetPosition() : lumo::Vector3{}; }

void Toy::ReturnToTable(lumo::Transform*) {
  if (ToyOnTable) ToyOnTable->SwimBackOnTable(1, 1);
}

void Toy::MarkAsWin(bool soundsPlay) {
  // Stopped first, so the help phrase cannot come up for a toy already found.
  StopNamed("Hint");
  if (ToyOnTable && ToyOnScreen) ToyOnTable->SetWinPosition(ToyOnScreen->transform(), 0);
  if (phraseShow && !isNotReady && soundsPlay)
    if (PuzzlesController* puzzle = PuzzlesController::Instance.get()) puzzle->Say(phraseShow);
  // The dialogue branch does not set Marked or hide the glow itself. Once Marked is true, a
  // further call takes the plain branch.
  if (isDialog && !Marked && playMajak) {
    playMajak->Dialog(*this);
  } else {
    // A dialogue toy without its lighthouse scene is placed as a plain one.
    Marked = true;
    if (Light) Light->gameObject()->SetActive(false);
    if (ToyOnTable && ToyOnTable->transform()->rotation().z != 0)
      ToyOnTable->transform()->SetRotation(lumo::Quaternion::identity());
  }
  // Found: the box it hid in closes again.
  if (LightParent)
    if (auto* prop = LightParent->gameObject()->GetComponentInParent<PlayAnimation>(lumo::Inactive::Include))
      prop->PlayAnimClose("Close");
}

void Toy::hideToyOnTable() {
  if (ToyOnTable) ToyOnTable->gameObject()->SetActive(false);
}

void Toy::WinAnim(float time, float delay) {
  if (Light) {
    lumo::Ref<lumo::SpriteRenderer> light = Light;
    // Five yoyo passes are an odd number, so the glow ends at alpha 0: with time 0.5 it fades out,
    // in, out, in, out over 2.5 seconds. The first function lets the tween see whether the
    // renderer still exists.
    lumo::Tween::ToAlpha([light] { return static_cast<bool>(light); }, [light] { return light->color; },
                         [light](lumo::Color c) { light->color = c; }, 0, time)
        .SetDelay(delay)
        .SetEase(lumo::Ease::InSine)
        .SetLoops(5, lumo::LoopType::Yoyo);
  }
  // Two passes, so the picture grows to 1.5 and comes back to the scale it had.
  if (ToyOnTable) lumo::DOScale(ToyOnTable->transform(), 1.5f, time).SetDelay(delay).SetLoops(2, lumo::LoopType::Yoyo);
}

lumo::RoutineHandle Toy::StartNamed(const std::string& name, lumo::Routine routine) {
  lumo::RoutineHandle handle = StartCoroutine(std::move(routine));
  // A routine that is already over when StartCoroutine returns is not kept. The map allows several
  // entries under one name.
  if (handle.IsRunning()) named_.emplace(name, handle);
  return handle;
}

void Toy::StopNamed(const std::string& name) {
  auto [from, to] = named_.equal_range(name);
  // All routines of that name are stopped before the range is erased, while its iterators still
  // hold.
  for (auto it = from; it != to; ++it) StopCoroutine(it->second);
  named_.erase(from, to);
}

int Toy::RunningNamed(const std::string& name) const {
  int n = 0;
  auto [from, to] = named_.equal_range(name);
  // Routines that ended by themselves stay in the map until StopNamed, so only running ones are
  // counted.
  for (auto it = from; it != to; ++it) n += it->second.IsRunning() ? 1 : 0;
  return n;
}

// Does not stop an earlier hint: two calls leave two waits running, and MarkAsWin ends both.
void Toy::StartCorutineSoundHelp() { StartNamed("Hint", Hint()); }

lumo::Routine Toy::Hint() {
  co_await lumo::WaitForSeconds{timeHelp};
  // Looked up after the wait, because the puzzle may have gone in the meantime.
  if (PuzzlesController* puzzle = PuzzlesController::Instance.get()) puzzle->Say(phraseHelp);
}

}  // namespace game
