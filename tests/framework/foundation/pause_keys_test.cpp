/*
 * Drives a booted headless engine through app pauses, key presses and screen rotation, and checks
 * who gets to react. Two sources can pause the game: its own SetPause and the app going to the
 * background; the first locks out the second, and a full-screen advert makes the second be
 * ignored. Probes are plain callbacks over local flags, so a test changes the answer by flipping a
 * variable. Effects that the foundation applies per frame need the engine to be stepped before
 * they can be checked.
 */
#include "foundation_fixture.h"
#include "framework/foundation/application_event_agent.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/key_listener.h"
#include "framework/foundation/orientation_monitor.h"
#include "framework/foundation/pause_manager.h"
#include "framework/foundation/tween_init.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/render.h"

namespace foundation_test {
namespace {

using kelo::PauseManager;

class PauseTest : public FoundationTest {
 protected:
  // The base set-up resets the foundation, so registering and booting have to come after it. Tests
  // then start with the pause manager already listening to the engine.
  void SetUp() override {
    FoundationTest::SetUp();
    lumo::Input::Reset();
    lumo::AudioListener::SetPause(false);
    kelo::KeloDebugExtensions::SetEnabled(kelo::KeloDebug::SceneLoader, true);
    kelo::RegisterFoundation(engine);
    engine.Boot();
  }
  void TearDown() override {
    // The listener's pause, the input and the screen are global, so what a test leaves there has
    // to be undone.
    lumo::AudioListener::SetPause(false);
    lumo::Input::Reset();
    lumo::Screen::Reset();
    FoundationTest::TearDown();
  }
};

TEST_F(PauseTest, GamePauseLocksOutTheAppsPauseAndResume) {
  int events = 0;
  PauseManager::AddOnPause([&](bool) { ++events; });
  PauseManager::SetPause(true);
  EXPECT_TRUE(PauseManager::IsPaused());
  EXPECT_EQ(lumo::Time::timeScale(), 0);
  EXPECT_TRUE(lumo::AudioListener::Paused());
  EXPECT_EQ(CountLogged("App pause locked"), 1);

  // The app's resume is the risky half: it must not end a pause that the game itself asked for.
  engine.SetPaused(true);
  engine.SetPaused(false);
  EXPECT_TRUE(PauseManager::IsPaused());
  EXPECT_EQ(CountLogged("App pause changed to"), 0);

  PauseManager::SetPause(true);  // pausing again: no second event
  EXPECT_EQ(events, 1);
  PauseManager::SetPause(false);
  EXPECT_FALSE(PauseManager::IsPaused());
  EXPECT_EQ(lumo::Time::timeScale(), 1);
  EXPECT_FALSE(lumo::AudioListener::Paused());
  EXPECT_EQ(CountLogged("App pause unlocked"), 1);
  // One event for the pause and one for the resume; the repeated pause and the locked-out app
  // events added none.
  EXPECT_EQ(events, 2);

  // Unlocked again: the app's background pause applies.
  engine.SetPaused(true);
  EXPECT_TRUE(PauseManager::IsPaused());
  EXPECT_EQ(CountLogged("App pause changed to True"), 1);
}

TEST_F(PauseTest, AppPausesAreIgnoredWhileAFullScreenAdvertShows) {
  bool advert = true;
  PauseManager::SetFullscreenAdProbe([&] { return advert; });
  engine.SetPaused(true);
  EXPECT_FALSE(PauseManager::IsPaused());
  // Brings the engine back to running, so that the next SetPaused(true) is a real change.
  engine.SetPaused(false);
  advert = false;
  engine.SetPaused(true);
  EXPECT_TRUE(PauseManager::IsPaused());
}

TEST_F(PauseTest, TheTimeScaleIsHeldAtZeroWhilePaused) {
  PauseManager::SetPause(true);
  engine.Step();
  lumo::Time::SetTimeScale(1);  // someone restarts the clock during the pause
  engine.RunFrames(3);
  EXPECT_EQ(lumo::Time::timeScale(), 0);
  PauseManager::SetPause(false);
  // Frames after the resume show that the hold is over and the scale is no longer forced back to
  // 0.
  engine.RunFrames(3);
  EXPECT_EQ(lumo::Time::timeScale(), 1);
}

TEST_F(PauseTest, TweensPausedBeforeTheAppPauseStayPaused) {
  float a = 0, b = 0;
  lumo::Tween ta = lumo::Tween::To([&] { return a; }, [&](float v) { a = v; }, 1.0f, 10);
  lumo::Tween tb = lumo::Tween::To([&] { return b; }, [&](float v) { b = v; }, 1.0f, 10);
  // Paused by its owner before the app pause, so the later resume must not start it.
  tb.Pause();
  engine.SetPaused(true);
  EXPECT_FALSE(ta.IsPlaying());
  ASSERT_TRUE(kelo::TweenInit::pausedTweens());
  // Only ta was running, so it alone is remembered for the resume.
  EXPECT_EQ(kelo::TweenInit::pausedTweens()->size(), 1u);
  engine.SetPaused(false);
  EXPECT_TRUE(ta.IsPlaying());
  EXPECT_FALSE(tb.IsPlaying());
  EXPECT_FALSE(kelo::TweenInit::pausedTweens());

  // With no running tweens a pause stores nothing and a resume plays nothing.
  ta.Kill();
  engine.SetPaused(true);
  EXPECT_FALSE(kelo::TweenInit::pausedTweens());
  engine.SetPaused(false);
  EXPECT_FALSE(tb.IsPlaying());
}

TEST_F(PauseTest, BackKeyReachesHandlersExceptDuringATransition) {
  std::vector<lumo::KeyCode> got;
  std::uint64_t token = kelo::KeyListener::AddOnKeyPressed([&](lumo::KeyCode k) { got.push_back(k); });
  kelo::KeyListener::AddKey(lumo::KeyCode::F1);
  ASSERT_TRUE(kelo::KeyListener::HasAgent());
  EXPECT_TRUE(kelo::KeyListener::Instance()->enabled());

  // Down and up are fed in separate frames, so a second press of the same key counts as a new one.
  auto press = [&](lumo::KeyCode k) {
    lumo::Input::FeedKey(k, lumo::Press::Down);
    engine.Step();
    lumo::Input::FeedKey(k, lumo::Press::Up);
    engine.Step();
  };
  engine.AddHook(
      lumo::FramePhase::Input, [] { lumo::Input::BeginFrame(); }, -1000);
  press(lumo::KeyCode::Escape);
  press(lumo::KeyCode::F1);
  press(lumo::KeyCode::A);  // not listed
  EXPECT_EQ(got, (std::vector<lumo::KeyCode>{lumo::KeyCode::Escape, lumo::KeyCode::F1}));

  bool transition = true;
  kelo::KeyListener::SetTransitionProbe([&] { return transition; });
  press(lumo::KeyCode::Escape);
  EXPECT_EQ(got.size(), 2u);
  transition = false;
  press(lumo::KeyCode::Escape);
  // Goes from 2 to 3, not 4: the Escape pressed during the transition was dropped, not kept for
  // later.
  EXPECT_EQ(got.size(), 3u);

  kelo::KeyListener::RemoveOnKeyPressed(token);
  // The listener is enabled only while it has handlers, and this was the last one.
  EXPECT_FALSE(kelo::KeyListener::Instance()->enabled());
}

TEST_F(PauseTest, OrientationChangesReachHandlersOnlyWhenTheAppMayRotateBothWays) {
  int changes = 0;
  // While rotation is not allowed, the handler is refused and the token is 0. The final count of
  // 1, not 2, confirms that it was never kept.
  EXPECT_EQ(kelo::OrientationMonitor::AddOnOrientationChanged([&] { ++changes; }), 0u);
  EXPECT_FALSE(kelo::OrientationMonitor::changed());
  kelo::OrientationMonitor::SetRotationAllowed(true, true);
  kelo::OrientationMonitor::AddOnOrientationChanged([&] { ++changes; });
  // The screen has to start in landscape for the switch to portrait to be a change.
  EXPECT_TRUE(kelo::OrientationMonitor::IsLandscape());
  lumo::Screen::SetOrientation(lumo::ScreenOrientation::Portrait);
  // Two frames pass, yet one rotation is reported once.
  engine.RunFrames(2);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(kelo::OrientationMonitor::IsLandscape());
}

}  // namespace
}  // namespace foundation_test
