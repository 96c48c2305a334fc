// Small extensions of routine handles.
#pragma once

#include <functional>

#include "framework/foundation/coroutine_handler.h"

namespace kelo {

class CoroutineExtensions {
 public:
  // Stops the routine (CoroutineHandler::Stop).
  static void Kill(const lumo::RoutineHandle& handle) { CoroutineHandler::Stop(handle); }
  // Calls `complete` once the routine has ended; answers the handle of the waiting routine.
  static lumo::RoutineHandle OnComplete(const lumo::RoutineHandle& handle, std::function<void()> complete,
                                        RunOn on = RunOn::Scene) {
    return CoroutineHandler::Start(lumo::Yield(handle), std::move(complete), on, Repeat::Once);
  }
};

}  // namespace kelo
