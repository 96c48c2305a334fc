// The map as a child meets it: which icons are done, next or closed, the markers and the dotted path, the
// auto-start, presses, the restart menu and the developer keys.
#include "framework/foundation/kelo_settings.h"
#include "game/progress/game_menu_controller.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>

#include "game/progress/list_dots.h"
#include "game/progress/map_layout.h"
#include "game/progress/map_points.h"
#include "progress_fixture.h"

namespace game::testing {
namespace {

// Stores a progress state, opens the map scene in a headless engine and reads the result off the
// scene objects. The static helpers turn an icon's child image, sprite, button and animator into
// plain answers, so the tests compare states rather than pictures. Order matters: preferences are
// written first, DataManager reads them, and only then does the scene load. Tests that loop over
// cases reopen the map in the same engine, so DataManager's static state is reset between cases
// and a map pointer is good only until the next scene load.
class GameMenuTest : public ProgressTest {
 protected:
  // Opens the map with this progress stored.
  GameMenuController* OpenMap(int level, bool win = false, bool restart = false) {
    // All four keys are written on every call, so a looping test cannot inherit WIN, RESTART or
    // LEVELTEMP from its previous case.
    lumo::Prefs::SetInt("LEVEL", level);
    lumo::Prefs::SetInt("LEVELTEMP", 0);
    lumo::Prefs::SetInt("WIN", win ? 1 : 0);
    lumo::Prefs::SetInt("RESTART", restart ? 1 : 0);
    DataManager::LoadData();  // what the main menu does on the way
    Open("GameMenu");
    auto* map = lumo::FindFirstObjectByType<GameMenuController>();
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function. A
    // null map is therefore reported here and still handed to the caller.
    EXPECT_NE(map, nullptr);
    return map;
  }
  // Needs the tick to be the icon's first child. It reads the image's enabled flag, not whether
  // the child object is active.
  static bool Tick(GameMenuController* map, int i) {
    auto* tick = map->IconImage(i)->transform()->GetChild(0)->gameObject()->GetComponent<lumo::Image>();
    return tick->enabled();
  }
  // Compares the icon's current sprite with the one IconCheck holds for the same index, so any
  // other sprite counts as closed.
  static bool Colour(GameMenuController* map, int i) { return map->IconImage(i)->sprite == map->IconCheck(i); }
  static bool Pressable(GameMenuController* map, int i) {
    return map->IconImage(i)->GetComponent<lumo::Button>()->IsPressable();
  }
  static bool Pulsing(GameMenuController* map, int i) {
    return map->IconImage(i)->GetComponent<lumo::Animator>()->enabled();
  }
  // Indices are collected in ascending order, so the expected vectors must be ascending too.
  static std::vector<int> Markers(GameMenuController* map) {
    std::vector<int> shown;
    for (int i = 0; i < kLocationCount; ++i)
      if (map->Marker(i)->activeSelf()) shown.push_back(i);
    return shown;
  }
  // Counts the dotted lists, numbered from 1 to 7, whose dots are all active; a partly shown list
  // does not count. The inner check also rejects gaps: with lists 1, 2 and 4 shown, k is 4 while
  // shown + 1 is 3, so it fails.
  static int DotLists(GameMenuController* map) {
    auto* dots = map->lineDots->GetComponent<ListDots>();
    int shown = 0;
    for (int k = 1; k < kLocationCount; ++k) {
      bool all = true;
      for (auto& d : *dots->List(k)) all = all && d->activeSelf();
      if (all) {
        EXPECT_EQ(k, shown + 1) << "lists show from the first on";
        ++shown;
      }
    }
    return shown;
  }
};

// done = colour + tick + pressable; next = colour, no tick, pressable, pulsing; closed = closed picture.
TEST_F(GameMenuTest, IconsMarkersAndPathFollowTheProgress) {
  // One stored state and what the map must show for it. The icons from done onwards, except next,
  // are expected closed.
  struct Case {
    int level;
    bool win;
    int done;                  // icons 0..done-1 ticked
    int next;                  // the icon in colour without tick (-1: none)
    std::vector<int> markers;  // markers shown
    int lists;                 // dotted path lists shown
  };
  // Without a win, level 3 means icons 0 to 2 ticked, icon 3 next and two path lists, one fewer
  // than the level. A win opens all eight icons, but markers and lists still follow the stored
  // level: level 2 with a win shows marker 2 and one list.
  const Case cases[] = {
      {0, false, 0, 0, {0, 1, 2}, 0},
      {1, false, 1, 1, {1, 2}, 0},
      {3, false, 3, 3, {3, 4, 5}, 2},
      {5, false, 5, 5, {5}, 4},
      {7, false, 7, 7, {7}, 6},
      // All eight done before the finale: every location open to replay, no next one.
      {8, false, 8, -1, {}, 7},
      {2, true, 8, -1, {2}, 1},
      {8, true, 8, -1, {}, 7},
      // A damaged store reads as the nearest level.
      {-1, false, 0, 0, {0, 1, 2}, 0},
      {9, false, 8, -1, {}, 7},
      {1000, false, 8, -1, {}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.win ? " win" : ""));
    DataManager::ResetForTests();
    GameMenuController* map = OpenMap(c.level, c.win);
    for (int i = 0; i < kLocationCount; ++i) {
      SCOPED_TRACE("icon " + std::to_string(i));
      bool done = i < c.done;
      bool next = i == c.next;
      EXPECT_EQ(Tick(map, i), done);
      EXPECT_EQ(Colour(map, i), done || next);
      EXPECT_EQ(Pressable(map, i), done || next);
      EXPECT_EQ(Pulsing(map, i), next);
    }
    EXPECT_EQ(Markers(map), c.markers);
    EXPECT_EQ(DotLists(map), c.lists);
  }
}

// Whatever the store holds, the child finds something to press: a location icon or the restart button.
TEST_F(GameMenuTest, ADamagedStoredLevelNeverLeavesTheMapWithoutAnythingToPress) {
  // The store step is a function because the damage differs in type as well as value: int, float
  // and string. A float loses its fraction (2.2 reads as 2) and text reads as 0.
  struct Case {
    const char* what;
    std::function<void()> store;
    int level;  // the level the map shows
  };
  const Case cases[] = {
      {"9", [] { lumo::Prefs::SetInt("LEVEL", 9); }, 8},
      {"100", [] { lumo::Prefs::SetInt("LEVEL", 100); }, 8},
      {"-5", [] { lumo::Prefs::SetInt("LEVEL", -5); }, 0},
      {"int max", [] { lumo::Prefs::SetInt("LEVEL", std::numeric_limits<int>::max()); }, 8},
      {"float 2.2", [] { lumo::Prefs::SetFloat("LEVEL", 2.2f); }, 2},
      {"text", [] { lumo::Prefs::SetString("LEVEL", "seven"); }, 0},
  };
  for (const Case& c : cases)
    for (bool win : {false, true})
      for (bool restart : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (win ? " win" : "") + (restart ? " restart" : ""));
        progress_services::ResetForTests();
        DataManager::ResetForTests();
        // The log is emptied before each combination, otherwise the "LEVEL" message of an earlier
        // one would satisfy the check below.
        lumo::Log::Reset();
        c.store();
        lumo::Prefs::SetInt("WIN", win ? 1 : 0);
        lumo::Prefs::SetInt("RESTART", restart ? 1 : 0);
        DataManager::LoadData();
        Open("GameMenu");
        auto* map = lumo::FindFirstObjectByType<GameMenuController>();
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(lumo::Log::Contains("Progress: \"LEVEL\" holds"));
        EXPECT_EQ(DataManager::Level(), c.level);
        int pressable = 0;
        for (int i = 0; i < kLocationCount; ++i) pressable += Pressable(map, i) ? 1 : 0;
        EXPECT_TRUE(pressable > 0 || map->buttonRestart->activeSelf());
        // Without a win the done icons and the next one can be pressed, capped at the number of
        // locations: level 2 gives 3, level 0 gives 1, and level 8 gives 8 rather than 9. A win
        // opens them all.
        EXPECT_EQ(pressable, win ? kLocationCount : std::min(c.level + 1, kLocationCount));
      }
}

