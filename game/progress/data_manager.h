// The game's progress: how many of the eight locations are done, which one is played now, whether the
// first-run introduction was shown and whether the lighthouse finale was reached.
//
// Location indices are the map order of game/progress/locations.h.
//
// Five values are kept in the preferences ("LEVEL", "LEVELTEMP", "FIRSTRUN", "RESTART", "WIN"; the flags as
// 1/0, read back as true only for 1); everything else lives in memory for the run. Every operation that
// changes progress saves at once, so a child who closes the game mid-visit keeps what was done.
#pragma once

#include <string_view>

#include "game/progress/locations.h"

namespace game {

// Class-level progress store; no instances. Main thread only.
class DataManager {
 public:
  DataManager() = delete;

  // Preference keys.
  static constexpr std::string_view kLevelKey = "LEVEL";
  static constexpr std::string_view kLevelTempKey = "LEVELTEMP";
  static constexpr std::string_view kFirstRunKey = "FIRSTRUN";
  static constexpr std::string_view kRestartKey = "RESTART";
  static constexpr std::string_view kWinKey = "WIN";

  // Completed locations (0..8), also the index of the next location to open. Assigning only ever raises:
  // a value not greater than the stored one is ignored. Nothing is saved.
  static int Level();
  static void SetLevelValue(int value);
  // The location chosen for play. Assigning only ever raises, as for Level. Nothing is saved.
  static int LevelTemp();
  static void SetLevelTempValue(int value);

  // Plain values (nothing is saved).
  static bool FirstRun();
  static void SetFirstRunValue(bool value);
  static bool Restart();
  static void SetRestartValue(bool value);
  static bool Win();
  static void SetWinValue(bool value);
  // Toy touch mode: true, a toy answers a touch start alone; false, it is dragged.
  static bool Difficulty();
  static void SetDifficultyValue(bool value);
  static int StateResult();
  static void SetStateResult(int value);
  static float StartTimeFind();
  static void SetStartTimeFind(float value);
  static float EndTimeFind();
  static void SetEndTimeFind(float value);

  // Reads the five keys (a missing key keeps the current value for the two levels and reads false for the
  // flags), logs the stored first-run value, then saves. A "LEVEL" that is not a whole number in 0..8 is
  // logged as an error and read as the nearest of 0..8 (a text: the current value), and saved so.
  static void LoadData();
  // Writes the five keys, logs the first-run value read back, and flushes the store to disk.
  static void SaveData();
  // Deletes every key of the whole preferences store (the framework's settings too), resets first-run,
  // level and win; the in-memory levelTemp and restart stay and are written back by the following save.
  static void Clear();
  // Chooses the location to play (may lower it) and saves.
  static void SetLevel(int add);
  // Adds to Level only when the finished location was the newest open one (Level == LevelTemp); saves
  // then. Replaying an earlier location changes nothing and saves nothing.
  static void AddLevel(int add);
  // The lighthouse finale: restart ← v, win ← true, saves.
  static void SetREstart(bool v);
  // Answer of the restart menu: with v (start over) level 0 and win false; always first-run true and
  // restart false; saves. LevelTemp stays.
  static void RestartGame(bool v);
  // Sets the first-run flag and saves.
  static void SetFirstRun(bool value);

  // Back to the start of a run (all in-memory values to their initial values; nothing saved). Tests.
  static void ResetForTests();
};

}  // namespace game
