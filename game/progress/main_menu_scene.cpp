// The "MainMenu" scene: the title, Lumo, and the pulsing play button that leads on to the map.
#include "framework/audio/button_click_sound.h"
#include "framework/interface/ui_kit.h"
#include "game/progress/main_menu_controller.h"
#include "game/progress/map_layout.h"
#include "game/progress/palette.h"
#include "game/progress/play_button_pulsation.h"
#include "game/progress/progress_scenes.h"
#include "game/progress/screen_fit.h"
#include "platform/ui.h"

namespace game {

void BuildMainMenuScene() {
  MapLayout layout = MapLayout::Load();
  lumo::EventSystem::CreateIfMissing();
  lumo::GameObject* controller = lumo::GameObject::Create("MainMenuController");
  auto* menu = controller->AddComponent<MainMenuController>();

  lumo::GameObject* canvas = kelo::MakeCanvas("Canvas");
  // Beyond the painted hill (screens wider than 21:9 or narrower than 4:3) the sky and the meadow go on
  // as plain colour.
  kelo::Backdrop("Backdrop", canvas, kMenuSky);
  lumo::Image* ground = kelo::Backdrop("BackdropMeadow", canvas, kMenuMeadow);
  ground->rectTransform()->SetAnchorMax({1, 0.3f});
  lumo::GameObject* stage = kelo::MakeStage(canvas);
  kelo::StageBackground("Background", stage, "Pictures/Menu/Background");
  kelo::Picture("Title", stage, layout.title, {900, 300}, "Pictures/Menu/Title");
  kelo::Picture("Lumo", stage, layout.lumo, {420, 520}, "Pictures/Characters/Lumo");
  lumo::Button* play =
      kelo::PictureButton("PlayButton", stage, layout.playButton, {360, 360}, "Pictures/Menu/PlayButton");
  play->gameObject()->AddComponent<kelo::ButtonClickSound>();  // every press answers with the click
  play->gameObject()->AddComponent<PlayButtonPulsation>();
  lumo::Ref<MainMenuController> target(menu);
  play->onClick.AddListener([target] {
    if (target) target->Play();
  });
  // The game's scene cover is made with the first main menu and lives for the rest of the run.
  BuildSceneCover();
}

}  // namespace game
