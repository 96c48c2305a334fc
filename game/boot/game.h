// The game's entry into the program: the one call the app makes to register the game's scenes and its
// start-up functions with the engine, before booting it.
#pragma once

namespace lumo {
class Engine;
}

namespace game {

// Registers every scene of the game (the boot scene "InitScene" is index 0) and the start-up functions.
void RegisterGame(lumo::Engine& engine);

}  // namespace game
