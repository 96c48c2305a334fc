// Scene changes behind the fade: the order of the steps, refused and zero-length switches, the target
// fallbacks, activation hold, and transitions without a cover template.
#include <cmath>

#include "framework/scenes/warning_panel.h"
#include "scenes_fixture.h"

namespace scenes_test {
namespace {

using kelo::SceneLoaderBase;
using kelo::ServiceFade;

// Records the moments of a transition in one list.
struct Journal : kelo::IFadeCallbackReceiver {
  std::vector<std::string> steps;
  void OnScreenBeganToGetDark() override { steps.push_back("dark"); }
  void OnScreenBecameFullyVisible() override { steps.push_back("visible"); }
};

lumo::Routine RecordingWork(std::vector<std::string>* steps) {
  steps->push_back("loadable");
  co_await lumo::NextFrame{};
  steps->push_back("loadable done");
}

TEST_F(ScenesTest, DefaultTransitionRunsItsStepsInOrder) {
  Journal journal;
  ServiceFade::AddReceiver(&journal);
  SceneLoaderBase::AddScreenObscured([&] {
    journal.steps.push_back("obscured");
    EXPECT_NEAR(ServiceFade::CurrentAlpha(), 1.0f, 1e-6);
  });
  int sub = lumo::SceneManager::SubscribeActiveSceneChanged(
      [&](lumo::Scene, lumo::Scene to) { journal.steps.push_back("active " + to.name()); });
  auto work = std::make_shared<kelo::LoadableObject::LoadableEnumerator>(
      "work", std::make_shared<lumo::Routine>(RecordingWork(&journal.steps)));
  work->LoadForNextScene();

  auto t = SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->loadState(), kelo::TransitionHandler::loadStateWaitOfPrepare);
  EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "B");

  // The loader is freed exactly when the fade-out begins: the cover is still fully up at that moment.
  bool freed_seen = false;
  ASSERT_TRUE(RunUntil([&]() -> bool {
    if (!freed_seen && !SceneLoaderBase::IsLoadingLevel()) {
      freed_seen = true;
      journal.steps.push_back("freed");
      EXPECT_GT(ServiceFade::CurrentAlpha(), 0.9f);
      EXPECT_TRUE(ServiceFade::fadeJob() && ServiceFade::fadeJob()->alpha() == 0.0f);
    }
    return freed_seen && !ServiceFade::fadeJob();
  }));
  lumo::SceneManager::UnsubscribeActiveSceneChanged(sub);
  ServiceFade::RemoveReceiver(&journal);

  std::vector<std::string> expected = {"dark", "obscured", "loadable", "loadable done", "active B", "freed", "visible"};
  EXPECT_EQ(journal.steps, expected);
  EXPECT_EQ(Active(), "B");
  EXPECT_TRUE(work->isDone());
  EXPECT_EQ(SceneLoaderBase::GetPreviousSceneName(), "A");
  EXPECT_FALSE(ServiceFade::Instance()->gameObject()->activeSelf());  // inactive while transparent
  for (const char* line :
       {"Kelo SceneLoader \u25ba Prepare default transition", "Call Screen Obscured event",
        "Check Scene Offers skipped, offers not found", "All Offers are checked and skipped",
        "Load resources for scene count: 1", "Load resources for scene: work", "Load resources for scene done!",
        "Load target scene: B", "Complete TransitionHandlerMain: B"})
    EXPECT_TRUE(Logged(line)) << line;
}

TEST_F(ScenesTest, DefaultTransitionTakesTheSettingsDurationEachWay) {
  double start = lumo::Time::realtimeSinceStartup();
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntil([] { return !SceneLoaderBase::IsLoadingLevel(); }));
  double covered = lumo::Time::realtimeSinceStartup() - start;
  // 0.5 s of fade-in, a few frames of loading.
  EXPECT_GE(covered, 0.5);
  EXPECT_LT(covered, 0.5 + 10.0 / 60);
  ASSERT_TRUE(RunUntilIdle());
  double whole = lumo::Time::realtimeSinceStartup() - start;
  EXPECT_GE(whole, 1.0);
  EXPECT_LT(whole, 1.0 + 12.0 / 60);
}

