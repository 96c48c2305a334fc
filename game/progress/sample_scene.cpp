// The "Sample" scene while it is a placeholder: a festive card with the chosen location's picture and name,
// and a way back to the map.
#include "framework/audio/button_click_sound.h"
#include "framework/interface/ui_kit.h"
#include "game/progress/data_manager.h"
#include "game/progress/palette.h"
#include "game/progress/progress_scenes.h"
#include "game/progress/sample_placeholder.h"
#include "platform/ui.h"

namespace game {

void BuildSampleScene() {
  lumo::EventSystem::CreateIfMissing();
  lumo::GameObject* holder = lumo::GameObject::Create("SamplePlaceholder");
  auto* sample = holder->AddComponent<SamplePlaceholder>();
  lumo::Ref<SamplePlaceholder> target(sample);

  int index = DataManager::LevelTemp();
  lumo::GameObject* canvas = kelo::MakeCanvas("Canvas");
  kelo::Backdrop("Backdrop", canvas, kMenuSky);
  lumo::Image* ground = kelo::Backdrop("BackdropMeadow", canvas, kMenuMeadow);
  ground->rectTransform()->SetAnchorMax({1, 0.3f});
  lumo::GameObject* stage = kelo::MakeStage(canvas);
  kelo::StageBackground("Background", stage, "Pictures/Menu/Background");
  // A festive card in the middle carries the location's picture in its map frame and its name, so the
  // child sees at once where the map has brought them. None of it takes presses: a tap falls through.
  kelo::Picture("Card", stage, {960, 560}, {1080, 672}, "Pictures/Map/RestartPanel");
  if (IsLocationIndex(index)) {
    kelo::Picture("LocationFrame", stage, {960, 545}, {390, 390}, "Pictures/Map/Frame");
    kelo::Picture("LocationIcon", stage, {960, 545}, {334, 334},
                  "Pictures/Map/Icons/" + std::string(kLocations[index].icon));
  }
  lumo::GameObject* title = kelo::Place("LocationName", stage, {960, 808}, {860, 110});
  lumo::Text* name = kelo::Label("Text", title, IsLocationIndex(index) ? LocationTitle(index) : "Lumo", 88, kOutline);
  // Some languages name a location in twenty letters and more: those shrink to one line on the card.
  name->resizeTextForBestFit = true;
  name->resizeTextMinSize = 48;
  name->resizeTextMaxSize = 88;
  // The whole safe area is the back control: a child taps anywhere to return. Nothing on the card takes
  // presses, so a tap falls through to it.
  lumo::GameObject* safe = kelo::MakeSafeArea(canvas);
  lumo::Image* tap = kelo::FullImage("TapArea", safe, "");
  tap->color = {1, 1, 1, 0};
  tap->gameObject()->AddComponent<lumo::Button>()->onClick.AddListener([target] {
    if (target) target->Back();
  });
  // Bottom left, clear of the sun in the sky and of a notch; big enough for a small finger.
  lumo::Button* back = kelo::PictureButton("BackButton", safe, {0, 0}, {180, 180}, "Pictures/UI/BackButton");
  kelo::Pin(back->gameObject(), {0, 1}, {150, -140});
  back->gameObject()->AddComponent<kelo::ButtonClickSound>();
  back->onClick.AddListener([target] {
    if (target) target->Back();
  });
}

}  // namespace game
