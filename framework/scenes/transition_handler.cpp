/*
 * Runs a transition from request to uncovered screen. IsValid schedules the start for the next
 * frame, PrepareTransition fades the cover in, and its callback deals with offers and ads before a
 * Load routine does the work and calls Complete. Subclasses differ in what happens under the
 * cover: a direct scene change, one by way of an empty scene, or no change of the main scene.
 * Callbacks and routines hold a shared pointer to the transition, while the ad subscription and
 * its watchdog hold weak ones. The completed_ flag keeps late callbacks from touching the next
 * transition.
 */
#include "framework/scenes/transition_handler.h"

#include <algorithm>
#include <exception>

#include "framework/scenes/ads_interop.h"
#include "framework/scenes/scene_faults.h"
#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/scene_services.h"
#include "framework/scenes/service_fade.h"
#include "framework/scenes/warning_panel.h"
#include "platform/app.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace kelo {
namespace {

// A negative duration stands for the configured default; 0 is kept as it is and makes the fade end
// at once.
double Resolve(double seconds) { return seconds < 0 ? scene_services::TransitionDuration() : seconds; }

using lumo::EqualsIgnoreCase;

// Waits for the rest of `animation_duration` since `start` (real time).
lumo::WaitForSecondsRealtime AnimationRemainder(double animation_duration, double start) {
  // With a duration of 3 seconds and 1.2 already passed, the wait is 1.8. Callers ask
  // AnimationPending first, so a duration of 0 or one already used up skips the wait.
  double passed = lumo::Time::realtimeSinceStartup() - start;
  return {animation_duration - passed};
}

bool AnimationPending(double animation_duration, double start) {
  return animation_duration > 0 && lumo::Time::realtimeSinceStartup() - start < animation_duration;
}

}  // namespace

// An empty function is skipped, and an exception is logged instead of reaching the routine that
// made the call.
void CallLogged(const std::function<void()>& fn, std::string_view message) {
  if (!fn) return;
  try {
    fn();
  } catch (...) {
    scene_services::Exception(message, std::current_exception());
  }
}

// ---------------------------------------------------------------------------------------------------------
// TransitionHandler
// ---------------------------------------------------------------------------------------------------------

TransitionHandler::TransitionHandler(std::string target_scene, double duration)
    : fade_out_duration_(Resolve(duration)),
      fade_in_duration_(Resolve(duration)),
      target_scene_(std::move(target_scene)) {}

TransitionHandler::~TransitionHandler() { UnsubscribeAds(); }

// Like the other setters, this leaves an inert transition untouched but still answers it, so a
// caller can chain calls without asking whether the request was refused.
TransitionHandler& TransitionHandler::VisibleLoading(bool visible) {
  if (inert_) return *this;
  visible_loading_ui_ = visible;
  return *this;
}
TransitionHandler& TransitionHandler::HandleILoadable(bool handle) {
  if (inert_) return *this;
  handle_loadables_ = handle;
  return *this;
}
TransitionHandler& TransitionHandler::FadeColor(lumo::Color color) {
  if (inert_) return *this;
  fade_color_ = color;
  return *this;
}
// The least real time between the start of the load routine and its end. It is not resolved to a
// default: 0 or less means no minimum.
TransitionHandler& TransitionHandler::AnimationDuration(double seconds) {
  if (inert_) return *this;
  animation_duration_ = seconds;
  return *this;
}
// "In" and "out" refer to the cover: this is the time until the screen is hidden, and
// FadeOutDuration is the time until it is visible again.
TransitionHandler& TransitionHandler::FadeInDuration(double seconds) {
  if (inert_) return *this;
  fade_in_duration_ = Resolve(seconds);
  return *this;
}
TransitionHandler& TransitionHandler::FadeOutDuration(double seconds) {
  if (inert_) return *this;
  fade_out_duration_ = Resolve(seconds);
  return *this;
}
TransitionHandler& TransitionHandler::AllowScreenObscuredEvent(bool allow) {
  if (inert_) return *this;
  allow_screen_obscured_event_ = allow;
  scene_services::Log("Set Wait of allowance to complete transition");
  return *this;
}
// The load routines poll this flag before they complete, so false holds the transition under the
// cover until true is set. The scene-changing subclasses also pass it on to their running load
// operation.
TransitionHandler& TransitionHandler::AllowSceneActivation(bool allow) {
  if (inert_) return *this;
  scene_services::Log(std::string("Allow scene activation state changed to ") + (allow ? "True" : "False"));
  allow_done_transition_ = allow;
  return *this;
}

