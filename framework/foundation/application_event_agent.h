// ApplicationEventAgent: relays the app's pause, focus and quit callbacks to safe events.
//
// Adding a handler makes sure the agent exists on the service host; removing never makes it. On quit the
// agent calls the quit handlers and then writes the preferences to storage, even when nobody listens.
#pragma once

#include "framework/foundation/agent_object.h"
#include "framework/foundation/safe_event.h"

namespace kelo {

class ApplicationEventAgent : public AgentObject<ApplicationEventAgent> {
 public:
  std::string_view TypeName() const override { return "ApplicationEventAgent"; }

  // The events (class-level).
  static SafeEvent<void(bool)>& applicationPause();
  static SafeEvent<void(bool)>& applicationFocus();
  static SafeEvent<void()>& applicationQuit();

  // Add (making the agent) and remove handlers. Add answers the handler's token (lambda handlers).
  static std::uint64_t AddOnPause(Delegate<void(bool)> handler);
  static void RemoveOnPause(const Delegate<void(bool)>& handler);
  static std::uint64_t AddOnFocus(Delegate<void(bool)> handler);
  static void RemoveOnFocus(const Delegate<void(bool)>& handler);
  static std::uint64_t AddOnQuit(Action handler);
  static void RemoveOnQuit(const Action& handler);

  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;

  // Tests: drop every handler and forget the agent.
  static void ResetForTests();
};

}  // namespace kelo
