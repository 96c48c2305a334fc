/*
 * Forwards the scene subsystem's logging, settings, routine, queue and canvas calls to the
 * foundation, keeping no state of its own. Log lines get the SceneLoader category here, and
 * routines get the persistent runner, so callers name neither. LogException is the exception among
 * the log calls: it passes a plain prefix without the category.
 */
#include "framework/scenes/scene_services.h"

#include <utility>

#include "framework/foundation/coroutine_handler.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/next_frame_call.h"
#include "framework/foundation/service_container.h"
#include "framework/foundation/utils.h"
#include "platform/app.h"

namespace kelo::scene_services {

// Lets a caller skip building a costly message that Log would not write while the category is off.
bool LogEnabled() { return KeloDebugExtensions::IsEnabled(KeloDebug::SceneLoader); }
void Log(std::string_view message) { KeloDebugExtensions::Log(KeloDebug::SceneLoader, message); }
void Warning(std::string_view message) { KeloDebugExtensions::Warning(KeloDebug::SceneLoader, message); }
void Error(std::string_view message) { KeloDebugExtensions::Error(KeloDebug::SceneLoader, message); }
void Exception(std::string_view message, std::exception_ptr failure) {
  KeloDebugExtensions::Exception(KeloDebug::SceneLoader, message, failure);
}
void LogException(std::string_view prefix, std::exception_ptr failure) { Utils::LogException(failure, prefix); }

// These getters read the settings record afresh at each call and answer by value, so a setting
// changed between two calls is seen by the second.
double TransitionDuration() { return KeloSettings::settings().transition_duration; }
std::string FirstSceneName() { return KeloSettings::settings().first_scene_name; }
TransitionMethod SettingsTransitionMethod() { return KeloSettings::settings().transition_method; }
double LoadableTimeLimit() { return KeloSettings::settings().covered_wait_time_limit; }
double FullscreenAdWaitLimit() { return KeloSettings::settings().fullscreen_ad_wait_limit; }

// The caller's share moves on to the runner; a caller that needs the routine later keeps its own
// copy, as ServiceFade does with its FadeJob.
lumo::RoutineHandle StartPersistent(std::shared_ptr<lumo::Enumerator> routine) {
  return CoroutineHandler::Start(std::move(routine), RunOn::Persistent);
}
lumo::RoutineHandle StartPersistent(lumo::Routine routine) {
  return CoroutineHandler::Start(std::move(routine), RunOn::Persistent);
}
void StopPersistent(const lumo::RoutineHandle& handle) { CoroutineHandler::Stop(handle); }

void NextFrame(std::function<void()> action) {
  // An empty function makes an absent Action, which the queue refuses with its own error line.
  NextFrameCall::Add(action ? Action(std::move(action)) : Action());
}

bool LanguageIsRussian() { return lumo::Application::GetSystemLanguage() == lumo::SystemLanguage::Russian; }

lumo::GameObject* ServiceCanvas() { return ServiceContainer::canvas()->gameObject(); }

lumo::GameObject* InstantiateUI(const lumo::Template& t, bool add_beginning) {
  return ServiceContainer::InstantiateUI(t, add_beginning);
}

}  // namespace kelo::scene_services
