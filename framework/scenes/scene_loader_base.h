// The framework's single entry point for changing scenes.
//
// Sections
//   1. SceneLoaderBase      - switch requests, the running transition, state queries, notifications, events.
//   2. Loadables registry   - work the next transition finishes behind the fade, and its runner
//                             (LoadResources, HandleLoadable).
//   3. Offers               - the offer list asked at every transition.
//   4. Start-up             - the hand-over from the boot scene to the first scene.
//
// At most one transition runs at a time: it is set by ApplyTransition and cleared when it starts its
// fade-out (CompleteTransition) or is stopped. While it runs, every further request is refused (logged) and
// answered with an inert RefusedTransition, so a caller that chains settings onto the answer changes nothing.
// Everything here is class-level state of the main thread; ResetForTests returns it to the start.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/foundation/safe_event.h"
#include "framework/scenes/loadable.h"
#include "framework/scenes/scene_offer.h"
#include "framework/scenes/scene_services.h"
#include "framework/scenes/service_message.h"
#include "platform/engine.h"

namespace kelo {

class TransitionHandler;
class ServiceMessage;

// ---------------------------------------------------------------------------------------------------------
// 1. SceneLoaderBase
// ---------------------------------------------------------------------------------------------------------

class SceneLoaderBase {
 public:
  class LoadResources;
  class HandleLoadable;

  // The boot scene, the name that stands for no scene, and the target of a change that changes no scene.
  static constexpr std::string_view zero_scene = "InitScene";
  static constexpr std::string_view none_scene = "None";
  static constexpr std::string_view transition_simulation = "Simulation-Scene";

  using Transition = std::shared_ptr<TransitionHandler>;

  // Starting transitions. Each answers the new transition (none when it was invalid, an inert
  // RefusedTransition when another one runs); it starts at the next run of the next-update queue, so the
  // caller may configure it first.
  // A duration below 0 means the settings' transition_duration.
  // A default transition to the scene.
  static Transition SwitchToScene(const std::string& target_scene, double fade_duration = -1);
  // The same; scenes are always loaded as the only scene, the mode is accepted for callers.
  static Transition SwitchToScene(const std::string& target_scene, double fade_duration,
                                  lumo::LoadSceneMode scene_load_mode);
  // Default is the settings' method; None makes both fades zero-length.
  static Transition SwitchToScene(const std::string& target_scene, TransitionMethod transition_type,
                                  double fade_duration = -1,
                                  lumo::LoadSceneMode scene_load_mode = lumo::LoadSceneMode::Single);
  // A transition through an empty scene (the old scene is unloaded before the target loads).
  static Transition SwitchViaEmpty(const std::string& target_scene);
  // A covered screen without a scene change: optional ad, loadables, then `on_screen_obscured`.
  static Transition SimulateTransition(std::function<void()> on_screen_obscured, std::function<void()> show_ads,
                                       double override_duration = -1);
  // A simulated change that runs the offer check under `name` (an offer scene may show on top).
  static Transition SimulateTransition(const std::string& name, std::function<void()> on_screen_obscured,
                                       double override_duration = -1);
  // Accepts `handler` unless a transition runs (then an inert RefusedTransition is answered and `handler`
  // never starts).
  static Transition ApplyTransition(Transition handler);

  // Transition state and queries.
  // True while a transition runs.
  static bool IsLoadingLevel();
  static Transition GetTransitionHandler();
  // Name of the active scene.
  static std::string GetCurrentSceneName();
  static std::string GetStringCurrentScene() { return GetCurrentSceneName(); }
  // The running transition's target, or the active scene's name.
  static std::string GetTargetSceneName();
  // Redirects the running transition (offers); outside a transition only logs an error.
  static void SetTargetScene(const std::string& scene);
  static std::string GetPreviousSceneName();
  // The target an offer redirected away from; none when no redirect is pending.
  static std::optional<std::string> GetSuspendedSceneName();
  // The active scene has this name (ignoring case); in the boot scene "None" also counts.
  static bool IsSceneActive(std::string_view scene_name);
  // Settings' first_scene_name and transition_duration.
  static std::string first_scene();
  static double transition_duration();

  // Notifications, called by the transitions.
  // Tells the screen-obscured subscribers that the screen is covered.
  static void ScreenObscured();
  // Reports load progress in [0, 1] to the progress subscribers.
  static void ChangeLoadProgress(float percent);
  // Frees the loader: the running transition is over (its fade-out may still run).
  static void CompleteTransition();

  // Events. Handlers are told in the order added; the id answers the matching removal.
  // Screen obscured: a safe event (a failing handler is logged with the prefix "SafeEvent" and dropped, the
  // others are still told).
  static SafeEvent<void()>& screenObscured();
  // Adds a handler to screenObscured; answers its token (0 for an absent handler).
  static std::uint64_t AddScreenObscured(Action handler);
  static void RemoveScreenObscured(std::uint64_t token);
  // Load progress: an ordinary multicast event; the id answers the matching removal.
  static int AddLoadProgressChange(std::function<void(float)> handler);
  static void RemoveLoadProgressChange(int id);