// More than a check: on success it also schedules the start. The delay of one frame lets setters
// chained after the request still take effect before the first fade. The transition must be owned
// by a shared_ptr, since shared_from_this is used here.
bool TransitionHandler::IsValid() {
  if (inert_) {
    scene_services::Error("A refused transition cannot be started; request a new one.");
    return false;
  }
  if (target_scene_.empty() || target_scene_ == SceneLoaderBase::none_scene) {
    scene_services::Error("Switch to Null scene is impossible!");
    return false;
  }
  // ContinueLoad sets load_ran_ and nothing here clears it, so one transition object serves for
  // one load.
  if (load_ran_) {
    scene_services::Error("The current transition is considered completed and cannot be reused.");
    return false;
  }
  loadState_ = loadStateWaitOfPrepare;
  auto self = shared_from_this();
  scene_services::NextFrame([self] { self->NextFrameInit(); });
  return true;
}

// Two IsValid calls in one frame schedule this twice; the second run finds the state already moved
// on and stops here, so the fade is not started again.
void TransitionHandler::NextFrameInit() {
  if (loadState_ != loadStateWaitOfPrepare) {
    scene_services::Log("The call init the scene transition, was ignored since init already started.");
    return;
  }
  loadState_ = loadStatePrepare;
  PrepareTransition();
}

void TransitionHandler::ScreenObscured() {
  if (allow_screen_obscured_event_ && !inert_) SceneLoaderBase::ScreenObscured();
}

// Asks the loader about offers and acts on the reply: with ads, the load waits for their end; with
// either of the other replies it starts at once. Callers need the reply only for extra steps of
// their own.
OfferReply TransitionHandler::CheckAllOffers(const std::string& current_scene) {
  if (inert_) return OfferReply::Skipped;
  OfferReply reply = SceneLoaderBase::CheckAllOffers(current_scene, target_scene_);
  if (reply == OfferReply::ShowWithAds) {
    SubscribeAds();
  } else {
    ContinueLoad();
  }
  return reply;
}

void TransitionHandler::SubscribeAds() {
  // Removes an earlier subscription first, so a transition holds at most one and a single ad
  // report cannot continue it twice.
  UnsubscribeAds();
  std::weak_ptr<TransitionHandler> weak = shared_from_this();
  ads_subscription_ = AdsInterop::SubscribeFullscreenVisibility([weak](bool visible) {
    if (auto self = weak.lock()) self->ContinueLoadAfterAdsOfferDone(visible);
  });
  // The visibility report may never come, so a watchdog runs beside the subscription. It takes a
  // nonzero ads_subscription_ as the sign that the wait is still on.
  scene_services::StartPersistent(WatchAdWait(weak));
}

// The visibility report only comes for an ad that appeared and closed; one that never appears (nothing to
// show, the network failed) or never reports its close would keep the screen covered for ever. So: no ad
// on screen for the covered-wait limit, the transition goes on; an ad on screen is waited for at most the
// ad limit in all, and once the app is back in focus a close must come within a few seconds.
lumo::Routine TransitionHandler::WatchAdWait(std::weak_ptr<TransitionHandler> weak) {
  const double started = lumo::Time::realtimeSinceStartup();
  // Start of the current stretch without an ad. It moves forward in each frame that shows one, so
  // the covered-wait limit restarts when an ad disappears.
  double unseen_since = started;
  bool was_focused = lumo::Application::IsFocused();
  double regained = -1;  // real time the app came back while the ad was on screen
  while (true) {
    co_await lumo::NextFrame{};
    // Locked anew each frame and released before the next suspension, so the watchdog does not
    // keep a finished transition alive.
    auto self = weak.lock();
    if (!self || !self->ads_subscription_) co_return;  // the ad ended, or the transition is gone
    const double now = lumo::Time::realtimeSinceStartup();
    const bool visible = AdsInterop::IsFullscreenAdVisible();
    const bool focused = lumo::Application::IsFocused();
    // Notes the first return of focus while an ad is on screen. Focus that was there from the
    // start does not count, so regained stays -1 and the close_after_focus rule stays off.
    if (focused && !was_focused && visible && regained < 0) regained = now;
    was_focused = focused;
    if (!visible) {
      // A limit of 0 or less switches this rule off. With a limit of 10 and no ad since second
      // 100, the transition goes on at second 110.
      double limit = scene_services::LoadableTimeLimit();
      if (limit > 0 && now - unseen_since >= limit) {
        scene_services::Error("No full-screen ad appeared within " + lumo::FormatNumber(limit) +
                              " seconds; the transition goes on.");
        self->ContinueLoadAfterAdsOfferDone(false);
        co_return;
      }
      continue;
    }
    unseen_since = now;
    std::string why;
    // The cap counts from the start of the watch, not from the ad's appearance, so time spent
    // waiting for the ad is included.
    double cap = scene_services::FullscreenAdWaitLimit();
    if (cap > 0 && now - started >= cap)
      why = "The full-screen ad is still on screen after " + lumo::FormatNumber(cap) + " seconds";
    else if (regained >= 0 && now - regained >= AdsInterop::close_after_focus)
      why = "The full-screen ad did not close within " + lumo::FormatNumber(AdsInterop::close_after_focus) +
            " seconds of the app's return";
    if (why.empty()) continue;
    scene_services::Warning(why + "; it counts as closed.");
    AdsInterop::SetFullscreenAdVisible(false);  // tells this transition and everyone else
    // The visibility change above may already have continued the load through the subscription,
    // which sets the id to 0; this call covers the case where it did not.
    if (self->ads_subscription_) self->ContinueLoadAfterAdsOfferDone(false);
    co_return;
  }
}

