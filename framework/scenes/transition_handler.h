// Transitions: one scene change (or one simulated change) run behind the full-screen service fade.
//
// Sections
//   1. TransitionHandler                  - settings and the steps every kind shares.
//   2. TransitionHandlerMain              - the default change: fade in, offers, loadables, load, fade out.
//   3. TransitionViaEmpty                 - through an empty scene (the old one is unloaded first).
//   4. SimulationTransitionHandler        - fade, optional ad and loadables without a scene change.
//   5. SimulationTransitionOffersHandler  - a simulated change whose offer check may show an offer scene.
//   6. RefusedTransition                  - the inert answer to a request refused while another runs.
//
// Life of a transition: created (loadState 0) -> accepted by SceneLoaderBase::ApplyTransition, start queued
// on the next-update queue (1) -> started, fading in (2) -> screen obscured, offers asked -> loading routine
// on the persistent runner -> Complete(): the fade-out begins and the loader is free at once. Until the
// queued start runs the caller may configure it (the setters chain). A transition object runs once.
//
// Ownership: the scene loader holds the running transition; its fade callbacks and routines hold it too
// (shared), so a transition lives until the last of them is done even after the loader let it go. Fades
// and waits of transitions count real time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/scenes/scene_offer.h"
#include "platform/engine.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. TransitionHandler
// ---------------------------------------------------------------------------------------------------------

class TransitionHandler : public std::enable_shared_from_this<TransitionHandler> {
 public:
  // Where the transition is in its life.
  static constexpr std::uint8_t loadStateAwake = 0;
  static constexpr std::uint8_t loadStateWaitOfPrepare = 1;
  static constexpr std::uint8_t loadStatePrepare = 2;

  // `duration` below 0 means the settings' transition_duration (both fades).
  TransitionHandler(std::string target_scene, double duration);
  virtual ~TransitionHandler();
  TransitionHandler(const TransitionHandler&) = delete;
  TransitionHandler& operator=(const TransitionHandler&) = delete;

  // The kind's name, for log lines.
  virtual std::string_view TypeName() const = 0;

  // Configuration (chainable; effective until the step that reads it runs).
  // Show the fade's loading children while loading.
  TransitionHandler& VisibleLoading(bool visible);
  // Run the loadable registry.
  TransitionHandler& HandleILoadable(bool handle);
  // The cover's colour; (0, 0, 0, 0) keeps the fade's own.
  TransitionHandler& FadeColor(lumo::Color color);
  // The least real time between the start of loading and the activation of the target.
  TransitionHandler& AnimationDuration(double seconds);
  // Fade durations; below 0 means the settings' duration.
  TransitionHandler& FadeInDuration(double seconds);
  TransitionHandler& FadeOutDuration(double seconds);
  // Whether this transition tells the screen-obscured subscribers.
  TransitionHandler& AllowScreenObscuredEvent(bool allow);
  // Whether the target may activate and the transition finish (a held load stops at 0.9).
  virtual TransitionHandler& AllowSceneActivation(bool allow);
  TransitionHandler& AllowSceneActivation() { return AllowSceneActivation(true); }
  bool IsSceneActivationAllowed() const { return allow_done_transition_; }

  // Life-cycle.
  // Called by ApplyTransition: refuses an empty or "None" target and a reused transition (both logged);
  // otherwise queues NextFrameInit.
  bool IsValid();
  // The queued start: runs PrepareTransition once.
  void NextFrameInit();
  // Tells the scene loader that the screen is covered (unless suppressed for this transition).
  void ScreenObscured();
  // Asks the offers; continues loading at once unless an ad was started (then when it ends).
  OfferReply CheckAllOffers(const std::string& current_scene);
  // Ad visibility handler: continues loading once the ad is no longer visible.
  void ContinueLoadAfterAdsOfferDone(bool adsVisible);
  // Starts the loading routine on the persistent runner (once at a time).
  void ContinueLoad();
  // An offer scene shown by this transition is done (only the offers simulation acts on it).
  virtual void CompleteOffer(ISceneOffer* sceneOffer);
  // Hides the loading children, starts the fade-out and frees the scene loader (only while this is the
  // running transition). Runs once: a completed or stopped transition never resumes.
  virtual void Complete();
  // True once Complete ran (the transition finished or was stopped).
  bool completed() const { return completed_; }
  // True for the answer to a refused request (RefusedTransition): its setters change nothing and it never
  // starts.
  bool refused() const { return inert_; }
  // Stops the running transition: the screen is uncovered at once and the loader is free.
  static void Stop();

