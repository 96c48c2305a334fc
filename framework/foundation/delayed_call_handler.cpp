/*
 * Turns delayed calls into Wait routines and hands them to CoroutineHandler, which owns them from
 * then on. The returned handle is what StopDelayedCall needs to cancel one. Invoke alone may
 * bypass the routines and use the next-frame queue.
 */
#include "framework/foundation/delayed_call_handler.h"

#include "framework/foundation/catched_exception.h"
#include "framework/foundation/next_frame_call.h"

namespace kelo {

lumo::RoutineHandle DelayedCallHandler::DelayedCall(std::function<void()> callback, double t, RunOn on) {
  return CoroutineHandler::Start(
      std::make_shared<CoroutineHandler::Wait>(t, std::move(callback), Repeat::Once, TimeMode::Realtime), on);
}

lumo::RoutineHandle DelayedCallHandler::DelayedCallScaled(std::function<void()> callback, double t, RunOn on) {
  return CoroutineHandler::Start(
      std::make_shared<CoroutineHandler::Wait>(t, std::move(callback), Repeat::Once, TimeMode::Scaled), on);
}

void DelayedCallHandler::StopDelayedCall(const lumo::RoutineHandle& handle) { CoroutineHandler::Stop(handle); }

lumo::RoutineHandle DelayedCallHandler::Invoke(const void* any, std::function<void()> callback, double time,
                                               TimeMode clock, RunOn on) {
  (void)any;
  if (!callback) throw ArgumentNullException("callback");
  // The frame time is compared whichever clock was chosen: at 0.033 s per frame, a time of 0.02
  // goes to the queue. Such a call cannot be cancelled through the empty handle returned.
  if (time <= 0 || time < lumo::Time::deltaTime()) {
    NextFrameCall::Add(Action(std::move(callback)));
    return {};
  }
  return CoroutineHandler::Start(
      std::make_shared<CoroutineHandler::Wait>(time, std::move(callback), Repeat::Once, clock), on);
}

lumo::RoutineHandle DelayedCallHandler::InvokeRepeating(const void* any, std::function<void()> callback,
                                                        double repeat_rate, TimeMode clock, RunOn on) {
  (void)any;
  if (!callback) throw ArgumentNullException("callback");
  // Written as a negation so that NaN is refused too; "repeat_rate <= 0" would let it pass.
  if (!(repeat_rate > 0)) throw ArgumentException("cannot be zero", "repeat_rate");
  return CoroutineHandler::Start(
      std::make_shared<CoroutineHandler::Wait>(repeat_rate, std::move(callback), Repeat::Repeating, clock), on);
}

}  // namespace kelo
