// PauseManager: the game's pause state — time scale, the global audio pause and the pause event.
//
// Two sources pause the game: the app going to the background (through ApplicationEventAgent) and the
// game's own pause buttons (SetPause). A pause set by the game locks out the app's pause and resume until
// the game resumes, so coming back from the background never unpauses a paused game. App pauses are also
// ignored while a full-screen advert is visible (the advert itself takes the app to the background); the
// ad state lives above this layer and is asked through SetFullscreenAdProbe.
// While paused, a routine on the persistent runner forces the time scale back to 0 at every fixed step, so
// nothing that sets the time scale meanwhile can restart the game clock.
#pragma once

#include <functional>

#include "framework/foundation/safe_event.h"

namespace kelo {

class PauseManager {
 public:
  // The pause event (true when pausing).
  static SafeEvent<void(bool)>& pauseEvent();
  static std::uint64_t AddOnPause(Delegate<void(bool)> handler) { return pauseEvent().Add(std::move(handler)); }
  static void RemoveOnPause(const Delegate<void(bool)>& handler) { pauseEvent().Remove(handler); }

  // The pause state.
  static bool IsPaused();
  // Whether the app's own pause/resume is applied (false while the game holds a pause).
  static bool allowAppPause();
  // The game's pause: locks out app pauses while paused (logs "App pause locked"/"App pause unlocked").
  static void SetPause(bool pause);
  static void TogglePause();
  // Sets the state: time scale 0 or 1, the global audio pause, the fixed-step routine, the event.
  static void ApplyPauseState(bool newState);

  // The handler of the app's pause flag (subscribed at start-up).
  static void OnAppPause(bool paused);
  // The start-up function: subscribes OnAppPause to ApplicationEventAgent (making the agent). Guarded.
  static void StaticAwake();

  // Whether a full-screen advert is visible (none set: never).
  static void SetFullscreenAdProbe(std::function<bool()> probe);

  // Tests: running, app pauses allowed, no handlers, no probe.
  static void ResetForTests();
};

}  // namespace kelo