// A refused request answers an inert stand-in: chaining onto it can neither hold nor reconfigure the
// transition that runs, and it can never be started later.
TEST_F(ScenesTest, SecondSwitchIsRefusedAndItsAnswerChangesNothing) {
  auto first = SceneLoaderBase::SwitchToScene("B");
  auto second = SceneLoaderBase::SwitchToScene("MainMenu");
  EXPECT_TRUE(Logged("There is still a transition to the scene, so the next transition is impossible!"));
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->refused());
  EXPECT_FALSE(first->refused());
  second->AllowSceneActivation(false).FadeInDuration(30).FadeOutDuration(30).AnimationDuration(30);
  second->HandleILoadable(false).VisibleLoading(false).FadeColor(lumo::Color::black()).AllowScreenObscuredEvent(false);
  EXPECT_TRUE(first->IsSceneActivationAllowed());
  EXPECT_DOUBLE_EQ(first->fade_in_duration(), 0.5);
  EXPECT_EQ(CountLogged("Allow scene activation state changed to"), 0);
  second->Complete();  // nor can it uncover the screen of the running one or free the loader
  EXPECT_EQ(SceneLoaderBase::GetTransitionHandler(), first);
  ASSERT_TRUE(RunUntilIdle(90));
  EXPECT_EQ(Active(), "B");
  EXPECT_EQ(CountLogged("Apply TransitionHandlerMain"), 1);
  EXPECT_FALSE(SceneLoaderBase::ApplyTransition(second));
  EXPECT_TRUE(Logged("A refused transition cannot be started; request a new one."));
  EXPECT_EQ(Active(), "B");
}

TEST_F(ScenesTest, InvalidTargetsAndReuseNeverStart) {
  EXPECT_FALSE(SceneLoaderBase::SwitchToScene(""));
  EXPECT_FALSE(SceneLoaderBase::SwitchToScene("None"));
  EXPECT_EQ(CountLogged("Switch to Null scene is impossible!"), 2);
  EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel());

  auto t = SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_FALSE(SceneLoaderBase::ApplyTransition(t));
  EXPECT_TRUE(Logged("The current transition is considered completed and cannot be reused."));
}

TEST_F(ScenesTest, TransitionMethodNoneFadesWithZeroLength) {
  auto t = SceneLoaderBase::SwitchToScene("B", kelo::TransitionMethod::None);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->fade_in_duration(), 0);
  EXPECT_EQ(t->fade_out_duration(), 0);
  ASSERT_TRUE(RunUntilIdle(12));  // the scene load's own frames only
  EXPECT_EQ(Active(), "B");
  EXPECT_EQ(ServiceFade::CurrentAlpha(), 0.0f);

  // Default follows the settings' method.
  EditSettings([](kelo::KeloSettingsData& d) { d.transition_method = kelo::TransitionMethod::None; });
  auto d = SceneLoaderBase::SwitchToScene("A", kelo::TransitionMethod::Default, 2.0);
  EXPECT_EQ(d->fade_in_duration(), 0);
}

TEST_F(ScenesTest, HeldActivationLoadsToNinetyPercentAndWaitsForAllowance) {
  std::vector<float> reported;
  SceneLoaderBase::AddLoadProgressChange([&](float p) { reported.push_back(p); });
  auto t = SceneLoaderBase::SwitchToScene("B");
  t->AllowSceneActivation(false);
  engine.RunFor(2.0);
  EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(Active(), "A");
  ASSERT_FALSE(reported.empty());
  EXPECT_NEAR(reported.back(), 0.95f, 1e-5);
  t->AllowSceneActivation();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Active(), "B");
  EXPECT_FLOAT_EQ(reported.back(), 1.0f);
}

TEST_F(ScenesTest, AnimationDurationKeepsTheScreenCovered) {
  auto t = SceneLoaderBase::SwitchToScene("B");
  t->AnimationDuration(3).FadeInDuration(0.25);
  double start = lumo::Time::realtimeSinceStartup();
  ASSERT_TRUE(RunUntil([] { return !SceneLoaderBase::IsLoadingLevel(); }));
  double covered = lumo::Time::realtimeSinceStartup() - start;
  EXPECT_GE(covered, 0.25 + 3.0);
  EXPECT_LT(covered, 0.25 + 3.0 + 6.0 / 60);
}

