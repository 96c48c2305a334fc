// One-shot and repeating delayed calls in game or real time, on the persistent or the scene runner.
//
// `undestroyable` calls (the default of DelayedCall and DelayedCallScaled) run on the persistent runner and
// survive scene changes; the others (the default of Invoke and InvokeRepeating) run on the scene runner and
// are dropped, without calling back, when the scene goes. Argument errors are thrown to the caller:
// ArgumentNullException for an absent callback, ArgumentException "cannot be zero" for a repeat rate that is
// not positive.
#pragma once

#include <functional>

#include "framework/foundation/coroutine_handler.h"

namespace kelo {

class DelayedCallHandler {
 public:
  // Calls `callback` once after `t` seconds of real time.
  static lumo::RoutineHandle DelayedCall(std::function<void()> callback, double t, RunOn on = RunOn::Persistent);
  // The same in scaled game time.
  static lumo::RoutineHandle DelayedCallScaled(std::function<void()> callback, double t, RunOn on = RunOn::Persistent);
  // Stops a delayed call.
  static void StopDelayedCall(const lumo::RoutineHandle& handle);
  // Calls `callback` after `time` seconds; a time shorter than the current frame (or none at all) queues it for the
  // next NextFrameCall run and answers an empty handle. `any` is the object the call is made for (unused).
  static lumo::RoutineHandle Invoke(const void* any, std::function<void()> callback, double time,
                                    TimeMode clock = TimeMode::Scaled, RunOn on = RunOn::Scene);
  // Calls `callback` every `repeat_rate` seconds until stopped (or its runner goes).
  static lumo::RoutineHandle InvokeRepeating(const void* any, std::function<void()> callback, double repeat_rate,
                                             TimeMode clock = TimeMode::Scaled, RunOn on = RunOn::Scene);
};

}  // namespace kelo
