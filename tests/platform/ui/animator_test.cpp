// The state animator (triggers, transitions, clip ends, clocks) and the UI tweens.
#include "ui_fixture.h"

namespace lumo::testing {
namespace {

// A panel controller: Hidden -> (Show) -> Shown -> (Hide) -> Hidden, with fades.
std::shared_ptr<AnimatorController> PanelController() {
  // Every call builds a fresh controller, so a test can change its copy without touching another
  // test's. Hidden comes first in the state list and is the state the tests below find after the
  // first frame.
  auto c = std::make_shared<AnimatorController>();
  // Idle carries no curves, so entering it leaves the alpha where Show ended, at 1. Hidden has
  // zero length and pins the alpha to 0 as soon as it is applied.
  c->clips = {{"Hidden", 0.0, false, {{AnimatedProperty::CanvasGroupAlpha, 0, 0}}},
              {"Show", 0.5, false, {{AnimatedProperty::CanvasGroupAlpha, 0, 1}}},
              {"Hide", 0.5, false, {{AnimatedProperty::CanvasGroupAlpha, 1, 0}}},
              {"Idle", 1.0, true, {}}};
  c->states = {{"Hidden", "", 1}, {"Show", "", 1}, {"Hide", "", 1}, {"Idle", "", 1}};
  c->transitions = {
      {"", "Show", {{"Show", ConditionMode::If, 0}}, false, 1, false},
      {"", "Hide", {{"Hide", ConditionMode::If, 0}}, false, 1, false},
      {"Show", "Idle", {}, true, 1.0f, false},  // plays on when the show clip ends
  };
  return c;
}

using AnimatorTest = UITest;

TEST_F(AnimatorTest, TriggerMovesToStateAndClipEndIsReported) {
  GameObject* panel = GameObject::CreateUI("Panel");
  auto* animator = panel->AddComponent<Animator>();
  animator->controller = PanelController();
  std::vector<std::string> ends;
  animator->onClipEnd.AddListener([&](const std::string& s) { ends.push_back(s); });
  // The first frame enters the default state and applies its clip, which is also when the
  // CanvasGroup appears on the panel.
  Frames(1);
  EXPECT_EQ(animator->currentStateName(), "Hidden");
  auto* group = panel->GetComponent<CanvasGroup>();
  ASSERT_NE(group, nullptr) << "the clip drives a canvas group it adds";
  EXPECT_EQ(group->alpha, 0.0f);
  // Drops whatever the zero-length Hidden clip may have reported, so the comparisons below count
  // from the Show trigger on.
  ends.clear();

  animator->SetTrigger("Show");
  // A step of zero seconds takes the transition without using up clip time, so the next 0.25 s
  // land exactly halfway through the 0.5 s clip.
  animator->Advance(0);  // the transition fires on the next update and consumes the trigger
  EXPECT_EQ(animator->currentStateName(), "Show");
  EXPECT_FALSE(animator->GetTrigger("Show"));
  animator->Advance(0.25);
  EXPECT_NEAR(animator->normalizedTime(), 0.5, 1e-9);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-5);
  // 0.25 + 0.3 = 0.55 s runs past the clip's 0.5 s end, so the end is reported once and the
  // exit-time transition fires within the same call.
  animator->Advance(0.3);
  EXPECT_EQ(ends, (std::vector<std::string>{"Show"}));
  EXPECT_EQ(animator->currentStateName(), "Idle") << "exit-time transition";
  EXPECT_NEAR(group->alpha, 1.0f, 1e-5);

  // A looping clip reports every cycle; ResetTrigger cancels a pending trigger.
  animator->Advance(2.5);
  // Idle lasts 1 s, so 2.5 s complete two cycles. The 0.05 s left over from Show cannot change
  // that count.
  EXPECT_EQ(ends, (std::vector<std::string>{"Show", "Idle", "Idle"}));
  animator->SetTrigger("Hide");
  animator->ResetTrigger("Hide");
  animator->Advance(0.1);
  EXPECT_EQ(animator->currentStateName(), "Idle");
  EXPECT_NEAR(animator->GetClipLength("Show"), 0.5, 1e-9);
  EXPECT_EQ(animator->GetClipLength("Missing"), 0.0);
}

TEST_F(AnimatorTest, ClocksAndEnableState) {
  GameObject* panel = GameObject::CreateUI("Panel");
  auto* animator = panel->AddComponent<Animator>();
  animator->controller = PanelController();
  animator->Play("Show");
  Time::SetTimeScale(0);
  Frames(3);
  EXPECT_EQ(animator->normalizedTime(), 0.0) << "game time is frozen";
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  Frames(3);  // 3 / 60 s of real time
  // The mode change does not restart the clip. Three frames give 0.05 s, which is 0.1 of the 0.5 s
  // clip.
  EXPECT_NEAR(animator->normalizedTime(), (3.0 / 60.0) / 0.5, 1e-6);
  Time::SetTimeScale(1);

  // Disabled, it stands still; enabled again it starts over in the default state.
  animator->SetEnabled(false);
  double frozen = animator->normalizedTime();
  Frames(3);
  // The unscaled clock is still selected, so three enabled frames would have added another 0.1.
  // Exact equality shows that no time was added.
  EXPECT_EQ(animator->normalizedTime(), frozen);
  animator->SetEnabled(true);
  // No frame runs after SetEnabled, so the return to the default state must already be visible
  // when the call returns.
  EXPECT_EQ(animator->currentStateName(), "Hidden");
  // Unknown states are reported and ignored.
  animator->Play("Nowhere");
  EXPECT_EQ(animator->currentStateName(), "Hidden");
  EXPECT_TRUE(Log::Contains("has no state: Nowhere"));
}

using UITweenTest = UITest;

TEST_F(UITweenTest, FadesAndFillsReachTheirGoalAndDieWithTheTarget) {
  Canvas* canvas = MakeCanvas();
  Image* img = ImageBox("Img", canvas, 0, 0, 10, 10, Color{1, 0, 0, 1});
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  DOFade(img, 0.0f, 0.1);
  DOFillAmount(img, 0.25f, 0.1);
  DOFade(group, 0.5f, 0.1);
  // Twice the tween length, so all three have ended and the values read below are the goals, not
  // points on the way.
  engine->RunFor(0.2);
  EXPECT_NEAR(img->color.a, 0.0f, 1e-5);
  EXPECT_EQ(img->color.r, 1.0f) << "a fade keeps the other channels";
  EXPECT_NEAR(img->fillAmount(), 0.25f, 1e-5);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-5);
  DOColor(img, Color{0, 0, 1, 1}, 0.1);
  EXPECT_TRUE(Tweens::IsTweening(img));
  // The colour tween has just begun and has 0.1 s to go, so the count of zero below must come from
  // losing the target, not from finishing.
  Destroy(img->gameObject());
  engine->RunFor(0.2);
  EXPECT_EQ(Tweens::Count(), 0) << "dropped with its target";
  // The cast picks the Graphic overload, since a bare nullptr would fit the CanvasGroup one as
  // well. A null target is refused at the call, before a tween exists.
  EXPECT_THROW(DOFade(static_cast<Graphic*>(nullptr), 1.0f, 1.0), std::invalid_argument);
}

}  // namespace
}  // namespace lumo::testing