TEST_F(GameMenuTest, FourteenSecondsAfterOpeningTheNextLocationStartsByItself) {
  GameMenuController* map = OpenMap(2);
  // Taken before any time passes, as the reference for the squash check further down.
  lumo::Vector3 rest = map->IconImage(2)->transform()->localScale();
  // The steps straddle the 14 s limit: 13.9 s is just before it and 14.1 s just after. At 15.2 s
  // the icon's 1 s wait is over and the squash is under way.
  Run(13.9);
  EXPECT_EQ(ActiveScene(), "GameMenu");
  Run(0.2);  // the auto-start has chosen the location and the icon waits 1 s before it squashes
  EXPECT_EQ(DataManager::LevelTemp(), 2);
  EXPECT_FALSE(Pulsing(map, 2));
  Run(1.1);
  lumo::Vector3 squashed = map->IconImage(2)->transform()->localScale();
  EXPECT_NE(squashed.x, rest.x);
  Run(1.5);  // the cover fades in (0.5 s), the level loads, the cover fades out
  EXPECT_EQ(ActiveScene(), "Sample");
  EXPECT_EQ(DataManager::LevelTemp(), 2);
  // Reading the file again shows that the chosen location was saved, not merely held in memory.
  ReloadPrefs();
  EXPECT_EQ(lumo::Prefs::GetInt("LEVELTEMP"), 2);
}

