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
  // The whole screen is the back control: a child taps anywhere to return.
  lumo::Image* background = kelo::FullImage("TapArea", canvas, "Pictures/Menu/Background");
  background->gameObject()->AddComponent<lumo::Button>()->onClick.AddListener([target] {
    if (target) target->Back();
  });
  lumo::GameObject* stage = kelo::MakeStage(canvas);
  // A festive card in the middle carries the location's picture in its map frame and its name, so the
  // child sees at once where the map has brought them. None of it takes presses: a tap falls through.
  kelo::Picture("Card", stage, {960, 560}, {1080, 680}, "Pictures/Map/RestartPanel");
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
  // Bottom left, clear of the sun in the sky; big enough for a small finger.
  lumo::Button* back = kelo::PictureButton("BackButton", stage, {150, 940}, {180, 180}, "Pictures/UI/BackButton");
  back->gameObject()->AddComponent<kelo::ButtonClickSound>();
  back->onClick.AddListener([target] {
    if (target) target->Back();
  });
}

}  // namespace game
