/*
 * Polls the back key every frame and routes it through Back(), which requests the map scene.
 */
#include "game/progress/sample_placeholder.h"

#include "game/progress/progress_services.h"
#include "platform/input.h"

namespace game {

void SamplePlaceholder::Back() { progress_services::SwitchToScene("GameMenu"); }

void SamplePlaceholder::Update() {
  if (lumo::Input::GetKeyDown(lumo::KeyCode::Escape)) Back();
}

}  // namespace game
