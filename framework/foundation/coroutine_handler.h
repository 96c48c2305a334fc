// The framework's routine runners and the wait-then-call routine.
//
// Ownership. A routine started here is owned by the engine's runner on a host component; the caller keeps
// a RoutineHandle that only observes and can stop it. There are two hosts:
//   - the persistent runner: the CoroutineHandler agent on the service host object, alive for the whole
//     run, so its routines survive every scene change;
//   - the scene runner: a CoroutineHandler::ForThisScene component on a plain object "CoroutineOnScene" made
//     in the active scene on first use. It dies with its scene, and every routine on it stops then, without
//     calling anything back.
// A Wait calls its callback after each wait; a failure of the callback is logged with the prefix
// "CoroutineHandler" and does not end the routine.
#pragma once

#include <functional>
#include <memory>

#include "framework/foundation/agent_object.h"
#include "platform/engine.h"

namespace kelo {

// Which runner a routine goes to.
enum class RunOn { Persistent, Scene };
// Whether a Wait calls back once or after every wait.
enum class Repeat { Once, Repeating };
// Which clock a timed wait counts.
enum class TimeMode { Scaled, Realtime };

class CoroutineHandler : public AgentObject<CoroutineHandler> {
 public:
  std::string_view TypeName() const override { return "CoroutineHandler"; }

  // The scene-bound runner.
  class ForThisScene : public lumo::Behaviour {
   public:
    std::string_view TypeName() const override { return "CoroutineHandler.ForThisScene"; }
    void OnDestroy() override;
  };

  // Waits `delay` seconds of real time from its creation (or Reset), resuming once per frame.
  class WaitRealtime : public lumo::Enumerator {
   public:
    explicit WaitRealtime(double time);
    bool MoveNext() override;
    const lumo::Yield& Current() const override { return current_; }
    void Reset() override;
    double delay = 0;
    double waitTime = 0;

   private:
    lumo::Yield current_;
  };

  // Waits for `instruction`, then calls `callback`; with Repeat::Repeating waits and calls again until
  // stopped. The first step only waits.
  class Wait : public lumo::Enumerator {
   public:
    Wait(lumo::Yield instruction, std::function<void()> callback, Repeat repeating = Repeat::Once);
    // `delay` seconds of scaled game time, or of real time.
    Wait(double delay, std::function<void()> callback, Repeat repeating = Repeat::Once,
         TimeMode time = TimeMode::Scaled);
    bool MoveNext() override;
    const lumo::Yield& Current() const override { return instruction; }
    // Resets the instruction and clears callAction.
    void Reset() override;

    lumo::Yield instruction;
    std::function<void()> callback;
    Repeat repeating = Repeat::Once;
    bool callAction = false;

   private:
    void ResetInstruction();
  };

  // Starts a routine on the persistent runner (default) or the scene runner, made if missing. An empty
  // handle for an absent routine.
  static lumo::RoutineHandle Start(std::shared_ptr<lumo::Enumerator> routine, RunOn on = RunOn::Persistent);
  static lumo::RoutineHandle Start(lumo::Routine routine, RunOn on = RunOn::Persistent);
  // Starts Wait(instruction, callback, repeating). Note the default: this form binds to the scene.
  static lumo::RoutineHandle Start(lumo::Yield instruction, std::function<void()> callback, RunOn on = RunOn::Scene,
                                   Repeat repeating = Repeat::Once);
  // Start(routine, RunOn::Scene).
  static lumo::RoutineHandle StartOnScene(std::shared_ptr<lumo::Enumerator> routine);
  static lumo::RoutineHandle StartOnScene(lumo::Routine routine);
  // Stops the routine on whichever runner has it (nothing for an empty or ended handle).
  static void Stop(const lumo::RoutineHandle& handle);
  // Stops every routine of the scene runner, if it exists.
  static void StopAllOnScene();
  // A new Wait, not started.
  static std::shared_ptr<Wait> InstructionCallback(lumo::Yield instruction, std::function<void()> callback,
                                                   Repeat repeating = Repeat::Once);

  // The scene runner, or nullptr (does not make it).
  static ForThisScene* coroutinesOnScene();
  // The scene runner, made if missing.
  static ForThisScene* SceneRunner();
  // The persistent runner, made if missing.
  static CoroutineHandler* PersistentRunner();

  // Tests: forget both runners.
  static void ResetForTests();
};

}  // namespace kelo
