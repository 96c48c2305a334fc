/*
 * Drives the tween library by hand, without an engine, and checks values, callback order, handles
 * and logging. Run passes the same step as game and real time to Tweens::Update; tests about time
 * scale call Update directly with two different steps. Most cases tween the fixture's value
 * through Move and record callbacks through Note, so the events list shows both what fired and in
 * which order. Tween state is global, so the fixture resets it before and after a test, and tests
 * that go through several cases reset it in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/tween.h"

namespace lumo {
namespace {

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::Reset();
    Tweens::Reset();
  }
  void TearDown() override { Tweens::Reset(); }

  // Steps `frames` frames of `dt` game and real seconds.
  static void Run(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Tweens::Update(dt, dt);
  }

  // A float the tests move, and a tween of it.
  float value = 0;
  // The getter and setter capture the fixture itself, so these tweens must not be stepped once it
  // is gone; TearDown clears them before that. The start is not passed in: it is read from value
  // later, which several tests use by changing value first.
  Tween Move(float goal, double duration) {
    return Tween::To([this] { return value; }, [this](float v) { value = v; }, goal, duration);
  }
  std::vector<std::string> events;
  // The label is captured by copy, so the returned callback stays valid after the argument is
  // gone. It can be handed to a tween or placed on a sequence timeline alike.
  std::function<void()> Note(std::string what) {
    return [this, what] { events.push_back(what); };
  }
};

// ------------------------------------------------------------------------------------------ eases

TEST_F(TweenTest, EasesHitKnownPoints) {
  const double pi = std::acos(-1.0);
  // Expected values follow from the curve formulas. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and
  // at 0.75 it mirrors to 1 - 0.125 = 0.875. OutBounce at 1 / 2.75 is the first touch of the goal,
  // hence 1. The InOut curves at 0.5 sit at the middle by symmetry.
  struct Case {
    Ease ease;
    double t;
    double expected;
  } cases[] = {
      {Ease::Linear, 0.3, 0.3},
      {Ease::InQuad, 0.5, 0.25},
      {Ease::OutQuad, 0.5, 0.75},
      {Ease::InOutQuad, 0.25, 0.125},
      {Ease::InOutQuad, 0.75, 0.875},
      {Ease::InCubic, 0.5, 0.125},
      {Ease::OutCubic, 0.5, 0.875},
      {Ease::InOutCubic, 0.25, 0.0625},
      {Ease::InSine, 0.5, 1.0 - std::cos(pi / 4)},
      {Ease::OutSine, 0.5, std::sin(pi / 4)},
      {Ease::InOutSine, 0.5, 0.5},
      {Ease::OutBounce, 1.0 / 2.75, 1.0},
      {Ease::InOutBack, 0.5, 0.5},
      {Ease::InOutElastic, 0.5, 0.5},
      {Ease::InOutBounce, 0.5, 0.5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-9) << EaseName(c.ease) << " at " << c.t;

  // Back overshoots its goal before settling; elastic swings past it; both end exactly on it.
  double peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, EaseValue(Ease::OutBack, i / 100.0));
  EXPECT_GT(peak, 1.05);
  EXPECT_LT(EaseValue(Ease::InBack, 0.2), 0.0);
  EXPECT_GT(EaseValue(Ease::OutElastic, 0.1), 1.0);

  // Walks the enum by number from Unset to InOutElastic. The ends are compared exactly, not within
  // a tolerance, because a tween has to land on its goal rather than close to it.
  for (int e = static_cast<int>(Ease::Unset); e <= static_cast<int>(Ease::InOutElastic); ++e) {
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.0), 0.0) << EaseName(static_cast<Ease>(e));
    EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.0), 1.0) << EaseName(static_cast<Ease>(e));
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  // Unset resolves to the default ease: OutQuad at 0.5 is 1 - 0.5^2 = 0.75, the value the tween
  // below also reaches half way.
  EXPECT_EQ(EaseValue(Ease::Unset, 0.5), 0.75);
  Move(1.f, 1.0);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 0.75f);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 1.f);

  // The default can be changed through the settings.
  Tweens::Init(TweenSettings{.default_ease = Ease::Linear});
  // The first tween has ended at 1, so value goes back to 0 to give the second one the same
  // distance. With the linear default it reads 0.5 half way instead of 0.75.
  value = 0;
  Move(1.f, 1.0);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 0.5f);
}

// ------------------------------------------------------------------------------------------ timing

TEST_F(TweenTest, DelayThenStartValueIsReadWhenTheTweenStarts) {
  Move(10.f, 1.0).SetEase(Ease::Linear).SetDelay(0.5).OnStart(Note("start")).OnComplete(Note("complete"));
  Run(2, 0.2);  // 0.4 s: still waiting
  EXPECT_EQ(value, 0.f);
  EXPECT_TRUE(events.empty());
  value = 2;    // changed during the delay: this becomes the start
  Run(1, 0.2);  // 0.6 s: 0.1 s into the move
  EXPECT_EQ(events, std::vector<std::string>{"start"});
  // The frame at 0.6 s spends 0.1 s on the rest of the delay and the other 0.1 s on the move. From
  // the new start of 2 the distance is 8, so the value is 2 + 0.8 = 2.8.
  EXPECT_FLOAT_EQ(value, 2.f + 8.f * 0.1f);
  Run(5, 0.2);  // 1.6 s: done, the leftover beyond the end is dropped
  EXPECT_FLOAT_EQ(value, 10.f);
  EXPECT_EQ(events, (std::vector<std::string>{"start", "complete"}));
}

TEST_F(TweenTest, LoopTypes) {
  // Linear 0 -> 10 over 1 s; samples after each 0.5 s.
  struct Case {
    LoopType type;
    int loops;
    // A loop end inside the run already shows the next loop's start, so Restart reads 0 at 1 s,
    // but the final end keeps the last loop's end value. Yoyo therefore rests on 0 after two loops
    // and on 10 after three, and Incremental adds 10 per loop up to 30. The repeated last sample
    // is one frame past the end.
    std::vector<float> samples;
  } cases[] = {
      {LoopType::Restart, 2, {5, 0, 5, 10, 10}},
      {LoopType::Yoyo, 2, {5, 10, 5, 0, 0}},
      {LoopType::Yoyo, 3, {5, 10, 5, 0, 5, 10, 10}},
      {LoopType::Incremental, 3, {5, 10, 15, 20, 25, 30, 30}},
  };
  for (const Case& c : cases) {
    Tweens::Reset();
    value = 0;
    int steps = 0;
    bool completed = false;
    Tween t = Move(10.f, 1.0).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
    t.OnStepComplete([&] { ++steps; }).OnComplete([&] { completed = true; });
    std::vector<float> got;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
      Run(1, 0.5);
      got.push_back(value);
    }
    EXPECT_EQ(got, c.samples) << static_cast<int>(c.type) << " x" << c.loops;
    // The last loop end counts as a step too, so the number of steps equals the number of loops
    // and not one less.
    EXPECT_EQ(steps, c.loops);
    EXPECT_TRUE(completed);
    EXPECT_FALSE(t.IsActive());
  }
}

TEST_F(TweenTest, EndlessLoopsSurviveMoreLoopEndsInAFrameThanAnIntCounts) {
  struct Case {
    const char* name;
    double duration;
    double frame;
    LoopType type;
  };
  // The first case passes about 1e299 loop ends in one frame, the second 2e12, both beyond a
  // 32-bit int. Update can neither walk them one by one nor keep their number in an int.
  const Case cases[] = {
      {"vanishing duration", 1e-300, 0.1, LoopType::Restart},
      {"frame of many years", 0.5, 1e12, LoopType::Yoyo},
  };
  for (const Case& c : cases) {
    Tweens::Reset();
    value = 0;
    Tween t = Move(1.f, c.duration).SetEase(Ease::Linear).SetLoops(-1, c.type);
    Tweens::Update(c.frame, c.frame);  // must return
    Tweens::Update(0.125, 0.125);
    EXPECT_TRUE(t.IsPlaying()) << c.name;
    // The phase after so many loops is not pinned down, so the check asks just that the value
    // stays between start and goal. A NaN would fail it as well.
    EXPECT_TRUE(value >= 0.f && value <= 1.f) << c.name << ": " << value;
  }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
  bool completed = false;
  Tween t =
      Move(1.f, 0.125).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental).OnComplete([&] { completed = true; });
  Run(100, 0.0625);
  EXPECT_TRUE(t.IsPlaying());
  EXPECT_FALSE(completed);
  // 100 frames of 0.0625 s make 6.25 s, which is 50 loops of 0.125 s. Incremental adds 1 per loop,
  // so the value has climbed to 50.
  EXPECT_EQ(t.CompletedLoops(), 50);
  EXPECT_NEAR(value, 50.f, 1e-3);
  EXPECT_TRUE(std::isinf(t.FullDuration()));
  // A huge frame does not stall on a tiny endless loop.
  Tweens::Update(1e6, 1e6);
  EXPECT_TRUE(t.IsActive());
  // An endless tween has no final value to jump to, so Complete must leave it running and must not
  // fire OnComplete.
  t.Complete();  // does nothing for an endless tween
  EXPECT_TRUE(t.IsActive());
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, RelativeAndFrom) {
  value = 3;
  Move(2.f, 1.0).SetRelative().SetEase(Ease::Linear);
  Run(1, 1.0);
  EXPECT_FLOAT_EQ(value, 5.f);

  // From: jumps to the given value at once and moves back to where it was.
  Tweens::Reset();
  value = 4;
  Move(10.f, 1.0).SetEase(Ease::Linear).From();
  // No frame has run yet: From itself writes the start value. The tween then goes from 10 back to
  // 4, passing 7 half way.
  EXPECT_FLOAT_EQ(value, 10.f);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 7.f);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 4.f);

  // A relative From, whichever order the two settings come in.
  for (int order = 0; order < 2; ++order) {
    Tweens::Reset();
    value = 4;
    Tween t = Move(-4.f, 1.0).SetEase(Ease::Linear);
    if (order == 0)
      t.SetRelative().From();
    else
      t.From().SetRelative();
    // The start is 4 + (-4) = 0 in both orders. When From comes first it has already moved the
    // value, so SetRelative has to add the offset to the original 4 and not to the value From
    // wrote.
    EXPECT_FLOAT_EQ(value, 0.f) << order;
    Run(1, 1.0);
    EXPECT_FLOAT_EQ(value, 4.f) << order;
  }
}

TEST_F(TweenTest, CallbackOrderOfOneTween) {
  Tween t = Move(1.f, 0.2).SetLoops(2).OnStart(Note("start")).OnUpdate(Note("update"));
  t.OnStepComplete(Note("step")).OnComplete(Note("complete")).OnKill(Note("kill"));
  Run(4, 0.1);
  // Frames of 0.1 s over loops of 0.2 s put a loop end in frames two and four. In such a frame the
  // step comes before the update, and on the last one complete and then kill follow. Start fires
  // once, not per loop.
  EXPECT_EQ(events, (std::vector<std::string>{"start", "update", "step", "update", "update", "step", "update",
                                              "complete", "kill"}));
}

TEST_F(TweenTest, ScaledTweensFreezeAtTimeScaleZero) {
  float scaled = 0, unscaled = 0;
  Tween::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.f, 1.0).SetEase(Ease::Linear);
  Tween::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.f, 1.0)
      .SetEase(Ease::Linear)
      .SetUpdate(UpdateType::Unscaled);
  int scaled_calls = 0, unscaled_calls = 0;
  Tween::DelayedCall(0.5, [&] { ++scaled_calls; });
  Tween::DelayedCall(
      0.5, [&] { ++unscaled_calls; }, UpdateType::Unscaled);
  // The first argument is game time and the second real time. Six frames give 0.6 s of real time,
  // enough to fire the unscaled call at 0.5 s, while the scaled tween and call see no time at all.
  for (int i = 0; i < 6; ++i) Tweens::Update(0.0, 0.1);  // time scale 0
  EXPECT_EQ(scaled, 0.f);
  EXPECT_FLOAT_EQ(unscaled, 0.6f);
  EXPECT_EQ(scaled_calls, 0);
  EXPECT_EQ(unscaled_calls, 1);
  Tweens::Update(0.5, 0.5);
  EXPECT_FLOAT_EQ(scaled, 0.5f);
  EXPECT_EQ(scaled_calls, 1);
}

// ------------------------------------------------------------------------------------------ sequences

TEST_F(TweenTest, SequenceTimelineAndCallbackOrder) {
  float a = 0, b = 0;
  auto tweenA = [&](float goal, double d) {
    return Tween::To([&] { return a; }, [&](float v) { a = v; }, goal, d).SetEase(Ease::Linear);
  };
  // Append places at the current end, while Join shares the start of the tween appended before it.
  // The end is set by the longer b at 2, then 2.5 after the interval and 3.5 after the second a
  // tween; the prepended second shifts it all to 4.5, so the callback given at 0.25 fires at 1.25.
  Sequence s = Tween::NewSequence();
  s.Append(tweenA(1.f, 1.0).OnComplete(Note("a1 done")))                     // 0..1
      .Join(Tween::To([&] { return b; }, [&](float v) { b = v; }, 4.f, 2.0)  // 0..2, joined at 0
                .SetEase(Ease::Linear)
                .OnStart(Note("b start")))
      .AppendInterval(0.5)  // to 2.5
      .AppendCallback(Note("call at 2.5"))
      .Append(tweenA(3.f, 1.0).OnStart(Note("a2 start")))  // 2.5..3.5, starts from a = 1
      .InsertCallback(0.25, Note("call at 0.25"))
      .PrependInterval(1.0)  // everything one second later
      .OnComplete(Note("sequence done"));
  EXPECT_DOUBLE_EQ(s.Duration(), 4.5);

  Run(1, 0.5);  // 0.5: nothing has started
  EXPECT_EQ(a, 0.f);
  EXPECT_TRUE(events.empty());
  Run(1, 1.0);  // 1.5
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 1.f);
  EXPECT_EQ(events, (std::vector<std::string>{"b start", "call at 0.25"}));
  // This one frame crosses the end of a1, the interval and the callback. The second a tween reads
  // its start after a1 has written 1, so half way it stands at 1 + 2 * 0.5 = 2.
  Run(1, 2.5);  // 4.0: a1 ended, interval, callback, a2 half way from 1 to 3
  EXPECT_FLOAT_EQ(a, 2.f);
  EXPECT_FLOAT_EQ(b, 4.f);
  Run(1, 1.0);  // 5.0 past the end
  EXPECT_FLOAT_EQ(a, 3.f);
  EXPECT_EQ(events, (std::vector<std::string>{"b start", "call at 0.25", "a1 done", "call at 2.5", "a2 start",
                                              "sequence done"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SequenceLoops) {
  // Restart: values jump back and inner callbacks fire again every loop.
  Sequence s = Tween::NewSequence();
  s.Append(Move(10.f, 1.0).SetEase(Ease::Linear)).AppendCallback(Note("end")).SetLoops(2);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 5.f);
  Run(1, 0.75);  // 0.25 into loop 2, from the start again
  // The total is 1.25 s, so the sequence has wrapped. The move runs again from 0 and not from the
  // 10 it had reached, giving 10 * 0.25 = 2.5.
  EXPECT_FLOAT_EQ(value, 2.5f);
  Run(1, 1.0);
  EXPECT_FLOAT_EQ(value, 10.f);
  EXPECT_EQ(events, (std::vector<std::string>{"end", "end"}));

  // Yoyo: the second loop plays the timeline backwards, callbacks in reverse time order.
  Tweens::Reset();
  events.clear();
  value = 0;
  Sequence y = Tween::NewSequence();
  y.AppendCallback(Note("at 0"))
      .Append(Move(10.f, 1.0).SetEase(Ease::Linear))
      .InsertCallback(0.5, Note("at 0.5"))
      .AppendCallback(Note("at 1"))
      .SetLoops(2, LoopType::Yoyo);
  std::vector<float> got;
  for (int i = 0; i < 4; ++i) {
    Run(1, 0.5);
    got.push_back(value);
  }
  EXPECT_EQ(got, (std::vector<float>{5, 10, 5, 0}));
  // The callback at the turning point fires once, though both directions touch it. The one at 0
  // fires at the very start and again when the backward loop arrives there.
  EXPECT_EQ(events, (std::vector<std::string>{"at 0", "at 0.5", "at 1", "at 0.5", "at 0"}));
}

TEST_F(TweenTest, NestedSequencesAndPrepend) {
  Sequence inner = Tween::NewSequence();
  inner.Append(Move(1.f, 1.0).SetEase(Ease::Linear)).AppendCallback(Note("inner end")).SetLoops(2);
  Sequence outer = Tween::NewSequence();
  outer.Append(inner).Append(Move(2.f, 1.0).SetEase(Ease::Linear)).OnComplete(Note("outer done"));
  // A nested sequence takes up its full length with loops: 2 * 1 s for the inner one plus 1 s for
  // the last move.
  EXPECT_DOUBLE_EQ(outer.Duration(), 3.0);
  Run(3, 0.5);  // 1.5: the inner sequence's second loop, restarted from 0
  EXPECT_FLOAT_EQ(value, 0.5f);
  Run(2, 0.5);  // 2.5: the last move, from 1 towards 2
  EXPECT_FLOAT_EQ(value, 1.5f);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 2.f);
  EXPECT_EQ(events, (std::vector<std::string>{"inner end", "inner end", "outer done"}));

  // Prepend puts a tween before everything placed so far.
  Tweens::Reset();
  events.clear();
  value = 0;
  float other = 0;
  Sequence s = Tween::NewSequence();
  s.Append(Move(1.f, 1.0).SetEase(Ease::Linear).OnStart(Note("second")))
      .Prepend(Tween::To([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.0).OnStart(Note("first")));
  Run(1, 0.5);
  // Prepend has pushed the move to 1..2 s, so it has not begun at 0.5 s and is half way at 1.5 s.
  EXPECT_EQ(value, 0.f);
  Run(2, 0.5);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
}

TEST_F(TweenTest, SequenceRefusesBadPlacements) {
  Log::SetStderr(false);
  Tween started = Move(1.f, 1.0);
  Run(1, 0.1);
  Sequence s = Tween::NewSequence();
  s.Append(started);  // already running on its own
  s.Append(Tween());  // absent
  s.Append(s);        // itself
  Tween inner = Move(2.f, 1.0);
  s.Append(inner);
  Sequence other = Tween::NewSequence();
  other.Append(inner);  // already placed
  // Refused placements take no time on the timeline. Of the four tweens offered to s just inner
  // counts, and the second sequence stays empty because a tween can belong to one sequence.
  EXPECT_DOUBLE_EQ(s.Duration(), 1.0);
  EXPECT_DOUBLE_EQ(other.Duration(), 0.0);
  // A placed tween is driven by its sequence only.
  inner.Pause();
  inner.Kill();
  EXPECT_TRUE(inner.IsActive());
  Run(1, 0.1);
  s.Append(Move(3.f, 1.0));  // building after the start is refused
  EXPECT_DOUBLE_EQ(s.Duration(), 1.0);
  EXPECT_TRUE(Log::Contains("inside a sequence"));
  // Inner ignored its own Kill above, but it does not outlive its sequence: killing the parent
  // ends the child as well.
  s.Kill();
  EXPECT_FALSE(inner.IsActive());
}

// ------------------------------------------------------------------------------------------ kill, complete

TEST_F(TweenTest, KillWithAndWithoutCompletion) {
  Tween plain = Move(10.f, 1.0).OnComplete(Note("plain complete")).OnKill(Note("plain kill"));
  Run(1, 0.5);
  float mid = value;
  plain.Kill();
  EXPECT_FALSE(plain.IsActive());
  Run(5, 0.5);
  // A plain Kill leaves the value where it was and fires the kill callback without the complete
  // one.
  EXPECT_EQ(value, mid);
  EXPECT_EQ(events, std::vector<std::string>{"plain kill"});

  events.clear();
  Tween done = Move(10.f, 1.0).SetDelay(5).OnComplete(Note("done complete")).OnKill(Note("done kill"));
  // The tween is still inside its 5 s delay and has not run a frame, yet completing it writes the
  // goal and fires complete before kill.
  done.Kill(Completion::Complete);
  done.Kill(Completion::Complete);  // a second kill of the dead handle does nothing
  EXPECT_EQ(value, 10.f);
  EXPECT_EQ(events, (std::vector<std::string>{"done complete", "done kill"}));

  // Kill all / by target / by id, with and without completion.
  events.clear();
  int target = 0;
  // The int is not tweened; its address serves as a tag by which Kill finds the call.
  Tween::DelayedCall(1, Note("call 1")).SetTarget(&target);
  Tween::DelayedCall(1, Note("call 2")).SetId("two");
  Tween::DelayedCall(1, Note("call 3"));
  EXPECT_EQ(Tweens::Kill(&target), 1);
  EXPECT_EQ(Tweens::KillById("two", Completion::Complete), 1);
  EXPECT_EQ(Tweens::KillAll(Completion::Skip), 1);
  Run(3, 1.0);
  // Three seconds pass the 1 s delay of all three calls. The one killed with Complete ran its
  // callback at the kill, and the two skipped ones never do.
  EXPECT_EQ(events, std::vector<std::string>{"call 2"});
  EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweenTest, CompleteGotoAndRestart) {
  Tween t = Move(10.f, 2.0).SetEase(Ease::Linear).SetAutoKill(false).OnStart(Note("start"));
  t.OnComplete(Note("complete"));
  t.Goto(1.0);
  EXPECT_FLOAT_EQ(value, 5.f);
  EXPECT_FALSE(t.IsPlaying());  // Goto pauses unless asked to play
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 5.f);
  t.Goto(0.5, AfterGoto::Play);
  EXPECT_FLOAT_EQ(value, 2.5f);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(value, 5.f);
  EXPECT_DOUBLE_EQ(t.Elapsed(), 1.0);
  t.Complete();
  EXPECT_FLOAT_EQ(value, 10.f);
  EXPECT_TRUE(t.IsActive());  // auto-kill off keeps it
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsPlaying());
  t.Restart();
  EXPECT_FLOAT_EQ(value, 0.f);
  EXPECT_TRUE(t.IsPlaying());
  Run(1, 1.0);
  EXPECT_FLOAT_EQ(value, 5.f);
  // Goto and Complete moved the tween without firing start, even with a frame played in between.
  // Start shows up after Restart, once the next frame runs.
  EXPECT_EQ(events, (std::vector<std::string>{"complete", "start"}));
}

// ------------------------------------------------------------------------------------------ pause lists

TEST_F(TweenTest, PauseAllThenResumeOnlyThoseItPaused) {
  Tween already = Move(1.f, 10.0);
  already.Pause();
  Tween a = Tween::DelayedCall(10, [] {});
  Tween b = Tween::Interval(10);
  Tween kept = Tween::Interval(1).SetAutoKill(false);
  kept.Complete();  // complete: neither playing nor paused

  // The snapshot is needed because PauseAll adds to the paused set; comparing with it afterwards
  // tells the tweens paused here from the one paused by hand.
  auto before = Tweens::PausedTweens();
  EXPECT_EQ(before, std::vector<Tween>{already});
  EXPECT_EQ(Tweens::PlayingTweens(), (std::vector<Tween>{a, b}));
  // PauseAll counts the tweens it changes, so neither the one already paused nor the completed one
  // is included.
  EXPECT_EQ(Tweens::PauseAll(), 2);
  std::vector<Tween> paused_by_us;
  for (const Tween& t : Tweens::PausedTweens())
    if (std::find(before.begin(), before.end(), t) == before.end()) paused_by_us.push_back(t);
  EXPECT_EQ(paused_by_us, (std::vector<Tween>{a, b}));
  Run(3, 5.0);
  EXPECT_TRUE(a.IsActive());  // paused tweens do not run out

  for (const Tween& t : paused_by_us) t.Play();
  EXPECT_FALSE(already.IsPlaying());
  EXPECT_TRUE(a.IsPlaying());
  EXPECT_TRUE(b.IsPlaying());
  EXPECT_EQ(Tweens::PauseAll(), 2);
  // PlayAll has no memory of who paused a tween, so it also wakes the one paused by hand: three,
  // not two.
  EXPECT_EQ(Tweens::PlayAll(), 3);
  // With nothing running, pausing pauses nothing.
  Tweens::KillAll();
  EXPECT_EQ(Tweens::PauseAll(), 0);
  EXPECT_TRUE(Tweens::PausedTweens().empty());
}

// ------------------------------------------------------------------------------------------ liveness

TEST_F(TweenTest, GoneTargetDropsTheTweenSilently) {
  auto target = std::make_shared<float>(0.f);
  std::weak_ptr<float> weak = target;
  auto alive = [weak] { return !weak.expired(); };
  auto get = [weak] { return *weak.lock(); };  // would fail on a gone target
  auto set = [weak](float v) { *weak.lock() = v; };
  // The alive check has to be asked before the getter and setter, since both dereference a locked
  // pointer that is null once the target is gone.
  Tween t = Tween::ToFloat(alive, get, set, 1.f, 1.0).SetTarget(target.get());
  t.OnUpdate(Note("update")).OnComplete(Note("complete")).OnKill(Note("kill"));
  Run(1, 0.5);
  events.clear();
  target.reset();
  Run(3, 0.5);
  EXPECT_FALSE(t.IsActive());
  // Events were cleared after the first frame, so an empty list means the drop fired nothing, not
  // even the kill callback.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Tweens::Count(), 0);

  // Inside a sequence the dead child is skipped and the rest plays on.
  auto gone = std::make_shared<float>(0.f);
  std::weak_ptr<float> weak_gone = gone;
  Sequence s = Tween::NewSequence();
  s.Append(Tween::ToFloat([weak_gone] { return !weak_gone.expired(); }, [weak_gone] { return *weak_gone.lock(); },
                          [weak_gone](float v) { *weak_gone.lock() = v; }, 1.f, 1.0)
               .OnComplete(Note("dead child complete")))
      .Append(Move(2.f, 1.0))
      .OnComplete(Note("sequence complete"));
  // The target goes before the sequence has run a frame, so the child never starts. Four frames of
  // 0.5 s cover both 1 s places on the timeline.
  gone.reset();
  Run(4, 0.5);
  EXPECT_FLOAT_EQ(value, 2.f);
  EXPECT_EQ(events, std::vector<std::string>{"sequence complete"});
}

// ------------------------------------------------------------------------------------------ safe mode

TEST_F(TweenTest, SafeModeCatchesThrowingCallbacksAndSetters) {
  Tweens::Init(TweenSettings{.safe_mode = SafeMode::On, .log_behaviour = LogBehaviour::ErrorsOnly});
  Tween bad = Move(1.f, 1.0).SetId("bad").OnUpdate([] { throw std::runtime_error("boom"); });
  bad.OnComplete(Note("bad complete")).OnKill(Note("bad kill"));
  float other = 0;
  Tween good = Tween::To([&] { return other; }, [&](float v) { other = v; }, 1.f, 1.0);
  Tween badSetter = Tween::To([] { return 0.f; }, [](float) { throw std::logic_error("no"); }, 1.f, 1.0);
  Run(1, 0.5);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_FALSE(badSetter.IsActive());
  EXPECT_TRUE(good.IsActive());
  EXPECT_TRUE(events.empty());
  auto log = Log::Since(0);
  // One entry per failing tween, in creation order, so the first belongs to the one named by its
  // id. ASSERT stops the test here if the count is wrong, before log[0] is read.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].type, LogType::Exception);
  EXPECT_NE(log[0].text.find("'bad'"), std::string::npos);
  EXPECT_NE(log[0].text.find("boom"), std::string::npos);
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(other, 1.f);

  // A throwing timeline callback takes its whole sequence down, children included.
  Tween child = Move(5.f, 1.0);
  Sequence seq = Tween::NewSequence();
  seq.Append(child).InsertCallback(0.25, [] { throw std::runtime_error("inner"); }).OnComplete(Note("seq done"));
  // The 0.5 s frame passes the callback at 0.25 s. The child itself did nothing wrong but ends
  // with its sequence, and neither completion is reported.
  Run(1, 0.5);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_FALSE(child.IsActive());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(Log::Contains("inner"));

  // Without safe mode the failure reaches the caller, and the library stays usable.
  Tweens::Init(TweenSettings{.safe_mode = SafeMode::Off});
  Tween::DelayedCall(0, [] { throw std::runtime_error("out"); });
  EXPECT_THROW(Run(1, 0.1), std::runtime_error);
  int calls = 0;
  Tween::DelayedCall(0, [&] { ++calls; });
  // The call that threw must be gone by now: if it were still queued, this frame would throw again
  // and the new call could not be counted.
  Run(1, 0.1);
  EXPECT_EQ(calls, 1);
}

// ------------------------------------------------------------------------------------------ handles

TEST_F(TweenTest, HandlesReadAbsentAfterDeath) {
  Tween none;
  EXPECT_FALSE(none.IsActive());
  none.SetEase(Ease::OutBack).SetDelay(1).Kill();  // harmless on an absent handle
  EXPECT_EQ(none.Elapsed(), 0.0);

  Tween first = Tween::DelayedCall(0.1, [] {});
  Run(1, 0.2);
  EXPECT_FALSE(first.IsActive());
  // The slot is reused by the next tween; the old handle must not reach it.
  Tween second = Tween::Interval(5);
  // Both handles carry the same slot index, so the index alone cannot tell them apart. The old
  // handle still has to read as dead, and its Kill must not touch the tween now in the slot.
  EXPECT_EQ(second.key().index, first.key().index);
  EXPECT_FALSE(first.IsActive());
  first.Kill();
  EXPECT_TRUE(second.IsActive());
  EXPECT_FALSE(first == second);
}

TEST_F(TweenTest, ChangesDuringAnUpdatePass) {
  // A tween made by a callback waits for the next frame; one killed by a callback stops at once.
  Tween victim;
  Tween made;
  // Victim and made are captured by reference because they get their values later. The call was
  // created before victim and runs first in the pass, so victim is killed before it can write
  // anything and value stays 0.
  Tween::DelayedCall(0, [&] {
    victim.Kill();
    made = Tween::DelayedCall(0, Note("made ran"));
  });
  victim = Move(10.f, 1.0);
  Run(1, 0.1);
  EXPECT_FALSE(victim.IsActive());
  EXPECT_EQ(value, 0.f);
  EXPECT_TRUE(made.IsActive());
  EXPECT_TRUE(events.empty());
  Run(1, 0.1);
  EXPECT_EQ(events, std::vector<std::string>{"made ran"});

  // A callback may kill everything, itself included.
  events.clear();
  // KillAll runs while the pass is still stepping this very call. The other call has waited just
  // 0.1 s of its 1 s, so its callback comes from the forced completion and not from the clock.
  Tween::DelayedCall(0, [] { Tweens::KillAll(Completion::Complete); });
  Tween::DelayedCall(1, Note("completed by kill all"));
  Run(1, 0.1);
  EXPECT_EQ(events, std::vector<std::string>{"completed by kill all"});
  EXPECT_EQ(Tweens::Count(), 0);
}

}  // namespace
}  // namespace lumo
