// NextFrameCall: the queue of actions run at the next update, the one door from other threads to the main
// thread.
//
// Add and AddOneTimeCall may be called from any thread: they take the queue's lock. The queue is run by the
// agent's per-frame update on the main thread: under the lock the queue moves into a buffer, then, outside
// the lock, the buffer's actions run in order. An action queued during a run goes to the queue and runs at
// the following update, never in the same run. A failing action is logged with the prefix "NextFrameCall"
// and the run goes on. The agent itself is only ever made on the main thread: a call from another thread
// leaves the action queued, and a per-frame hook (installed by RegisterFoundation) makes the agent on the
// main thread when work is pending and there is no agent yet.
//
// Action identity is that of Delegate (delegate.h): AddOneTimeCall and Contains compare the same function on
// the same object, or the same lambda delegate.
#pragma once

#include "framework/foundation/agent_object.h"
#include "framework/foundation/delegate.h"

namespace kelo {

class NextFrameCall : public AgentObject<NextFrameCall> {
 public:
  std::string_view TypeName() const override { return "NextFrameCall"; }

  // Queues the action for the next run. An absent action is refused with the error
  // "NextFrameCall Please remove call to empty Action".
  static void Add(Action action);
  // Queues the action unless an equal one is queued.
  static void AddOneTimeCall(Action action);
  // Whether an equal action is queued.
  static bool Contains(const Action& action);
  // Queues one write of the preferences (any number of requests before the next run write once).
  static void SavePrefs();

  // True when the queue has entries.
  static bool pending();
  // Editor trace of every queued call; always false in the player.
  static bool debugMode;

  // Makes the agent if work is pending and there is none (main thread only; the frame hook calls this).
  static void EnsureAgentForPending();
  // Marks the calling thread as the main thread (RegisterFoundation does this; by default it is the
  // thread that started the program).
  static void SetMainThread();

  // Runs the queue (the agent's per-frame update).
  void Update() override;

  // Tests: empty the queue and forget the agent.
  static void ResetForTests();

 private:
  static void Queue(Action action, bool one_time);
};

}  // namespace kelo