  // State.
  const std::string& target_scene() const { return target_scene_; }
  void SetTargetScene(std::string scene) { target_scene_ = std::move(scene); }
  std::uint8_t loadState() const { return loadState_; }
  double fade_in_duration() const { return fade_in_duration_; }
  double fade_out_duration() const { return fade_out_duration_; }
  double animation_duration() const { return animation_duration_; }
  bool visible_loading_ui() const { return visible_loading_ui_; }
  bool handle_loadables() const { return handle_loadables_; }
  bool allow_screen_obscured_event() const { return allow_screen_obscured_event_; }
  lumo::Color fade_color() const { return fade_color_; }
  const lumo::RoutineHandle& loadAction() const { return loadAction_; }

 protected:
  // Starts the fade-in; its callback moves the transition on.
  virtual void PrepareTransition() = 0;
  // The loading routine, started by ContinueLoad.
  virtual lumo::Routine LoadAction() = 0;
  // Starts the asynchronous load of the target as the only scene, falling back to the first scene; none
  // (logged, with the try-later message shown above the fade) when neither can be loaded.
  std::shared_ptr<lumo::AsyncOperation> StartTargetLoad();
  // When no scene can be loaded: logged, the transition completes where it is (the cover goes, the loader
  // is free, the current scene stays), so a later switch works.
  void GiveUpLoading();
  // Fades with this transition's colour; `callback` may be empty.
  void Fade(float alpha, double duration, std::function<void()> callback);
  // Continues loading once the full-screen ad is gone (ContinueLoadAfterAdsOfferDone), once no ad has
  // been on screen for the settings' covered-wait limit, or once an ad on screen counts as closed: after
  // the settings' fullscreen_ad_wait_limit in all, or when no close came within
  // AdsInterop::close_after_focus seconds of the app's return to focus.
  void SubscribeAds();
  // This transition as a shared handle (kept by its callbacks and routines).
  template <class T>
  std::shared_ptr<T> Self() {
    return std::static_pointer_cast<T>(shared_from_this());
  }

  double fade_out_duration_ = 0;
  double fade_in_duration_ = 0;
  double animation_duration_ = 0;
  bool visible_loading_ui_ = true;
  bool handle_loadables_ = true;
  bool allow_screen_obscured_event_ = true;
  lumo::Color fade_color_ = lumo::Color::clear();
  std::string target_scene_;
  std::uint8_t loadState_ = loadStateAwake;
  bool allow_done_transition_ = true;
  lumo::RoutineHandle loadAction_;
  bool inert_ = false;  // a refused request's answer: every setter is a no-op

 private:
  void UnsubscribeAds();
  static lumo::Routine WatchAdWait(std::weak_ptr<TransitionHandler> weak);
  bool load_ran_ = false;   // the loading routine was started once: the transition cannot be reused
  bool completed_ = false;  // Complete ran: late fade callbacks, ad reports and offers are ignored
  int ads_subscription_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 2. TransitionHandlerMain
// ---------------------------------------------------------------------------------------------------------

class TransitionHandlerMain : public TransitionHandler {
 public:
  TransitionHandlerMain(std::string target_scene, double duration)
      : TransitionHandler(std::move(target_scene), duration) {}
  std::string_view TypeName() const override { return "TransitionHandlerMain"; }
  TransitionHandler& AllowSceneActivation(bool allow) override;
  using TransitionHandler::AllowSceneActivation;
  const std::shared_ptr<lumo::AsyncOperation>& operation() const { return operation_; }

