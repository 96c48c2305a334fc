// Frame routines: every yield kind, time scale 0 against real time, nesting, stopping, failures; invokes;
// fixed steps.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"

using namespace lumo;

namespace {

// Checks when frame routines and delayed invokes resume, by stepping an engine by hand with chosen
// frame lengths and reading back frame numbers, counters or trace strings. Starting a routine runs
// it up to its first wait at once, in frame 0, and later steps happen inside Step or RunFrames.
// Most results leave a routine through pointers passed as arguments, so the locals they point to
// must outlive it. The later tests cover what surrounds routines in a frame: fixed steps, the
// clock, hooks and posted jobs.
struct Host : Behaviour {
  std::vector<std::string> log;
};

// Gives every test a fresh engine and one active host. GameObject::Create and Time take no engine
// argument, so they depend on the engine member, which exists before SetUp runs.
class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    // Several tests provoke errors on purpose and check them through Log, so they need not reach
    // the console.
    Log::SetStderr(false);
    host = GameObject::Create("host")->AddComponent<Host>();
  }
  Engine engine;
  // Borrowed pointer: the fixture does not delete it, and tests that destroy the host must not use
  // it afterwards.
  Host* host = nullptr;
};

// Resumes after one wait and records the frame in which it did.
Routine WaitOnce(Yield wait, long long* resumedAt) {
  // The wait is a by-value parameter, so the coroutine frame holds its own copy while suspended.
  // Only resumedAt refers to the caller's memory.
  co_await wait;
  *resumedAt = Time::frameCount();
}

TEST_F(RoutineTest, EachWaitKindResumesWhenDueAndScaledWaitsFreezeAtTimeScaleZero) {
  struct Case {
    const char* name;
    Yield wait;
    double timeScale;
    long long expectedFrame;  // frames of 0.25 s; -1: not within 8 frames
  };
  // Frames last 0.25 s, so a wait of 1 s is due in frame 4. At half speed a frame adds 0.125 s of
  // game time, which moves it to frame 8. At scale 0 game time stands still, so scaled and
  // fixed-step waits stay pending while real-time, frame and custom waits still end.
  const std::vector<Case> cases = {
      {"next frame", NextFrame{}, 1, 1},
      {"null is next frame", nullptr, 0, 1},
      {"scaled 1 s", WaitForSeconds{1}, 1, 4},
      {"scaled 1 s at half speed", WaitForSeconds{1}, 0.5, 8},
      {"scaled 1 s frozen", WaitForSeconds{1}, 0, -1},
      {"real 1 s frozen", WaitForSecondsRealtime{1}, 0, 4},
      {"scaled NaN s is no wait", WaitForSeconds{std::nan("")}, 1, 1},
      {"real NaN s is no wait", WaitForSecondsRealtime{std::nan("")}, 1, 1},
      {"end of frame", WaitForEndOfFrame{}, 0, 1},
      {"fixed step", WaitForFixedUpdate{}, 1, 1},
      {"fixed step frozen", WaitForFixedUpdate{}, 0, -1},
      {"custom wait", WaitUntil([] { return Time::frameCount() >= 3; }), 0, 3},
  };
  for (const Case& c : cases) {
    // Expected frames count from 0, so each row needs its own engine; with a shared one the frame
    // count would carry over from the row before.
    Engine e;
    Host* h = GameObject::Create("h")->AddComponent<Host>();
    Time::SetTimeScale(c.timeScale);
    // Stays -1 if the routine does not resume, which is what the frozen rows expect. Frame 0 would
    // be a valid result, so 0 cannot serve as the marker.
    long long resumed = -1;
    h->StartCoroutine(WaitOnce(c.wait, &resumed));
    // Eight steps is exactly enough for the slowest row that ends, the half-speed one.
    for (int i = 0; i < 8 && resumed < 0; ++i) e.Step(0.25);
    EXPECT_EQ(resumed, c.expectedFrame) << c.name;
  }
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndNestedRoutinesResumeTheParentInTheSameFrame) {
  std::vector<std::string> trace;
  // The trace comes in as a parameter because parameters are copied into the coroutine frame,
  // while captures stay in the lambda object.
  auto child = [](std::vector<std::string>* t) -> Routine {
    t->push_back("child start " + std::to_string(Time::frameCount()));
    co_await NextFrame{};
    t->push_back("child end " + std::to_string(Time::frameCount()));
  };
  // The captured child is read from this lambda object, so the object must still exist when the
  // body reaches co_await child(t).
  auto parent = [child](std::vector<std::string>* t) -> Routine {
    t->push_back("parent start " + std::to_string(Time::frameCount()));
    co_await child(t);
    t->push_back("parent resumed " + std::to_string(Time::frameCount()));
  };
  RoutineHandle h = host->StartCoroutine(parent(&trace));
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start 0", "child start 0"}));
  EXPECT_TRUE(h.IsRunning());
  // One step finishes the child and also carries the parent past its co_await; the parent does not
  // lose a frame to nesting.
  engine.Step();
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start 0", "child start 0", "child end 1", "parent resumed 1"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, WaitingOnAnotherStartedRoutineResumesWhenItEnds) {
  long long childEnded = -1, parentResumed = -1;
  auto child = [](long long* ended) -> Routine {
    co_await WaitForSeconds{0.5};
    *ended = Time::frameCount();
  };
  auto parent = [](RoutineHandle other, long long* resumed) -> Routine {
    // Awaits a handle, not a Routine: the child already runs on another host, and the parent just
    // waits for it to end.
    co_await other;
    *resumed = Time::frameCount();
  };
  // The waiter is created first, so it is earlier in the runner's list than the routine it waits for.
  RoutineHandle c;
  auto* other = GameObject::Create("other")->AddComponent<Host>();
  c = other->StartCoroutine(child(&childEnded));
  host->StartCoroutine(parent(c, &parentResumed));
  engine.RunFrames(40);
  // Proves that the child really ended. Without it, both values could still be -1 and the equality
  // below would pass for nothing.
  EXPECT_GT(childEnded, 0);
  EXPECT_EQ(parentResumed, childEnded);
}

