// The scenes of this subsystem, built in code: the main menu and the map ("GameMenu"); and their
// registration with the driver command "map" that reports what the map shows. Each scene is built in its
// own file (main_menu_scene.cpp, map_scene.cpp). The level ("Sample") is the activities' own.
//
// Every object a controller field points at is named after the field (house1Image, menuRestart, ...), and
// the main menu's play control is "PlayButton", so tests and tools find them by name.
#pragma once

#include "platform/engine.h"

namespace game {

// Whether the boot scene hands over to the main menu from here (until the scene loader's start-up does).
enum class BootHandOver { No, Yes };

// Adds "MainMenu", "GameMenu" and an empty "Sample" (the level replaces it) to the build, and the driver
// command "map".
void RegisterProgressScenes(lumo::Engine& engine, BootHandOver hand_over);

// The scene builders (tests build them directly).
void BuildMainMenuScene();
void BuildGameMenuScene();

}  // namespace game
