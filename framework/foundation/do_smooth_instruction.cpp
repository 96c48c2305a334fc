/*
 * Moves a number or a vector towards a target at constant speed, one step per MoveNext, and
 * reports each new value to the change callback. Both kinds share the same vector fields; a number
 * uses only x. On arrival MoveNext either prepares the next loop or runs the completion actions
 * and ends.
 */
#include "framework/foundation/do_smooth_instruction.h"

#include <cmath>

namespace kelo {

namespace {
float Distance(lumo::Vector3 a, lumo::Vector3 b) {
  float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
bool Same(lumo::Vector3 a, lumo::Vector3 b) {
  float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  // Compares squared lengths, so 1e-10 means a distance of 1e-5, the same limit MoveNext uses for
  // snapping to the target.
  return dx * dx + dy * dy + dz * dz < 1e-10f;
}
}  // namespace

DoSmoothInstruction::DoSmoothInstruction(float current_, float target_, float duration,
                                         std::function<void(float)> onChange)
    : changeFloat(std::move(onChange)) {
  startValue = {current_, 0, 0};
  target = {target_, 0, 0};
  if (duration > 0) {
    current = {current_, 0, 0};
    // Speed in units per second: going from 0 to 10 in 2 seconds gives 5.
    multiplier = std::fabs(target_ - current_) / duration;
  } else {
    current = target;
    multiplier = 0;
  }
}

DoSmoothInstruction::DoSmoothInstruction(lumo::Vector3 current_, lumo::Vector3 target_, float duration,
                                         std::function<void(lumo::Vector3)> onChange)
    : changeVector(std::move(onChange)) {
  startValue = current_;
  target = target_;
  if (duration > 0) {
    current = current_;
    multiplier = Distance(current_, target_) / duration;
    likeVector = true;
  } else {
    current = target_;
  }
}

DoSmoothInstruction& DoSmoothInstruction::OnComplete(std::function<void()> action) {
  if (action) complete.push_back(std::move(action));
  return *this;
}

DoSmoothInstruction& DoSmoothInstruction::SetUnscaleTime(bool unscaled) {
  unscaledTime = unscaled;
  return *this;
}

DoSmoothInstruction& DoSmoothInstruction::SetLoop(int loopCount_, bool likeYoyo_) {
  // Stores the passes left after the first, so 3 becomes 2. A negative count is kept, never
  // reaches zero and loops until stopped.
  loopCount = loopCount_ > 0 ? loopCount_ - 1 : loopCount_;
  likeYoyo = likeYoyo_;
  return *this;
}

DoSmoothInstruction& DoSmoothInstruction::From() {
  // A movement built as 0 to 10 now runs from 10 to 0. The speed stays valid because the distance
  // is unchanged.
  std::swap(current, target);
  // Loops restart from (or reverse towards) where the movement now begins.
  startValue = current;
  return *this;
}

bool DoSmoothInstruction::MoveNext() {
  if (multiplier != 0) {
    double dt = unscaledTime ? lumo::Time::unscaledDeltaTime() : lumo::Time::deltaTime();
    float d = static_cast<float>(dt) * multiplier;
    if (likeVector) {
      float left = Distance(current, target);
      // Snapping prevents overshoot and keeps the division below away from a zero distance.
      if (d >= left || left < 1e-5f) {
        current = target;
      } else {
        float k = d / left;
        current = {current.x + (target.x - current.x) * k, current.y + (target.y - current.y) * k,
                   current.z + (target.z - current.z) * k};
      }
    } else {
      float left = std::fabs(target.x - current.x);
      if (d >= left)
        current.x = target.x;
      else
        current.x += target.x > current.x ? d : -d;
    }
  }
  // Reported before the arrival check, so listeners receive the final value before any completion
  // action runs.
  if (changeFloat) changeFloat(current.x);
  if (changeVector) changeVector(current);
  if (!Same(current, target)) return true;
  if (loopCount == 0) {
    for (auto& c : complete) c();
    return false;
  }
  if (likeYoyo) {
    // Swaps the ends for the way back: after 0 to 10, the start is 10 and the target 0. Each
    // direction uses up one loop.
    lumo::Vector3 old_start = startValue;
    startValue = current;
    target = old_start;
  } else {
    current = startValue;
  }
  if (loopCount > 0) --loopCount;
  return true;
}

}  // namespace kelo
