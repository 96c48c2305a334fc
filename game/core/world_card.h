// The world card: a small outdoor scene that shows the 2D world kinds working together - skeletons on
// tracks, touch gestures, colliders with their mouse messages and particles - the way the locations will use
// them. Reached with `lumo --scene WorldCard`.
//
// Layout (world units; the camera shows 19.2 x 10.8 of them at 1920x1080, 100 pixels per unit):
//   - camera "Main Camera" at (0, 0, -10), orthographic size 5.4, a sky-blue background; "Sun", two clouds
//     and "Grass" (the meadow) behind everything;
//   - skeleton "TestArm" (Skeletons/TestArm) on the left, waving ("Wave", looping);
//   - skeleton "Lumo" (Skeletons/Lumo): walks in from the right ("Walk", 2 s), stands ("Idle1"), talks at 4 s
//     ("SayCycle" for 2 s), then stands again. A touch that starts on him plays "Happy" once and queues
//     "Idle1"; the "Hop" event at the top of the jump bursts "Stars" (20 yellow stars) at his head;
//   - sprite "DragBox", a toy ball that follows the pointer while pressed (OnMouseDown / Drag / Up);
//   - canvas "WorldCard" with the button "BurstButton", which plays "Stars".
// Log lines: "WorldCard: start|end|complete <animation>" and "WorldCard: event <name>" (Lumo's track 0),
// "WorldCard: drag start", "WorldCard: dropped at X Y".
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace game {

// The scene's name in the build.
inline constexpr std::string_view kWorldCardScene = "WorldCard";

// The sky (the camera's background colour).
inline constexpr lumo::Color kWorldCardSky{0.561f, 0.827f, 1.0f, 1.0f};

// Adds the "WorldCard" scene to the end of the build list.
void RegisterWorldCard(lumo::Engine& engine);

}  // namespace game
