#include "game/progress/data_manager.h"

#include <string>

#include "platform/app.h"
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

Fields& F() {
  static Fields fields;
  return fields;
}

}  // namespace

int DataManager::Level() { return F().level; }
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
  F().level = lumo::Prefs::GetInt(kLevelKey, F().level);
  F().levelTemp = lumo::Prefs::GetInt(kLevelTempKey, F().levelTemp);
  lumo::Log::Info("PlayerPrefs.GetInt (\"FIRSTRUN\") == " + std::to_string(lumo::Prefs::GetInt(kFirstRunKey, 0)));
  F().firstRun = lumo::Prefs::GetInt(kFirstRunKey, 0) == 1;
  F().restart = lumo::Prefs::GetInt(kRestartKey, 0) == 1;
  F().win = lumo::Prefs::GetInt(kWinKey, 0) == 1;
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

void DataManager::Clear() {
  lumo::Prefs::DeleteAll();
  F().firstRun = false;
  F().level = 0;
  F().win = false;
  SaveData();
}

void DataManager::SetLevel(int add) {
  F().levelTemp = add;
  SaveData();
}

void DataManager::AddLevel(int add) {
  if (F().level != F().levelTemp) return;
  F().level += add;
  SaveData();
}

void DataManager::SetREstart(bool v) {
  F().restart = v;
  F().win = true;
  SaveData();
}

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

void DataManager::ResetForTests() { F() = Fields{}; }

}  // namespace game
