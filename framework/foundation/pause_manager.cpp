/*
 * Holds one pause flag for the whole game and brings the time scale, audio and event subscribers
 * in line with it. Requests from the game and from the application agent meet in ApplyPauseState,
 * which acts only on a real change. A second flag decides whether application requests get that
 * far; the game's own calls flip it. StaticAwake has to run before application pauses arrive here.
 */
#include "framework/foundation/pause_manager.h"

#include "framework/foundation/application_event_agent.h"
#include "framework/foundation/awake_static.h"
#include "framework/foundation/coroutine_handler.h"
#include "framework/foundation/kelo_debug.h"
#include "platform/audio.h"
#include "platform/engine.h"

namespace kelo {

namespace {
bool g_pause_state = false;
bool g_allow_app_pause = true;
std::function<bool()> g_ad_probe;
lumo::RoutineHandle g_hold;

// At every fixed step while paused, holds the time scale at 0; ends at the first step after the pause.
lumo::Routine UpdateTimeScale() {
  while (true) {
    co_await lumo::WaitForFixedUpdate{};
    if (!g_pause_state) co_return;
    if (lumo::Time::timeScale() != 0) lumo::Time::SetTimeScale(0);
  }
}
}  // namespace

SafeEvent<void(bool)>& PauseManager::pauseEvent() {
  static SafeEvent<void(bool)> e;
  return e;
}

bool PauseManager::IsPaused() { return g_pause_state; }
bool PauseManager::allowAppPause() { return g_allow_app_pause; }

void PauseManager::SetPause(bool pause) {
  // The two flags are opposites while the lock matches the request, so equality means the lock
  // must change. With app pauses allowed (true), SetPause(true) locks and logs; a second
  // SetPause(true) compares true with false and logs nothing.
  if (pause == g_allow_app_pause) {
    g_allow_app_pause = !pause;
    KeloDebugExtensions::Log(KeloDebug::SceneLoader, std::string("App pause ") + (pause ? "locked" : "unlocked"));
  }
  ApplyPauseState(pause);
}

void PauseManager::TogglePause() { SetPause(!g_pause_state); }

void PauseManager::ApplyPauseState(bool newState) {
  if (newState == g_pause_state) return;
  g_pause_state = newState;
  // Resuming sets the scale to 1, not to whatever it was before the pause.
  if (lumo::Engine::Current()) lumo::Time::SetTimeScale(newState ? 0 : 1);
  lumo::AudioListener::SetPause(newState);
  // After a quick resume and new pause, the earlier routine may not have reached a fixed step yet;
  // it then simply carries on, so a second one is not started.
  if (newState && lumo::Engine::Current() && !g_hold.IsRunning())
    g_hold = CoroutineHandler::Start(UpdateTimeScale(), RunOn::Persistent);
  pauseEvent().Invoke(newState);
}

void PauseManager::OnAppPause(bool paused) {
  if (!g_allow_app_pause) return;
  if (g_ad_probe && g_ad_probe()) return;
  KeloDebugExtensions::Log(KeloDebug::SceneLoader, std::string("App pause changed to ") + (paused ? "True" : "False") +
                                                       " (" + lumo::Application::EngineVersion() + ")");
  ApplyPauseState(paused);
}

void PauseManager::StaticAwake() {
  AwakeStatic::Done(typeid(PauseManager));
  ApplicationEventAgent::AddOnPause(Delegate<void(bool)>::Of(&PauseManager::OnAppPause));
}

void PauseManager::SetFullscreenAdProbe(std::function<bool()> probe) { g_ad_probe = std::move(probe); }

void PauseManager::ResetForTests() {
  g_pause_state = false;
  g_allow_app_pause = true;
  g_ad_probe = nullptr;
  g_hold = {};
  pauseEvent().Clear();
}

}  // namespace kelo
