// The main menu's start-up, and the placeholder level scene.
//
// Sections
//   1. MainMenuController - loads progress and starts the music when the main menu opens.
//   2. SamplePlaceholder  - names the chosen location (from the text tables); a tap, the back button or the
//                           back key returns to the map.
#pragma once

#include <string>

#include "platform/engine.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. MainMenuController
// ---------------------------------------------------------------------------------------------------------

class MainMenuController final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "MainMenuController"; }

  // Music of the menu.
  std::string BackMusic = "GameBackground";
  // The menu plays its music at half volume (not written to the preferences).
  static constexpr float kMenuMusicVolume = 0.5f;

  // Reads the progress, starts the music, lowers it.
  void Start() override;
  // The play control: on to the map.
  void Play();
};

// ---------------------------------------------------------------------------------------------------------
// 2. SamplePlaceholder
// ---------------------------------------------------------------------------------------------------------

// Stands in for the toy-search level until it exists.
class SamplePlaceholder final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SamplePlaceholder"; }

  // Back to the map (a tap anywhere, the back button, or the back key).
  void Back();
  void Update() override;
};

// The text-table key of location `index`'s name ("loc_kid_room", ...; "" outside 0..7).
std::string_view LocationTextKey(int index);
// The child-facing name of location `index` in the current language ("" outside 0..7).
std::string LocationTitle(int index);

}  // namespace game
