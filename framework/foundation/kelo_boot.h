// Start-up wiring of the foundation, and the one reset of every class-level store it keeps.
//
// The app calls RegisterFoundation(engine) before Engine::Boot(). It registers the foundation's start-up
// functions in their phases and the per-frame wiring the foundation needs:
//   before the first scene   "KeloSettings.Load"        loads the settings record (and with it the start-up
//                                                        switch) before any guarded function runs
//   after the first scene    "PauseManager.StaticAwake"  guarded
//                            "TweenInit.InitDefault"     guarded
// Other subsystems register theirs with AddStartup below, guarded or not. Each start-up function logs the
// line "Start-up: <name>" when it begins, so a run's log shows the order; a guarded one with the switch off
// throws SkipAwakeStatic and the engine's start-up runner logs "by Kelo Settings.".
#pragma once

#include <functional>
#include <string>

#include "platform/engine.h"

namespace kelo {

// Whether a start-up function stops when the settings turn static start-up off.
enum class StartupGuard { Unguarded, Guarded };

// Registers a start-up function of the framework or the game with the engine.
void AddStartup(lumo::Engine& engine, lumo::StartupPhase phase, std::string name, StartupGuard guard,
                std::function<void()> fn);

// Registers the foundation's start-up functions and frame hooks with `engine`.
void RegisterFoundation(lumo::Engine& engine);

// Tests: every class-level store of the foundation back to its state at program start (settings,
// start-up switch, host object and agents, events, queues, pause, keys, debug switches, variables).
void ResetFoundationForTests();

}  // namespace kelo
