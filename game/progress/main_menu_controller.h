// The main menu's start-up: loads progress and starts the music when the main menu opens; its play control
// leads on to the map.
#pragma once

#include <string>

#include "platform/engine.h"

namespace game {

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

}  // namespace game
