/*
 * Raises an event when the screen flips between landscape and portrait, by comparing the current
 * state with the last one stored. AgentAwake takes the first value, Update moves it on while there
 * are handlers, and IsLandscape answers it. Rotation must be allowed both ways before a handler is
 * added.
 */
#include "framework/foundation/orientation_monitor.h"

#include "platform/render.h"

namespace kelo {

namespace {
bool g_rotate_landscape = true;
bool g_rotate_portrait = false;
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// OrientationMonitor
// ---------------------------------------------------------------------------------------------------------

SafeEvent<void()>& OrientationMonitor::changed() {
  static SafeEvent<void()> e;
  return e;
}

std::uint64_t OrientationMonitor::AddOnOrientationChanged(Action handler) {
  // With the default flags, true and false, the handler is not kept, no agent is made and the
  // answer is 0.
  if (!(g_rotate_landscape && g_rotate_portrait)) return 0;
  CheckAgent();
  if (OrientationMonitor* a = Instance()) a->SetEnabled(true);
  return changed().Add(std::move(handler));
}

void OrientationMonitor::RemoveOnOrientationChanged(const Action& handler) {
  changed().Remove(handler);
  if (!changed())
    if (OrientationMonitor* a = Instance()) a->SetEnabled(false);
}

bool OrientationMonitor::IsLandscape() {
  CheckAgent();
  OrientationMonitor* a = Instance();
  return a ? a->landscape : CheckLandscapeOrientation();
}

bool OrientationMonitor::CheckLandscapeOrientation() {
  lumo::ScreenOrientation o = lumo::Screen::orientation();
  return o == lumo::ScreenOrientation::LandscapeLeft || o == lumo::ScreenOrientation::LandscapeRight;
}

void OrientationMonitor::SetRotationAllowed(bool to_landscape, bool to_portrait) {
  g_rotate_landscape = to_landscape;
  g_rotate_portrait = to_portrait;
}

void OrientationMonitor::AgentAwake() { landscape = CheckLandscapeOrientation(); }

void OrientationMonitor::Update() {
  if (!changed()) return;
  bool now = CheckLandscapeOrientation();
  if (now != landscape) {
    // Stored before the event runs, so a handler calling IsLandscape sees the new value. A turn
    // from landscape left to landscape right leaves the flag true and raises nothing.
    landscape = now;
    changed().Invoke();
  }
}

void OrientationMonitor::ResetForTests() {
  changed().Clear();
  g_rotate_landscape = true;
  g_rotate_portrait = false;
  ResetAgentForTests();
}

}  // namespace kelo
