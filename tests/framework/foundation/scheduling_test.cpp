/*
 * Checks the timing of deferred work by queuing calls or starting routines, then moving a
 * simulated engine forward and comparing counters that the callbacks capture by reference. The
 * usual path is to schedule, assert that nothing has happened yet, advance with Step, RunFrames or
 * RunFor, and assert again, so the order of these steps is what gives the checks their meaning.
 * Failing callbacks are observed through counted log lines, since their exceptions must not reach
 * the test. The smooth-movement tests record the values passed to the setter and derive speed, run
 * ends and completion from that sequence.
 */
#include <atomic>
#include <thread>

#include "foundation_fixture.h"
#include "framework/foundation/catched_exception.h"
#include "framework/foundation/coroutine_extensions.h"
#include "framework/foundation/coroutine_handler.h"
#include "framework/foundation/delayed_call_handler.h"
#include "framework/foundation/do_smooth_instruction.h"
#include "framework/foundation/next_frame_call.h"

namespace foundation_test {
namespace {

using kelo::Action;
using kelo::CoroutineHandler;
using kelo::DelayedCallHandler;
using kelo::NextFrameCall;

// Both kinds of queuing get three additions before one step. Plain additions are kept separately,
// so plain reaches 3, while the one-time form recognises the same Action and holds it once, so
// once reaches 1.
TEST_F(FoundationTest, NextFrameCallRunsQueuedActionsOnceEachAtTheNextUpdate) {
  int plain = 0, once = 0;
  for (int i = 0; i < 3; ++i) NextFrameCall::Add([&] { ++plain; });
  Action one = Action::Lambda([&] { ++once; });
  for (int i = 0; i < 3; ++i) NextFrameCall::AddOneTimeCall(one);
  EXPECT_TRUE(NextFrameCall::Contains(one));
  EXPECT_TRUE(NextFrameCall::pending());
  // A null action is refused with a log line instead of an exception, and the jobs already queued
  // are unaffected.
  NextFrameCall::Add(nullptr);
  EXPECT_EQ(CountLogged("NextFrameCall Please remove call to empty Action"), 1);
  EXPECT_EQ(plain, 0);
  engine.Step();
  EXPECT_EQ(plain, 3);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(NextFrameCall::pending());
  EXPECT_FALSE(NextFrameCall::Contains(one));
  // The second step shows that the queue was emptied by the first: plain stays at 3 instead of
  // growing to 6.
  engine.Step();
  EXPECT_EQ(plain, 3);
}

TEST_F(FoundationTest, NextFrameCallRequeueRunsOncePerUpdateAndFailuresDoNotStopTheRun) {
  int runs = 0;
  // The function re-queues itself through the captured variable, so a run always adds work while
  // the queue is being processed. That work must wait for the following update: runs is 1 after
  // the first step and 4 after the fourth. If it joined the current pass, the first step would not
  // finish.
  std::function<void()> again = [&] {
    ++runs;
    NextFrameCall::Add(again);
  };
  NextFrameCall::Add(again);
  // The throwing job sits between two good ones on purpose. The job behind it still has to run,
  // and a single log line after four steps shows that the failed job is not tried again.
  NextFrameCall::Add([] { throw std::runtime_error("job failed"); });
  int after = 0;
  NextFrameCall::Add([&] { ++after; });
  for (int frame = 1; frame <= 4; ++frame) {
    engine.Step();
    EXPECT_EQ(runs, frame);
  }
  EXPECT_EQ(after, 1);
  EXPECT_EQ(CountLogged("NextFrameCall runtime_error - job failed"), 1);
}

TEST_F(FoundationTest, NextFrameCallTakesWorkFromOtherThreadsAndRunsItOnTheMainThread) {
  constexpr int kThreads = 4, kPerThread = 200;
  std::atomic<int> ran{0};
  std::atomic<bool> off_main{false};
  // Taken before any worker starts, so the jobs can compare the thread they run on with the test's
  // own thread.
  const auto main_id = std::this_thread::get_id();
  kelo::RegisterFoundation(engine);  // the frame hook that makes the agent for work queued elsewhere
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i)
        NextFrameCall::Add([&] {
          // The job only records a wrong thread in an atomic flag; the expectation itself is
          // checked later on the main thread.
          if (std::this_thread::get_id() != main_id) off_main = true;
          ++ran;
        });
    });
  // Joining first guarantees that the 4 * 200 = 800 additions are finished before the single step
  // below. Otherwise the count could fall short merely because a worker was late.
  for (auto& th : threads) th.join();
  // Nothing made the agent from another thread.
  EXPECT_FALSE(NextFrameCall::HasAgent());
  // One step has to do both things: make the agent on the main thread and run the work that was
  // waiting for it.
  engine.Step();
  EXPECT_EQ(ran.load(), kThreads * kPerThread);
  EXPECT_FALSE(off_main.load());
  EXPECT_TRUE(NextFrameCall::HasAgent());
}