TEST_F(RoutineTest, WaitsForAnAsynchronousOperation) {
  auto op = std::make_shared<AsyncOperation>();
  long long resumed = -1;
  host->StartCoroutine(WaitOnce(op, &resumed));
  engine.RunFrames(3);
  EXPECT_EQ(resumed, -1);
  // Completed between frames 3 and 4, so the waiting routine notices in the next step, frame 4.
  op->Complete();
  engine.Step();
  EXPECT_EQ(resumed, 4);
}

// A routine object with its own state and a real Reset, as framework code writes them.
class Countdown final : public Enumerator {
 public:
  explicit Countdown(int n) : start_(n), left_(n) {}
  // Compares before it decrements: with n = 3 it returns true three times, then false, leaving
  // left_ at -1.
  bool MoveNext() override { return left_-- > 0; }
  const Yield& Current() const override { return current_; }
  void Reset() override { left_ = start_; }
  int left() const { return left_; }

 private:
  int start_, left_;
  // Left default-constructed, which reads as a NextFrame wait, so the runner steps the countdown
  // once a frame.
  Yield current_;
};

TEST_F(RoutineTest, StatefulRoutineObjectsCanBeSteppedByHandAndByTheRunner) {
  auto countdown = std::make_shared<Countdown>(3);
  EXPECT_TRUE(countdown->MoveNext());
  EXPECT_TRUE(countdown->Current().Is<NextFrame>());
  // Undoes the step taken by hand, putting left_ back from 2 to 3. Without it the started routine
  // would end one frame earlier.
  countdown->Reset();
  RoutineHandle h = host->StartCoroutine(countdown);
  // StartCoroutine made the first successful MoveNext and these two frames make the second and
  // third, so left_ is 0 but the routine still counts as running. The next frame gets false and
  // ends it.
  engine.RunFrames(2);
  EXPECT_TRUE(h.IsRunning());
  engine.RunFrames(1);
  EXPECT_FALSE(h.IsRunning());

  // A coroutine reports what it yields, and refuses Reset.
  auto body = []() -> Routine { co_await WaitForSeconds{2.5}; };
  Routine r = body();
  ASSERT_TRUE(r.MoveNext());
  ASSERT_TRUE(r.Current().Is<WaitForSeconds>());
  EXPECT_DOUBLE_EQ(r.Current().Get<WaitForSeconds>()->seconds, 2.5);
  EXPECT_THROW(r.Reset(), std::logic_error);
  // MoveNext does not enforce the wait: stepping by hand passes the 2.5 s at once and reaches the
  // end of the body. Holding a routine back until its wait is due is the runner's job.
  EXPECT_FALSE(r.MoveNext());
}