TEST_F(ScenesTest, ScreenObscuredEventCanBeSuppressedPerTransition) {
  int told = 0;
  SceneLoaderBase::AddScreenObscured([&] { ++told; });
  SceneLoaderBase::SwitchToScene("B")->AllowScreenObscuredEvent(false);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(told, 0);
  SceneLoaderBase::SwitchToScene("A");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(told, 1);
}

TEST_F(ScenesTest, MissingTargetFallsBackToTheFirstScene) {
  SceneLoaderBase::SwitchToScene("NotInTheBuild");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Active(), "MainMenu");
}

// Neither the target nor the first scene can be loaded: the try-later message shows above the cover,
// then the transition ends where it is (old scene, no cover, free loader), and the next switch works.
TEST_F(ScenesTest, NoLoadableSceneShowsTryLaterAndUncoversTheOldScene) {
  EditSettings([](kelo::KeloSettingsData& d) { d.first_scene_name = "Nowhere"; });
  for (bool via_empty : {false, true}) {
    SCOPED_TRACE(via_empty ? "via empty" : "default");
    lumo::Log::Reset();
    if (via_empty)
      SceneLoaderBase::SwitchViaEmpty("AlsoNowhere");
    else
      SceneLoaderBase::SwitchToScene("AlsoNowhere");
    bool panel_above_cover = false;
    ASSERT_TRUE(RunUntil(
        [&] {
          if (kelo::WarningPanel* panel = kelo::WarningPanel::Current(); panel && ServiceFade::Instance())
            panel_above_cover |=
                panel->transform()->GetSiblingIndex() > ServiceFade::Instance()->transform()->GetSiblingIndex() &&
                ServiceFade::CurrentAlpha() > 0.9f;
          return !SceneLoaderBase::IsLoadingLevel() && !ServiceFade::fadeJob();
        },
        120));
    EXPECT_TRUE(Logged("Kelo SceneLoader \u25ba First scene Nowhere are not found."));
    EXPECT_TRUE(panel_above_cover);
    ASSERT_NE(kelo::WarningPanel::Current(), nullptr);
    EXPECT_EQ(kelo::WarningPanel::Current()->message(), "Oh, something broken. Please try again later.");
    EXPECT_EQ(ServiceFade::CurrentAlpha(), 0.0f);
    EXPECT_EQ(Active(), "A");
    // The message closes by itself; the next switch goes through.
    engine.RunFor(4.5);
    EXPECT_EQ(kelo::WarningPanel::Current(), nullptr);
    SceneLoaderBase::SwitchToScene("B");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Active(), "B");
    lumo::SceneManager::LoadScene("A");
    engine.Step();
  }
}

TEST_F(ScenesTest, MissingFadeTemplateStillCompletesTransitions) {
  lumo::Templates::Remove("FadeScreen");
  Journal journal;
  ServiceFade::AddReceiver(&journal);
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle(30));
  ServiceFade::RemoveReceiver(&journal);
  EXPECT_EQ(Active(), "B");
  EXPECT_EQ(ServiceFade::Instance(), nullptr);
  EXPECT_TRUE(Logged("kelo::ServiceFade: Prefab not found to path FadeScreen"));
  EXPECT_EQ(journal.steps, (std::vector<std::string>{"dark", "visible"}));
}

TEST_F(ScenesTest, StopUncoversAtOnceAndFreesTheLoader) {
  SceneLoaderBase::SwitchToScene("B")->AllowSceneActivation(false);
  engine.RunFor(1.0);
  ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel());
  kelo::TransitionHandler::Stop();
  EXPECT_FALSE(SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(ServiceFade::CurrentAlpha(), 0.0f);
  EXPECT_TRUE(Logged("Stop transition action"));
}

