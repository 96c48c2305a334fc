/*
 * Runs transform tweens through real engine frames and checks positions, scales, angles and
 * callbacks at chosen moments. The fixture clears the shared tween state, hooks the tweens into
 * its own engine, and Run then steps that engine, so eight frames make one second. Tests create a
 * GameObject, start tweens on its transform and compare the state part way and at the end. Game
 * time also passes through the global time scale, which one test sets to zero and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/tween.h"

namespace lumo {
namespace {

class TransformTweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Tweens::Reset();
    InstallTweens(engine);
    InstallTweens(engine);  // a second install must not double the speed
  }
  void TearDown() override { Tweens::Reset(); }

  // Frames of 0.125 s (exact in binary, so loop ends land exactly).
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(0.125);
  }

  Engine engine;
};

void ExpectNear(Vector3 got, Vector3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

TEST_F(TransformTweenTest, MovesScalesAndAxesThroughTheEngineFrame) {
  GameObject* go = GameObject::Create("toy");
  Transform* t = go->transform();
  DOMove(t, {4, 8, 0}, 1.0).SetEase(Ease::Linear);
  DOScale(t, 3.f, 1.0).SetEase(Ease::Linear);
  Run(4);  // 0.5 s
  ExpectNear(t->position(), {2, 4, 0}, "half way");
  ExpectNear(t->localScale(), {2, 2, 2}, "half way scale");
  Run(4);
  ExpectNear(t->position(), {4, 8, 0}, "end");
  EXPECT_EQ(Tweens::Count(), 0);

  // Axis tweens of one transform run side by side without undoing each other.
  DOLocalMoveX(t, 0.f, 1.0);
  DOLocalMoveY(t, 0.f, 1.0);
  DOScaleX(t, 1.f, 1.0);
  DOScaleY(t, 5.f, 1.0);
  Run(8);
  ExpectNear(t->localPosition(), {0, 0, 0}, "axes");
  // The z scale stays at 3 from the uniform scale above, because DOScaleX and DOScaleY write their
  // own axis and leave the rest.
  ExpectNear(t->localScale(), {1, 5, 3}, "scale axes");

  GameObject* ui = GameObject::CreateUI("panel");
  DOAnchorPos(ui->rectTransform(), {100, -50}, 0.5);
  Run(4);
  EXPECT_NEAR(ui->rectTransform()->anchoredPosition().x, 100.f, 1e-4);
  EXPECT_NEAR(ui->rectTransform()->anchoredPosition().y, -50.f, 1e-4);

  EXPECT_THROW(DOMove(nullptr, {}, 1.0), std::invalid_argument);
}

TEST_F(TransformTweenTest, RotationsTakeTheShortWayAndSpinEndlessly) {
  Transform* t = GameObject::Create("wheel")->transform();
  t->SetLocalEulerAngles({0, 0, 350});
  DOLocalRotate(t, {0, 0, 10}, 1.0).SetEase(Ease::Linear);
  Run(4);
  EXPECT_NEAR(t->localEulerAngles().z, 0.f, 1e-3);  // through 360, not back through 180
  Run(4);
  EXPECT_NEAR(t->localEulerAngles().z, 10.f, 1e-3);

  // An endless relative spin keeps turning a full circle per loop.
  t->SetLocalEulerAngles({0, 0, 0});
  // The relative setting matters here: 360 degrees is the same orientation as 0, so a short-way
  // rotation to it would have nothing to turn.
  Tween spin =
      DOLocalRotate(t, {0, 0, 360}, 1.0).SetRelative().SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
  Run(10);  // 1.25 s
  // At 1.25 s one loop of 360 degrees is done and a quarter of the next has run, which reads as
  // 90.
  EXPECT_NEAR(t->localEulerAngles().z, 90.f, 1e-2);
  EXPECT_TRUE(spin.IsPlaying());
  EXPECT_EQ(spin.CompletedLoops(), 1);
}

TEST_F(TransformTweenTest, PunchSwingsAndComesBackToRest) {
  Transform* t = GameObject::Create("star")->transform();
  Tween punch = DOPunchScale(t, {0.5f, 0.5f, 0}, 1.0, 3, 0.5f);
  bool grew = false, shrank = false;
  for (int i = 0; i < 8; ++i) {
    Run(1);
    grew = grew || t->localScale().x > 1.05f;
    shrank = shrank || t->localScale().x < 0.99f;
    // The punch has no z part, so z is compared exactly, while x must pass both sides of its rest
    // value of 1.
    EXPECT_EQ(t->localScale().z, 1.f);
  }
  EXPECT_TRUE(grew);
  EXPECT_TRUE(shrank);
  EXPECT_FALSE(punch.IsActive());
  ExpectNear(t->localScale(), {1, 1, 1}, "rest");

  DOShakePosition(t, 0.5, {1, 1, 0}, 6);
  Run(2);
  EXPECT_GT(std::abs(t->localPosition().x) + std::abs(t->localPosition().y), 0.f);
  Run(2);
  ExpectNear(t->localPosition(), {0, 0, 0}, "shake rest");
}

TEST_F(TransformTweenTest, GameTimeFreezesAtTimeScaleZero) {
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b")->transform();
  DOMoveX(a, 1.f, 1.0).SetEase(Ease::Linear);
  DOMoveX(b, 1.f, 1.0).SetEase(Ease::Linear).SetUpdate(UpdateType::Unscaled);
  Time::SetTimeScale(0);
  Run(4);
  EXPECT_EQ(a->position().x, 0.f);
  // Four frames are 0.5 s of real time, so the unscaled tween is half way while the game-time one
  // has not moved.
  EXPECT_NEAR(b->position().x, 0.5f, 1e-4);
  // The time scale is set through a static call, so putting it back to 1 also keeps the freeze
  // from reaching later tests.
  Time::SetTimeScale(1);
  Run(4);
  EXPECT_NEAR(a->position().x, 0.5f, 1e-4);
}

TEST_F(TransformTweenTest, DestroyedTransformDropsItsTweensSilently) {
  GameObject* go = GameObject::Create("balloon");
  int callbacks = 0;
  Tween move = DOMove(go->transform(), {5, 0, 0}, 1.0).OnComplete([&] { ++callbacks; }).OnKill([&] { ++callbacks; });
  Sequence s = Tween::NewSequence();
  s.Append(DOScale(go->transform(), 2.f, 0.5)).OnComplete([&] { ++callbacks; });
  // Two frames are 0.25 s, so both the 1 s move and the 0.5 s scale are cut off midway by the
  // destroy.
  Run(2);
  EXPECT_TRUE(Tweens::IsTweening(go->transform()));
  Object::Destroy(go);
  Run(10);
  EXPECT_FALSE(move.IsActive());
  EXPECT_EQ(callbacks, 1);  // only the sequence itself completes; the dead move calls nothing
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TransformTweenTest, KillByTransform) {
  Transform* t = GameObject::Create("t")->transform();
  DOMoveX(t, 1.f, 1.0);
  DOScale(t, 2.f, 1.0);
  EXPECT_EQ(Tweens::TweensOf(t).size(), 2u);
  // Kill returns how many tweens it ended, and with Complete the goals are written at once,
  // without a frame being run.
  EXPECT_EQ(Tweens::Kill(t, Completion::Complete), 2);
  EXPECT_NEAR(t->position().x, 1.f, 1e-5);
  ExpectNear(t->localScale(), {2, 2, 2}, "completed by kill");
}

}  // namespace
}  // namespace lumo
