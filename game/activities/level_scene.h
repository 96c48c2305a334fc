// The toy-search level scene "Sample": camera, level controller, the nine puzzle templates built from one
// table, star bursts, album, background and the home button; and the driver's level commands.
#pragma once

#include <array>
#include <string_view>

#include "platform/engine.h"

namespace game {

// One toy of a location: its object name (also its picture folder) and its voice name.
struct ToyFacts {
  std::string_view name;   // "Ball": Pictures/Toys/Ball/...
  std::string_view voice;  // "ball": "lu-<place>-ball" and "lu-<place>-ball-hint"
  bool foundLine = true;   // the spyglass has no found line
};

// One puzzle template per location (0..7), by the map's order.
struct PuzzleFacts {
  std::string_view name;   // template and object name, one of PlaygroundController::kNames
  std::string_view place;  // the voice ids' place
  std::array<ToyFacts, 3> toys;
  std::array<lumo::Vector2, 3> homes;  // where each picture starts, in world units
};

extern const std::array<PuzzleFacts, 8> kPuzzles;

// Silhouette places on the shelf, and the orders of the two layouts.
inline constexpr lumo::Vector3 kTablePosition{0, 4.25f, 0.2f};
inline constexpr std::array<lumo::Vector2, 3> kShelfPlaces = {{{-4, 4.25f}, {0, 4.25f}, {4, 4.25f}}};
inline constexpr std::array<std::array<int, 3>, 2> kLayouts = {{{0, 1, 2}, {2, 0, 1}}};

// The template of puzzle `index` (0..7 a location, 8 the introduction).
lumo::Template PuzzleTemplate(int index);
void BuildLevelScene();
// Registers "Sample" and the driver's `level` and `difficulty` commands.
void RegisterLevelScene(lumo::Engine& engine);

}  // namespace game
