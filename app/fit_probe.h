// The driver's look at how the scene fits the screen: the "fit" and "safe_area" commands.
//
// "fit" answers the size, the shape, the safe area, the camera's view, the scene cover and an audit of the
// scene as it stands:
//   stretched     pictures drawn off their aspect: a simple or filled image more than 1 % off its sprite's
//                 aspect without preserveAspect, a sprite renderer with a non-uniform world scale (objects
//                 a tween is moving aside);
//   outside_safe  pressable UI objects not wholly inside the safe area;
//   uncovered     whether part of a screen edge lies under no picture (plain colours do not count).
#pragma once

#include <array>
#include <optional>

#include "platform/json.h"

namespace app {

lumo::Json FitState();
// {"insets":[L,T,R,B]} or {"insets":null}; answers the safe area.
lumo::Json SafeAreaCommand(const lumo::Json& request);
// The insets as the safe area they leave on a screen; throws std::runtime_error when they leave none.
void ApplySafeAreaInsets(std::optional<std::array<float, 4>> insets);
// [x, y, w, h] of the safe area now (pixels, top-left origin).
lumo::Json SafeAreaJson();

}  // namespace app
