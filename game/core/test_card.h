// The test card: a small scene that shows the drawing, text and input paths work end to end on a real
// display - Lumo himself as a world sprite, a title text and a round button that springs (a punch of its
// scale) and logs "TestCard: button pressed" when pressed. Reached with `lumo --scene TestCard`.
//
// Layout (at any screen size; the canvas is designed for 1920x1080 and expands):
//   - camera "Main Camera": a sky-blue background (kBackground), orthographic size 5;
//   - sprite "Lumo" (Pictures/TestCard/Lumo) left of the centre, at world (-3, 0);
//   - canvas "TestCard" with "Title" (a text at the top) and "Button" (Pictures/UI/ButtonRound, 256 x 256)
//     right of the centre.
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace game {

// The scene's name in the build.
inline constexpr std::string_view kTestCardScene = "TestCard";

// The camera's background colour (what a screenshot shows where nothing is drawn).
inline constexpr lumo::Color kTestCardBackground{0.55f, 0.82f, 0.98f, 1.0f};

// Adds the "TestCard" scene to the end of the build list (after the game's own, so their indices stay).
void RegisterTestCard(lumo::Engine& engine);

}  // namespace game