TEST_F(FoundationTest, SavePrefsWritesOnceAtTheNextRun) {
  lumo::Prefs::SetInt("k", 1);
  // Five requests without a step leave the file absent, so a request only marks the save as due.
  // This relies on the test starting with no preferences file on disk.
  for (int i = 0; i < 5; ++i) NextFrameCall::SavePrefs();
  EXPECT_FALSE(std::filesystem::exists(lumo::Prefs::FilePath()));
  engine.Step();
  EXPECT_TRUE(std::filesystem::exists(lumo::Prefs::FilePath()));
}

TEST_F(FoundationTest, InvokeAndInvokeRepeatingArguments) {
  int calls = 0;
  // With a delay of 0 the returned handle is empty, so the caller has nothing to stop the call
  // with. The action is still deferred: calls stays 0 until the step.
  lumo::RoutineHandle h = DelayedCallHandler::Invoke(
      nullptr, [&] { ++calls; }, 0);
  EXPECT_FALSE(h);
  EXPECT_EQ(calls, 0);
  engine.Step();
  EXPECT_EQ(calls, 1);

  // Caught by hand because the message and the parameter name are checked too, which EXPECT_THROW
  // cannot do.
  try {
    DelayedCallHandler::InvokeRepeating(
        nullptr, [] {}, 0);
    FAIL() << "a zero repeat rate must be refused";
  } catch (const kelo::ArgumentException& e) {
    EXPECT_NE(std::string(e.what()).find("cannot be zero"), std::string::npos);
    EXPECT_EQ(e.ParamName(), "repeat_rate");
  }
  EXPECT_THROW(DelayedCallHandler::InvokeRepeating(
                   nullptr, [] {}, -1),
               kelo::ArgumentException);
  // The time of 1 is valid here, so the exception can come only from the null action.
  EXPECT_THROW(DelayedCallHandler::Invoke(nullptr, nullptr, 1), kelo::ArgumentNullException);
  EXPECT_THROW(DelayedCallHandler::InvokeRepeating(nullptr, nullptr, 1), kelo::ArgumentNullException);
}

TEST_F(FoundationTest, RepeatingRealtimeWaitKeepsTimeWhileTheGameIsFrozen) {
  // Time scale 0 freezes scaled time while real time goes on. In 3.5 seconds the realtime repeat
  // fires at about 1, 2 and 3 seconds, and the half second left over keeps frame rounding from
  // changing the count.
  lumo::Time::SetTimeScale(0);
  int real = 0, scaled = 0;
  DelayedCallHandler::InvokeRepeating(
      nullptr, [&] { ++real; }, 1.0, kelo::TimeMode::Realtime, kelo::RunOn::Persistent);
  DelayedCallHandler::InvokeRepeating(
      nullptr, [&] { ++scaled; }, 1.0, kelo::TimeMode::Scaled, kelo::RunOn::Persistent);
  engine.RunFor(3.5);
  EXPECT_EQ(real, 3);
  EXPECT_EQ(scaled, 0);
}

TEST_F(FoundationTest, DelayedCallsOnTheSceneDieWithItPersistentOnesSurvive) {
  lumo::SceneManager::LoadScene("A");
  int scene = 0, persistent = 0, scaled = 0;
  DelayedCallHandler::Invoke(
      nullptr, [&] { ++scene; }, 1.0);  // bound to the scene by default
  DelayedCallHandler::DelayedCall([&] { ++persistent; }, 1.0);
  DelayedCallHandler::DelayedCallScaled([&] { ++scaled; }, 1.0);
  ASSERT_NE(CoroutineHandler::coroutinesOnScene(), nullptr);
  // The scene changes before the one-second delays have passed, so the call bound to scene A is
  // lost while the two others are still pending and fire during the next 1.5 seconds.
  lumo::SceneManager::LoadScene("B");
  engine.RunFor(1.5);
  EXPECT_EQ(scene, 0);
  EXPECT_EQ(persistent, 1);
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(CoroutineHandler::coroutinesOnScene(), nullptr);  // cleared with its scene

  // Stopping before the time: never called.
  int stopped = 0;
  lumo::RoutineHandle h = DelayedCallHandler::DelayedCall([&] { ++stopped; }, 0.5);
  DelayedCallHandler::StopDelayedCall(h);
  engine.RunFor(1);
  EXPECT_EQ(stopped, 0);
}

TEST_F(FoundationTest, WaitCallbackFailureIsLoggedAndTheRepeatGoesOn) {
  int calls = 0;
  // A wait of 0.5 repeated over 1.6 seconds ends at about 0.5, 1.0 and 1.5, which gives three
  // calls. Each one throws, so three log lines show that a failure neither ends the repeat nor
  // goes unreported.
  CoroutineHandler::Start(
      lumo::Yield(lumo::WaitForSeconds{0.5}),
      [&] {
        ++calls;
        throw std::runtime_error("tick failed");
      },
      kelo::RunOn::Persistent, kelo::Repeat::Repeating);
  engine.RunFor(1.6);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(CountLogged("CoroutineHandler runtime_error - tick failed"), 3);
}

