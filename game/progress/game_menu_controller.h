// The map: eight location icons joined by a dotted path. Done locations show their colour picture with a
// tick, the next one its colour picture (gently pulsing) without a tick, closed ones their closed picture
// and cannot be pressed. Fourteen seconds after the map opens the next location starts by itself; a press
// on a reachable icon starts that one at once. After the lighthouse finale a restart menu is offered.
//
// Sections
//   1. Scene references - what the scene builder hands in: a LocationView row per location, and the rest.
//   2. Scratch state    - the position recorder's lists and the icon being animated.
//   3. Operations       - opening, restart menu, icons and markers, scene changes, developer tools.
//   4. Lifecycle and tables.
//
// Developer keys (S, O, C, M) and the level setter act only in a development build or while
// developer keys are unlocked: a child's stray key press on a release build must never wipe the store.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/progress/locations.h"
#include "game/progress/map_points.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

// What the map scene shows of one location. The objects are named after the location's map id (see
// LocationFacts): the marker "<id>", the icon "<id>Image", its frame "<id>ImageRamka".
struct LocationView {
  // The frame around the icon (left as the scene draws it).
  lumo::Ref<lumo::Image> frame;
  // The icon: a Button and, under its first child, the tick image.
  lumo::Ref<lumo::Image> icon;
  // The colour picture of the icon, used once the location is reachable.
  std::shared_ptr<lumo::Sprite> colour;
  // The marker, shown while the location is an unfinished one of the current group.
  lumo::Ref<lumo::GameObject> marker;
};

class GameMenuController final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "GameMenuController"; }

  // Seconds from opening to the auto-start of the next location.
  static constexpr double kAutoStartSeconds = 14.0;
  // The icon press animation: delay, length and goal scale.
  static constexpr double kPressDelay = 1.0;
  static constexpr double kPressSeconds = 0.16;

  // -------------------------------------------------------------------------------------------------------
  // 1. Scene references
  // -------------------------------------------------------------------------------------------------------

  // One row per location, in map order.
  std::array<LocationView, kLocationCount> locations;
  // The dotted path variant in use.
  lumo::Ref<lumo::GameObject> lineDots;
  // Music of the map.
  std::string BackMusic = "GameBackground";
  // The restart menu, the button that opens it, and the developer panel.
  lumo::Ref<lumo::GameObject> menuRestart;
  lumo::Ref<lumo::GameObject> buttonRestart;
  lumo::Ref<lumo::GameObject> panelkaLevels;

  // -------------------------------------------------------------------------------------------------------
  // 2. Scratch state
  // -------------------------------------------------------------------------------------------------------

  // Text of the "Points" resource when it was found.
  std::optional<std::string> sweetsTextAsset;
  // Recorded icon positions, and the list read back from "Points".
  std::vector<PointStructItem> PointsList;
  std::vector<PointStructItem> PointsList2;
  Decoration example;
  PointStructItem structItem;
  // The icon animated by scaleMenuItem.
  lumo::Ref<lumo::GameObject> b;
  // Flips on each SetActiveAnimator; the switch happens on the call that finds it set.
  bool f = false;

  // -------------------------------------------------------------------------------------------------------
  // 3. Operations
  // -------------------------------------------------------------------------------------------------------

  // Opening: restart button, music, markers and icons, the auto-start timer, the "Points" check.
  void MyStart();
  // Shows buttonRestart exactly when DataManager::Restart is true.
  void ShowMenuRestart();
  // Opens or closes the restart menu.
  void ShowMenuForRestart();
  // Restart menu: start over (progress to zero) / keep progress; both reload the map.
  void SetRestart();
  void SerPlay();
  // A reachable icon was pressed: play location `lvl` now (the auto-start is cancelled).
  void SetLevelWin(int lvl);
  // The auto-start: nextScene unless the restart menu is open.
  void StartLevel();
  // Chooses the next location and plays the icon animation that leads into it. Does nothing after the
  // last location, or while a scene change runs.
  void nextScene();
  // Shows the markers of the current level's group.
  void Levels();
  // Gives done icons their colour picture and tick and the next icon its colour picture (none after the
  // last location).
  void SetSpriteLevelIcons();
  // Sets the icon's picture, makes it pressable, and with `active` shows its tick.
  void SetIconsParams(lumo::Image* img, const std::shared_ptr<lumo::Sprite>& spr, bool active);
  // The icon animation: after 1 s the icon squashes to (1.5, 0.5, 1) in 0.16 s; then the level loads.
  void scaleMenuItem(lumo::GameObject* a);
  // Enables or disables the animator of `b`; the second call switches to the level.
  void SetActiveAnimator(bool active);
  // Assigns DataManager::Level (raise only, no save).
  void SetLevels(int value);
  // Developer: each location's key (1..8) pressed this frame raises Level to its index; then saves. Acts only when a
  // control calls it.
  void SetLevel();
  // Developer shortcuts.
  void GoToLastScene();
  void GoToLacScene();
  // Shows or hides `o`.
  void ShienEnable(lumo::GameObject* o, bool value);
  // Shows the dots one by one, 0.5 s apart (a routine).
  lumo::Routine Loading(std::vector<lumo::Ref<lumo::GameObject>> DotsList);
  // Shows every dot at once, in order.
  void LoadingNoWaiting(const std::vector<lumo::Ref<lumo::GameObject>>& DotsList);
  // Position recorder: record the first six icons and the lighthouse and yard markers (in that order), write
  // them to <data>/Resources/Points.txt, read "Points" back.
  void AddPointToGameMenu();
  void SaveData();
  void LoadData();
  // Developer keys S, O, C, M (every frame).
  void PressKey();

  // Developer keys outside development builds follow kelo::KeloSettings::isUnlockedProgress (the developer
  // menu's "Unlock progress"); this sets that flag.
  static void SetDeveloperKeysUnlocked(bool unlocked);
  // True in a development build, or while progress is unlocked.
  static bool DeveloperKeysAllowed();

  // -------------------------------------------------------------------------------------------------------
  // 4. Lifecycle and tables
  // -------------------------------------------------------------------------------------------------------

  void Start() override { MyStart(); }
  void Update() override { PressKey(); }

  // The icon, colour picture and marker of location `index` (0..7, map order); null outside.
  lumo::Image* IconImage(int index) const;
  std::shared_ptr<lumo::Sprite> IconCheck(int index) const;
  lumo::GameObject* Marker(int index) const;
  // Indices of the markers a level shows (empty for any value outside 0..7).
  static std::vector<int> MarkersOfLevel(int level);

 private:
  // The next icon gently pulses, so a child sees where to go.
  void ShowNextPulse();
  void LoadPointsResource();
  lumo::Tween press_;
};

}  // namespace game
