// KeyListener: hardware key presses, above all the back key (Escape), delivered as a safe event.
//
// Every handler receives every listed key that went down in a frame, in list order, and filters by key
// code itself. The agent runs its per-frame update only while it has handlers and listed keys. Presses are
// ignored while a scene transition runs; the scene loader tells this class how to ask (SetTransitionProbe).
#pragma once

#include <functional>
#include <list>

#include "framework/foundation/agent_object.h"
#include "framework/foundation/safe_event.h"
#include "platform/input.h"

namespace kelo {

class KeyListener : public AgentObject<KeyListener> {
 public:
  std::string_view TypeName() const override { return "KeyListener"; }

  // The keys watched (Escape from the start) and the event.
  static std::list<lumo::KeyCode>& keys_to_check();
  static SafeEvent<void(lumo::KeyCode)>& on_key_pressed();

  // Adds a handler (making and enabling the agent); answers its token for lambdas.
  static std::uint64_t AddOnKeyPressed(Delegate<void(lumo::KeyCode)> handler);
  // Removes a handler; with none left the agent stops updating.
  static void RemoveOnKeyPressed(const Delegate<void(lumo::KeyCode)>& handler);
  static void RemoveOnKeyPressed(std::uint64_t token);
  // Watches `key` (once) and optionally adds a handler.
  static void AddKey(lumo::KeyCode key, Delegate<void(lumo::KeyCode)> on_pressed = nullptr);
  // Stops watching `key`; with no keys left the agent stops updating.
  static void RemoveKey(lumo::KeyCode key);

  // How to ask whether a scene transition runs (the scene loader sets it; none: never).
  static void SetTransitionProbe(std::function<bool()> probe);

  void Update() override;

  // Tests: only Escape listed, no handlers, no probe, no agent.
  static void ResetForTests();

 private:
  static void RefreshEnabled();
};

}  // namespace kelo
