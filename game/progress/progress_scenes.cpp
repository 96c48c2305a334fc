#include "game/progress/progress_scenes.h"

#include "game/progress/map_probe.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"

namespace game {

void RegisterProgressScenes(lumo::Engine& engine, BootHandOver hand_over) {
  engine.AddScene("MainMenu", BuildMainMenuScene);
  // The level itself comes with the activities; until it is registered the map opens an empty level.
  engine.AddScene("Sample", [] {});
  engine.AddScene("GameMenu", BuildGameMenuScene);
  lumo::DriverProbes::SetCommand("map", MapState);
  if (hand_over == BootHandOver::Yes)
    engine.AddStartup(lumo::StartupPhase::AfterSceneLoad, "first scene",
                      [] { progress_services::SwitchToScene("MainMenu"); });
}

}  // namespace game
