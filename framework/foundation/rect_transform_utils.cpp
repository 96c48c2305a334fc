/*
 * Recentres a rectangle's pivot and offsets its anchored position to match.
 */
#include "framework/foundation/rect_transform_utils.h"

namespace kelo {

void RectTransformUtils::CenterPivot(lumo::RectTransform* rt) {
  if (!rt) return;
  lumo::Vector2 old = rt->pivot();
  lumo::Rect r = rt->rect();
  lumo::Vector3 s = rt->localScale();
  // With pivot (0, 0), size 200 by 100 and scale (2, 1), the shift is (0.5 × 200 × 2, 0.5 × 100 ×
  // 1) = (200, 50).
  lumo::Vector2 shift = MultiplyV2({{0.5f - old.x, 0.5f - old.y}, {r.width, r.height}, {s.x, s.y}});
  rt->SetPivot({0.5f, 0.5f});
  lumo::Vector2 p = rt->anchoredPosition();
  rt->SetAnchoredPosition({p.x + shift.x, p.y + shift.y});
}

lumo::Vector2 RectTransformUtils::MultiplyV2(std::initializer_list<lumo::Vector2> items) {
  lumo::Vector2 out{1, 1};
  for (const lumo::Vector2& v : items) out = {out.x * v.x, out.y * v.y};
  return out;
}

}  // namespace kelo