TEST_F(GameMenuTest, AfterTheLastLocationTheMapStays) {
  OpenMap(8);
  // Longer than the 14 s wait, the icon animation and the scene change together, so an auto-start
  // would have left the map by now.
  Run(17);
  EXPECT_EQ(ActiveScene(), "GameMenu");
}

TEST_F(GameMenuTest, APressStartsThatLocationAndWinsOverTheAutoStart) {
  struct Case {
    const char* what;
    double wait;  // before the press: during the wait, or during the auto-start's icon animation
  };
  // 14.5 s lies between the auto-start's choice at 14 s and the end of the icon's 1 s wait. The
  // press must then replace a location that has already been chosen.
  for (Case c : {Case{"before the auto-start", 3.0}, Case{"during the icon animation", 14.5}}) {
    SCOPED_TRACE(c.what);
    progress_services::ResetForTests();
    DataManager::ResetForTests();
    GameMenuController* map = OpenMap(4);
    Run(c.wait);
    ASSERT_EQ(ActiveScene(), "GameMenu");
    map->IconImage(1)->GetComponent<lumo::Button>()->Press();
    EXPECT_EQ(DataManager::LevelTemp(), 1);
    // Calls the auto-start's entry point directly. Icon 3 is then pressed although it is open at
    // level 4, so only the running change can be what turns it down.
    map->nextScene();  // a late auto-start while the change runs changes nothing
    map->IconImage(3)->GetComponent<lumo::Button>()->Press();
    EXPECT_EQ(DataManager::LevelTemp(), 1);
    Run(3);
    EXPECT_EQ(ActiveScene(), "Sample");
    EXPECT_EQ(DataManager::LevelTemp(), 1);
  }
}

TEST_F(GameMenuTest, AClosedIconCannotBePressed) {
  GameMenuController* map = OpenMap(1);
  map->IconImage(5)->GetComponent<lumo::Button>()->Press();
  Run(1);
  EXPECT_EQ(ActiveScene(), "GameMenu");
  // A press that is accepted sets LevelTemp at once, before the scene changes, so the 0 written by
  // OpenMap shows that this one was ignored.
  EXPECT_EQ(DataManager::LevelTemp(), 0);
}

