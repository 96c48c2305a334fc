/*
 * Queues the foundation's start-up functions with the engine and clears its stored state between
 * tests. Registration only stores closures; the engine runs them later in their phases. Each
 * closure logs its name, passes the guard if it has one, then calls its function. Settings load in
 * the earlier phase, so the guarded functions after the first scene find the switch already set.
 */
#include "framework/foundation/kelo_boot.h"

#include "framework/foundation/application_event_agent.h"
#include "framework/foundation/awake_static.h"
#include "framework/foundation/buffer_manager.h"
#include "framework/foundation/coroutine_handler.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/kelo_settings.h"
#include "framework/foundation/key_listener.h"
#include "framework/foundation/next_frame_call.h"
#include "framework/foundation/orientation_monitor.h"
#include "framework/foundation/pause_manager.h"
#include "framework/foundation/service_container.h"
#include "framework/foundation/tween_init.h"
#include "platform/app.h"
#include "platform/tween.h"

namespace kelo {

void AddStartup(lumo::Engine& engine, lumo::StartupPhase phase, std::string name, StartupGuard guard,
                std::function<void()> fn) {
  // The closure holds its own name and function, since it runs after this call's parameters are
  // gone.
  engine.AddStartup(phase, name, [name, guard, fn = std::move(fn)] {
    // Logged ahead of the guard, so a skipped function still shows in the log.
    lumo::Log::Info("Start-up: " + name);
    // The guard reads the switch, which loads the settings record first if nobody has yet.
    if (guard == StartupGuard::Guarded) AwakeStatic::Done(typeid(void));
    // Calling an empty std::function would throw, so an empty one only logs its line.
    if (fn) fn();
  });
}

void RegisterFoundation(lumo::Engine& engine) {
  NextFrameCall::SetMainThread();
  lumo::InstallTweens(engine);
  // Work queued from other threads before any main-thread use still gets an agent to run it.
  engine.AddHook(
      lumo::FramePhase::PreUpdate, [] { NextFrameCall::EnsureAgentForPending(); }, -100);

  // Unguarded because this load is what sets the switch that guards read.
  AddStartup(engine, lumo::StartupPhase::BeforeSceneLoad, "KeloSettings.Load", StartupGuard::Unguarded,
             [] { KeloSettings::settings(); });
  AddStartup(engine, lumo::StartupPhase::AfterSceneLoad, "PauseManager.StaticAwake", StartupGuard::Guarded,
             [] { PauseManager::StaticAwake(); });
  AddStartup(engine, lumo::StartupPhase::AfterSceneLoad, "TweenInit.InitDefault", StartupGuard::Guarded,
             [] { TweenInit::InitDefault(); });
}

// Dropping the settings record makes the next settings() call load it again.
void ResetFoundationForTests() {
  KeloSettings::ResetForTests();
  AwakeStatic::ResetForTests();
  KeloDebugExtensions::ResetForTests();
  ApplicationEventAgent::ResetForTests();
  CoroutineHandler::ResetForTests();
  NextFrameCall::ResetForTests();
  PauseManager::ResetForTests();
  TweenInit::ResetForTests();
  KeyListener::ResetForTests();
  OrientationMonitor::ResetForTests();
  BufferManager::ResetForTests();
  ServiceContainer::ResetForTests();
}

}  // namespace kelo
