// The progress store: raise-only levels, what each operation changes and saves, and reading a damaged store.
#include "game/progress/data_manager.h"

#include <functional>
#include <limits>

#include "progress_fixture.h"

namespace game::testing {
namespace {

// The five stored values: level, levelTemp, firstRun, restart, win.
struct Stored {
  // The flags are ints rather than bools, so that the -100 read for a missing key stays distinct
  // from 0. The expected values in the tests are brace lists in this field order.
  int level, level_temp, first_run, restart, win;
  bool operator==(const Stored&) const = default;
};

class DataManagerTest : public ProgressTest {
 protected:
  // The stored values as a restarted program reads them from disk.
  Stored OnDisk() {
    // The reload has to come first: the values must come from the file, so that a change made in
    // memory but not saved shows as a mismatch. DataManager's own values are not touched by it.
    ReloadPrefs();
    // No test expects -100, so a key that was never written fails the comparison instead of
    // passing for 0.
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
  // Five zeros and no -100: the load itself has written the keys that were missing.
  EXPECT_EQ(OnDisk(), (Stored{0, 0, 0, 0, 0}));
  EXPECT_TRUE(lumo::Log::Contains("PlayerPrefs.GetInt (\"FIRSTRUN\") == 0"));
  EXPECT_TRUE(lumo::Log::Contains("!! PlayerPrefs.GetInt (\"FIRSTRUN\") == 0"));
}

TEST_F(DataManagerTest, LoadingReadsFlagsAsTrueOnlyForOne) {
  // The chosen level is not brought into the map's range as "LEVEL" is: -3 comes back as -3.
  lumo::Prefs::SetInt("LEVELTEMP", -3);
  lumo::Prefs::SetInt("FIRSTRUN", 1);
  lumo::Prefs::SetInt("RESTART", 1);
  lumo::Prefs::SetInt("WIN", 2);
  DataManager::LoadData();
  EXPECT_EQ(DataManager::LevelTemp(), -3);
  EXPECT_TRUE(DataManager::FirstRun());
  EXPECT_TRUE(DataManager::Restart());
  EXPECT_FALSE(DataManager::Win());
}

// A damaged "LEVEL" is said in the log and read as the nearest level the map can show; the value read is
// what the load writes back. A text is no number: the level stays where it was.
TEST_F(DataManagerTest, AStoredLevelOutsideTheMapIsLoggedAndReadAsTheNearest) {
  struct Case {
    const char* what;
    std::function<void()> store;
    int before;  // the level in memory before the load
    // Expected both in memory and on disk after the load.
    int read;
    bool logged;
  };
  // A float is read as the nearest level, so 4.6 gives 5 and 1e30 gives 8, and it is logged even
  // when it is whole and in range, like 3.0. The text "5" is not parsed: the 4 in memory stays. A
  // missing key also keeps the 4, but without a log line.
  const Case cases[] = {
      {"0", [] { lumo::Prefs::SetInt("LEVEL", 0); }, 0, 0, false},
      {"8", [] { lumo::Prefs::SetInt("LEVEL", 8); }, 0, 8, false},
      {"9", [] { lumo::Prefs::SetInt("LEVEL", 9); }, 0, 8, true},
      {"100", [] { lumo::Prefs::SetInt("LEVEL", 100); }, 0, 8, true},
      {"-5", [] { lumo::Prefs::SetInt("LEVEL", -5); }, 0, 0, true},
      {"int max", [] { lumo::Prefs::SetInt("LEVEL", std::numeric_limits<int>::max()); }, 0, 8, true},
      {"int min", [] { lumo::Prefs::SetInt("LEVEL", std::numeric_limits<int>::min()); }, 0, 0, true},
      {"float 3.0", [] { lumo::Prefs::SetFloat("LEVEL", 3.0f); }, 0, 3, true},
      {"float 4.6", [] { lumo::Prefs::SetFloat("LEVEL", 4.6f); }, 0, 5, true},
      {"float 1e30", [] { lumo::Prefs::SetFloat("LEVEL", 1e30f); }, 0, 8, true},
      {"float -0.7", [] { lumo::Prefs::SetFloat("LEVEL", -0.7f); }, 0, 0, true},
      {"text", [] { lumo::Prefs::SetString("LEVEL", "five"); }, 0, 0, true},
      {"text, level 4 in memory", [] { lumo::Prefs::SetString("LEVEL", "5"); }, 4, 4, true},
      {"missing, level 4 in memory", [] {}, 4, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetLevelValue cannot lower a level, so without this reset an 8 from one case would outlast
    // the 0 that the next one starts from.
    DataManager::ResetForTests();
    lumo::Prefs::DeleteAll();
    // A line logged by an earlier case would otherwise be found in a case that expects none, such
    // as the missing key after the two texts.
    lumo::Log::Reset();
    DataManager::SetLevelValue(c.before);
    c.store();
    DataManager::LoadData();
    EXPECT_EQ(DataManager::Level(), c.read);
    EXPECT_EQ(lumo::Log::Contains("Progress: \"LEVEL\" holds"), c.logged);
    EXPECT_EQ(OnDisk().level, c.read);
  }
  // The loop looks for the start of the message alone; this checks the whole line, with the value
  // found, the range and the level used instead.
  lumo::Prefs::SetInt("LEVEL", 100);
  lumo::Log::Reset();
  DataManager::LoadData();
  EXPECT_TRUE(lumo::Log::Contains("Progress: \"LEVEL\" holds 100, not a level of 0..8: read as 8"));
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

  // Unlike SetLevelTempValue, this lowers the choice, from 5 to 2. It also saves, and the 5 that
  // was in memory alone reaches the disk with it.
  DataManager::SetLevel(2);
  EXPECT_EQ(DataManager::LevelTemp(), 2);
  EXPECT_EQ(OnDisk(), (Stored{5, 2, 0, 0, 0}));
}

TEST_F(DataManagerTest, AddLevelCountsOnlyTheNewestOpenLocation) {
  DataManager::SetLevelValue(3);
  DataManager::SetLevel(1);       // replaying location 1; saves level 3
  DataManager::SetLevelValue(4);  // in memory only, to see whether AddLevel saves
  DataManager::SetLevelTempValue(1);
  DataManager::AddLevel(1);
  EXPECT_EQ(DataManager::Level(), 4);
  EXPECT_EQ(OnDisk().level, 3) << "a replay must not save";

  // The level in memory is still 4, so the choice now equals it and the same AddLevel(1) counts: 4
  // + 1 = 5, saved at once.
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
  // SetREstart sets win whatever its argument, which goes into restart alone. Neither it nor
  // SetFirstRun moves the level or the choice from 6.
  const Case cases[] = {
      {"finale with restart off still wins", [] { DataManager::SetREstart(false); }, {6, 6, 0, 0, 1}},
      {"finale", [] { DataManager::SetREstart(true); }, {6, 6, 0, 1, 1}},
      {"keep progress",
       [] {
         // The finale comes first to give the answer something to change: restart goes from 1 back
         // to 0 and firstRun becomes 1, while level 6 and the win stay.
         DataManager::SetREstart(true);
         DataManager::RestartGame(false);
       },
       {6, 6, 1, 0, 1}},
      {"start over",
       [] {
         // Starting over takes the level from 6 to 0 despite the raise-only rule and drops the
         // win, but the choice stays at 6.
         DataManager::SetREstart(true);
         DataManager::RestartGame(true);
       },
       {0, 6, 1, 0, 0}},
      {"first run seen", [] { DataManager::SetFirstRun(true); }, {6, 6, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataManager::ResetForTests();
    lumo::Prefs::DeleteAll();
    DataManager::SetLevelValue(6);
    DataManager::SetLevelTempValue(6);
    c.act();
    // Memory and disk are held against the same five values, so an operation that changes
    // something without saving it fails on the second comparison.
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
  // Level 5 and choice 4 differ, so the checks below can tell which of the two was cleared.
  DataManager::SetLevelValue(5);
  DataManager::SetLevel(4);
  // This also sets win, so the false expected after Clear is a real change.
  DataManager::SetREstart(true);
  DataManager::SetFirstRun(true);

  DataManager::Clear();
  EXPECT_EQ(DataManager::Level(), 0);
  EXPECT_FALSE(DataManager::FirstRun());
  EXPECT_FALSE(DataManager::Win());
  EXPECT_EQ(DataManager::LevelTemp(), 4);
  EXPECT_TRUE(DataManager::Restart());
  // The choice 4 and restart 1 are on disk again after the wipe: Clear writes the five values back
  // from memory, while the settings keys below stay gone.
  EXPECT_EQ(OnDisk(), (Stored{0, 4, 0, 1, 0}));
  EXPECT_FALSE(lumo::Prefs::HasKey("vibroEnabled"));
  EXPECT_FALSE(lumo::Prefs::HasKey("Language"));
  EXPECT_FALSE(lumo::Prefs::HasKey("MUSIC_volume"));
}

}  // namespace
}  // namespace game::testing
