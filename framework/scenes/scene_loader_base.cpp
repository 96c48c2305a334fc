/*
 * Admits one scene transition at a time and supplies what it needs while it runs: offers to ask,
 * work to finish and listeners to tell. Each switch or simulation request builds a handler and
 * hands it to ApplyTransition, which refuses further ones until CompleteTransition clears the
 * slot. LoadResources walks the registered loadables and yields a HandleLoadable for one at a
 * time, which steps that loadable's routine and reports progress back. CheckAllOffers asks the
 * offers from the highest priority down and records the previous and suspended scenes. Nearly all
 * of this shares one unlocked LoaderState, so calls belong on one thread.
 */
#include "framework/scenes/scene_loader_base.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/foundation/awake_static.h"
#include "framework/foundation/catched_exception.h"
#include "framework/foundation/key_listener.h"
#include "framework/scenes/scene_faults.h"
#include "framework/scenes/service_message.h"
#include "framework/scenes/transition_handler.h"
#include "platform/text.h"

namespace kelo {
namespace {

// Class-level state of the scene loader (see ResetForTests).
struct LoaderState {
  // Non-null exactly while a transition runs; IsLoadingLevel and the refusal in ApplyTransition
  // rest on it.
  SceneLoaderBase::Transition transition_handler;
  std::string previous_scene = "None";
  // The target an offer took the place of when it answered ShownNoAds; empty after any other
  // outcome of CheckAllOffers.
  std::optional<std::string> suspended_scene;
  std::vector<std::pair<int, std::function<void(float)>>> OnLoadProgressChange;
  // Incremented before use, so the first id is 1 and 0 is free to mean that no handler was added.
  int next_id = 0;
  std::list<std::shared_ptr<ILoadable>> loaddable_list;
  // Kept in ascending priority by AddOffer; CheckAllOffers relies on that order and walks it
  // backwards.
  std::vector<std::shared_ptr<ISceneOffer>> offers_list;
};

LoaderState& State() {
  // Built on the first call, so code that runs during static initialisation already finds it
  // constructed.
  static LoaderState state;
  return state;
}

using lumo::EqualsIgnoreCase;

std::string OfferName(ISceneOffer& offer) {
  // typeid on a reference to a polymorphic object gives the dynamic type, so the log names the
  // concrete offer class. An offer without a scene of its own ends in a bare colon.
  std::string name = ShortTypeName(typeid(offer));
  return name + ":" + offer.OfferScene().value_or("");
}

void LogOffer(ISceneOffer& offer, std::string_view message) {
  if (scene_services::LogEnabled()) scene_services::Log(std::string(message) + OfferName(offer));
}

// Key presses (the back key above all) are not heard while a transition runs. The probe is set where the
// loader starts and again whenever it accepts a transition, so a test or tool that skipped the start-up
// function is covered too; setting it is cheap.
void ListenKeysOnlyOutsideTransitions() {
  KeyListener::SetTransitionProbe([] { return SceneLoaderBase::IsLoadingLevel(); });
}

// Waits for the end of the current frame, then switches to the first scene.
lumo::Routine FirstSceneAtEndOfFrame() {
  co_await lumo::WaitForEndOfFrame{};
  SceneLoaderBase::SwithToFirstScene();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Switch requests
// ---------------------------------------------------------------------------------------------------------

SceneLoaderBase::Transition SceneLoaderBase::SwitchToScene(const std::string& target_scene, double fade_duration) {
  return ApplyTransition(std::make_shared<TransitionHandlerMain>(target_scene, fade_duration));
}

SceneLoaderBase::Transition SceneLoaderBase::SwitchToScene(const std::string& target_scene, double fade_duration,
                                                           lumo::LoadSceneMode) {
  // The load mode is accepted but has no effect on the switch.
  return SwitchToScene(target_scene, fade_duration);
}

SceneLoaderBase::Transition SceneLoaderBase::SwitchToScene(const std::string& target_scene,
                                                           TransitionMethod transition_type, double fade_duration,
                                                           lumo::LoadSceneMode) {
  // Default must be resolved before the duration is chosen: if the settings say None, the fade is
  // dropped just as if the caller had asked for None.
  if (transition_type == TransitionMethod::Default) transition_type = scene_services::SettingsTransitionMethod();
  double duration = transition_type == TransitionMethod::None ? 0.0 : fade_duration;
  return SwitchToScene(target_scene, duration);
}

SceneLoaderBase::Transition SceneLoaderBase::SwitchViaEmpty(const std::string& target_scene) {
  return ApplyTransition(std::make_shared<TransitionViaEmpty>(target_scene));
}

SceneLoaderBase::Transition SceneLoaderBase::SimulateTransition(std::function<void()> on_screen_obscured,
                                                                std::function<void()> show_ads,
                                                                double override_duration) {
  return ApplyTransition(std::make_shared<SimulationTransitionHandler>(std::move(on_screen_obscured),
                                                                       std::move(show_ads), override_duration));
}

SceneLoaderBase::Transition SceneLoaderBase::SimulateTransition(const std::string& name,
                                                                std::function<void()> on_screen_obscured,
                                                                double override_duration) {
  return ApplyTransition(
      std::make_shared<SimulationTransitionOffersHandler>(name, std::move(on_screen_obscured), override_duration));
}

SceneLoaderBase::Transition SceneLoaderBase::ApplyTransition(Transition handler) {
  auto& s = State();
  // The running transition always wins: nothing is queued, and the refused caller has to ask again
  // after CompleteTransition.
  if (s.transition_handler) {
    scene_services::Error("There is still a transition to the scene, so the next transition is impossible!");
    // Not the running transition: settings chained onto the answer must not reach it.
    return std::make_shared<RefusedTransition>(handler ? handler->target_scene() : std::string());
  }
  if (handler && handler->IsValid()) {
    ListenKeysOnlyOutsideTransitions();
    // From here on IsLoadingLevel is true and GetTargetSceneName answers with this handler's scene
    // instead of the active one.
    s.transition_handler = handler;
    if (scene_services::LogEnabled())
      scene_services::Log("Apply " + std::string(handler->TypeName()) + ": " + handler->target_scene());
  }
  // The slot was empty on entry, so a null or invalid handler makes this return null; callers must
  // check before chaining settings onto the answer.
  return s.transition_handler;
}

// ---------------------------------------------------------------------------------------------------------
// State and queries
// ---------------------------------------------------------------------------------------------------------

bool SceneLoaderBase::IsLoadingLevel() { return State().transition_handler != nullptr; }

SceneLoaderBase::Transition SceneLoaderBase::GetTransitionHandler() { return State().transition_handler; }

std::string SceneLoaderBase::GetCurrentSceneName() {
  if (!lumo::Engine::Current()) return {};
  return lumo::SceneManager::GetActiveScene().name();
}

std::string SceneLoaderBase::GetTargetSceneName() {
  auto& s = State();
  // Outside a transition the target is simply the scene the player is in, so callers need not tell
  // the two cases apart.
  return s.transition_handler ? s.transition_handler->target_scene() : GetCurrentSceneName();
}

void SceneLoaderBase::SetTargetScene(const std::string& scene) {
  auto& s = State();
  if (!s.transition_handler) {
    scene_services::Error("You can set the target scene only when switching the scene transition.");
    return;
  }
  s.transition_handler->SetTargetScene(scene);
}

std::string SceneLoaderBase::GetPreviousSceneName() { return State().previous_scene; }

std::optional<std::string> SceneLoaderBase::GetSuspendedSceneName() { return State().suspended_scene; }

bool SceneLoaderBase::IsSceneActive(std::string_view scene_name) {
  lumo::Scene active = lumo::SceneManager::GetActiveScene();
  if (EqualsIgnoreCase(active.name(), scene_name)) return true;
  // The scene with build index 0 also answers to none_scene, whatever its real name is.
  return active.buildIndex() == 0 && EqualsIgnoreCase(scene_name, none_scene);
}

std::string SceneLoaderBase::first_scene() { return scene_services::FirstSceneName(); }

double SceneLoaderBase::transition_duration() { return scene_services::TransitionDuration(); }

// ---------------------------------------------------------------------------------------------------------
// Notifications and events
// ---------------------------------------------------------------------------------------------------------

void SceneLoaderBase::ScreenObscured() {
  scene_services::Log("Call Screen Obscured event");
  // A failing handler is dropped by the event, so it cannot fail again on every later transition.
  screenObscured().Invoke();
}

void SceneLoaderBase::ChangeLoadProgress(float percent) {
  // A copy, so a handler may add or remove handlers while being told without disturbing the loop.
  auto snapshot = State().OnLoadProgressChange;
  try {
    // One try covers the whole loop: when a handler throws, the ones after it do not hear this
    // value, and the handler stays subscribed.
    for (auto& [id, fn] : snapshot) fn(percent);
  } catch (...) {
    scene_services::Exception("OnLoadProgressChange", std::current_exception());
  }
}

void SceneLoaderBase::CompleteTransition() {
  auto& s = State();
  // Logged before the reset, because the name and target are read from the handler that is about
  // to be released.
  if (s.transition_handler && scene_services::LogEnabled())
    scene_services::Log("Complete " + std::string(s.transition_handler->TypeName()) + ": " +
                        s.transition_handler->target_scene());
  s.transition_handler.reset();
}

SafeEvent<void()>& SceneLoaderBase::screenObscured() {
  // Lives outside LoaderState, which is why ResetForTests has to clear it separately.
  static SafeEvent<void()> event;
  return event;
}

std::uint64_t SceneLoaderBase::AddScreenObscured(Action handler) { return screenObscured().Add(std::move(handler)); }

void SceneLoaderBase::RemoveScreenObscured(std::uint64_t token) { screenObscured().Remove(token); }

int SceneLoaderBase::AddLoadProgressChange(std::function<void(float)> handler) {
  if (!handler) return 0;
  auto& s = State();
  s.OnLoadProgressChange.emplace_back(++s.next_id, std::move(handler));
  return s.next_id;
}

void SceneLoaderBase::RemoveLoadProgressChange(int id) {
  std::erase_if(State().OnLoadProgressChange, [id](const auto& e) { return e.first == id; });
}

// ---------------------------------------------------------------------------------------------------------
// Loadables registry
// ---------------------------------------------------------------------------------------------------------

std::list<std::shared_ptr<ILoadable>>& SceneLoaderBase::loaddable_list() { return State().loaddable_list; }

void SceneLoaderBase::AddLoadable(std::shared_ptr<ILoadable> loadable) {
  // Finished work is not queued. Unfinished work may be queued twice; the runner handles it once,
  // since by the second entry it is either done or listed in handled_.
  if (!loadable || loadable->isDone()) return;
  State().loaddable_list.push_back(std::move(loadable));
}

void SceneLoaderBase::RemoveLoadable(const std::shared_ptr<ILoadable>& loadable) {
  if (!loadable || loadable->isDone()) return;
  // Goes by name, so other entries with the same identifier are disposed and removed too, and a
  // loadable with an empty identifier stays.
  RemoveLoadable(loadable->identifier());
}

void SceneLoaderBase::RemoveLoadable(const std::string& identifier) {
  if (identifier.empty()) return;
  auto& list = State().loaddable_list;
  for (auto it = list.begin(); it != list.end();) {
    if ((*it)->identifier() != identifier) {
      ++it;
      continue;
    }
    // Disposal comes before the erase because others may still hold the loadable: a WaitUntilDone
    // routine ends only when isDone turns true. If Dispose throws, the entry is removed all the
    // same.
    try {
      (*it)->Dispose();
    } catch (...) {
      scene_services::Exception("Loadable", std::current_exception());
    }
    it = list.erase(it);
  }
}

bool SceneLoaderBase::IsResourcesAreWaiting() {
  auto& list = State().loaddable_list;
  for (auto& l : list)
    if (!l->isDone()) return true;
  // More than a query: when nothing is left to wait for, the finished entries are released here.
  list.clear();
  return false;
}

std::shared_ptr<lumo::Enumerator> SceneLoaderBase::LoadResourcesAction() {
  // Null means there is no work, so the caller must not step the result unchecked.
  if (!IsResourcesAreWaiting()) {
    scene_services::Log("Not found waiting respurces for target scene");
    return nullptr;
  }
  return std::make_shared<LoadResources>();
}

// ---------------------------------------------------------------------------------------------------------
// LoadResources
// ---------------------------------------------------------------------------------------------------------

SceneLoaderBase::LoadResources::LoadResources() {
  // Starts with a space because HandleMessage puts the byte text in front, as in "1.5/3 Kb Please
  // wait, ...".
  loading_message_ = scene_services::LanguageIsRussian() ? " Пожалуйста, подождите, скачивается обновление."
                                                         : " Please wait, the update is downloading.";
  scene_services::Log("Load resources for scene count: " + std::to_string(loaddable_list().size()));
}

SceneLoaderBase::LoadResources::~LoadResources() = default;

// Each call scans the list from the start and yields one unfinished entry, so work registered
// during the run is picked up as well. When a scan finds nothing, continueLoad_ stays false and an
// empty step goes out; the call after that clears the registry and ends the routine.
bool SceneLoaderBase::LoadResources::MoveNext() {
  auto& list = loaddable_list();
  if (!continueLoad_) {
    if (service_mes_) ServiceMessage::Hide(0);
    service_mes_.Reset();
    list.clear();
    scene_services::Log("Load resources for scene done!");
    return false;
  }
  continueLoad_ = false;
  std::size_t position = 0;
  for (auto& entry : list) {
    // An entry this run already handled is never picked again: its routine failed or ran over its time,
    // and waiting on it again would wait on itself.
    bool handled = std::find(handled_.begin(), handled_.end(), entry) != handled_.end();
    if (entry && !entry->isDone() && !handled) {
      continueLoad_ = true;
      // Finished entries stay in the list until the run ends, so position over size is the share
      // already passed: the second of four entries starts at 0.25.
      done_percent_ = static_cast<float>(position) / static_cast<float>(list.size());
      handled_.push_back(entry);
      // The child keeps a raw pointer to this runner and calls it on its steps, so the runner must
      // outlive the child.
      current_ = lumo::Yield(std::make_shared<HandleLoadable>(entry, this));
      return true;
    }
    ++position;
  }
  current_ = lumo::Yield();
  return true;
}

void SceneLoaderBase::LoadResources::UpdateLoadPercent(float progress) {
  std::size_t count = loaddable_list().size();
  // With four entries, the second one half done gives 0.25 + 0.5 / 4 = 0.375. The count can be 0
  // if the registry was emptied meanwhile, hence the guard against dividing by it.
  float target = done_percent_ + (count ? progress / static_cast<float>(count) : progress);
  float frame = static_cast<float>(lumo::Time::unscaledDeltaTime());
  float diff = target - load_percent_;
  // The shown value moves by at most the frame time per call, so the bar glides instead of
  // jumping: at 0.02 seconds a frame it goes from 0.30 to 0.32 on the way to 0.375. Unscaled time
  // keeps it moving while the game's time scale is 0.
  if (std::fabs(diff) > frame)
    load_percent_ += diff > 0 ? frame : -frame;
  else
    load_percent_ = target;
  ChangeLoadProgress(load_percent_);
}

void SceneLoaderBase::LoadResources::HandleMessage(const std::optional<std::string>& progressBytes) {
  if (progressBytes && !progressBytes->empty()) {
    // The message appears only with the first byte text, so work without byte progress shows none.
    // If Show returns null, the next call with a byte text tries again.
    if (!service_mes_) {
      ServiceMessage* shown = ServiceMessage::Show(loading_message_, 0);
      if (shown) {
        shown->SetPosition(7).SetAlligment(2);
        service_mes_ = shown;
      }
    }
    if (service_mes_) service_mes_->SetMessage(*progressBytes + loading_message_);
  } else if (service_mes_) {
    service_mes_.Reset();
    ServiceMessage::Hide(0);
  }
}

// ---------------------------------------------------------------------------------------------------------
// HandleLoadable
// ---------------------------------------------------------------------------------------------------------

SceneLoaderBase::HandleLoadable::HandleLoadable(std::shared_ptr<ILoadable> loadable, LoadResources* loader)
    : loadable_(std::move(loadable)), loader_(loader) {}

// Runs the nested routines on an explicit stack. A routine that ends or throws is popped and its
// parent continues in the same call, so the loop stops only at a yield that is not a nested
// routine, or when the stack is empty, which gives false.
bool SceneLoaderBase::HandleLoadable::Advance() {
  while (!stack_.empty()) {
    // A shared copy: `yielded` and `nested` below point into this routine, and it has to stay
    // alive whatever happens to the stack.
    std::shared_ptr<lumo::Enumerator> top = stack_.back();
    bool more = false;
    try {
      more = top->MoveNext();
    } catch (...) {
      // The failing level is abandoned; its parent goes on as if it had ended.
      scene_services::Exception("Loadable", std::current_exception());
      stack_.pop_back();
      continue;
    }
    if (!more) {
      stack_.pop_back();
      continue;
    }
    loader_->UpdateLoadPercent(loadable_->progress());
    const lumo::Yield& yielded = top->Current();
    if (auto nested = std::get_if<std::shared_ptr<lumo::Enumerator>>(&yielded.value()); nested && *nested) {
      stack_.push_back(*nested);  // flattened: the child's first step runs now, in this frame
      continue;
    }
    // Anything but a nested routine, such as a wait for the end of the frame, is passed up as this
    // routine's own yield.
    current_ = yielded;
    return true;
  }
  return false;
}

// Moves through the stages in order: Begin takes the routine and runs its first step, Running
// makes one Advance per call, EndOfFrame closes after a final wait, and Done keeps answering
// false. A missing routine, a failed one and a finished one all leave through that same wait.
bool SceneLoaderBase::HandleLoadable::MoveNext() {
  switch (stage_) {
    case Stage::Begin: {
      scene_services::Log("Load resources for scene: " + loadable_->identifier());
      // Real time, so the limit in Running also counts down while the game's time scale is 0.
      started_ = lumo::Time::realtimeSinceStartup();
      std::shared_ptr<lumo::Enumerator> routine;
      try {
        routine = loadable_->GetEnumerator();
      } catch (...) {
        scene_services::Exception("Loadable", std::current_exception());
      }
      stage_ = Stage::EndOfFrame;
      if (routine) {
        stack_.reserve(5);
        stack_.push_back(std::move(routine));
        // Set before the first step so that a true Advance can return directly; if the routine
        // already ended within that step, the stage is put back.
        stage_ = Stage::Running;
        if (Advance()) return true;
        stage_ = Stage::EndOfFrame;
      }
      current_ = lumo::WaitForEndOfFrame{};
      return true;
    }
    case Stage::Running: {
      loader_->HandleMessage(loadable_->GetProgressBytesString());
      double limit = scene_services::LoadableTimeLimit();
      // A limit of zero or less switches the check off. It is made between steps, so a single step
      // that blocks is not interrupted.
      if (limit > 0 && lumo::Time::realtimeSinceStartup() - started_ > limit) {
        // A loadable that never finishes must not hold the covered screen: abandon it.
        scene_services::Error("Loadable " + loadable_->identifier() + " did not finish within " +
                              lumo::FormatNumber(limit) + " seconds and is skipped.");
        // The routines are dropped before the work is disposed, so none of them is stepped again
        // afterwards. Should Dispose fail to mark the work done, handled_ still keeps the runner
        // from picking it again.
        stack_.clear();
        try {
          loadable_->Dispose();
        } catch (...) {
          scene_services::Exception("Loadable", std::current_exception());
        }
      } else if (Advance()) {
        return true;
      }
      stage_ = Stage::EndOfFrame;
      current_ = lumo::WaitForEndOfFrame{};
      return true;
    }
    // The wait was yielded by the previous call, so all that remains is to report the end.
    case Stage::EndOfFrame: stage_ = Stage::Done; return false;
    case Stage::Done: return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Offers
// ---------------------------------------------------------------------------------------------------------

std::vector<std::shared_ptr<ISceneOffer>>& SceneLoaderBase::offers_list() { return State().offers_list; }

void SceneLoaderBase::AddOffer(std::shared_ptr<ISceneOffer> offer) {
  if (!offer || offer->IsEmpty()) return;
  auto& list = State().offers_list;
  // The same object is listed once, however often it is added.
  if (std::find(list.begin(), list.end(), offer) != list.end()) return;
  list.push_back(offer);
  // The stable sort keeps equal priorities in order of arrival; since the check runs backwards,
  // the one added last is asked first among equals.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& x, const auto& y) { return x->priority() < y->priority(); });
  LogOffer(*offer, "Add Scene Offer: ");
}

void SceneLoaderBase::RemoveOffer(const ISceneOffer* offer) {
  if (!offer) return;
  auto& list = State().offers_list;
  auto it = std::find_if(list.begin(), list.end(), [offer](const auto& o) { return o.get() == offer; });
  if (it == list.end()) return;
  // Logged before the erase, since the list may hold the last reference to the offer.
  LogOffer(**it, "Remove Scene Offer: ");
  list.erase(it);
}

OfferReply SceneLoaderBase::CheckAllOffers(const std::string& current_scene, const std::string& target_scene) {
  auto& s = State();
  if (s.offers_list.empty()) {
    scene_services::Log("Check Scene Offers skipped, offers not found");
    s.suspended_scene.reset();
    TrySetPreviousSceneName(current_scene);
    scene_services::Log("All Offers are checked and skipped");
    return OfferReply::Skipped;
  }
  scene_services::Log("Check Scene Offers found: " + std::to_string(s.offers_list.size()));
  // A copy: offers may add or remove offers while asked.
  auto offers = s.offers_list;
  // From the highest priority down. The first answer other than Skipped ends the walk, so offers
  // below it, including loadables that register themselves at priority 40, are not asked in that
  // check.
  for (auto it = offers.rbegin(); it != offers.rend(); ++it) {
    const std::shared_ptr<ISceneOffer>& offer = *it;
    if (!offer->IsValid()) {
      LogOffer(*offer, "Check Scene Offers removed invalid: ");
      // Erased from the live list, not from the copy being walked, so the iterator stays valid and
      // the copy keeps the offer alive for this pass.
      std::erase(s.offers_list, offer);
      continue;
    }
    // Starts as Skipped, so an offer that throws counts as having declined and the next one is
    // asked.
    OfferReply reply = OfferReply::Skipped;
    try {
      reply = offer->TryShow(current_scene, target_scene);
    } catch (...) {
      scene_services::Exception("offer", std::current_exception());
    }
    if (reply == OfferReply::ShownNoAds) {
      LogOffer(*offer, "Scene Offer redirect to " + GetTargetSceneName() + ": ");
      // Keeps the scene first asked for. The offer may have changed the handler's target through
      // SetTargetScene by now, so GetTargetSceneName could already name another scene.
      s.suspended_scene = target_scene;
      TrySetPreviousSceneName(current_scene);
      return OfferReply::ShownNoAds;
    }
    if (reply == OfferReply::ShowWithAds) {
      // Unlike a redirect, this outcome leaves no scene to come back to.
      s.suspended_scene.reset();
      LogOffer(*offer, "Scene Offer Shown with Ads: ");
      TrySetPreviousSceneName(current_scene);
      return OfferReply::ShowWithAds;
    }
  }
  s.suspended_scene.reset();
  TrySetPreviousSceneName(current_scene);
  scene_services::Log("All Offers are checked and skipped");
  return OfferReply::Skipped;
}

bool SceneLoaderBase::TrySetPreviousSceneName(const std::string& scene) {
  auto& s = State();
  // A scene that belongs to a listed offer is not recorded. Leaving "Menu" stores "Menu"; leaving
  // an offer's own scene next returns false and keeps "Menu", so the previous scene skips over the
  // offer.
  for (auto& offer : s.offers_list)
    if (auto own = offer->OfferScene(); own && *own == scene) return false;
  s.previous_scene = scene;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------------------

void SceneLoaderBase::StaticAwake() {
  AwakeStatic::Done(typeid(SceneLoaderBase));
  ListenKeysOnlyOutsideTransitions();
  // Only a start in the boot scene moves on by itself; when the game starts in another scene, that
  // scene stays.
  if (GetCurrentSceneName() == zero_scene) scene_services::StartPersistent(FirstSceneAtEndOfFrame());
}

void SceneLoaderBase::SwithToFirstScene() { SwitchToScene(first_scene(), -1); }

void SceneLoaderBase::ResetForTests() {
  // Replaces the whole state at once: the running transition is dropped without its completion
  // log, and the progress handler ids start again from 1.
  State() = LoaderState{};
  SceneFaults::ResetForTests();
  screenObscured().Clear();
}

}  // namespace kelo
