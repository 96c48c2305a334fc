/*
 * Waits out `delay` in a coroutine, sets the first-run flag and then asks for the map scene.
 */
#include "game/locations/introduction_stand_in.h"

#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"

namespace game {

void IntroductionStandIn::Start() { StartCoroutine(Run()); }

lumo::Routine IntroductionStandIn::Run() {
  co_await lumo::WaitForSeconds{delay};
  DataManager::SetFirstRun(true);
  progress_services::SwitchToScene("GameMenu");
}

}  // namespace game