// An id of 0 means no subscription, so repeated calls do nothing.
void TransitionHandler::UnsubscribeAds() {
  if (ads_subscription_) AdsInterop::UnsubscribeFullscreenVisibility(ads_subscription_);
  ads_subscription_ = 0;
}

// A report of true means an ad has appeared and the wait goes on; false ends the wait and starts
// the load.
void TransitionHandler::ContinueLoadAfterAdsOfferDone(bool adsVisible) {
  if (adsVisible) return;
  UnsubscribeAds();
  scene_services::Log("Continue transition after all offers done");
  ContinueLoad();
}

// The common way into the load, reached from offers, ads and fades. It refuses completed
// transitions and a load still running, so a late or repeated signal cannot start a second one.
void TransitionHandler::ContinueLoad() {
  if (inert_) return;
  if (completed_) {
    scene_services::Log("The call to continue loading was ignored since the transition is already completed.");
    return;
  }
  if (loadAction_ && loadAction_.IsRunning()) {
    scene_services::Log(
        "The call to continue loading the scene, after processing the Scene Offers, was ignored since the load "
        "already started.");
    return;
  }
  scene_services::Log("Start coroutine of Load scene resources");
  load_ran_ = true;
  // The handle is kept so that Stop can end the routine and the check above can see it running.
  loadAction_ = scene_services::StartPersistent(LoadAction());
}

void TransitionHandler::CompleteOffer(ISceneOffer*) {}

void TransitionHandler::Complete() {
  // Once only: a second call (a stopped transition's late routine or callback) would uncover the screen
  // of the next transition and free its loader.
  if (completed_ || inert_) return;  // a refused request's answer must not uncover the running transition
  // Set before the fade below: that fade interrupts a running one, whose callback runs at once and
  // must find the transition completed, or it would go on loading.
  completed_ = true;
  UnsubscribeAds();
  lumo::EventSystem::CreateIfMissing();
  if (visible_loading_ui_) ServiceFade::HideLoadingUI();
  Fade(0, fade_out_duration_, nullptr);
  // The loader is released only by the transition it currently holds, so an older one cannot free
  // its successor.
  if (SceneLoaderBase::GetTransitionHandler().get() == this) SceneLoaderBase::CompleteTransition();
}

void TransitionHandler::Stop() {
  // This local shared pointer keeps the transition alive while Complete makes the loader let go of
  // it.
  SceneLoaderBase::Transition running = SceneLoaderBase::GetTransitionHandler();
  if (!running) return;
  scene_services::Log("Stop transition action");
  scene_services::StopPersistent(running->loadAction_);
  // A zero duration uncovers the screen at once instead of fading.
  running->fade_out_duration_ = 0;
  running->Complete();
}

