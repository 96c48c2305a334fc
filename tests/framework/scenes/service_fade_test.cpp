// The service fade: interruption, zero-length and no-op fades, colours, receivers and the loading children.
#include <cmath>
#include <stdexcept>

#include "framework/scenes/scene_faults.h"
#include "scenes_fixture.h"

namespace scenes_test {
namespace {

using kelo::ServiceFade;

struct CountingReceiver : kelo::IFadeCallbackReceiver {
  int dark = 0, visible = 0;
  void OnScreenBeganToGetDark() override { ++dark; }
  void OnScreenBecameFullyVisible() override { ++visible; }
};

struct ThrowingReceiver : kelo::IFadeCallbackReceiver {
  void OnScreenBeganToGetDark() override { throw std::runtime_error("receiver broke"); }
  void OnScreenBecameFullyVisible() override { throw std::runtime_error("receiver broke"); }
};

TEST_F(ScenesTest, ANewFadeInterruptsTheRunningOneFromWhereItStopped) {
  int first = 0, second = 0;
  ASSERT_TRUE(ServiceFade::FadeScreen(1, 0.5, [&] { ++first; }));
  engine.RunFor(0.2);
  float stopped_at = ServiceFade::CurrentAlpha();
  EXPECT_NEAR(stopped_at, 0.4f, 0.04f);
  ASSERT_TRUE(ServiceFade::FadeScreen(0, 0.5, [&] { ++second; }));
  EXPECT_TRUE(Logged(
      "Kelo SceneLoader \u25ba ServieFade \u25ba The current dimming operation is interrupted to start a new one."));
  EXPECT_EQ(first, 1);  // at once, on interruption
  // The speed comes from the distance left, so the second fade still takes its full 0.5 s.
  ASSERT_NE(ServiceFade::fadeJob(), nullptr);
  EXPECT_NEAR(ServiceFade::fadeJob()->multiplier(), stopped_at / 0.5, 1e-4);
  engine.RunFor(0.45);
  EXPECT_EQ(second, 0);
  EXPECT_GT(ServiceFade::CurrentAlpha(), 0.0f);
  engine.RunFor(0.1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(ServiceFade::CurrentAlpha(), 0.0f);
  EXPECT_FALSE(ServiceFade::Instance()->gameObject()->activeSelf());
}

TEST_F(ScenesTest, ZeroLengthAndNoOpFadesCallBackDuringTheCall) {
  CountingReceiver receiver;
  ServiceFade::AddReceiver(&receiver);
  ServiceFade::AddReceiver(&receiver);  // held once
  int calls = 0;
  // To 1 at once: dark is told, the cover shows.
  EXPECT_FALSE(ServiceFade::FadeScreen(1, 0, [&] { ++calls; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(receiver.dark, 1);
  EXPECT_TRUE(ServiceFade::Instance()->gameObject()->activeSelf());
  // To the alpha it already has: ends in its first step, inside the call, and answers none.
  EXPECT_FALSE(ServiceFade::FadeScreen(1, 0.5, [&] { ++calls; }));
  EXPECT_EQ(calls, 2);
  // To 0 at once: the cover goes and "fully visible" is told.
  EXPECT_FALSE(ServiceFade::FadeScreen(0, 0, [&] { ++calls; }));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(receiver.visible, 1);
  EXPECT_FALSE(ServiceFade::Instance()->gameObject()->activeSelf());
  ServiceFade::RemoveReceiver(&receiver);
}

TEST_F(ScenesTest, ClearColourKeepsTheTemplateColourAndOthersStay) {
  ServiceFade::FadeScreen(1, 0, nullptr);
  ServiceFade* view = ServiceFade::Instance();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->background()->color, kelo::kFadeScreenColor);
  ServiceFade::FadeScreen(0, 0, nullptr, lumo::Color::black());
  EXPECT_EQ(view->background()->color, lumo::Color::black());
  ServiceFade::SetAlpha(0.5f);
  EXPECT_EQ(view->background()->color, lumo::Color::black());
  EXPECT_FLOAT_EQ(ServiceFade::CurrentAlpha(), 0.5f);
  ServiceFade::FadeScreen(1, 0, nullptr);
  EXPECT_EQ(view->background()->color, kelo::kFadeScreenColor);
}

TEST_F(ScenesTest, CoverIsTheFirstServiceViewAndCarriesTheLoadingChildren) {
  ServiceFade::FadeScreen(1, 0, nullptr);
  ServiceFade* view = ServiceFade::Instance();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->transform()->GetSiblingIndex(), 0);
  lumo::Transform* spinner = view->transform()->Find("Spinner");
  ASSERT_NE(spinner, nullptr);
  EXPECT_FALSE(spinner->gameObject()->activeSelf());
  ServiceFade::ShowLoadingUI();
  EXPECT_TRUE(spinner->gameObject()->activeSelf());
  ServiceFade::HideLoadingUI();
  EXPECT_FALSE(spinner->gameObject()->activeSelf());
  // It survives scene changes.
  lumo::SceneManager::LoadScene("B");
  EXPECT_EQ(ServiceFade::Instance(), view);
}

TEST_F(ScenesTest, AFailingReceiverIsLoggedAndTheOthersAreStillTold) {
  ThrowingReceiver bad;
  CountingReceiver good;
  ServiceFade::AddReceiver(&bad);
  ServiceFade::AddReceiver(&good);
  ServiceFade::CallEventBeganToGetDark();
  ServiceFade::CallEventBecameFullyVisible();
  EXPECT_EQ(good.dark, 1);
  EXPECT_EQ(good.visible, 1);
  EXPECT_EQ(CountLogged("ServiceFade runtime_error - receiver broke"), 2);
  EXPECT_EQ(ServiceFade::FindReceiver<CountingReceiver>(), &good);
  ServiceFade::RemoveReceiver<ThrowingReceiver>();
  EXPECT_EQ(ServiceFade::FindReceiver<ThrowingReceiver>(), nullptr);
  ServiceFade::RemoveReceiver(&good);
}

// A failing callback is logged with the fade's prefix wherever the fade ends (its normal end, the
// zero-length path, an interruption), and the fade is over all the same: the next fade runs normally.
TEST_F(ScenesTest, AFailingCallbackIsLoggedWhereverTheFadeEndsAndTheNextFadeRuns) {
  auto broken = [] { throw std::runtime_error("callback broke"); };
  struct Case {
    const char* name;
    std::function<void()> fade;
  };
  const Case cases[] = {
      {"normal end",
       [&] {
         ServiceFade::FadeScreen(1, 0.2, broken);
         engine.RunFor(0.3);
       }},
      {"zero length", [&] { ServiceFade::FadeScreen(1, 0, broken); }},
      {"interrupted",
       [&] {
         ServiceFade::FadeScreen(1, 0.5, broken);
         engine.RunFor(0.1);
         ServiceFade::FinishJob();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumo::Log::Reset();
    c.fade();
    EXPECT_EQ(CountLogged("Service Fade Callback runtime_error - callback broke"), 1);
    EXPECT_EQ(ServiceFade::fadeJob(), nullptr);
    int done = 0;
    ServiceFade::FadeScreen(0, 0.2, [&] { ++done; });
    engine.RunFor(0.3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(ServiceFade::CurrentAlpha(), 0.0f);
    EXPECT_FALSE(ServiceFade::Instance()->gameObject()->activeSelf());
  }
}

// The injected fault fails the next callback after its own work, so a transition still goes on.
TEST_F(ScenesTest, InjectedFadeCallbackFaultIsLoggedAndTheTransitionGoesOn) {
  kelo::SceneFaults::Arm(kelo::SceneFault::FadeCallbackThrows);
  kelo::SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(CountLogged("Service Fade Callback runtime_error - injected fault: the fade callback fails"), 1);
  EXPECT_EQ(Active(), "B");
  EXPECT_FALSE(kelo::SceneFaults::Armed(kelo::SceneFault::FadeCallbackThrows));
}

}  // namespace
}  // namespace scenes_test
