/*
 * Takes one puzzle from its set-up to the change of scene at the end. Init prepares the table and
 * hands each toy its places, then OnOverShadow receives toy releases as an index into Toys and
 * judges them in two phases. Until PlaygroundController's AlbumIsShowed is set, a toy is matched
 * with its silhouette and Marked is what counts; after Win opens the album, it is matched there
 * and MarkedCopy counts. ChangeShine runs between matches to guide the child to the first toy not
 * yet Marked. The routine GoToMainMenu ends the puzzle, with leaving guarding against a second
 * start.
 */
#include "game/activities/puzzles_controller.h"

#include "framework/audio/vibration.h"
#include "game/activities/playground_controller.h"
#include "game/core/audio_controller.h"
#include "game/locations/album.h"
#include "game/locations/play_animation_prop.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"
#include "platform/tween.h"

namespace game {

lumo::Ref<PuzzlesController> PuzzlesController::Instance;

namespace {
// Null when there is no level controller, no album object or no such component on it, so callers
// have to test the result.
PlayAnimationAlbum* AlbumAnimation() {
  PlaygroundController* level = PlaygroundController::Instance.get();
  if (!level || !level->Album) return nullptr;
  return level->Album->GetComponent<PlayAnimationAlbum>();
}
}  // namespace

void PuzzlesController::OnEnable() {
  // A subscription_ of 0 means not subscribed. The test keeps a repeated enable from adding a
  // second handler, which would judge each release twice, and OnDisable puts back the 0 so that
  // enabling again works.
  if (subscription_ == 0) subscription_ = ToyScript::OnOverShadow.Add([this](int i) { OnOverShadow(i); });
}

void PuzzlesController::OnDisable() {
  ToyScript::OnOverShadow.Remove(subscription_);
  subscription_ = 0;
}

void PuzzlesController::Init() {
  SetTable();
  SetToys();
  if (PlayAnimationAlbum* album = AlbumAnimation()) album->PlayAnimationAll();
}

void PuzzlesController::InitBackground(lumo::Image* parent) {
  if (spr && parent) parent->sprite = spr;
}

// Squeezes AdZap to zero width first, keeping its height and depth: a scale of (1, 2, 1) becomes
// (0, 2, 1). A missing Table or TableBgrd ends the set-up early, leaving TableRend as it was and
// AdZap unmoved but still at zero width.
void PuzzlesController::SetTable() {
  PlaygroundController* level = PlaygroundController::Instance.get();
  if (level && level->AdZap) {
    lumo::Vector3 s = level->AdZap->localScale();
    level->AdZap->SetLocalScale({0, s.y, s.z});
  }
  lumo::Transform* table = transform()->Find("Table");
  lumo::Transform* holders = transform()->Find("PlaceHolders On Screen");
  Table = table;
  PlaceHoldersOnScreen = holders;
  if (!table) {
    lumo::Log::Info("Table = null");
    return;
  }
  lumo::Transform* bgrd = table->Find("TableBgrd");
  if (!bgrd) {
    lumo::Log::Info("TableBCKGR null");
    return;
  }
  TableRend = bgrd->gameObject()->GetComponent<lumo::SpriteRenderer>();
  if (level && level->AdZap) level->AdZap->SetPosition(table->position());
}

void PuzzlesController::SetToys() {
  Toys.clear();
  const int count = static_cast<int>(PlaceHolderSettings.size());
  // The draw has to stay below count because it is used as an index into PlaceHolderSettings: with
  // 3 layouts it must be 0, 1 or 2. With none, layout is -1 and the toys get a null silhouette
  // place.
  layout = count > 0 ? lumo::Random::Range(0, count) : -1;
  if (count == 0 && !ToysAll.empty())
    lumo::Log::Warning("PuzzlesController: " + gameObject()->name() + " has no silhouette layout");
  const std::size_t toys = ToysAll.size();
  // Too few places only earns a warning here and below; the loop still sets up the toys and passes
  // null for what is missing.
  if (TablePlaceHolders.size() < toys)
    lumo::Log::Warning("PuzzlesController: " + gameObject()->name() + " has " +
                       std::to_string(TablePlaceHolders.size()) + " table places for " + std::to_string(toys) +
                       " toys");
  if (layout >= 0 && PlaceHolderSettings[static_cast<std::size_t>(layout)].Holder.size() < toys)
    lumo::Log::Warning("PuzzlesController: layout " + std::to_string(layout) + " of " + gameObject()->name() +
                       " has too few silhouette places");
  // One index ties the lists together: ToysAll[2] gets TablePlaceHolders[2] and Holder[2] of the
  // drawn layout, so reordering one list means reordering the others.
  for (std::size_t i = 0; i < toys; ++i) {
    Toy* toy = ToysAll[i] ? ToysAll[i]->GetComponent<Toy>() : nullptr;
    if (!toy) continue;
    Toys.emplace_back(toy);
    // A toy without a place keeps the one its template gave it.
    lumo::Transform* home = i < TablePlaceHolders.size() ? TablePlaceHolders[i].get() : nullptr;
    lumo::Transform* place = nullptr;
    if (layout >= 0) {
      auto& holder = PlaceHolderSettings[static_cast<std::size_t>(layout)].Holder;
      if (i < holder.size()) place = holder[i].get();
    }
    toy->Init(home, place, static_cast<int>(i));
  }
  if (!Lumo) ChangeShine();
}

namespace {
// The container glow's ClickToDrop and PlayAnimation: on its object or above it.
ClickToDrop* DropOf(const Toy& toy) {
  // Inactive objects are searched too, so a glow that is switched off still leads to its
  // container.
  return toy.LightParent ? toy.LightParent->gameObject()->GetComponentInParent<ClickToDrop>(lumo::Inactive::Include)
                         : nullptr;
}
PlayAnimation* PropOf(const Toy& toy) {
  return toy.LightParent ? toy.LightParent->gameObject()->GetComponentInParent<PlayAnimation>(lumo::Inactive::Include)
                         : nullptr;
}
// An enabled ToyOnTable component is the sign that the picture can be used; a toy without one
// counts as not free.
bool PictureIsFree(const Toy& toy) { return toy.ToyOnTable && toy.ToyOnTable->enabled(); }
}  // namespace

// Works in two passes. The first lights the way to the first toy not Marked, in Toys order; the
// second opens up the rest that are not Marked, without lighting them, so the glow suggests an
// order but does not force one.
void PuzzlesController::ChangeShine() {
  Toy* first = nullptr;
  for (auto& t : Toys)
    if (t && !t->Marked) {
      first = t.get();
      break;
    }
  if (first) {
    if (first->Light) first->Light->gameObject()->SetActive(true);
    if (first->LightParent) {
      lumo::GameObject* glow = first->LightParent->gameObject();
      lumo::Transform* above = glow->transform()->parent();
      // This test comes before isClicked is set further down, so it passes only for a prop whose
      // flag was already true, and then the glow lights even if the picture is free.
      if (lumo::GameObject* holder = above ? above->gameObject() : nullptr)
        if (auto* prop = holder->GetComponent<PlayAnimation>();
            prop && prop->isClicked && holder->GetComponent<lumo::Skeleton>())
          glow->SetActive(true);
      if (ClickToDrop* drop = DropOf(*first)) {
        drop->SetEnabled(true);
        // Once the picture is out of its container, the container no longer needs to glow.
        if (!PictureIsFree(*first)) glow->SetActive(true);
      }
      if (PlayAnimation* prop = PropOf(*first)) {
        prop->isClicked = true;
        if (!PictureIsFree(*first)) glow->SetActive(true);
      }
    } else if (first->ToyOnTable) {
      first->ToyOnTable->SetEnabled(true);
    }
    // A cover over the due toy glows until it is moved.
    if (MoveObjToVector3* cover = CoverOf(*first); cover && cover->shine && cover->taps() == 0)
      cover->shine->SetActive(true);
    if (first->gameObject()->activeSelf()) first->StartCorutineSoundHelp();
  }
  for (auto& t : Toys) {
    if (!t || t->Marked) continue;
    if (t->LightParent) {
      if (ClickToDrop* drop = DropOf(*t)) drop->SetEnabled(true);
      if (PlayAnimation* prop = PropOf(*t)) prop->isClicked = true;
    } else if (t->ToyOnTable) {
      t->ToyOnTable->SetEnabled(true);
    }
  }
}

// A cover belongs to a toy when its obj is that toy's picture object. The first match in the
// puzzle's children is returned, inactive ones included.
MoveObjToVector3* PuzzlesController::CoverOf(const Toy& toy) const {
  if (!toy.ToyOnTable) return nullptr;
  for (MoveObjToVector3* cover : gameObject()->GetComponentsInChildren<MoveObjToVector3>(lumo::Inactive::Include))
    if (cover->obj.get() == toy.ToyOnTable->gameObject()) return cover;
  return nullptr;
}

// The first kind found wins, in the order drop, open, slide, so a toy with both a drop container
// and a cover reports "drop". For the first two, a picture that is already free makes armed false
// even if the container itself is still armed.
PuzzlesController::Hiding PuzzlesController::HidingOf(const Toy& toy) const {
  if (ClickToDrop* drop = DropOf(toy)) return {drop->gameObject(), "drop", drop->Armed() && !PictureIsFree(toy)};
  if (PlayAnimation* prop = PropOf(toy)) return {prop->gameObject(), "open", prop->Armed() && !PictureIsFree(toy)};
  if (MoveObjToVector3* cover = CoverOf(toy)) return {cover->gameObject(), "slide", cover->Armed()};
  return {};
}

void PuzzlesController::SetWillCandy(bool value) {
  if (!Lumo) return;
  if (auto* room = Lumo->GetComponent<PlayAnimationsLumoChildrenRoom>()) room->IsWillCandy = value;
}

// Handles a release in the order album, candy that is not ready, silhouette. The first two can
// return early; what remains falls through to the win check.
void PuzzlesController::OnOverShadow(int indx) {
  if (indx < 0 || indx >= static_cast<int>(Toys.size()) || !Toys[static_cast<std::size_t>(indx)]) {
    lumo::Log::Warning("PuzzlesController: no toy " + std::to_string(indx));
    return;
  }
  Toy& toy = *Toys[static_cast<std::size_t>(indx)];
  PlaygroundController* level = PlaygroundController::Instance.get();
  if (level && level->AlbumIsShowed) {
    if (toy.IsOverShadowInAlbum(indx)) {
      toy.MarkAsWin(false);
      toy.MarkedCopy = true;
      toy.hideToyOnTable();
      // MarkedCopy has to be set before this test, or the toy that fills the album would not
      // count.
      if (LevelComplited && ToysIsComplited()) {
        // The album is full: the win table fills its stars while the level says goodbye.
        if (level && !level->isGameOver) level->ShowWinTable(0);
        if (playMajak)
          playMajak->Dialog2(toy);
        else if (!leaving)
          StartCoroutine(GoToMainMenu());
      }
    } else {
      toy.ReturnToTable(nullptr);
    }
    // By the album phase the toys are normally all Marked, so going on to CheckIfWin would add a
    // level again on each album release.
    return;
  }
  if (toy.isNotReady) {
    if (toy.IsOverShadowInLumo()) {
      // The toy has been given to Lumo: it goes back to the table as ready, with a new look, and
      // needs a second release on its silhouette to count.
      toy.isNotReady = false;
      toy.ReturnToTable(nullptr);
      SetWillCandy(false);
      if (toy.ToyOnTable) {
        if (auto* r = toy.ToyOnTable->GetComponent<lumo::SpriteRenderer>()) r->sprite = _candyObgortkaSprite;
        toy.ToyOnTable->transform()->SetLocalScale({0.3f, 0.3f, 1});
        // The box is sized in the picture's own units, so at scale 0.3 a 4.5 by 2.5 box covers
        // 1.35 by 0.75 in the parent's units.
        if (auto* box = toy.ToyOnTable->GetComponent<lumo::BoxCollider2D>()) box->SetSize({4.5f, 2.5f});
      }
      if (toy.Light) toy.Light->sprite = _candyShineSprite;
      return;
    }
    AudioController::PlaySound("no", StreamGroup::FX, 1, false);
  }
  if (toy.IsOverShadow()) {
    if (toy.isNotReady) {
      // The right place but too early: the toy is sent back with a spoken hint, and SetWillCandy
      // tells the room to expect it. As a non-phrase, the hint is silent once LevelComplited is
      // set.
      playSound(toy.phraseHelpIsNotReady, false);
      toy.ReturnToTable(nullptr);
      SetWillCandy(true);
    } else {
      toy.MarkAsWin(true);
      if (indx + 1 == static_cast<int>(Toys.size())) LevelComplited = true;
      if (level && toy.ToyOnScreen) level->ShowStars(toy.ToyOnScreen->GetPosition());
      // Has to follow MarkAsWin, since the search for the next toy skips those that are Marked.
      ChangeShine();
    }
  } else {
    toy.ReturnToTable(nullptr);
    AudioController::PlaySound("no", StreamGroup::FX, 1, false);
  }
  if (CheckIfWin()) {
    HideUI();
    DataManager::AddLevel(1);
  }
}

// Null entries are skipped, so an empty Toys list counts as won. ToysIsComplited follows the same
// rule for MarkedCopy.
bool PuzzlesController::CheckIfWin() const {
  for (auto& t : Toys)
    if (t && !t->Marked) return false;
  return true;
}

bool PuzzlesController::ToysIsComplited() const {
  for (auto& t : Toys)
    if (t && !t->MarkedCopy) return false;
  return true;
}

void PuzzlesController::HideUI() {
  if (PlaygroundController* level = PlaygroundController::Instance.get()) level->WinGuiPrepare();
  Win();
}

void PuzzlesController::Win() {
  if (PlayAnimationAlbum* album = AlbumAnimation()) album->ShowAlbum();
  // This switch sends later releases to the album branch of OnOverShadow.
  if (PlaygroundController* level = PlaygroundController::Instance.get()) level->AlbumIsShowed = true;
  for (auto& t : Toys)
    if (t && t->ToyOnTable) t->ToyOnTable->winner = false;
}

// Callers can use the result as a waiting time. If the level is complete, playPhrase is false and
// the source holds a 3 s clip, nothing new plays and the answer is 3, whatever the length of the
// clip passed in.
float PuzzlesController::playSound(lumo::ClipPtr clip, bool playPhrase) {
  if (!audioSound) return clip ? static_cast<float>(clip->Length()) : 1.0f;
  lumo::AudioSource& source = audioSound->source();
  // A missing clip leaves the source as it is; the caller's chain still goes on after a second.
  if (!clip) return 1.0f;
  if (playPhrase || !LevelComplited) {
    if (source.IsPlaying()) source.Stop();
    source.SetClip(clip);
    source.Play();
  }
  return source.Clip() ? static_cast<float>(source.Clip()->Length()) : 0.0f;
}

PlayAnimationAlbum* PuzzlesController::LevelAlbum() { return AlbumAnimation(); }

// Ends a toy's dialogue by feeding it back through OnOverShadow as if it had just been released.
// Marked is set first so that the checks there already see it as done; a toy not in Toys is marked
// but not judged.
void PuzzlesController::FinishDialog(Toy& toy) {
  toy.Marked = true;
  if (toy.Light) toy.Light->gameObject()->SetActive(false);
  DataManager::SetREstart(true);
  for (std::size_t i = 0; i < Toys.size(); ++i)
    if (Toys[i].get() == &toy) {
      OnOverShadow(static_cast<int>(i));
      return;
    }
}

void PuzzlesController::stopSound() {
  if (audioSound && audioSound->source().IsPlaying()) audioSound->source().Stop();
}

// Passing true makes the fallback play even after LevelComplited is set.
void PuzzlesController::Say(lumo::ClipPtr clip) {
  if (LumoScript)
    LumoScript->Says(std::move(clip));
  else
    playSound(std::move(clip), true);
}

// Slot 0 starts after 0.5 s, slot 1 after 1 s, slot 2 after 1.5 s. Each punch lasts 0.5 s, so one
// begins as the one before it ends.
void PuzzlesController::WaveToys() {
  for (std::size_t i = 0; i < TablePlaceHolders.size(); ++i)
    if (TablePlaceHolders[i])
      lumo::DOPunchScale(TablePlaceHolders[i].get(), {1.05f, 1.05f, 1.05f}, 0.5, 1, 1)
          .SetDelay((static_cast<double>(i) + 1) * 0.5)
          .SetEase(lumo::Ease::OutCubic);
}

// Three pulses, at 0, 1 and 2 s; unscaled time keeps the later two on schedule when game time is
// slowed or stopped.
void PuzzlesController::VibroWin() {
  kelo::Vibration::Vibrate(110);
  lumo::Tween::DelayedCall(
      1, [] { kelo::Vibration::Vibrate(110); }, lumo::UpdateType::Unscaled);
  lumo::Tween::DelayedCall(
      2, [] { kelo::Vibration::Vibrate(110); }, lumo::UpdateType::Unscaled);
}

void PuzzlesController::WinShowUp() {
  VibroWin();
  if (!leaving) StartCoroutine(GoToMainMenu());
  // The toys animate in a staggered row: the fourth, with i = 3, gets a delay of 0.75 s.
  for (std::size_t i = 0; i < ToysAll.size(); ++i)
    if (ToysAll[i])
      if (Toy* toy = ToysAll[i]->GetComponent<Toy>()) toy->WinAnim(0.5f, static_cast<float>(i) * 0.25f);
}

lumo::Routine PuzzlesController::GoToMainMenu() {
  // Raised before the wait, so a second trigger during the 2.5 s does not start another scene
  // change.
  leaving = true;
  co_await lumo::WaitForSeconds{2.5};
  lumo::Log::Info("DataManager.Level: " + std::to_string(DataManager::Level()));
  // A LevelTemp of 7 still leads to the menu; 8 or more leads to the last scene.
  progress_services::SwitchToScene(DataManager::LevelTemp() < 8 ? "GameMenu" : "LastScene");
}

void PuzzlesController::levaFun() { lumo::Log::Info("LevaFun"); }

}  // namespace game
