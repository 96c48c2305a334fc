// The progress store: raise-only levels, what each operation changes and saves, and reading a damaged store.
#include "game/progress/data_manager.h"

#include "progress_fixture.h"

namespace game::testing {
namespace {

// The five stored values: level, levelTemp, firstRun, restart, win.
struct Stored {
  int level, level_temp, first_run, restart, win;
  bool operator==(const Stored&) const = default;
};

class DataManagerTest : public ProgressTest {
 protected:
  // The stored values as a restarted program reads them from disk.
  Stored OnDisk() {
    ReloadPrefs();
    auto get = [](std::string_view key) { return lumo::Prefs::GetInt(key, -100); };
    return {get("LEVEL"), get("LEVELTEMP"), get("FIRSTRUN"), get("RESTART"), get("WIN")};
  }
};

TEST_F(DataManagerTest, LoadingAnEmptyStoreGivesAFreshStartAndWritesItBack) {
  DataManager::LoadData();
  EXPECT_EQ(DataManager::Level(), 0);
  EXPECT_EQ(DataManager::LevelTemp(), 0);
  EXPECT_FALSE(DataManager::FirstRun());
  EXPECT_FALSE(DataManager::Restart());
  EXPECT_FALSE(DataManager::Win());
  EXPECT_TRUE(DataManager::Difficulty());
  EXPECT_EQ(OnDisk(), (Stored{0, 0, 0, 0, 0}));
  EXPECT_TRUE(lumo::Log::Contains("PlayerPrefs.GetInt (\"FIRSTRUN\") == 0"));
  EXPECT_TRUE(lumo::Log::Contains("!! PlayerPrefs.GetInt (\"FIRSTRUN\") == 0"));
}

TEST_F(DataManagerTest, LoadingReadsFlagsAsTrueOnlyForOneAndKeepsOddLevels) {
  lumo::Prefs::SetInt("LEVEL", 42);  // a damaged store: kept as it is, the map shows nothing special
  lumo::Prefs::SetInt("LEVELTEMP", -3);
  lumo::Prefs::SetInt("FIRSTRUN", 1);
  lumo::Prefs::SetInt("RESTART", 1);
  lumo::Prefs::SetInt("WIN", 2);
  DataManager::LoadData();
  EXPECT_EQ(DataManager::Level(), 42);
  EXPECT_EQ(DataManager::LevelTemp(), -3);
  EXPECT_TRUE(DataManager::FirstRun());
  EXPECT_TRUE(DataManager::Restart());
  EXPECT_FALSE(DataManager::Win());
}

TEST_F(DataManagerTest, LevelsOnlyRiseByAssignmentButSetLevelMayLowerTheChoice) {
  DataManager::SetLevelValue(5);
  DataManager::SetLevelValue(3);
  EXPECT_EQ(DataManager::Level(), 5);
  DataManager::SetLevelTempValue(5);
  DataManager::SetLevelTempValue(5);
  DataManager::SetLevelTempValue(1);
  EXPECT_EQ(DataManager::LevelTemp(), 5);
  EXPECT_FALSE(lumo::Prefs::HasKey("LEVEL"));  // assignments never save

  DataManager::SetLevel(2);
  EXPECT_EQ(DataManager::LevelTemp(), 2);
  EXPECT_EQ(OnDisk(), (Stored{5, 2, 0, 0, 0}));
}

TEST_F(DataManagerTest, AddLevelCountsOnlyTheNewestOpenLocation) {
  DataManager::SetLevelValue(3);
  DataManager::SetLevel(1);  // replaying location 1; saves level 3
  DataManager::SetLevelValue(4);  // in memory only, to see whether AddLevel saves
  DataManager::SetLevelTempValue(1);
  DataManager::AddLevel(1);
  EXPECT_EQ(DataManager::Level(), 4);
  EXPECT_EQ(OnDisk().level, 3) << "a replay must not save";

  DataManager::SetLevel(4);
  DataManager::AddLevel(1);
  EXPECT_EQ(DataManager::Level(), 5);
  EXPECT_EQ(OnDisk().level, 5);
}

TEST_F(DataManagerTest, FinaleAndRestartMenuAnswers) {
  struct Case {
    const char* what;
    void (*act)();
    Stored expected;  // level, levelTemp, firstRun, restart, win
  };
  const Case cases[] = {
      {"finale with restart off still wins", [] { DataManager::SetREstart(false); }, {6, 6, 0, 0, 1}},
      {"finale", [] { DataManager::SetREstart(true); }, {6, 6, 0, 1, 1}},
      {"keep progress", [] { DataManager::SetREstart(true); DataManager::RestartGame(false); }, {6, 6, 1, 0, 1}},
      {"start over", [] { DataManager::SetREstart(true); DataManager::RestartGame(true); }, {0, 6, 1, 0, 0}},
      {"first run seen", [] { DataManager::SetFirstRun(true); }, {6, 6, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataManager::ResetForTests();
    lumo::Prefs::DeleteAll();
    DataManager::SetLevelValue(6);
    DataManager::SetLevelTempValue(6);
    c.act();
    Stored memory{DataManager::Level(), DataManager::LevelTemp(), DataManager::FirstRun(), DataManager::Restart(),
                  DataManager::Win()};
    EXPECT_EQ(memory, c.expected);
    EXPECT_EQ(OnDisk(), c.expected);
  }
}

TEST_F(DataManagerTest, ClearWipesTheWholeStoreButKeepsTheChoiceAndRestartInMemory) {
  lumo::Prefs::SetInt("vibroEnabled", 0);
  lumo::Prefs::SetString("Language", "German");
  lumo::Prefs::SetFloat("MUSIC_volume", 0.3f);
  DataManager::SetLevelValue(5);
  DataManager::SetLevel(4);
  DataManager::SetREstart(true);
  DataManager::SetFirstRun(true);

  DataManager::Clear();
  EXPECT_EQ(DataManager::Level(), 0);
  EXPECT_FALSE(DataManager::FirstRun());
  EXPECT_FALSE(DataManager::Win());
  EXPECT_EQ(DataManager::LevelTemp(), 4);
  EXPECT_TRUE(DataManager::Restart());
  EXPECT_EQ(OnDisk(), (Stored{0, 4, 0, 1, 0}));
  EXPECT_FALSE(lumo::Prefs::HasKey("vibroEnabled"));
  EXPECT_FALSE(lumo::Prefs::HasKey("Language"));
  EXPECT_FALSE(lumo::Prefs::HasKey("MUSIC_volume"));
}

}  // namespace
}  // namespace game::testing
