// Small helpers of rectangle layout.
#pragma once

#include <initializer_list>

#include "platform/engine.h"

namespace kelo {

class RectTransformUtils {
 public:
  // Moves the pivot to the centre and shifts the anchored position by (0.5 − old pivot) × size × local
  // scale, so that the rectangle stays where it was.
  static void CenterPivot(lumo::RectTransform* rt);
  // Component-wise product of the vectors, starting from (1, 1).
  static lumo::Vector2 MultiplyV2(std::initializer_list<lumo::Vector2> items);
};

}  // namespace kelo
