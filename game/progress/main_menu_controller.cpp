#include "game/progress/main_menu_controller.h"

#include <array>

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

std::string_view LocationTitle(int index) {
  static constexpr std::array<std::string_view, kLocationCount> titles = {
      "Kid room", "Kitchen", "Tato's work room", "Tool house", "Garden", "Town", "Yard", "Lighthouse"};
  return IsLocationIndex(index) ? titles[index] : std::string_view();
}

}  // namespace game
