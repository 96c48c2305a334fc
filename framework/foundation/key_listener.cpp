/*
 * Polls the watched keys and raises one shared event for each that went down in the frame. The key
 * list, event and probe are static, so they do not depend on the agent, which only supplies the
 * per-frame call. Adding or removing through the class's functions ends in recomputing whether the
 * agent must update; a change made straight through the returned references does not.
 */
#include "framework/foundation/key_listener.h"

namespace kelo {

namespace {
std::function<bool()> g_transition_probe;
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// KeyListener
// ---------------------------------------------------------------------------------------------------------

std::list<lumo::KeyCode>& KeyListener::keys_to_check() {
  static std::list<lumo::KeyCode> keys{lumo::KeyCode::Escape};
  return keys;
}

SafeEvent<void(lumo::KeyCode)>& KeyListener::on_key_pressed() {
  static SafeEvent<void(lumo::KeyCode)> e;
  return e;
}

void KeyListener::RefreshEnabled() {
  // With no agent this does nothing and makes none.
  if (KeyListener* a = Instance()) a->SetEnabled(on_key_pressed().Count() > 0 && !keys_to_check().empty());
}

std::uint64_t KeyListener::AddOnKeyPressed(Delegate<void(lumo::KeyCode)> handler) {
  // The agent must exist before the refresh below, which can only enable one that is already
  // there.
  CheckAgent();
  std::uint64_t token = on_key_pressed().Add(std::move(handler));
  RefreshEnabled();
  return token;
}

void KeyListener::RemoveOnKeyPressed(const Delegate<void(lumo::KeyCode)>& handler) {
  on_key_pressed().Remove(handler);
  RefreshEnabled();
}

void KeyListener::RemoveOnKeyPressed(std::uint64_t token) {
  on_key_pressed().Remove(token);
  RefreshEnabled();
}

void KeyListener::AddKey(lumo::KeyCode key, Delegate<void(lumo::KeyCode)> on_pressed) {
  auto& keys = keys_to_check();
  bool listed = false;
  // A key listed twice would be delivered twice for one press, because Update walks the whole
  // list.
  for (lumo::KeyCode k : keys) listed = listed || k == key;
  if (!listed) keys.push_back(key);
  if (on_pressed)
    AddOnKeyPressed(std::move(on_pressed));
  else
    RefreshEnabled();
}

void KeyListener::RemoveKey(lumo::KeyCode key) {
  keys_to_check().remove(key);
  RefreshEnabled();
}

void KeyListener::SetTransitionProbe(std::function<bool()> probe) { g_transition_probe = std::move(probe); }

void KeyListener::Update() {
  // A press during a transition is dropped, not queued: nothing here remembers it.
  if (g_transition_probe && g_transition_probe()) return;
  // A copy: handlers may add or remove keys.
  std::list<lumo::KeyCode> keys = keys_to_check();
  for (lumo::KeyCode k : keys)
    if (lumo::Input::GetKeyDown(k)) on_key_pressed().Invoke(k);
  RefreshEnabled();  // failing handlers may have been dropped
}

void KeyListener::ResetForTests() {
  keys_to_check() = {lumo::KeyCode::Escape};
  on_key_pressed().Clear();
  g_transition_probe = nullptr;
  ResetAgentForTests();
}

}  // namespace kelo
