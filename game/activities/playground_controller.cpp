/*
 * Sets up a puzzle level and handles its rewards. Start loads the saved data, chooses and
 * instantiates a puzzle template, then connects it with the album and the background. During play,
 * GetPosition and SetSprite work on the slots of the current location's album page, and ShowStars
 * marks a spot with a burst. At the end ShowWinTable slides in the result and turns the playing
 * time into up to three stars, using the toy count that Start took from the puzzle.
 */
#include "game/activities/playground_controller.h"

#include "framework/foundation/buffer_manager.h"
#include "game/activities/puzzles_controller.h"
#include "game/activities/small_interactions.h"
#include "game/core/audio_controller.h"
#include "game/locations/album.h"
#include "game/progress/buffer_settings.h"
#include "game/progress/data_manager.h"
#include "game/progress/locations.h"
#include "platform/tween.h"

namespace game {

lumo::Ref<PlaygroundController> PlaygroundController::Instance;

namespace {
// The delays in ShowWinTable repeat this half second as plain numbers, so a change here has to be
// made there too.
constexpr float kStarFillSeconds = 0.5f;
}  // namespace

// The position in kNames is the enum value, so the two must keep the same order. The match is
// exact, and an unknown name gives no value.
std::optional<PlaygroundController::NamesScenes> PlaygroundController::ParseNamesScene(std::string_view name) {
  for (int i = 0; i < kTemplateCount; ++i)
    if (kNames[static_cast<std::size_t>(i)] == name) return static_cast<NamesScenes>(i);
  return std::nullopt;
}

void PlaygroundController::setNameScene(std::string_view value) {
  if (auto v = ParseNamesScene(value))
    NameScene = *v;
  else
    lumo::Log::Warning("PlaygroundController: \"" + std::string(value) + "\" names no puzzle; " +
                       std::string(kNames[static_cast<std::size_t>(NameScene)]) + " is kept");
}

// Points at the album's own list, not a copy. It is null without an album or its PositionInAlbum,
// so callers have to test it.
std::vector<lumo::Ref<lumo::GameObject>>* PlaygroundController::AlbumSlots() const {
  if (!Album) return nullptr;
  auto* positions = Album->GetComponent<PositionInAlbum>();
  if (!positions) return nullptr;
  return positions->Page(kAlbumPages[static_cast<std::size_t>(location())].list);
}

lumo::Vector3 PlaygroundController::GetPosition(int value) const {
  auto* slots = AlbumSlots();
  // A missing album, slot or index gives the origin, which a caller cannot tell from a slot that
  // really lies there.
  if (!slots || value < 0 || value >= static_cast<int>(slots->size()) || !(*slots)[static_cast<std::size_t>(value)])
    return {0, 0, 0};
  return (*slots)[static_cast<std::size_t>(value)]->transform()->position();
}

void PlaygroundController::SetSprite(int value) {
  auto* slots = AlbumSlots();
  if (!slots) return;
  // The first half of the list holds the empty slots, the second half the filled ones in the same
  // order. With 12 entries, value 2 hides entry 2 and shows entry 8.
  const int half = static_cast<int>(slots->size()) / 2;
  if (value < 0 || value >= half) {
    lumo::Log::Warning("PlaygroundController: the album page has no slot " + std::to_string(value));
    return;
  }
  if (auto& empty = (*slots)[static_cast<std::size_t>(value)]) empty->SetActive(false);
  if (auto& filled = (*slots)[static_cast<std::size_t>(value + half)]) filled->SetActive(true);
}

void PlaygroundController::ShowStars(lumo::Vector3 pos) {
  if (!Stars.empty()) {
    // The bursts take turns, so one still playing is not moved until its turn comes round again.
    // With three of them the order is 0, 1, 2, 0; a null entry shows nothing but still uses its
    // turn.
    if (index < 0 || index >= static_cast<int>(Stars.size())) index = 0;
    if (lumo::ParticleSystem* stars = Stars[static_cast<std::size_t>(index)].get()) {
      stars->transform()->SetPosition(pos);
      stars->Play();
    }
    index = (index + 1) % static_cast<int>(Stars.size());
  }
  AudioController::PlaySound("Zvezdi", StreamGroup::FX, 1, false);
}

int PlaygroundController::StarsFor(float timer, float timeStep, int toys) {
  // The budget is timeStep seconds per toy. With 10 and 6 toys it is 60: under 20 gives three
  // stars, under 40 two, under 55 one, and from 55 on none. Below a budget of 15 the one-star
  // range vanishes: with 12, a time of 8 or more gives none.
  const float budget = timeStep * static_cast<float>(toys);
  if (timer < budget / 3) return 3;
  if (timer < 2 * (budget / 3)) return 2;
  if (timer < budget - 5) return 1;
  return 0;
}

void PlaygroundController::ShowWinTable(float delay) {
  isGameOver = true;
  if (WinScreenLable) WinScreenLable->SetActive(true);
  if (!WinScreen) return;
  // The callback runs after the delay and the one-second slide, when this object may be gone; the
  // Ref lets it notice that.
  lumo::Ref<PlaygroundController> self(this);
  lumo::DOMove(WinScreen->transform(), {0, 0, 0}, 1).SetDelay(delay).SetEase(lumo::Ease::OutCubic).OnComplete([self] {
    if (!self) return;
    // Worked out when the panel has arrived, so any change to Timer during the delay and the slide
    // still counts.
    const int stars = StarsFor(self->Timer, self->TimeStep, self->Toys4Level);
    self->starsShown = stars;
    // The stars fill left to right, half a second apart.
    for (int i = 0; i < stars && i < static_cast<int>(self->StarsImg.size()); ++i) {
      Filler* star = self->StarsImg[static_cast<std::size_t>(i)].get();
      if (!star) continue;
      star->gameObject()->SetActive(true);
      if (star->Img) star->Img->SetFillAmount(0);
      star->Fill(kStarFillSeconds, static_cast<float>(i) * 0.5f);
    }
    // The punch waits until the last star is full: three stars begin at 0, 0.5 and 1 second, and
    // the punch comes at 1.5. Without stars it comes at once.
    if (self->StarsParent)
      lumo::DOPunchScale(self->StarsParent.get(), {0.2f, 0.05f, 0}, 0.8, 1, 1)
          .SetDelay(stars * 0.5)
          .SetEase(lumo::Ease::InSine);
  });
}

void PlaygroundController::WinGuiPrepare() {
  if (AdZap) AdZap->gameObject()->SetActive(false);
  if (MenuObj) MenuObj->SetActive(false);
}

void PlaygroundController::Start() {
  AlbumIsShowed = false;
  // Has to run before the level, first-run and chosen-location values are read below.
  DataManager::LoadData();
  lumo::Log::Info("----------");
  lumo::Log::Info("DataManager.Level: " + std::to_string(DataManager::Level()));
  lumo::Log::Info(std::string("DataManager.FirstRun: ") + (DataManager::FirstRun() ? "True" : "False"));
  lumo::Log::Info("----------");

  int chosen = 8;
  if (DataManager::FirstRun()) {
    chosen = DataManager::LevelTemp();
    if (!IsLocationIndex(chosen)) {
      // A damaged choice plays the newest open location instead of indexing past the templates.
      const int level = DataManager::Level();
      // A level equal to the location count is brought down to the last location; one outside 0 to
      // that count gives location 0.
      const int played = level >= 0 && level <= kLocationCount ? std::min(level, kLocationCount - 1) : 0;
      lumo::Log::Warning("PlaygroundController: \"LEVELTEMP\" holds " + std::to_string(chosen) + "; location " +
                         std::to_string(played) + " is played");
      DataManager::SetLevel(played);
      chosen = played;
    }
  }
  // Leaves before anything is created or saved, so FirstRun and the puzzle index keep their
  // values.
  if (chosen >= static_cast<int>(PuzzlesPrefabs.size()) || !PuzzlesPrefabs[static_cast<std::size_t>(chosen)]) {
    lumo::Log::Error("PlaygroundController: no puzzle template " + std::to_string(chosen));
    return;
  }
  const lumo::Template& t = PuzzlesPrefabs[static_cast<std::size_t>(chosen)];
  lumo::Transform* parent = canvas ? canvas->transform() : nullptr;
  lumo::GameObject* instance = lumo::Instantiate(t, parent);
  setNameScene(instance->name());
  // Set once the template has been instantiated; the next Start then takes the chosen location
  // instead of template 8.
  if (chosen == 8) DataManager::SetFirstRun(true);
  instance->transform()->SetLocalPosition({0, 0, 0});
  instance->transform()->SetPosition({0, 0, 0});
  instance->SetActive(true);

  if (Album)
    if (auto* album = Album->GetComponent<PlayAnimationAlbum>()) {
      album->location = location();
      lumo::Ref<PlaygroundController> self(this);
      album->onHidden = [self] {
        if (self) self->AlbumIsShowed = false;
      };
    }
  puzzle = instance->GetComponent<PuzzlesController>();
  if (puzzle) {
    puzzle->Init();
    puzzle->InitBackground(backGround.get());
    // Counted after Init has run. StarsFor multiplies this number into its time budget.
    Toys4Level = static_cast<int>(puzzle->ToysAll.size());
  }
  // Moves on by one and wraps to 0 after the last template; the new value is then shared through
  // the buffer.
  indx = (indx + 1) % kTemplateCount;
  kelo::BufferManager::SetVar(BufferSettings::Vars::PuzzleInx, static_cast<std::int32_t>(indx));
}

}  // namespace game