TEST_F(FoundationTest, OnCompleteOfARoutineCallsBackWhenItEnds) {
  struct Steps {
    // A static function with a pointer parameter, not a capturing lambda: a coroutine copies its
    // parameters into its own frame, while a lambda's captures live in the lambda object and may
    // be gone when the routine resumes.
    static lumo::Routine Run(int* steps) {
      for (int i = 0; i < 3; ++i) {
        ++*steps;
        co_await lumo::NextFrame{};
      }
    }
  };
  int steps = 0, done = 0;
  lumo::RoutineHandle h = CoroutineHandler::Start(Steps::Run(&steps));
  kelo::CoroutineExtensions::OnComplete(
      h, [&] { ++done; }, kelo::RunOn::Persistent);
  // The routine ends only when it is resumed after its third co_await, so two frames are not
  // enough and done must still be 0.
  engine.RunFrames(2);
  EXPECT_EQ(done, 0);
  engine.RunFrames(3);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(done, 1);
}

TEST_F(FoundationTest, SmoothInstructionMovesAtConstantSpeedAndLoops) {
  std::vector<float> seen;
  int completes = 0;
  auto move = std::make_shared<kelo::DoSmoothInstruction>(0.0f, 10.0f, 2.0f, [&](float v) { seen.push_back(v); });
  move->OnComplete([&] { ++completes; });
  CoroutineHandler::Start(move);
  // The distance of 10 in 2 seconds leaves half a second after the end. Strictly rising values and
  // one completion show that the setter is not called again with the final value during that time.
  engine.RunFor(2.5);
  ASSERT_FALSE(seen.empty());
  // The first step runs inside Start (no frame time yet), then 5 per second at 60 frames per second.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), 0.0f);
  EXPECT_NEAR(seen[1], 5.0f / 60.0f, 1e-4);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_NEAR(seen.back(), 10.0f, 1e-4);
  EXPECT_EQ(completes, 1);
  // One call at the start plus 2 * 60 frames gives 121; the tolerance of one allows for rounding
  // at the last frame.
  EXPECT_NEAR(static_cast<double>(seen.size()), 121.0, 1.0);

  // Yoyo, three runs: up, down, up, then complete.
  std::vector<float> ends;
  float last = -1;
  int done = 0;
  auto yoyo = std::make_shared<kelo::DoSmoothInstruction>(0.0f, 10.0f, 1.0f, [&](float v) {
    float end = v < 1e-4f ? 0.0f : v > 10.0f - 1e-4f ? 10.0f : -1.0f;
    if (end >= 0 && end != last) ends.push_back(end);
    if (end >= 0 || v > 1e-3f) last = end;
    last = v;
  });
  yoyo->SetLoop(3, true).OnComplete([&] { ++done; });
  CoroutineHandler::Start(yoyo);
  // Three runs of one second fit into four, and completion is reported once for the whole loop,
  // not once per run.
  engine.RunFor(4);
  EXPECT_EQ(ends, (std::vector<float>{10.0f, 0.0f, 10.0f}));
  EXPECT_EQ(done, 1);
}

TEST_F(FoundationTest, ReversedSmoothInstructionLoopsFromItsNewStart) {
  // From() swaps the ends, so the movement starts at 10 and goes to 0. Without yoyo every run
  // starts again from 10 and ends at 0; with yoyo the second run goes back up, which gives 0, 10,
  // 0.
  struct Case {
    bool yoyo;
    std::vector<float> ends;  // values reached at the end of each run
  };
  for (const Case& c : {Case{false, {0.0f, 0.0f, 0.0f}}, Case{true, {0.0f, 10.0f, 0.0f}}}) {
    SCOPED_TRACE(c.yoyo);
    std::vector<float> seen;
    int done = 0;
    auto move = std::make_shared<kelo::DoSmoothInstruction>(0.0f, 10.0f, 1.0f, [&](float v) { seen.push_back(v); });
    move->From().SetLoop(3, c.yoyo).OnComplete([&] { ++done; });
    CoroutineHandler::Start(move);
    engine.RunFor(4);
    ASSERT_EQ(done, 1);
    // Each run takes about a second (60 steps) from its start to its end.
    EXPECT_NEAR(static_cast<double>(seen.size()), 181.0, 3.0);
    // Turns a recorded value into the end it has reached, or -1 when it lies between the ends.
    auto end_at = [&](std::size_t i) {
      return std::fabs(seen[i]) < 1e-4f ? 0.0f : std::fabs(seen[i] - 10.0f) < 1e-4f ? 10.0f : -1.0f;
    };
    std::vector<float> ends;
    // Starts at 1 because the first value is the starting point, not the end of a run.
    // Neighbouring values at the same end count once, at the last of them: 0.17, 0, 0, 0.17 adds a
    // single 0.
    for (std::size_t i = 1; i < seen.size(); ++i)
      if (end_at(i) >= 0 && (i + 1 == seen.size() || end_at(i + 1) != end_at(i))) ends.push_back(end_at(i));
    EXPECT_EQ(ends, c.ends);
  }
}

}  // namespace
}  // namespace foundation_test