TEST_F(RoutineTest, AFailureInsideARoutinePropagatesOutOfMoveNextAndTheRunnerLogsIt) {
  auto faulty = []() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  };
  Routine r = faulty();
  EXPECT_TRUE(r.MoveNext());
  EXPECT_THROW(r.MoveNext(), std::runtime_error);
  // After the exception has left the routine it counts as finished, so a further MoveNext returns
  // false and does not throw again.
  EXPECT_FALSE(r.MoveNext());

  RoutineHandle h = host->StartCoroutine(faulty());
  // The throw comes in frame 1. It must stay inside the engine, or RunFrames itself would throw
  // here.
  engine.RunFrames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(Log::Contains("routine broke"));
  EXPECT_EQ(Log::Since(0).back().type, LogType::Exception);
}

TEST_F(RoutineTest, RoutinesStopWithTheirHost) {
  // Lives inside the coroutine frame, so its destructor shows when that frame is released, even
  // though the endless loop cannot return.
  struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
  };
  int steps = 0, destroyed = 0;
  auto forever = [](int* s, int* d) -> Routine {
    Guard g{d};
    for (;;) {
      ++*s;
      co_await NextFrame{};
    }
  };
  // Disabling the component keeps it running; deactivating the object stops it.
  RoutineHandle h = host->StartCoroutine(forever(&steps, &destroyed));
  host->SetEnabled(false);
  engine.RunFrames(2);
  // One step ran inside StartCoroutine and one in each of the two frames.
  EXPECT_EQ(steps, 3);
  host->gameObject()->SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(destroyed, 1) << "the coroutine frame is released";
  host->gameObject()->SetActive(true);
  engine.RunFrames(2);
  // Reactivating the object does not revive a stopped routine, so the count stays at 3.
  EXPECT_EQ(steps, 3);
  // Destroying the host stops them as well; so does StopCoroutine.
  RoutineHandle a = host->StartCoroutine(forever(&steps, &destroyed));
  RoutineHandle b = host->StartCoroutine(forever(&steps, &destroyed));
  host->StopCoroutine(a);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  Destroy(host->gameObject());
  // Destroy takes effect during a frame, so the step must come before b is checked.
  engine.Step();
  EXPECT_FALSE(b.IsRunning());
  // Stopped routines must also leave the engine's own count, not just report that they ended.
  EXPECT_EQ(engine.RoutineCount(), 0);
}

