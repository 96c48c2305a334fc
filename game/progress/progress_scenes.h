// The scenes of this subsystem, built in code: the main menu, the map ("GameMenu") and the placeholder
// level ("Sample"); and the driver command "map" that reports what the map shows.
//
// Sections
//   1. Layout       - positions of the map and menu pictures, read from the "Data/MapLayout" resource.
//   2. Registration - the scene builders, the boot hand-over, the driver command.
//
// Every object a controller field points at is named after the field (house1Image, menuRestart, ...), and
// the main menu's play control is "PlayButton", so tests and tools find them by name.
#pragma once

#include <array>
#include <vector>

#include "platform/engine.h"
#include "platform/result.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. Layout
// ---------------------------------------------------------------------------------------------------------

// Centres of the pictures in 1920 x 1080 reference pixels, origin top left.
struct MapLayout {
  std::array<lumo::Vector2, 8> icons{};
  std::array<lumo::Vector2, 8> markers{};
  std::vector<std::vector<lumo::Vector2>> segments;  // seven lists of dot centres
  lumo::Vector2 tickOffset{78, 78};
  lumo::Vector2 restartButton{1750, 170};
  lumo::Vector2 restartPanel{960, 540};
  lumo::Vector2 startOver{770, 570};
  lumo::Vector2 keepProgress{1150, 570};
  lumo::Vector2 devPanel{960, 540};
  lumo::Vector2 title{960, 250};
  lumo::Vector2 playButton{960, 640};
  lumo::Vector2 lumo{470, 760};

  // The layout of the resource; when it is missing or damaged the error is logged and the pictures are set
  // out on a plain grid, so the map still works.
  static MapLayout Load();
  // Parses the JSON text; a failure naming the key that is wrong when it is not a complete layout.
  static lumo::Result<MapLayout> Parse(std::string_view text);
  // The grid used when no layout can be read.
  static MapLayout Fallback();
};

// ---------------------------------------------------------------------------------------------------------
// 2. Registration
// ---------------------------------------------------------------------------------------------------------

// Whether the boot scene hands over to the main menu from here (until the scene loader's start-up does).
enum class BootHandOver { No, Yes };

// Adds "MainMenu", "GameMenu" and "Sample" to the build, and the driver command "map".
void RegisterProgressScenes(lumo::Engine& engine, BootHandOver hand_over);

// The scene builders (tests build them directly).
void BuildMainMenuScene();
void BuildGameMenuScene();
void BuildSampleScene();

}  // namespace game