TEST_F(GameMenuTest, TheRestartMenuBlocksTheAutoStartAndItsAnswersReloadTheMap) {
  GameMenuController* map = OpenMap(8, true, true);
  EXPECT_TRUE(map->buttonRestart->activeSelf());
  EXPECT_FALSE(map->menuRestart->activeSelf());
  map->buttonRestart->GetComponent<lumo::Button>()->Press();
  EXPECT_TRUE(map->menuRestart->activeSelf());
  Run(16);
  EXPECT_EQ(ActiveScene(), "GameMenu");

  lumo::Transform* start_over = map->menuRestart->transform()->FindDescendant("StartOver");
  ASSERT_NE(start_over, nullptr);
  start_over->gameObject()->GetComponent<lumo::Button>()->Press();
  Run(1.5);  // the fade each way around the reload
  EXPECT_EQ(DataManager::Level(), 0);
  EXPECT_FALSE(DataManager::Win());
  EXPECT_FALSE(DataManager::Restart());
  EXPECT_TRUE(DataManager::FirstRun());
  auto* reloaded = lumo::FindFirstObjectByType<GameMenuController>();
  ASSERT_NE(reloaded, nullptr);
  // The old pointer is only compared as an address here; the reload put a new controller in its
  // place.
  EXPECT_NE(reloaded, map);
  EXPECT_FALSE(reloaded->buttonRestart->activeSelf());
  EXPECT_TRUE(Colour(reloaded, 0));
  EXPECT_FALSE(Tick(reloaded, 0));
}

TEST_F(GameMenuTest, WithoutRestartTheButtonIsHidden) {
  GameMenuController* map = OpenMap(3, false, false);
  EXPECT_FALSE(map->buttonRestart->activeSelf());
}

TEST_F(GameMenuTest, KeyCWipesTheStoreInDevelopmentOnlyAndLeavesTheMapAsItIs) {
  struct Case {
    const char* what;
    bool development;
    bool unlocked;
    bool wipes;
  };
  for (Case c : {Case{"release build", false, false, false}, Case{"release, progress unlocked", false, true, true},
                 Case{"development build", true, false, true}}) {
    SCOPED_TRACE(c.what);
    DataManager::ResetForTests();
    lumo::Application::SetDevelopmentBuild(c.development);
    kelo::KeloSettings::isUnlockedProgress = c.unlocked;  // as the developer menu's toggle sets it
    // A key unrelated to progress: its disappearance shows that the whole store was wiped, not
    // just the level.
    lumo::Prefs::SetInt("vibroEnabled", 0);
    GameMenuController* map = OpenMap(5);
    PressKey(lumo::KeyCode::C);
    EXPECT_EQ(lumo::Prefs::HasKey("vibroEnabled"), !c.wipes);
    EXPECT_EQ(DataManager::Level(), c.wipes ? 0 : 5);
    EXPECT_EQ(lumo::Log::Contains("PlayerPrefs.DeleteAll"), c.wipes);
    EXPECT_TRUE(Tick(map, 4));  // the map changes with the next scene only
    EXPECT_TRUE(Colour(map, 5));
    PressKey(lumo::KeyCode::M);
    EXPECT_EQ(map->panelkaLevels->activeSelf(), c.wipes);
    // Only the release cases are flipped, since there the toggle decides. The development case
    // already accepts the keys with the toggle off.
    if (!c.development) {
      // The toggle flipped while the map is open counts from the next key press on.
      GameMenuController::SetDeveloperKeysUnlocked(!c.unlocked);
      EXPECT_EQ(kelo::KeloSettings::isUnlockedProgress, !c.unlocked);
      PressKey(lumo::KeyCode::M);
      // Locked before: M now opens the panel. Unlocked before: M is now ignored and the panel stays open.
      EXPECT_TRUE(map->panelkaLevels->activeSelf()) << "after the toggle";
    }
    // This flag is static and would carry over into later tests. The log is cleared for the same
    // reason: one case's wipe message must not count for the next.
    kelo::KeloSettings::isUnlockedProgress = false;
    lumo::Log::Reset();
  }
}

