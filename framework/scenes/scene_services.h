// The foundation services the scene subsystem leans on, gathered in one place: tagged logging, the project
// settings it reads, the persistent routine runner, the next-frame queue and the service canvas.
//
// Everything here forwards to the foundation (framework/foundation/): the one host object
// "ServiceContainer" and its "ServiceCanvas", the one NextFrameCall queue, the CoroutineHandler's persistent
// runner and the KeloSettings record. Keeping the calls in one file keeps the rest of the subsystem readable
// and its dependencies visible; tests change the settings through KeloSettings::SetForTests and reset the
// stores with kelo::ResetFoundationForTests().
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/foundation/kelo_settings.h"
#include "platform/engine.h"

namespace kelo::scene_services {

// Logging with the SceneLoader tag ("Kelo SceneLoader ► ").
// True when the SceneLoader category is switched on (its informational lines are written only then).
bool LogEnabled();
// Information line, written only while the category is on.
void Log(std::string_view message);
// Warning and error lines, always written.
void Warning(std::string_view message);
void Error(std::string_view message);
// An exception entry whose prefix is the tag and `message`; `failure` is the caught failure.
void Exception(std::string_view message, std::exception_ptr failure);
// An exception entry with a plain prefix (no category tag).
void LogException(std::string_view prefix, std::exception_ptr failure);

// Project settings read by scene changes (KeloSettings::settings()).
// Seconds of each half of a default transition (transition_duration).
double TransitionDuration();
// The scene the boot scene hands over to, and the fallback of a missing target (first_scene_name).
std::string FirstSceneName();
// How a switch with the Default method fades (transition_method).
TransitionMethod SettingsTransitionMethod();
// Seconds of real time a single loadable may take behind the covered screen before it is skipped
// (covered_wait_time_limit: every wait behind a covered screen has that limit).
double LoadableTimeLimit();
// Seconds of real time a transition waits at most for a full-screen ad that is on screen
// (fullscreen_ad_wait_limit).
double FullscreenAdWaitLimit();

// The persistent routine runner (the CoroutineHandler agent on the service host; survives scene changes).
lumo::RoutineHandle StartPersistent(std::shared_ptr<lumo::Enumerator> routine);
lumo::RoutineHandle StartPersistent(lumo::Routine routine);
void StopPersistent(const lumo::RoutineHandle& handle);

// Queues `action` for the next run of the NextFrameCall queue (an absent action is refused and logged).
void NextFrame(std::function<void()> action);

// True when the player's language is Russian (the download message has a Russian wording).
bool LanguageIsRussian();

// The service canvas object (made on first use, with the host object).
lumo::GameObject* ServiceCanvas();
// Instantiates a template under the service canvas; first among its children when `add_beginning`.
lumo::GameObject* InstantiateUI(const lumo::Template& t, bool add_beginning);

}  // namespace kelo::scene_services