// The step passed on uses a raw `this`, so a callback given here must itself hold a shared pointer
// to the transition, as those in the PrepareTransition methods do. Without a callback the step
// stays empty.
void TransitionHandler::Fade(float alpha, double duration, std::function<void()> callback) {
  // A fade interrupted by Stop calls its callback at once; a completed transition must not go on from it.
  std::function<void()> step;
  if (callback)
    step = [this, callback = std::move(callback)] {
      if (!completed_) callback();  // `callback` holds this transition
    };
  ServiceFade::FadeScreen(alpha, duration, std::move(step), fade_color_);
}

// Tries the target scene, then the first scene. Null means that neither could be loaded and the
// player has been warned; the caller must then call GiveUpLoading, or the cover would stay.
std::shared_ptr<lumo::AsyncOperation> TransitionHandler::StartTargetLoad() {
  scene_services::Log("Load target scene: " + target_scene_);
  const bool missing = SceneFaults::Take(SceneFault::SceneMissing);  // an injected fault: nothing loads
  auto can_load = [missing](const std::string& scene) { return !missing && lumo::SceneManager::CanLoad(scene); };
  std::shared_ptr<lumo::AsyncOperation> op;
  if (can_load(target_scene_)) op = lumo::SceneManager::LoadSceneAsync(target_scene_);
  std::string first = scene_services::FirstSceneName();
  // The second try is skipped when the target already was the first scene.
  if (!op && target_scene_ != first) {
    // The target itself is replaced, because the load routines later wait for target_scene_ to
    // become the current scene; with the old name they would wait for ever.
    target_scene_ = first;
    if (can_load(target_scene_)) op = lumo::SceneManager::LoadSceneAsync(target_scene_);
  }
  if (!op) {
    scene_services::Error("First scene " + target_scene_ + " are not found.");
    WarningPanel::ShowWarningTryLater(WarningPanel::Layer::AboveFade);
  }
  return op;
}

void TransitionHandler::GiveUpLoading() {
  // Nothing to go to: the old scene stays, the cover goes and the loader takes the next request.
  scene_services::Warning("No scene could be loaded; the transition stops and the current scene stays.");
  Complete();
}

// ---------------------------------------------------------------------------------------------------------
// TransitionHandlerMain
// ---------------------------------------------------------------------------------------------------------

TransitionHandler& TransitionHandlerMain::AllowSceneActivation(bool allow) {
  TransitionHandler::AllowSceneActivation(allow);
  // Reaches a load already under way. Before there is an operation the base class has stored the
  // flag, and Load copies it when the operation starts.
  if (operation_) operation_->allowSceneActivation = allow;
  return *this;
}

void TransitionHandlerMain::PrepareTransition() {
  scene_services::Log("Prepare default transition");
  auto self = Self<TransitionHandlerMain>();
  // The captured shared pointer keeps the transition alive until the screen is covered.
  Fade(1, fade_in_duration_, [self] { self->ChangeScene(); });
}

// Runs under the full cover. The obscured event goes out before offers are asked for, and
// CheckAllOffers then starts the load or the wait for ads.
void TransitionHandlerMain::ChangeScene() {
  ScreenObscured();
  CheckAllOffers(SceneLoaderBase::GetCurrentSceneName());
}

lumo::Routine TransitionHandlerMain::LoadAction() { return Load(Self<TransitionHandlerMain>()); }

// `self` is passed by value and lives in the coroutine's frame, so the transition survives each
// suspension.
lumo::Routine TransitionHandlerMain::Load(std::shared_ptr<TransitionHandlerMain> self) {
  if (self->visible_loading_ui_) ServiceFade::ShowLoadingUI();
  SceneLoaderBase::ChangeLoadProgress(0.01f);
  // Taken before the resources load, so their time counts towards the animation: of 3 seconds with
  // 2 spent on resources, 1 is left to wait.
  double start = lumo::Time::realtimeSinceStartup();
  if (self->handle_loadables_) co_yield SceneLoaderBase::LoadResourcesAction();

  auto op = self->StartTargetLoad();
  if (!op) {
    self->GiveUpLoading();
    co_return;
  }
  self->operation_ = op;
  // Set as soon as the operation exists, so that a scene whose activation is held back does not
  // switch during the waits below.
  op->allowSceneActivation = self->allow_done_transition_;
  if (AnimationPending(self->animation_duration_, start)) co_yield AnimationRemainder(self->animation_duration_, start);
  while (!op->isDone()) {
    // Shown slightly ahead of the real value and capped: 0.5 shows as 0.55, and 0.98 as 1.
    SceneLoaderBase::ChangeLoadProgress(std::min(op->progress() + 0.05f, 1.0f));
    co_yield lumo::NextFrame{};
  }
  SceneLoaderBase::ChangeLoadProgress(1.0f);
  // A finished operation is not enough: the caller must have allowed the end and the target must
  // be the current scene, its name compared without regard to case.
  while (!self->allow_done_transition_ ||
         !EqualsIgnoreCase(SceneLoaderBase::GetCurrentSceneName(), self->target_scene_))
    co_yield lumo::NextFrame{};
  self->Complete();
}

