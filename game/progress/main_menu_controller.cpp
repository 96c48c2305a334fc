/*
 * On start the progress is read first, then the music begins and drops to half volume; Play
 * switches to the map scene.
 */
#include "game/progress/main_menu_controller.h"

#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"

namespace game {

void MainMenuController::Start() {
  DataManager::LoadData();
  progress_services::PlayMusic(BackMusic, 1.0f, true);
  progress_services::SetMusicVolume(kMenuMusicVolume, progress_services::SavePrefs::No);
}

void MainMenuController::Play() { progress_services::SwitchToScene("GameMenu"); }

}  // namespace game