TEST_F(GameMenuTest, DeveloperLevelKeysRaiseOnlyAndSave) {
  GameMenuController* map = OpenMap(2);
  // Both keys go down before a single step, so they fall in the same frame. Key 6 stands for level
  // 5 and key 1 for level 0; level 2 rises to 5, and neither key 1 nor the later SetLevels(3)
  // lowers it.
  lumo::Input::FeedKey(lumo::KeyCode::Alpha6, lumo::Press::Down);
  lumo::Input::FeedKey(lumo::KeyCode::Alpha1, lumo::Press::Down);
  engine->Step();
  map->SetLevel();
  EXPECT_EQ(DataManager::Level(), 5);
  ReloadPrefs();
  EXPECT_EQ(lumo::Prefs::GetInt("LEVEL"), 5);
  map->SetLevels(3);
  EXPECT_EQ(DataManager::Level(), 5);
}

TEST_F(GameMenuTest, DotsAppearOneByOneOrAllAtOnce) {
  GameMenuController* map = OpenMap(0);
  auto* dots = map->lineDots->GetComponent<ListDots>();
  auto list = *dots->List(3);
  ASSERT_GE(list.size(), 2u);
  // Loading waits 0.5 s before each dot, the first included. At 0.55 s only dot 0 is on; a further
  // 0.5 s per dot covers the rest, so a list of two, complete at 1.0 s, is checked at 1.55 s.
  map->StartCoroutine(map->Loading(list));
  EXPECT_FALSE(list[0]->activeSelf());
  Run(0.55);
  EXPECT_TRUE(list[0]->activeSelf());
  EXPECT_FALSE(list[1]->activeSelf());
  Run(0.5 * static_cast<double>(list.size()));
  for (auto& d : list) EXPECT_TRUE(d->activeSelf());

  auto other = *dots->List(7);
  map->LoadingNoWaiting(other);
  for (auto& d : other) EXPECT_TRUE(d->activeSelf());
  // An empty list must be accepted and do nothing.
  map->LoadingNoWaiting({});
}

TEST_F(GameMenuTest, ThePositionRecorderWritesAndReadsItsPoints) {
  GameMenuController* map = OpenMap(0);
  EXPECT_TRUE(lumo::Log::Contains("No file \"Points\" found"));
  map->AddPointToGameMenu();
  ASSERT_EQ(map->PointsList.size(), 8u);
  // Entries 6 and 7 are the lighthouse and yard markers, the others the icons in map order.
  lumo::Vector3 p = map->Marker(7)->transform()->position();
  // Coordinates are kept as text, so the expected value goes through the same float formatting and
  // is compared exactly.
  EXPECT_EQ(map->PointsList[6].PointsElements.x, lumo::FormatFloat(p.x));
  EXPECT_EQ(map->PointsList[0].PointsElements.y, lumo::FormatFloat(map->IconImage(0)->transform()->position().y));
  EXPECT_TRUE(map->PointsList[0].Points.x.empty());

  map->SaveData();
  auto written = lumo::Files::ReadText(dir_ / "Resources" / "Points.txt");
  ASSERT_TRUE(written);
  auto back = PointsFromJson(*written);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 8u);
  EXPECT_EQ((*back)[3].PointsElements.z, map->PointsList[3].PointsElements.z);

  // Read back as the "Points" resource from a resource root.
  lumo::Resources::SetRoots({dir_ / "Resources", std::filesystem::path(LUMO_SOURCE_DIR) / "assets"});
  // Refresh follows every change of roots or files in this test, so that LoadData meets the new
  // state. It fills PointsList2, not the recorder's PointsList, so the eight entries really come
  // from the file.
  lumo::Resources::Refresh();
  lumo::Log::Reset();
  map->LoadData();
  EXPECT_TRUE(lumo::Log::Contains("file \"Points\" isset"));
  EXPECT_EQ(map->PointsList2.size(), 8u);

  // A damaged resource leaves the list as it was and says so.
  { std::ofstream(dir_ / "Resources" / "Points.txt") << "[{\"PointsElements\": 3}]"; }
  lumo::Resources::Refresh();
  // Emptied first, so that entries from the good read cannot be mistaken for a result of the
  // damaged one.
  map->PointsList2.clear();
  map->LoadData();
  EXPECT_TRUE(map->PointsList2.empty());
  EXPECT_TRUE(lumo::Log::Contains("is not a list of points"));
}