TEST_F(RoutineTest, ARoutineMayStopItselfOrDestroyItsHostMidStep) {
  auto selfStop = [](Host* h) -> Routine {
    co_await NextFrame{};
    // The routine being stopped is the one executing, so its frame has to survive until this step
    // reaches the next co_await.
    h->StopAllCoroutines();
    h->log.push_back("after stop");  // the step itself finishes; no further step runs
    co_await NextFrame{};
    h->log.push_back("never");
  };
  host->StartCoroutine(selfStop(host));
  engine.RunFrames(3);
  EXPECT_EQ(host->log, (std::vector<std::string>{"after stop"}));

  auto* other = GameObject::Create("other")->AddComponent<Host>();
  auto killer = [](Host* h) -> Routine {
    co_await NextFrame{};
    // Destroys the host while its routine is on the call stack. The body does not touch h after
    // this.
    DestroyImmediate(h->gameObject());
    co_await NextFrame{};
  };
  RoutineHandle k = other->StartCoroutine(killer(other));
  engine.RunFrames(2);
  EXPECT_FALSE(k.IsRunning());
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectLogsAndReturnsAnEmptyHandle) {
  host->gameObject()->SetActive(false);
  auto body = []() -> Routine { co_return; };
  RoutineHandle h = host->StartCoroutine(body());
  // The empty handle tests false, so a caller can tell a refused start from a routine that ran.
  EXPECT_FALSE(h);
  EXPECT_EQ(Log::Since(0).back().type, LogType::Error);
}

TEST_F(RoutineTest, InvokesUseGameTimeAndDieWithTheirComponent) {
  int once = 0, repeated = 0;
  host->Invoke([&] { ++once; }, 0.5);
  host->InvokeRepeating([&] { ++repeated; }, 0.25, 0.25);
  // A zero interval is rejected by throwing, and the two invokes scheduled above are unaffected.
  EXPECT_THROW(host->InvokeRepeating([] {}, 0, 0), std::invalid_argument);
  engine.Step(0.25);
  EXPECT_EQ(repeated, 1);
  Time::SetTimeScale(0);
  // Ten frames pass with game time held at 0.25 s, so neither the invoke due at 0.5 s nor the next
  // repeat may fire.
  engine.RunFrames(10);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(repeated, 1);
  Time::SetTimeScale(1);
  engine.Step(0.25);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, 2);
  Destroy(host);
  engine.Step(0.25);  // destroyed at the end of this frame's update pass, after this frame's invokes
  engine.Step(0.25);
  engine.Step(0.25);
  // The repeats fired at 0.25, 0.5 and 0.75 s; the two frames after the destruction add none.
  EXPECT_EQ(repeated, 3);
  EXPECT_EQ(once, 1);
}

TEST_F(RoutineTest, FixedStepsFollowScaledTime) {
  struct Physics : Behaviour {
    int steps = 0;
    void FixedUpdate() override {
      ++steps;
      // Inside a fixed step deltaTime reports the step length of 0.02 s, whatever the length of
      // the frame.
      EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.02);
      EXPECT_TRUE(Time::inFixedTimeStep());
    }
  };
  auto* p = host->gameObject()->AddComponent<Physics>();
  struct Row {
    double dt, scale;
    // Running total since the start, not the steps of this row: 0.03 s holds one step of 0.02 s,
    // and 0.06 s holds three.
    int total;
  };
  // Steps accumulate across frames (scaled time 0.03, 0.06, 0.07, frozen, 0.085, 0.09, 0.10).
  const std::vector<Row> rows = {{0.03, 1, 1},  {0.03, 1, 3},  {0.01, 1, 3}, {1.0, 0, 3},
                                 {0.015, 1, 4}, {0.005, 1, 4}, {0.01, 1, 5}};
  for (const Row& r : rows) {
    Time::SetTimeScale(r.scale);
    engine.Step(r.dt);
    EXPECT_EQ(p->steps, r.total) << "after dt " << r.dt << " at scale " << r.scale;
  }
  // A long frame is capped, and the backlog dropped.
  Time::SetTimeScale(1);
  // Ten seconds would need 500 steps of 0.02 s, but the engine stops at maxFixedStepsPerFrame.
  engine.Step(10.0);
  EXPECT_EQ(p->steps, 5 + engine.options().maxFixedStepsPerFrame);
  // Exactly one more step shows that the rest was discarded; a kept backlog would make this frame
  // run many.
  engine.Step(0.02);
  EXPECT_EQ(p->steps, 6 + engine.options().maxFixedStepsPerFrame);
}

