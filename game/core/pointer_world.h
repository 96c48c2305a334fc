// Where the pointer is in the world, for the cards' things a child drags about.
#pragma once

#include <optional>

#include "platform/input.h"
#include "platform/render.h"

namespace game {

// The pointer's point in the world `depth` units in front of the main camera; none without a camera.
inline std::optional<lumo::Vector3> PointerWorld(float depth = 10) {
  lumo::Camera* camera = lumo::Camera::main();
  if (!camera) return std::nullopt;
  const lumo::ScreenPoint mouse = lumo::Input::MousePosition();
  return camera->ScreenToWorldPoint(lumo::Vector3(static_cast<float>(mouse.x), static_cast<float>(mouse.y), depth));
}

}  // namespace game