TEST_F(GameMenuTest, AMissingOrDamagedLayoutStillGivesAWorkingMap) {
  auto real = MapLayout::Parse(lumo::Resources::LoadText("Data/MapLayout").value_or(""));
  ASSERT_TRUE(real) << "the shipped layout reads";
  // Seven stretches of path join the eight locations, matching dot lists 1 to 7.
  EXPECT_EQ(real->segments.size(), 7u);
  EXPECT_FALSE(MapLayout::Parse("{\"icons\": [{\"id\": \"house1\", \"x\": 1, \"y\": 2}]}"));
  EXPECT_FALSE(MapLayout::Parse("not json"));

  // With the test folder as the only root the shipped layout cannot be found. This has to happen
  // before OpenMap, because the map looks for its layout while opening.
  lumo::Resources::SetRoots({dir_});
  lumo::Resources::Refresh();
  GameMenuController* map = OpenMap(1);
  EXPECT_TRUE(lumo::Log::Contains("Map layout \"Data/MapLayout\" not found"));
  EXPECT_TRUE(Tick(map, 0));
  EXPECT_EQ(DotLists(map), 0);
  map->IconImage(1)->GetComponent<lumo::Button>()->Press();
  Run(1.5);
  EXPECT_EQ(ActiveScene(), "Sample");
}

TEST_F(GameMenuTest, ADamagedLayoutSaysWhichKeyIsWrong) {
  const lumo::Json real = *lumo::ParseJson(lumo::Resources::LoadText("Data/MapLayout").value_or(""));
  // Each call changes a fresh copy of the shipped layout, so a case carries exactly one fault and
  // its message can only come from that.
  auto with = [&](auto change) {
    lumo::Json j = real;
    change(j);
    return lumo::DumpJson(j);
  };
  // Positions in the messages count from 0 and name the place that was changed: segments[2][0] is
  // reported as "entry 2, dot 0". Only a fragment is matched, so the wording around it may vary.
  const std::pair<std::string, std::string> cases[] = {
      {"[1, 2]", "not a JSON object"},
      {with([](lumo::Json& j) { j.erase("markers"); }), "key 'markers' is missing"},
      {with([](lumo::Json& j) { j["icons"].erase(3); }), "key 'icons': no entry for"},
      {with([](lumo::Json& j) { j["icons"][1]["x"] = "left"; }), "key 'icons': entry 1: not a point"},
      {with([](lumo::Json& j) { j["segments"][2][0] = 5; }), "key 'segments': entry 2, dot 0: not a point"},
      {with([](lumo::Json& j) { j["title"] = true; }), "key 'title': not a point"},
  };
  for (const auto& [text, message] : cases) {
    auto layout = MapLayout::Parse(text);
    // Fatal, because error() is meaningful only when parsing has failed.
    ASSERT_FALSE(layout) << message;
    EXPECT_NE(layout.error().find(message), std::string::npos) << layout.error();
  }
  EXPECT_FALSE(MapLayout::Parse("not json").error().empty());
}

}  // namespace
}  // namespace game::testing