  // ---------------------------------------------------------------------------------------------------
  // 2. Loadables registry
  // ---------------------------------------------------------------------------------------------------

  // Appends a present, not-done loadable (no duplicate check).
  static void AddLoadable(std::shared_ptr<ILoadable> loadable);
  // For a present, not-done loadable: RemoveLoadable(its identifier).
  static void RemoveLoadable(const std::shared_ptr<ILoadable>& loadable);
  // Disposes and takes out every entry with this identifier (nothing for "").
  static void RemoveLoadable(const std::string& identifier);
  // The first registered loadable of type T, or none.
  template <class T>
  static std::shared_ptr<T> FindLoadable() {
    for (auto& l : loaddable_list())
      if (auto t = std::dynamic_pointer_cast<T>(l)) return t;
    return nullptr;
  }
  // True if any entry is unfinished; otherwise empties the registry and answers false.
  static bool IsResourcesAreWaiting();
  // A new runner over the registry, or none (logged) when nothing waits; yielding none waits a frame.
  static std::shared_ptr<lumo::Enumerator> LoadResourcesAction();
  // The registry, in registration order.
  static std::list<std::shared_ptr<ILoadable>>& loaddable_list();

  // ---------------------------------------------------------------------------------------------------
  // 3. Offers
  // ---------------------------------------------------------------------------------------------------

  // The offer list, ascending priority.
  static std::vector<std::shared_ptr<ISceneOffer>>& offers_list();
  // Adds a non-empty offer once, keeping the list sorted.
  static void AddOffer(std::shared_ptr<ISceneOffer> offer);
  static void RemoveOffer(const ISceneOffer* offer);
  // The first offer of type T in list order, or none.
  template <class T>
  static std::shared_ptr<T> FindOffer() {
    for (auto& o : offers_list())
      if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
    return nullptr;
  }
  // Asks the offers, highest priority first, on the way from `current_scene` to `target_scene`.
  static OfferReply CheckAllOffers(const std::string& current_scene, const std::string& target_scene);
  // Records `scene` as previous unless it is some offer's own scene.
  static bool TrySetPreviousSceneName(const std::string& scene);

  // ---------------------------------------------------------------------------------------------------
  // 4. Start-up
  // ---------------------------------------------------------------------------------------------------

  // Start-up function (after the first scene): in the boot scene, switches to the first scene at the end
  // of the current frame.
  static void StaticAwake();
  // A default transition to the settings' first scene.
  static void SwithToFirstScene();

  // Back to the start state (tests): no transition, empty registry and offers, no subscribers.
  static void ResetForTests();
};

// The registry runner: runs the unfinished entries one after another, re-walking the registry from its
// first entry at every step (so entries added during the run join it), and reports combined progress.
// It never waits on an entry it has already run in this run (one whose routine failed or ran over its time
// limit), so a broken loadable cannot hold the covered screen.
class SceneLoaderBase::LoadResources final : public lumo::Enumerator {
 public:
  LoadResources();
  ~LoadResources() override;

  bool MoveNext() override;
  const lumo::Yield& Current() const override { return current_; }
  void Reset() override {}

  // Moves the reported progress towards done_percent + progress / entries, at most 1.0 per second.
  void UpdateLoadPercent(float progress);
  // Shows the byte-progress text in the download message, or hides the message for an empty text.
  void HandleMessage(const std::optional<std::string>& progressBytes);

  float load_percent() const { return load_percent_; }
  const std::string& loading_message() const { return loading_message_; }

 private:
  friend class HandleLoadable;
  float load_percent_ = 0;
  std::string loading_message_;
  lumo::Ref<ServiceMessage> service_mes_;
  bool continueLoad_ = true;
  float done_percent_ = 0;
  std::vector<std::shared_ptr<ILoadable>> handled_;  // entries already run by this run (kept, so addresses stay unique)
  lumo::Yield current_;
};

// Runs one loadable with its nested routines flattened: a failing level is logged and abandoned (its
// parent goes on as if it had ended). A loadable that runs longer than the settings' time limit (real time)
// is logged, disposed and left behind.
class SceneLoaderBase::HandleLoadable final : public lumo::Enumerator {
 public:
  HandleLoadable(std::shared_ptr<ILoadable> loadable, LoadResources* loader);

  bool MoveNext() override;
  const lumo::Yield& Current() const override { return current_; }
  void Reset() override {}

 private:
  // Advances the stack until something must be waited for (true) or the stack is empty (false).
  bool Advance();

  std::shared_ptr<ILoadable> loadable_;
  LoadResources* loader_ = nullptr;
  std::vector<std::shared_ptr<lumo::Enumerator>> stack_;
  enum class Stage { Begin, Running, EndOfFrame, Done } stage_ = Stage::Begin;
  double started_ = 0;  // real time of the first step
  lumo::Yield current_;
};

}  // namespace kelo