TEST_F(ScenesTest, RequestDuringFadeOutIsAcceptedAndInterruptsIt) {
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntil([] { return !SceneLoaderBase::IsLoadingLevel(); }));
  engine.RunFor(0.1);
  ASSERT_NE(ServiceFade::fadeJob(), nullptr);
  ASSERT_TRUE(SceneLoaderBase::SwitchToScene("A"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Logged("ServieFade \u25ba The current dimming operation is interrupted to start a new one."));
  EXPECT_EQ(Active(), "A");
}

TEST_F(ScenesTest, SetTargetSceneOutsideATransitionOnlyLogs) {
  SceneLoaderBase::SetTargetScene("B");
  EXPECT_TRUE(Logged("You can set the target scene only when switching the scene transition."));
  EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "A");
}

TEST_F(ScenesTest, ViaEmptyUnloadsTheOldSceneFirst) {
  std::vector<std::string> actives;
  int sub = lumo::SceneManager::SubscribeActiveSceneChanged(
      [&](lumo::Scene, lumo::Scene to) { actives.push_back(to.name()); });
  SceneLoaderBase::SwitchViaEmpty("B");
  ASSERT_TRUE(RunUntilIdle());
  lumo::SceneManager::UnsubscribeActiveSceneChanged(sub);
  EXPECT_EQ(actives, (std::vector<std::string>{"None", "B"}));
  EXPECT_TRUE(Logged("Load empty scene"));
  EXPECT_EQ(SceneLoaderBase::GetPreviousSceneName(), "A");
}

TEST_F(ScenesTest, SimulatedTransitionKeepsTheSceneAndCallsBackAfterUncovering) {
  int changed = 0;
  bool was_loading = true;
  auto t = SceneLoaderBase::SimulateTransition(
      [&] {
        ++changed;
        was_loading = SceneLoaderBase::IsLoadingLevel();
      },
      nullptr);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->target_scene(), "Simulation-Scene");
  EXPECT_EQ(t->fade_color(), (lumo::Color{0, 0, 0, 1}));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(changed, 1);
  EXPECT_FALSE(was_loading);
  EXPECT_EQ(Active(), "A");
}

TEST_F(ScenesTest, SimulatedTransitionWithAnAdWaitsUntilTheAdIsGone) {
  int changed = 0;
  SceneLoaderBase::SimulateTransition([&] { ++changed; }, [] { kelo::AdsInterop::SetFullscreenAdVisible(true); });
  engine.RunFor(2.0);
  EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(changed, 0);
  kelo::AdsInterop::SetFullscreenAdVisible(false);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(Logged("Continue transition after all offers done"));
}

TEST_F(ScenesTest, FailingHandlersDoNotStopTheTransition) {
  SceneLoaderBase::AddLoadProgressChange([](float) { throw std::runtime_error("progress broke"); });
  int told = 0;
  SceneLoaderBase::AddScreenObscured([] { throw std::runtime_error("obscured broke"); });
  SceneLoaderBase::AddScreenObscured([&] { ++told; });
  SceneLoaderBase::SimulateTransition([] { throw std::runtime_error("changed broke"); }, nullptr);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(Logged("On Screen Changed"));
  // The failing screen-obscured handler is dropped; the next transition only tells the good one.
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(told, 2);
  EXPECT_EQ(CountLogged("obscured broke"), 1);
  EXPECT_TRUE(Logged("Kelo SceneLoader \u25ba OnLoadProgressChange runtime_error - progress broke"));
  EXPECT_EQ(Active(), "B");
}

