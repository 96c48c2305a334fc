/*
 * Forwards the app's pause, focus and quit callbacks to class-level events. The Add calls make
 * sure of the agent first, since without a live component on the host no callback would be
 * relayed. The events live apart from the agent, so handlers outlast its destruction and are
 * served by the next one.
 */
#include "framework/foundation/application_event_agent.h"

#include "platform/prefs.h"

namespace kelo {

SafeEvent<void(bool)>& ApplicationEventAgent::applicationPause() {
  static SafeEvent<void(bool)> e;
  return e;
}
SafeEvent<void(bool)>& ApplicationEventAgent::applicationFocus() {
  static SafeEvent<void(bool)> e;
  return e;
}
SafeEvent<void()>& ApplicationEventAgent::applicationQuit() {
  static SafeEvent<void()> e;
  return e;
}

std::uint64_t ApplicationEventAgent::AddOnPause(Delegate<void(bool)> handler) {
  CheckAgent();
  return applicationPause().Add(std::move(handler));
}
void ApplicationEventAgent::RemoveOnPause(const Delegate<void(bool)>& handler) { applicationPause().Remove(handler); }
std::uint64_t ApplicationEventAgent::AddOnFocus(Delegate<void(bool)> handler) {
  CheckAgent();
  return applicationFocus().Add(std::move(handler));
}
void ApplicationEventAgent::RemoveOnFocus(const Delegate<void(bool)>& handler) { applicationFocus().Remove(handler); }
std::uint64_t ApplicationEventAgent::AddOnQuit(Action handler) {
  CheckAgent();
  return applicationQuit().Add(std::move(handler));
}
void ApplicationEventAgent::RemoveOnQuit(const Action& handler) { applicationQuit().Remove(handler); }

void ApplicationEventAgent::OnApplicationPause(bool paused) {
  if (applicationPause()) applicationPause().Invoke(paused);
}

void ApplicationEventAgent::OnApplicationFocus(bool focused) {
  if (applicationFocus()) applicationFocus().Invoke(focused);
}

void ApplicationEventAgent::OnApplicationQuit() {
  if (applicationQuit()) applicationQuit().Invoke();
  // Saved after the handlers have run, so preferences they change while quitting are written too.
  lumo::Prefs::Save();
}

void ApplicationEventAgent::ResetForTests() {
  applicationPause().Clear();
  applicationFocus().Clear();
  applicationQuit().Clear();
  // Only empties the slot: the component is not destroyed here, and the next Add call makes a new
  // agent.
  ResetAgentForTests();
}

}  // namespace kelo