// ---------------------------------------------------------------------------------------------------------
// TransitionViaEmpty
// ---------------------------------------------------------------------------------------------------------

TransitionHandler& TransitionViaEmpty::AllowSceneActivation(bool allow) {
  TransitionHandler::AllowSceneActivation(allow);
  if (operation_) operation_->allowSceneActivation = allow;
  return *this;
}

void TransitionViaEmpty::PrepareTransition() {
  scene_services::Log("Prepare transition via empty");
  auto self = Self<TransitionViaEmpty>();
  Fade(1, fade_in_duration_, [self] { self->SceneFaded(); });
}

void TransitionViaEmpty::SceneFaded() {
  ScreenObscured();
  if (visible_loading_ui_) ServiceFade::ShowLoadingUI();
  SceneLoaderBase::ChangeLoadProgress(0.01f);
  // Noted before the empty scene replaces it; unloading, the offer check and the way back after a
  // failed load all need this name.
  current_scene_ = SceneLoaderBase::GetCurrentSceneName();
  scene_services::StartPersistent(EmptyScene(Self<TransitionViaEmpty>()));
}

lumo::Routine TransitionViaEmpty::EmptyScene(std::shared_ptr<TransitionViaEmpty> self) {
  scene_services::Log("Load empty scene");
  std::shared_ptr<lumo::AsyncOperation> unload;
  try {
    // The empty scene is created before the old one is unloaded, so there is a scene throughout.
    lumo::SceneManager::CreateScene(SceneLoaderBase::none_scene);
    unload = lumo::SceneManager::UnloadSceneAsync(self->current_scene_);
  } catch (...) {
    // After a failure `unload` is null, the loop below is skipped and the transition still goes on
    // to the offers.
    scene_services::Exception("Load empty scene", std::current_exception());
  }
  while (unload && !unload->isDone()) {
    // Unloading fills the first half of the progress: 0.4 shows as 0.2. Load goes on from 0.6.
    SceneLoaderBase::ChangeLoadProgress(unload->progress() * 0.5f);
    co_yield lumo::NextFrame{};
  }
  // The cover is made transparent while ads are awaited; Load makes it opaque again as its first
  // step.
  if (self->CheckAllOffers(self->current_scene_) == OfferReply::ShowWithAds) ServiceFade::SetAlpha(0);
}

lumo::Routine TransitionViaEmpty::LoadAction() { return Load(Self<TransitionViaEmpty>()); }

lumo::Routine TransitionViaEmpty::Load(std::shared_ptr<TransitionViaEmpty> self) {
  // Covers the screen again after an ad wait, before any scene is loaded.
  ServiceFade::SetAlpha(1);
  double start = lumo::Time::realtimeSinceStartup();
  if (self->handle_loadables_) co_yield SceneLoaderBase::LoadResourcesAction();

  auto op = self->StartTargetLoad();
  if (!op) {
    // The scene left was unloaded on the way in: go back to it rather than stay in the empty scene.
    if (lumo::SceneManager::CanLoad(self->current_scene_)) {
      auto back = lumo::SceneManager::LoadSceneAsync(self->current_scene_);
      while (back && !back->isDone()) co_yield lumo::NextFrame{};
    }
    self->GiveUpLoading();
    co_return;
  }
  self->operation_ = op;
  op->allowSceneActivation = self->allow_done_transition_;
  if (AnimationPending(self->animation_duration_, start)) co_yield AnimationRemainder(self->animation_duration_, start);
  while (!op->isDone()) {
    // Maps loading to the range from 0.6 upwards: 0.5 gives 0.85, and from 0.8 on the cap holds it
    // at 1.
    SceneLoaderBase::ChangeLoadProgress(std::min(op->progress() * 0.5f + 0.6f, 1.0f));
    co_yield lumo::NextFrame{};
  }
  SceneLoaderBase::ChangeLoadProgress(1.0f);
  while (!self->allow_done_transition_ || !SceneLoaderBase::IsSceneActive(self->target_scene_))
    co_yield lumo::NextFrame{};
  self->Complete();
}

