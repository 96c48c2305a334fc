/*
 * Runs routines on one of two hosts, a persistent agent or a component of the current scene, and
 * supplies the Wait routine that pairs a delay with a callback. Every Start form ends in the
 * shared_ptr overload, which offers the routine to the editor bridge first and then picks or
 * creates the host. The scene host is shared through g_on_scene, which is filled on demand and
 * emptied when that component is destroyed. Stopping looks at both hosts but creates neither.
 */
#include "framework/foundation/coroutine_handler.h"

#include "framework/foundation/editor_bridge.h"
#include "framework/foundation/utils.h"

namespace kelo {

namespace {
lumo::Ref<CoroutineHandler::ForThisScene> g_on_scene;
}

void CoroutineHandler::ForThisScene::OnDestroy() {
  // Only the registered runner may clear the reference. Otherwise an old runner destroyed late
  // would wipe out the one that has replaced it.
  if (g_on_scene.get() == this) g_on_scene.Reset();
}

// ---------------------------------------------------------------------------------------------------------
// WaitRealtime
// ---------------------------------------------------------------------------------------------------------

CoroutineHandler::WaitRealtime::WaitRealtime(double time) : delay(time) { Reset(); }

// True means "keep waiting": created at second 10 with a delay of 2, it answers true until the
// clock reaches 12.
bool CoroutineHandler::WaitRealtime::MoveNext() { return lumo::Time::realtimeSinceStartup() < waitTime; }

void CoroutineHandler::WaitRealtime::Reset() { waitTime = lumo::Time::realtimeSinceStartup() + delay; }

// ---------------------------------------------------------------------------------------------------------
// Wait
// ---------------------------------------------------------------------------------------------------------

CoroutineHandler::Wait::Wait(lumo::Yield instruction_, std::function<void()> callback_, Repeat repeating_)
    : instruction(std::move(instruction_)), callback(std::move(callback_)), repeating(repeating_) {}

CoroutineHandler::Wait::Wait(double delay, std::function<void()> callback_, Repeat repeating_, TimeMode time)
    : callback(std::move(callback_)), repeating(repeating_) {
  // The real-time deadline is fixed when this object is built, so time spent before the Wait is
  // started counts towards the delay.
  if (time == TimeMode::Realtime)
    instruction = lumo::Yield(std::make_shared<WaitRealtime>(delay));
  else
    instruction = lumo::WaitForSeconds{delay};
}

bool CoroutineHandler::Wait::MoveNext() {
  // Each wait takes two steps. The first call only sets callAction and returns true, so the runner
  // waits on Current(). The next call comes after that wait and runs the callback. A repeating
  // Wait leaves the flag set and returns true again, so from then on each call both fires and
  // begins the next wait.
  if (callAction) {
    if (callback) {
      try {
        callback();
      } catch (...) {
        Utils::LogException(std::current_exception(), "CoroutineHandler");
      }
    }
    if (repeating == Repeat::Once) return false;
    // A WaitRealtime keeps its passed deadline, so without this reset a repeating call would stop
    // waiting after the first round.
    ResetInstruction();
  }
  callAction = true;
  return true;
}

void CoroutineHandler::Wait::ResetInstruction() {
  // A nested routine is asked to start over; one that cannot is yielded as it is. An engine wait needs no
  // reset: yielding it again waits the same time again.
  if (lumo::Enumerator* nested = instruction.Nested()) {
    try {
      nested->Reset();
    } catch (...) {
    }
  }
}

void CoroutineHandler::Wait::Reset() {
  // With the flag cleared too, the next step waits again before calling back.
  ResetInstruction();
  callAction = false;
}

// ---------------------------------------------------------------------------------------------------------
// Runners
// ---------------------------------------------------------------------------------------------------------

CoroutineHandler::ForThisScene* CoroutineHandler::coroutinesOnScene() { return g_on_scene.get(); }

CoroutineHandler::ForThisScene* CoroutineHandler::SceneRunner() {
  // The reference also reads empty after the old runner was destroyed with its scene, so the next
  // request builds a new one in the scene then active.
  if (!g_on_scene) {
    lumo::GameObject* object = lumo::GameObject::Create("CoroutineOnScene");
    g_on_scene = object->AddComponent<ForThisScene>();
  }
  return g_on_scene.get();
}

CoroutineHandler* CoroutineHandler::PersistentRunner() {
  // Must come before Instance(), so that a missing agent is made first.
  CheckAgent();
  return Instance();
}

lumo::RoutineHandle CoroutineHandler::Start(std::shared_ptr<lumo::Enumerator> routine, RunOn on) {
  if (!routine) return {};
  // When the bridge takes the routine, no host is created and the caller gets an empty handle,
  // which Stop ignores.
  if (EditorBridge::StartCoroutineIfNotPlaying(routine)) return {};
  // Only the chosen branch is evaluated, so starting on one runner does not create the other.
  lumo::Behaviour* host = on == RunOn::Scene ? static_cast<lumo::Behaviour*>(SceneRunner())
                                             : static_cast<lumo::Behaviour*>(PersistentRunner());
  if (!host) return {};
  return host->StartCoroutine(std::move(routine));
}

lumo::RoutineHandle CoroutineHandler::Start(lumo::Routine routine, RunOn on) {
  return Start(std::make_shared<lumo::Routine>(std::move(routine)), on);
}

lumo::RoutineHandle CoroutineHandler::Start(lumo::Yield instruction, std::function<void()> callback, RunOn on,
                                            Repeat repeating) {
  return Start(std::make_shared<Wait>(std::move(instruction), std::move(callback), repeating), on);
}

lumo::RoutineHandle CoroutineHandler::StartOnScene(std::shared_ptr<lumo::Enumerator> routine) {
  return Start(std::move(routine), RunOn::Scene);
}

lumo::RoutineHandle CoroutineHandler::StartOnScene(lumo::Routine routine) {
  return Start(std::move(routine), RunOn::Scene);
}

void CoroutineHandler::Stop(const lumo::RoutineHandle& handle) {
  if (!handle.WasStarted()) return;
  // The handle does not say which host runs it, so both are asked. SceneRunner() is avoided here
  // because it would create a host just to stop something on it.
  if (CoroutineHandler* persistent = Instance()) persistent->StopCoroutine(handle);
  if (ForThisScene* scene = g_on_scene.get()) scene->StopCoroutine(handle);
}

void CoroutineHandler::StopAllOnScene() {
  if (ForThisScene* scene = g_on_scene.get()) scene->StopAllCoroutines();
}

std::shared_ptr<CoroutineHandler::Wait> CoroutineHandler::InstructionCallback(lumo::Yield instruction,
                                                                              std::function<void()> callback,
                                                                              Repeat repeating) {
  return std::make_shared<Wait>(std::move(instruction), std::move(callback), repeating);
}

void CoroutineHandler::ResetForTests() {
  g_on_scene.Reset();
  ResetAgentForTests();
}

}  // namespace kelo