// A stopped transition is over for good: the fade-in it interrupted, the ad it waited for and the offer
// scene it showed must not bring it back to change scenes, cover the screen or free the loader of the
// transition that runs next.
TEST_F(ScenesTest, StoppedTransitionNeverComesBack) {
  struct Case {
    const char* name;
    std::function<void()> start;
    double run_before_stop;            // seconds of play before Stop
    std::function<void()> after_stop;  // what would wake the stopped transition
  };
  int changed = 0;
  const Case cases[] = {
      {"stopped during the fade-in", [] { SceneLoaderBase::SwitchToScene("B"); }, 0.2, [] {}},
      {"stopped while an ad is shown",
       [&] {
         SceneLoaderBase::SimulateTransition([&] { ++changed; },
                                             [] { kelo::AdsInterop::SetFullscreenAdVisible(true); });
       },
       1.0, [] { kelo::AdsInterop::SetFullscreenAdVisible(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    changed = 0;
    c.start();
    engine.RunFor(c.run_before_stop);
    ASSERT_TRUE(SceneLoaderBase::IsLoadingLevel());
    kelo::TransitionHandler::Stop();
    ASSERT_FALSE(SceneLoaderBase::IsLoadingLevel());
    // The next transition is held before activation; nothing of the stopped one may free it.
    auto next = SceneLoaderBase::SwitchToScene("MainMenu");
    ASSERT_TRUE(next);
    next->AllowSceneActivation(false);
    c.after_stop();
    engine.RunFor(3.0);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(SceneLoaderBase::GetTargetSceneName(), "MainMenu");
    EXPECT_EQ(Active(), "A");
    next->AllowSceneActivation(true);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_EQ(ServiceFade::CurrentAlpha(), 0.0f);
    lumo::SceneManager::LoadScene("A");
    engine.Step();
  }
}

// Waiting for an ad that never appears (the ad action failed or had nothing to show) is a wait behind the
// covered screen: it ends after the settings' limit. An ad that is on screen is waited for however long.
TEST_F(ScenesTest, AdWaitWithoutAnAdEndsAfterTheCoveredWaitLimit) {
  EditSettings([](kelo::KeloSettingsData& d) { d.covered_wait_time_limit = 1.0f; });
  struct Case {
    const char* name;
    std::function<void()> show_ads;
  };
  const Case cases[] = {
      {"ad action shows nothing", [] {}},
      {"ad action fails", [] { throw std::runtime_error("no ad network"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int changed = 0;
    SceneLoaderBase::SimulateTransition([&] { ++changed; }, c.show_ads);
    ASSERT_TRUE(RunUntilIdle(60 * 4));
    EXPECT_EQ(changed, 1);
  }
  EXPECT_TRUE(Logged("no ad network"));

  int changed = 0;
  SceneLoaderBase::SimulateTransition([&] { ++changed; }, [] { kelo::AdsInterop::SetFullscreenAdVisible(true); });
  engine.RunFor(3.0);
  EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(changed, 0);
  kelo::AdsInterop::SetFullscreenAdVisible(false);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(changed, 1);
}

// An ad that says it is on screen but never reports its close: it counts as closed at the ad limit, or
// when the app is back in focus and no close comes within three seconds; the transition goes on.
TEST_F(ScenesTest, AnAdOnScreenThatNeverClosesCountsAsClosed) {
  struct Case {
    const char* name;
    float ad_limit;                // fullscreen_ad_wait_limit (0: none)
    std::function<void()> before;  // what happens while the ad is on screen
    double held;                   // seconds the transition is still waiting after `before`
    const char* line;
  };
  const Case cases[] = {
      {"ad limit", 20.0f, [] {}, 19.0, "The full-screen ad is still on screen after 20 seconds; it counts as closed."},
      {"back in focus", 0.0f,
       [&] {
         lumo::Application::SetFocused(false);
         engine.RunFor(30.0);  // away longer than the ad limit: the player is on the ad's page
         lumo::Application::SetFocused(true);
       },
       2.8, "The full-screen ad did not close within 3 seconds of the app's return; it counts as closed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditSettings([&](kelo::KeloSettingsData& d) { d.fullscreen_ad_wait_limit = c.ad_limit; });
    int changed = 0;
    SceneLoaderBase::SimulateTransition([&] { ++changed; }, [] { kelo::AdsInterop::SetFullscreenAdVisible(true); });
    engine.RunFor(0.6);
    ASSERT_TRUE(kelo::AdsInterop::IsFullscreenAdVisible());
    c.before();
    engine.RunFor(c.held);
    EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
    EXPECT_EQ(changed, 0);
    ASSERT_TRUE(RunUntilIdle(60 * 2));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(kelo::AdsInterop::IsFullscreenAdVisible());
    EXPECT_EQ(CountLogged(c.line), 1);
  }
}

}  // namespace
}  // namespace scenes_test