// ---------------------------------------------------------------------------------------------------------
// SimulationTransitionHandler
// ---------------------------------------------------------------------------------------------------------

SimulationTransitionHandler::SimulationTransitionHandler(std::function<void()> screen_changed,
                                                         std::function<void()> show_ads, double override_duration)
    : TransitionHandler(std::string(SceneLoaderBase::transition_simulation), override_duration),
      show_ads_(std::move(show_ads)),
      screen_changed_(std::move(screen_changed)) {
  // Set in the constructor as a default; a caller can still turn the loading children on with
  // VisibleLoading.
  visible_loading_ui_ = false;
  fade_color_ = lumo::Color{0, 0, 0, 1};
}

void SimulationTransitionHandler::PrepareTransition() {
  scene_services::Log("Prepare simulation transition without change scene");
  auto self = Self<SimulationTransitionHandler>();
  Fade(1, fade_in_duration_, [self] { self->ScreenGotObscured(); });
}

void SimulationTransitionHandler::ScreenGotObscured() {
  ScreenObscured();
  // Without an ad function, or with an ad already on screen, there is nothing to start here and
  // the load begins at once.
  if (!show_ads_ || AdsInterop::IsFullscreenAdVisible()) {
    ContinueLoad();
    return;
  }
  // Subscribed before show_ads_ runs, so a report that arrives during the call is not missed.
  SubscribeAds();
  try {
    show_ads_();
  } catch (...) {
    // No ad will come to report its end.
    scene_services::Exception("Show ads", std::current_exception());
    // Ends the subscription too, which makes the watchdog stop at its next frame.
    ContinueLoadAfterAdsOfferDone(false);
  }
}

lumo::Routine SimulationTransitionHandler::LoadAction() { return Load(Self<SimulationTransitionHandler>()); }

lumo::Routine SimulationTransitionHandler::Load(std::shared_ptr<SimulationTransitionHandler> self) {
  double start = lumo::Time::realtimeSinceStartup();
  // With no resources waiting, both the loading children and the loading step are skipped.
  if (self->handle_loadables_ && SceneLoaderBase::IsResourcesAreWaiting()) {
    if (self->visible_loading_ui_) ServiceFade::ShowLoadingUI();
    co_yield SceneLoaderBase::LoadResourcesAction();
  }
  if (AnimationPending(self->animation_duration_, start)) co_yield AnimationRemainder(self->animation_duration_, start);
  while (!self->allow_done_transition_) co_yield lumo::NextFrame{};
  // Completes before the callback, so the loader has already been released when screen_changed_
  // runs.
  self->Complete();
  scene_services::Log("Simulation call Screen Changed event");
  CallLogged(self->screen_changed_, "On Screen Changed");
}

// ---------------------------------------------------------------------------------------------------------
// SimulationTransitionOffersHandler
// ---------------------------------------------------------------------------------------------------------

SimulationTransitionOffersHandler::SimulationTransitionOffersHandler(std::string transition_name,
                                                                     std::function<void()> screen_changed,
                                                                     double override_duration)
    : TransitionHandler(transition_name, override_duration),
      screen_changed_(std::move(screen_changed)),
      transition_name_(std::move(transition_name)) {
  visible_loading_ui_ = false;
  fade_color_ = lumo::Color{0, 0, 0, 1};
}

void SimulationTransitionOffersHandler::PrepareTransition() {
  scene_services::Log("Prepare simulation transition without change scene");
  auto self = Self<SimulationTransitionOffersHandler>();
  Fade(1, fade_in_duration_, [self] { self->ScreenGotObscured(); });
}

void SimulationTransitionOffersHandler::ScreenGotObscured() {
  ScreenObscured();
  // Asks the loader directly, because the inherited CheckAllOffers would start the load at once on
  // ShownNoAds, whereas here the offer scene has to be shown first.
  OfferReply answer =
      SceneLoaderBase::CheckAllOffers(transition_name_, std::string(SceneLoaderBase::transition_simulation));
  switch (answer) {
    case OfferReply::Skipped: ContinueLoad(); break;
    case OfferReply::ShowWithAds: SubscribeAds(); break;
    case OfferReply::ShownNoAds: {
      if (visible_loading_ui_) ServiceFade::ShowLoadingUI();
      scene_services::Log("Load Offer scene: " + target_scene_);
      std::shared_ptr<lumo::AsyncOperation> load;
      // Loaded additively, so the current scene stays underneath and is still there once the offer
      // is unloaded.
      if (lumo::SceneManager::CanLoad(target_scene_))
        load = lumo::SceneManager::LoadSceneAsync(target_scene_, lumo::LoadSceneMode::Additive);
      auto self = Self<SimulationTransitionOffersHandler>();
      // If the offer scene cannot be loaded, Load runs straight away and the transition ends
      // without showing an offer.
      loadAction_ =
          load ? scene_services::StartPersistent(OfferScene(self, load)) : scene_services::StartPersistent(Load(self));
      break;
    }
  }
}

