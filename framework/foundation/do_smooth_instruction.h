// DoSmoothInstruction: a routine that moves a value towards a target at constant speed, frame by frame,
// reporting the value after each step; with loops, restarting or reversing (yoyo) at each end.
//
// The speed is fixed at construction (distance / duration) and kept for every loop. A duration of 0 or
// less jumps to the target on the first step.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine.h"

namespace kelo {

class DoSmoothInstruction : public lumo::Enumerator {
 public:
  DoSmoothInstruction(float current, float target, float duration, std::function<void(float)> onChange);
  DoSmoothInstruction(lumo::Vector3 current, lumo::Vector3 target, float duration,
                      std::function<void(lumo::Vector3)> onChange);

  // Adds an action called once at the end (several may be chained).
  DoSmoothInstruction& OnComplete(std::function<void()> action);
  // Real-time steps instead of game time.
  DoSmoothInstruction& SetUnscaleTime(bool unscaled);
  // Runs `loopCount` times in all (0: once, negative: endless); with `likeYoyo` each run reverses.
  DoSmoothInstruction& SetLoop(int loopCount, bool likeYoyo);
  // Swaps the current value and the target; the start becomes the new current value.
  DoSmoothInstruction& From();

  bool MoveNext() override;
  const lumo::Yield& Current() const override { return current_yield_; }
  // Does nothing.
  void Reset() override {}

  lumo::Vector3 startValue{};
  lumo::Vector3 current{};
  lumo::Vector3 target{};
  float multiplier = 0;
  bool likeVector = false;
  bool unscaledTime = false;
  int loopCount = 0;
  bool likeYoyo = false;
  std::vector<std::function<void()>> complete;
  std::function<void(float)> changeFloat;
  std::function<void(lumo::Vector3)> changeVector;

 private:
  lumo::Yield current_yield_;
};

}  // namespace kelo
