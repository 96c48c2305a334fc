#include "game/progress/main_menu_controller.h"

#include <array>

#include "framework/localization/localization_manager.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"
#include "platform/input.h"

namespace game {

void MainMenuController::Start() {
  DataManager::LoadData();
  progress_services::PlayMusic(BackMusic, 1.0f, true);
  progress_services::SetMusicVolume(kMenuMusicVolume, progress_services::SavePrefs::No);
}

void MainMenuController::Play() { progress_services::SwitchToScene("GameMenu"); }

void SamplePlaceholder::Back() { progress_services::SwitchToScene("GameMenu"); }

void SamplePlaceholder::Update() {
  if (lumo::Input::GetKeyDown(lumo::KeyCode::Escape)) Back();
}

std::string_view LocationTextKey(int index) {
  static constexpr std::array<std::string_view, kLocationCount> keys = {
      "loc_kid_room", "loc_kitchen", "loc_work_room", "loc_tool_house",
      "loc_garden",   "loc_town",    "loc_yard",      "loc_lighthouse"};
  return IsLocationIndex(index) ? keys[index] : std::string_view();
}

std::string LocationTitle(int index) {
  // The English names stand in while no text table is loaded (or a table lacks the key), so the child
  // never sees an empty title or "####".
  static constexpr std::array<std::string_view, kLocationCount> english = {
      "Kid room", "Kitchen", "Tato's work room", "Tool house", "Garden", "Town", "Yard", "Lighthouse"};
  if (!IsLocationIndex(index)) return {};
  return kelo::LocalizationManager::GetString(LocationTextKey(index), english[index]);
}

}  // namespace game