 protected:
  void PrepareTransition() override;
  lumo::Routine LoadAction() override;

 private:
  void ChangeScene();
  static lumo::Routine Load(std::shared_ptr<TransitionHandlerMain> self);
  std::shared_ptr<lumo::AsyncOperation> operation_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. TransitionViaEmpty
// ---------------------------------------------------------------------------------------------------------

class TransitionViaEmpty : public TransitionHandler {
 public:
  explicit TransitionViaEmpty(std::string target_scene) : TransitionHandler(std::move(target_scene), -1) {}
  std::string_view TypeName() const override { return "TransitionViaEmpty"; }
  TransitionHandler& AllowSceneActivation(bool allow) override;
  using TransitionHandler::AllowSceneActivation;
  const std::string& current_scene() const { return current_scene_; }

 protected:
  void PrepareTransition() override;
  lumo::Routine LoadAction() override;

 private:
  void SceneFaded();
  static lumo::Routine EmptyScene(std::shared_ptr<TransitionViaEmpty> self);
  static lumo::Routine Load(std::shared_ptr<TransitionViaEmpty> self);
  std::string current_scene_;
  std::shared_ptr<lumo::AsyncOperation> operation_;
};

// ---------------------------------------------------------------------------------------------------------
// 4. SimulationTransitionHandler
// ---------------------------------------------------------------------------------------------------------

class SimulationTransitionHandler : public TransitionHandler {
 public:
  SimulationTransitionHandler(std::function<void()> screen_changed, std::function<void()> show_ads,
                              double override_duration);
  std::string_view TypeName() const override { return "SimulationTransitionHandler"; }

 protected:
  void PrepareTransition() override;
  lumo::Routine LoadAction() override;

 private:
  void ScreenGotObscured();
  static lumo::Routine Load(std::shared_ptr<SimulationTransitionHandler> self);
  std::function<void()> show_ads_;
  std::function<void()> screen_changed_;
};

// ---------------------------------------------------------------------------------------------------------
// 5. SimulationTransitionOffersHandler
// ---------------------------------------------------------------------------------------------------------

class SimulationTransitionOffersHandler : public TransitionHandler {
 public:
  SimulationTransitionOffersHandler(std::string transition_name, std::function<void()> screen_changed,
                                    double override_duration);
  std::string_view TypeName() const override { return "SimulationTransitionOffersHandler"; }
  void CompleteOffer(ISceneOffer* sceneOffer) override;
  const std::string& transition_name() const { return transition_name_; }

 protected:
  void PrepareTransition() override;
  lumo::Routine LoadAction() override;

 private:
  void ScreenGotObscured();
  static lumo::Routine OfferScene(std::shared_ptr<SimulationTransitionOffersHandler> self,
                                  std::shared_ptr<lumo::AsyncOperation> load);
  static lumo::Routine Load(std::shared_ptr<SimulationTransitionOffersHandler> self);
  std::function<void()> screen_changed_;
  std::string transition_name_;
};

// ---------------------------------------------------------------------------------------------------------
// 6. RefusedTransition
// ---------------------------------------------------------------------------------------------------------

// What SceneLoaderBase::ApplyTransition answers while another transition runs: an inert stand-in for the
// refused request. A caller that chains settings onto it (AllowSceneActivation(false), durations, colours)
// changes nothing, so it can never hold or reconfigure the transition that runs.
class RefusedTransition final : public TransitionHandler {
 public:
  explicit RefusedTransition(std::string target_scene) : TransitionHandler(std::move(target_scene), 0) {
    inert_ = true;
  }
  std::string_view TypeName() const override { return "RefusedTransition"; }

 protected:
  void PrepareTransition() override {}
  lumo::Routine LoadAction() override;
};

// Calls `fn`; a failure is logged with the SceneLoader tag as an exception with `message`.
void CallLogged(const std::function<void()>& fn, std::string_view message);

}  // namespace kelo