// Brings up the offer scene under the cover, makes it the active one and uncovers the screen. The
// transition is not complete at this point: it stays open until CompleteOffer covers the screen
// again.
lumo::Routine SimulationTransitionOffersHandler::OfferScene(std::shared_ptr<SimulationTransitionOffersHandler> self,
                                                            std::shared_ptr<lumo::AsyncOperation> load) {
  if (self->animation_duration_ > 0) co_yield lumo::WaitForSecondsRealtime{self->animation_duration_};
  while (!load->isDone()) co_yield lumo::NextFrame{};
  lumo::Scene offer = lumo::SceneManager::GetSceneByName(self->target_scene_);
  // Only one audio listener may hear: the offer scene's own is switched off.
  for (lumo::GameObject* root : offer.GetRootGameObjects()) {
    // The inner break leaves just the component loop; this flag ends the search over the root
    // objects as well.
    bool found = false;
    for (lumo::Component* c : root->GetAllComponents())
      if (auto* b = dynamic_cast<lumo::Behaviour*>(c); b && b->TypeName() == "AudioListener") {
        b->SetEnabled(false);
        found = true;
        break;
      }
    if (found) break;
  }
  lumo::SceneManager::SetActiveScene(offer);
  ServiceFade::HideLoadingUI();
  // Cleared while this routine is still running, so that ContinueLoad, called after the offer,
  // does not take it for a load in progress and refuse.
  self->loadAction_ = {};
  self->Fade(0, self->fade_out_duration_, nullptr);
  lumo::EventSystem::CreateIfMissing();
}

void SimulationTransitionOffersHandler::CompleteOffer(ISceneOffer*) {
  if (completed()) return;  // stopped while the offer was shown: covering the screen again would never end
  scene_services::Log("Complete offer");
  auto self = Self<SimulationTransitionOffersHandler>();
  // The screen is covered first and Load runs from the callback, so the player does not see the
  // offer scene being unloaded.
  Fade(1, fade_in_duration_, [self] { self->ContinueLoad(); });
}

lumo::Routine SimulationTransitionOffersHandler::LoadAction() {
  return Load(Self<SimulationTransitionOffersHandler>());
}

lumo::Routine SimulationTransitionOffersHandler::Load(std::shared_ptr<SimulationTransitionOffersHandler> self) {
  double start = lumo::Time::realtimeSinceStartup();
  // The two names are equal after construction, so a difference means that target_scene_ names an
  // offer scene, which has to be unloaded.
  if (self->target_scene_ != self->transition_name_) {
    auto unload = lumo::SceneManager::UnloadSceneAsync(self->target_scene_);
    while (unload && !unload->isDone()) co_yield lumo::NextFrame{};
    // Restores the state in which no offer scene is pending.
    self->target_scene_ = self->transition_name_;
  }
  if (self->handle_loadables_ && SceneLoaderBase::IsResourcesAreWaiting()) {
    if (self->visible_loading_ui_) ServiceFade::ShowLoadingUI();
    co_yield SceneLoaderBase::LoadResourcesAction();
  }
  if (AnimationPending(self->animation_duration_, start)) co_yield AnimationRemainder(self->animation_duration_, start);
  while (!self->allow_done_transition_) co_yield lumo::NextFrame{};
  // The screen view of the analytics (LogScreen with transition_name) joins here when analytics exists.
  self->Complete();
  scene_services::Log("Simulation call Screen Changed event");
  CallLogged(self->screen_changed_, "On Screen Changed");
}

// ---------------------------------------------------------------------------------------------------------
// RefusedTransition
// ---------------------------------------------------------------------------------------------------------

lumo::Routine RefusedTransition::LoadAction() { co_return; }

}  // namespace kelo
