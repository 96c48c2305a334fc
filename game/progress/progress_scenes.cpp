#include "game/progress/progress_scenes.h"

#include "game/progress/map_probe.h"
#include "game/progress/progress_services.h"
#include "game/progress/screen_fit.h"
#include "platform/app.h"
#include "platform/json.h"

#include <stdexcept>

namespace game {

void RegisterProgressScenes(lumo::Engine& engine, BootHandOver hand_over) {
  engine.AddScene("MainMenu", BuildMainMenuScene);
  // The level itself comes with the activities; until it is registered the map opens an empty level.
  engine.AddScene("Sample", [] {});
  engine.AddScene("GameMenu", BuildGameMenuScene);
  lumo::DriverProbes::SetCommand("map", MapState);
  InstallSwitchCover();
  // Tests and development builds decide whether an interstitial is ready; only the cover hears it.
  if (lumo::Application::IsDevelopmentBuild())
    lumo::DriverProbes::SetCommand("ad_ready", [](const lumo::Json& request) -> lumo::Json {
      if (!request.contains("interstitial") || !request["interstitial"].is_boolean())
        throw std::runtime_error("ad_ready needs \"interstitial\": true or false");
      FadeScreenByFilled::OverrideInterstitialReady(request["interstitial"].get<bool>());
      return {{"interstitial", request["interstitial"].get<bool>()}};
    });
  if (hand_over == BootHandOver::Yes)
    engine.AddStartup(lumo::StartupPhase::AfterSceneLoad, "first scene",
                      [] { progress_services::SwitchToScene("MainMenu"); });
}

}  // namespace game
