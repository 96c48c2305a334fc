/*
 * Turns the stored progress into a map: icons below Level get their picture and tick, the one at
 * Level opens without a tick, and the markers follow its group. Play starts by one of two paths, a
 * press through SetLevelWin or the timer through StartLevel, nextScene and scaleMenuItem. Both
 * store the choice in LevelTemp before switching to "Sample", and both give way once a scene
 * change is running. The remaining code is developer tooling that raises the level, wipes the
 * store or records positions.
 */
#include "game/progress/game_menu_controller.h"

#include <filesystem>

#include "framework/foundation/kelo_settings.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/resources.h"

namespace game {
namespace {

constexpr std::string_view kPointsResource = "Points";

// What the position recorder writes, in its file's order: the first six icons, then the lighthouse and the
// yard markers.
struct RecordedPlace {
  int location;
  enum class Part { Icon, Marker } part;
};
// Row order becomes list order, because AddPointToGameMenu appends in this sequence; 7 therefore
// comes before 6.
constexpr RecordedPlace kRecordedPlaces[] = {{0, RecordedPlace::Part::Icon},   {1, RecordedPlace::Part::Icon},
                                             {2, RecordedPlace::Part::Icon},   {3, RecordedPlace::Part::Icon},
                                             {4, RecordedPlace::Part::Icon},   {5, RecordedPlace::Part::Icon},
                                             {7, RecordedPlace::Part::Marker}, {6, RecordedPlace::Part::Marker}};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------------------

lumo::Image* GameMenuController::IconImage(int index) const {
  // Level is 8 once all locations are done, one past the table. The check turns that into null,
  // which nextScene and ShowNextPulse take as "no next location".
  return IsLocationIndex(index) ? locations[index].icon.get() : nullptr;
}

std::shared_ptr<lumo::Sprite> GameMenuController::IconCheck(int index) const {
  return IsLocationIndex(index) ? locations[index].colour : nullptr;
}

lumo::GameObject* GameMenuController::Marker(int index) const {
  return IsLocationIndex(index) ? locations[index].marker.get() : nullptr;
}

std::vector<int> GameMenuController::MarkersOfLevel(int level) {
  // The next location's marker and those of the rest of its group.
  std::vector<int> shown;
  if (!IsLocationIndex(level)) return shown;
  // The scan stops at the first different group, so members of a group must be neighbours in
  // kLocations. If 3, 4 and 5 shared a group, level 4 would give 4 and 5.
  for (int i = level; i < kLocationCount && kLocations[i].group == kLocations[level].group; ++i) shown.push_back(i);
  return shown;
}

// ---------------------------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------------------------

void GameMenuController::MyStart() {
  ShowMenuRestart();
  progress_services::Release(progress_services::LeaveMusic::No);
  progress_services::PlayMusic(BackMusic, 1.0f, true);
  Levels();
  SetSpriteLevelIcons();
  ShowNextPulse();
  // Left alone, the switch comes after about 15.16 s: 14 here, then the 1 s delay and 0.16 s
  // squash of scaleMenuItem.
  Invoke([this] { StartLevel(); }, kAutoStartSeconds);
  LoadPointsResource();
}

void GameMenuController::LoadPointsResource() {
  // A missing resource leaves this empty, which LoadData tests before parsing.
  sweetsTextAsset = lumo::Resources::LoadText(kPointsResource);
  if (!sweetsTextAsset)
    lumo::Log::Warning("No file \"Points\" found");
  else
    lumo::Log::Warning("file \"Points\" isset");
}

void GameMenuController::ShowMenuRestart() {
  if (buttonRestart) buttonRestart->SetActive(DataManager::Restart());
}

void GameMenuController::ShowMenuForRestart() {
  if (menuRestart) menuRestart->SetActive(!menuRestart->activeSelf());
}

void GameMenuController::SetRestart() {
  // Progress is saved before the reload, so the reopened map draws its icons from level 0.
  DataManager::RestartGame(true);
  progress_services::SwitchToScene("GameMenu");
}

void GameMenuController::SerPlay() {
  // Level and win are kept; only the restart offer is withdrawn, so the reloaded map hides
  // buttonRestart.
  DataManager::RestartGame(false);
  progress_services::SwitchToScene("GameMenu");
}

// ---------------------------------------------------------------------------------------------------------
// Choosing a location
// ---------------------------------------------------------------------------------------------------------

void GameMenuController::SetLevelWin(int lvl) {
  // Once a change runs, the location it loads is decided; a second press must not change LevelTemp under it.
  if (progress_services::IsSwitching()) return;
  // The press wins over the pending auto-start and its icon animation.
  CancelInvoke();
  // Stopping the tween keeps its completion step from asking for a second switch.
  press_.Kill();
  // LevelTemp may go down here, which is what makes a replay count for nothing: with Level 5, a
  // press on icon 2 sets LevelTemp to 2, and AddLevel then finds the two unequal.
  DataManager::SetLevel(lvl);
  progress_services::SwitchToScene("Sample");
}

void GameMenuController::StartLevel() {
  // The timer is not set again here, so if the menu is open when it fires, the child starts the
  // next location by pressing its icon.
  if (menuRestart && menuRestart->activeSelf()) return;
  nextScene();
}

void GameMenuController::nextScene() {
  if (progress_services::IsSwitching()) return;
  int level = DataManager::Level();
  if (!IsLocationIndex(level)) return;
  lumo::Image* icon = IconImage(level);
  if (!icon) return;
  // LevelTemp must equal Level before the location opens, or AddLevel would not count its
  // completion. The checks above come first so that a map without a next icon leaves LevelTemp
  // alone.
  DataManager::SetLevel(level);
  scaleMenuItem(icon->gameObject());
}

void GameMenuController::scaleMenuItem(lumo::GameObject* a) {
  b = a;
  // First call of the pair: it stops the icon's animator before the tween takes over the scale,
  // and leaves f set so that the completion call switches.
  SetActiveAnimator(false);
  if (!a) return;
  // The tween may finish after this controller is destroyed; the Ref is then null and the
  // completion does nothing.
  lumo::Ref<GameMenuController> self(this);
  press_ = lumo::DOScale(a->transform(), lumo::Vector3{1.5f, 0.5f, 1.0f}, kPressSeconds)
               .SetDelay(kPressDelay)
               .OnComplete([self] {
                 if (self) self->SetActiveAnimator(true);
               });
}

void GameMenuController::SetActiveAnimator(bool active) {
  if (b)
    if (auto* animator = b->GetComponent<lumo::Animator>()) animator->SetEnabled(active);
  // The switch depends on f, not on the argument. The call before the tween finds f false and sets
  // it; the one after finds it true, switches and clears it. An extra call between them would
  // switch too early.
  if (f) {
    progress_services::SwitchToScene("Sample");
    f = false;
  } else {
    f = true;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Markers and icons
// ---------------------------------------------------------------------------------------------------------

void GameMenuController::Levels() {
  // Hiding every marker first makes the result independent of how the scene was saved. At level 8
  // the second loop is empty and all stay hidden.
  for (int i = 0; i < kLocationCount; ++i)
    if (lumo::GameObject* m = Marker(i)) m->SetActive(false);
  for (int i : MarkersOfLevel(DataManager::Level()))
    if (lumo::GameObject* m = Marker(i)) m->SetActive(true);
}

void GameMenuController::SetIconsParams(lumo::Image* img, const std::shared_ptr<lumo::Sprite>& spr, bool active) {
  if (!img) return;
  img->sprite = spr;
  if (auto* button = img->GetComponent<lumo::Button>()) button->SetEnabled(true);
  // The child count is checked before GetChild(0). Without `active` the tick is left as the scene
  // has it, not hidden. The search includes inactive objects, but only the image component is
  // enabled.
  if (active && img->transform()->childCount() > 0)
    if (auto* tick =
            img->transform()->GetChild(0)->gameObject()->GetComponentInChildren<lumo::Image>(lumo::Inactive::Include))
      tick->SetEnabled(true);
}

void GameMenuController::SetSpriteLevelIcons() {
  if (DataManager::Win()) {
    for (int i = 0; i < kLocationCount; ++i) SetIconsParams(IconImage(i), IconCheck(i), true);
    return;
  }
  // With all eight done but the finale not reached (the child left before the closing dialogue), every
  // location stays open to replay: the map is never without an icon to press.
  int level = DataManager::Level();
  if (level < 0 || level > kLocationCount) return;
  // With level 3, icons 0 to 2 get a tick, 3 opens without one, and 4 to 7 stay untouched. With
  // level 8 the loop covers all and the next line does nothing.
  for (int i = 0; i < level; ++i) SetIconsParams(IconImage(i), IconCheck(i), true);
  if (IsLocationIndex(level)) SetIconsParams(IconImage(level), IconCheck(level), false);
}

void GameMenuController::ShowNextPulse() {
  if (DataManager::Win()) return;
  lumo::Image* icon = IconImage(DataManager::Level());
  if (!icon) return;
  if (auto* animator = icon->GetComponent<lumo::Animator>()) animator->SetEnabled(true);
}

// ---------------------------------------------------------------------------------------------------------
// Developer tools
// ---------------------------------------------------------------------------------------------------------

void GameMenuController::SetLevels(int value) { DataManager::SetLevelValue(value); }

void GameMenuController::SetLevel() {
  if (!DeveloperKeysAllowed()) return;
  // SetLevelValue only raises, so the key for index 2 has no effect at level 5. The save below
  // runs even if no key matched.
  for (int i = 0; i < kLocationCount; ++i)
    if (lumo::Input::GetKeyDown(kLocations[i].developerKey)) DataManager::SetLevelValue(i);
  DataManager::SaveData();
}

void GameMenuController::GoToLastScene() { progress_services::SwitchToScene("LastScene"); }
void GameMenuController::GoToLacScene() { progress_services::SwitchToScene("Lac"); }

void GameMenuController::ShienEnable(lumo::GameObject* o, bool value) {
  if (o) o->SetActive(value);
}

// The list is taken by value because the routine outlives the call that starts it. Each dot is
// tested after its wait, as it may be gone by then; four dots take 2 s, the first appearing after
// 0.5 s.
lumo::Routine GameMenuController::Loading(std::vector<lumo::Ref<lumo::GameObject>> DotsList) {
  for (auto& dot : DotsList) {
    co_await lumo::WaitForSeconds{0.5};
    if (dot) dot->SetActive(true);
  }
}

void GameMenuController::LoadingNoWaiting(const std::vector<lumo::Ref<lumo::GameObject>>& DotsList) {
  for (auto& dot : DotsList)
    if (dot) dot->SetActive(true);
}

void GameMenuController::AddPointToGameMenu() {
  // Rows are appended to what PointsList already holds, so recording twice doubles them. A place
  // without an object is skipped with no filler, and later rows move up.
  for (const RecordedPlace& place : kRecordedPlaces) {
    const LocationView& view = locations[place.location];
    lumo::GameObject* source =
        place.part == RecordedPlace::Part::Icon ? (view.icon ? view.icon->gameObject() : nullptr) : view.marker.get();
    if (!source) continue;
    lumo::Vector3 p = source->transform()->position();
    example = {lumo::FormatFloat(p.x), lumo::FormatFloat(p.y), lumo::FormatFloat(p.z)};
    structItem.PointsElements = example;
    PointsList.push_back(structItem);
  }
}

// Writes only what AddPointToGameMenu has recorded so far; with no recording the list written is
// empty.
void GameMenuController::SaveData() {
  std::filesystem::path folder = lumo::Files::DataPath() / "Resources";
  if (auto made = lumo::Files::CreateFolder(folder); !made) {
    lumo::Log::Error("Points: cannot make " + folder.string() + ": " + made.error());
    return;
  }
  if (auto written = lumo::Files::WriteText(folder / "Points.txt", lumo::DumpJson(PointsToJson(PointsList))); !written)
    lumo::Log::Error("Points: cannot write: " + written.error());
}

void GameMenuController::LoadData() {
  LoadPointsResource();
  if (!sweetsTextAsset) return;
  // The result goes to PointsList2, so a recording in progress is not overwritten. Text that fails
  // to parse leaves the earlier PointsList2 in place.
  if (auto items = PointsFromJson(*sweetsTextAsset))
    PointsList2 = std::move(*items);
  else
    lumo::Log::Warning("file \"Points\" is not a list of points");
}

void GameMenuController::PressKey() {
  if (!DeveloperKeysAllowed()) return;
  if (lumo::Input::GetKeyDown(lumo::KeyCode::S)) SaveData();
  if (lumo::Input::GetKeyDown(lumo::KeyCode::O)) LoadData();
  if (lumo::Input::GetKeyDown(lumo::KeyCode::C)) {
    // The icons and markers on screen are not redrawn here; they show the cleared progress when
    // the map next opens.
    DataManager::Clear();
    lumo::Log::Info("PlayerPrefs.DeleteAll");
  }
  if (lumo::Input::GetKeyDown(lumo::KeyCode::M) && panelkaLevels)
    panelkaLevels->SetActive(!panelkaLevels->activeSelf());
}

// The switch is the framework's "Unlock progress" flag itself, read at every check, so the developer
// menu's toggle takes effect on the next key press without any wiring to this scene.
void GameMenuController::SetDeveloperKeysUnlocked(bool unlocked) { kelo::KeloSettings::isUnlockedProgress = unlocked; }

bool GameMenuController::DeveloperKeysAllowed() {
  return lumo::Application::IsDevelopmentBuild() || kelo::KeloSettings::isUnlockedProgress;
}

}  // namespace game