TEST_F(RoutineTest, TimeValues) {
  engine.Step(0.5);
  // Affects later frames only. Game time becomes 0.5 + 1.0 * 0.5 = 1.0, while unscaled time adds
  // the full frames to 1.5.
  Time::SetTimeScale(0.5);
  engine.Step(1.0);
  EXPECT_DOUBLE_EQ(Time::time(), 1.0);
  EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.5);
  // Follows the lengths passed to Step, not the wall clock, which keeps the test repeatable.
  EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 1.5);
  EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.5);
  EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), 1.0);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
}

TEST_F(RoutineTest, HooksRunInTheirPhaseByOrder) {
  std::vector<std::string> trace;
  struct Probe : Behaviour {
    std::vector<std::string>* t = nullptr;
    void Update() override { t->push_back("Update"); }
    void LateUpdate() override { t->push_back("LateUpdate"); }
  };
  // Must be set before the first Step, because Update and LateUpdate use t without a null check.
  host->gameObject()->AddComponent<Probe>()->t = &trace;
  auto waitEnd = [](std::vector<std::string>* t) -> Routine {
    co_await NextFrame{};
    t->push_back("routine");
    co_await WaitForEndOfFrame{};
    t->push_back("end of frame wait");
  };
  host->StartCoroutine(waitEnd(&trace));
  // Each hook copies its name, since the pairs in this temporary vector are gone by the time Step
  // runs the hooks.
  for (auto [phase, name] :
       std::vector<std::pair<FramePhase, std::string>>{{FramePhase::Input, "Input"},
                                                       {FramePhase::PreUpdate, "PreUpdate"},
                                                       {FramePhase::PostUpdate, "PostUpdate"},
                                                       {FramePhase::PostLateUpdate, "PostLateUpdate"},
                                                       {FramePhase::Render, "Render"},
                                                       {FramePhase::EndOfFrame, "EndOfFrame"}})
    engine.AddHook(phase, [&trace, name = name] { trace.push_back(name); });
  // Added last but with order -1, so it runs ahead of the Render hook that was added with the
  // default order.
  int early = engine.AddHook(
      FramePhase::Render, [&] { trace.push_back("Render first"); }, -1);
  // The expected trace fixes where routines fit in: ordinary waits resume between PostUpdate and
  // LateUpdate, and end-of-frame waits after Render but before the EndOfFrame hooks.
  engine.Step(0.001);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"Input", "PreUpdate", "Update", "PostUpdate", "routine", "LateUpdate",
                                      "PostLateUpdate", "Render first", "Render", "end of frame wait", "EndOfFrame"}));
  engine.RemoveHook(early);
  trace.clear();
  engine.Step(0.001);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "Render first"), 0);
}

TEST_F(RoutineTest, AHookAddedDuringItsPhaseStartsNextFrameAndNoHookRunsTwice) {
  int outer = 0, inner = 0;
  engine.AddHook(FramePhase::Input, [&] {
    // Sorts before the running hook, which shifts the list under the phase.
    if (++outer == 1)
      engine.AddHook(
          FramePhase::Input, [&] { ++inner; }, -5);
  });
  engine.Step();
  // Walking the list by plain index would meet the shifted outer hook again and give 2 here.
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 0);
  engine.Step();
  EXPECT_EQ(outer, 2);
  EXPECT_EQ(inner, 1);
}

TEST_F(RoutineTest, PostedJobsRunOnTheNextFrame) {
  int runs = 0;
  engine.Post([&] { ++runs; });
  // Post only queues the job; running it inline would already give 1.
  EXPECT_EQ(runs, 0);
  engine.Step();
  EXPECT_EQ(runs, 1);
}

}  // namespace
