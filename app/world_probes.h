// What the test driver tells about the 2D world: an object's screen rectangle from what it draws or its
// collider, the `world` and `particles` commands, and the world fields of `find`.
#pragma once

#include <array>
#include <optional>

#include "platform/json.h"
#include "platform/render.h"

namespace app {

// A world box seen through the main camera (the first camera when none is tagged): x, y, width, height in
// pixels from the top left. None without a camera.
std::optional<std::array<double, 4>> WorldBoxOnScreen(const lumo::Bounds& box);
// A world object's screen rectangle: its sprite, else its skeleton, else its collider box. None while it
// shows none of them.
std::optional<std::array<double, 4>> WorldScreenRect(const lumo::GameObject& object);
// The screen point a tap on the object aims at: its collider's centre; none without an enabled collider.
std::optional<std::array<double, 2>> ColliderCenterOnScreen(const lumo::GameObject& object);
// Adds `component_states`, and `collider` / `particles` when the object has them, to a `find` answer.
void AddWorldFields(const lumo::GameObject& object, lumo::Json& answer);
// Registers the `world` and `particles` driver commands.
void RegisterWorldCommands();

}  // namespace app
