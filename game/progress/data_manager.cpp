/*
 * Keeps the player's progress in one static record and copies part of it to the preferences. The
 * plain getters and the setters beside them touch memory only, while the operations from SetLevel
 * to SetFirstRun change the record and save it at once. Level, levelTemp and the firstRun, restart
 * and win flags are stored; difficulty, stateResult and the two times last only as long as the
 * program runs. LoadData should come before anything that saves, or the defaults overwrite the
 * stored progress.
 */
#include "game/progress/data_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/app.h"
#include "platform/json.h"
#include "platform/prefs.h"

namespace game {
namespace {

struct Fields {
  float startTimeFind = 0;
  float endTimeFind = 0;
  int level = 0;
  int levelTemp = 0;
  bool firstRun = false;
  bool restart = false;
  bool win = false;
  bool difficulty = true;
  int stateResult = 0;
};

// Built on first use, so other static objects can call in at any time during start-up.
Fields& F() {
  static Fields fields;
  return fields;
}

// The stored "LEVEL" as the map can show it: a whole number of done locations, 0..8. Anything else (a value
// out of range, a float, a text) is logged and read as the nearest of 0..8, or as `current` when it is no
// number at all, so a damaged store never leaves the map without a location to press.
int ReadStoredLevel(int current) {
  const std::string_view key = DataManager::kLevelKey;
  if (!lumo::Prefs::HasKey(key)) return current;
  auto refuse = [](const std::string& held, int read) {
    lumo::Log::Error("Progress: \"LEVEL\" holds " + held + ", not a level of 0.." + std::to_string(kLocationCount) +
                     ": read as " + std::to_string(read));
    return read;
  };
  // A typed read of another type answers its fallback, so two fallbacks tell an int from the rest.
  if (lumo::Prefs::GetInt(key, 0) == lumo::Prefs::GetInt(key, 1)) {
    // A stored 3 answers 3 to both fallbacks and lands here, while a float answers 0 and 1 and
    // goes on below. Out of range, 11 is read as 8 and -2 as 0.
    int stored = lumo::Prefs::GetInt(key);
    if (stored >= 0 && stored <= kLocationCount) return stored;
    return refuse(std::to_string(stored), std::clamp(stored, 0, kLocationCount));
  }
  // NAN as the fallback marks a value that is not a float either.
  float stored = lumo::Prefs::GetFloat(key, NAN);
  if (std::isfinite(stored)) {
    // Clamped before rounding, so the cast to int cannot overflow: 3.6 becomes 4 and 12.5 becomes
    // 8.
    double nearest = std::round(std::clamp(static_cast<double>(stored), 0.0, static_cast<double>(kLocationCount)));
    return refuse("the float " + lumo::FormatFloat(stored), static_cast<int>(nearest));
  }
  return refuse("a text", std::clamp(current, 0, kLocationCount));
}

}  // namespace

int DataManager::Level() { return F().level; }
// Only ever raises the level: after 5, a call with 3 changes nothing.
void DataManager::SetLevelValue(int value) {
  if (value > F().level) F().level = value;
}
int DataManager::LevelTemp() { return F().levelTemp; }
void DataManager::SetLevelTempValue(int value) {
  if (value > F().levelTemp) F().levelTemp = value;
}

bool DataManager::FirstRun() { return F().firstRun; }
void DataManager::SetFirstRunValue(bool value) { F().firstRun = value; }
bool DataManager::Restart() { return F().restart; }
void DataManager::SetRestartValue(bool value) { F().restart = value; }
bool DataManager::Win() { return F().win; }
void DataManager::SetWinValue(bool value) { F().win = value; }
bool DataManager::Difficulty() { return F().difficulty; }
void DataManager::SetDifficultyValue(bool value) { F().difficulty = value; }
int DataManager::StateResult() { return F().stateResult; }
void DataManager::SetStateResult(int value) { F().stateResult = value; }
float DataManager::StartTimeFind() { return F().startTimeFind; }
void DataManager::SetStartTimeFind(float value) { F().startTimeFind = value; }
float DataManager::EndTimeFind() { return F().endTimeFind; }
void DataManager::SetEndTimeFind(float value) { F().endTimeFind = value; }

void DataManager::LoadData() {
  F().level = ReadStoredLevel(F().level);
  F().levelTemp = lumo::Prefs::GetInt(kLevelTempKey, F().levelTemp);
  lumo::Log::Info("PlayerPrefs.GetInt (\"FIRSTRUN\") == " + std::to_string(lumo::Prefs::GetInt(kFirstRunKey, 0)));
  F().firstRun = lumo::Prefs::GetInt(kFirstRunKey, 0) == 1;
  F().restart = lumo::Prefs::GetInt(kRestartKey, 0) == 1;
  F().win = lumo::Prefs::GetInt(kWinKey, 0) == 1;
  // Writes the values straight back, so a damaged "LEVEL" is replaced by the one just read and is
  // not reported again at the next load.
  SaveData();
}

void DataManager::SaveData() {
  lumo::Prefs::SetInt(kLevelKey, F().level);
  lumo::Prefs::SetInt(kLevelTempKey, F().levelTemp);
  lumo::Prefs::SetInt(kFirstRunKey, F().firstRun ? 1 : 0);
  lumo::Prefs::SetInt(kRestartKey, F().restart ? 1 : 0);
  lumo::Prefs::SetInt(kWinKey, F().win ? 1 : 0);
  lumo::Log::Info("!! PlayerPrefs.GetInt (\"FIRSTRUN\") == " + std::to_string(lumo::Prefs::GetInt(kFirstRunKey, 0)));
  lumo::Prefs::Save();
}

// DeleteAll empties the whole preference store, not just the keys of this class; SaveData then
// writes those anew.
void DataManager::Clear() {
  lumo::Prefs::DeleteAll();
  F().firstRun = false;
  F().level = 0;
  F().win = false;
  SaveData();
}

// Assigns levelTemp outright, adding nothing, so unlike SetLevelTempValue it can also lower it.
void DataManager::SetLevel(int add) {
  F().levelTemp = add;
  SaveData();
}

// Progress counts only when levelTemp equals level. With both at 3, adding 1 gives level 4; a
// second call then finds 4 against 3 and does nothing, and neither does replaying an earlier
// location.
void DataManager::AddLevel(int add) {
  if (F().level != F().levelTemp) return;
  F().level += add;
  SaveData();
}

// Sets win to true whatever v is.
void DataManager::SetREstart(bool v) {
  F().restart = v;
  F().win = true;
  SaveData();
}

// True wipes level and win, false keeps them; either way firstRun ends up true and restart false.
void DataManager::RestartGame(bool v) {
  if (v) {
    F().level = 0;
    F().win = false;
  }
  F().firstRun = true;
  F().restart = false;
  SaveData();
}

void DataManager::SetFirstRun(bool value) {
  F().firstRun = value;
  SaveData();
}

// Resets memory only; the stored preferences stay as they are.
void DataManager::ResetForTests() { F() = Fields{}; }

}  // namespace game
