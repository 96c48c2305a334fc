// Loadables behind the covered screen: registration rules, the runner (failures per level, progress limit,
// time limit, download message) and the byte-progress text.
#include <cmath>
#include <stdexcept>

#include "framework/scenes/service_message.h"
#include "scenes_fixture.h"

namespace scenes_test {
namespace {

using kelo::ILoadable;
using kelo::LoadableObject;
using kelo::SceneLoaderBase;

// A loadable of scripted steps: each step sets the progress and waits a frame; a step may throw; with
// `endless` it never ends; `fail_top` throws from its own routine (not a nested one).
class ScriptedLoadable final : public ILoadable {
 public:
  ScriptedLoadable(std::string id, int steps) : id_(std::move(id)), steps_(steps) {}
  std::string identifier() const override { return id_; }
  bool isDone() const override { return done_; }
  float progress() const override { return progress_; }
  // With total_bytes 4096 and four steps, the first step gives 0.25 * 4096 = 1024 bytes, written
  // as "1/4 Kb". Once done there is no text, even if a total is set.
  std::optional<std::string> GetProgressBytesString() const override {
    if (total_bytes == 0 || done_) return std::nullopt;
    return LoadableObject::BytesToString(static_cast<std::int64_t>(progress_ * total_bytes), total_bytes);
  }
  // Each call builds a new routine and counts it, so a test can tell whether the runner picked the
  // loadable more than once.
  std::shared_ptr<lumo::Enumerator> GetEnumerator() override {
    ++started;
    return std::make_shared<lumo::Routine>(Work(this));
  }
  // Sets the flag without stopping the routine, which doesn't look at it. An endless loadable can
  // become done in no other way, so isDone() on one shows that Dispose was called.
  void Dispose() override { done_ = true; }

  // Steps count from 1, so -1 matches none of them.
  int fail_at_step = -1;  // throw in this step
  bool endless = false;   // never finish
  bool mark_done = true;  // set done when the routine ends
  bool jump = false;      // report full progress from the first step on
  std::int64_t total_bytes = 0;
  int started = 0;

 private:
  // The coroutine keeps just the raw pointer, so the loadable must outlive the routine.
  static lumo::Routine Work(ScriptedLoadable* self) {
    for (int i = 1; self->endless || i <= self->steps_; ++i) {
      // Thrown before the progress is updated: with three steps and a failure in step 2, progress
      // stays at 1/3 and done_ stays false.
      if (i == self->fail_at_step) throw std::runtime_error("step " + std::to_string(i) + " broke");
      // The cast keeps this from being an integer division. steps_ is at least 1 whenever the
      // division is reached, since the loop would not have been entered otherwise.
      self->progress_ = self->endless ? 0.5f : self->jump ? 1.0f : static_cast<float>(i) / self->steps_;
      co_await lumo::NextFrame{};
    }
    if (self->mark_done) self->done_ = true;
  }
  std::string id_;
  int steps_;
  bool done_ = false;
  float progress_ = 0;
};

// A LoadableObject whose work takes `frames` frames.
class FramesWork final : public LoadableObject {
 public:
  FramesWork(std::string id, int frames) : LoadableObject(std::move(id)), frames_(frames) {}
  // Work of zero frames reports 1 at once, which also avoids dividing by zero.
  float progress() const override { return frames_ ? static_cast<float>(ran_) / frames_ : 1.0f; }
  int ran() const { return ran_; }

 protected:
  std::shared_ptr<lumo::Enumerator> GetInstruction() override { return std::make_shared<lumo::Routine>(Run(this)); }

 private:
  static lumo::Routine Run(FramesWork* self) {
    while (self->ran_ < self->frames_) {
      // Counted before the wait, so ran() == 0 means the routine was never stepped.
      ++self->ran_;
      co_await lumo::NextFrame{};
    }
  }
  int frames_;
  int ran_ = 0;
};

TEST(BytesToString, WritesTheShortestNumbersInTheLargestUnitBelowTheTotal) {
  struct Case {
    std::int64_t current, total;
    const char* text;
  };
  // The total alone picks the unit for both numbers: 1000 of 1536 is shown in Kb as 0.98/1.5,
  // though 1000 bytes are less than one Kb. A unit applies from its exact size on, so 1023 stays
  // in b and 1024 becomes 1 Kb. Numbers have at most two decimals and drop trailing zeros.
  const Case cases[] = {
      {1536, 3072, "1.5/3 Kb"},
      {0, 0, "0/0 b"},
      {512, 1000, "512/1000 b"},
      {1023, 1023, "1023/1023 b"},
      {0, 1024, "0/1 Kb"},
      {1048576, 5242880, "1/5 Mb"},
      {123456789, 1073741824, "0.11/1 Gb"},
      {1000, 1536, "0.98/1.5 Kb"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadableObject::BytesToString(c.current, c.total), c.text) << c.total;
}

TEST(LoadableObjectBytes, NoTextWithoutAPositiveTotal) {
  class Sized final : public LoadableObject {
   public:
    // Sets the inherited length directly, so the text can be tested without loading anything.
    explicit Sized(std::int64_t total) : LoadableObject("sized") { content_length_ = total; }
    float progress() const override { return 0.5f; }

   protected:
    std::shared_ptr<lumo::Enumerator> GetInstruction() override { return nullptr; }
  };
  for (std::int64_t total : {0, -1, -4096}) EXPECT_EQ(Sized(total).GetProgressBytesString(), "") << total;
  // Half of 2048 is 1024 bytes, hence 1 of 2 Kb.
  EXPECT_EQ(Sized(2048).GetProgressBytesString(), "1/2 Kb");
}

TEST(LoadableObjectUrl, AcceptsOnlyWellFormedSecureAddresses) {
  struct Case {
    const char* id;
    bool valid;
  };
  // The refused ones differ in their reason: plain http, no host, a space in the host, a path
  // without a scheme, an empty label between two dots, and a port above 65535.
  const Case cases[] = {{"https://example.com/tables/en.csv", true},
                        {"https://cdn.example.com:8443/a?b=c", true},
                        {"http://example.com/a", false},
                        {"https://", false},
                        {"https://exa mple.com/", false},
                        {"LanguageText/TextEnglish", false},
                        {"https://host..com/", false},
                        {"https://host:99999/", false}};
  for (const Case& c : cases) {
    // The check needs the identifier alone, so there is no routine to pass.
    LoadableObject::LoadableEnumerator l(c.id, nullptr);
    EXPECT_EQ(l.IsValidURL(), c.valid) << c.id;
  }
}

TEST_F(ScenesTest, DoneLoadablesAreNotRegistered) {
  auto done = std::make_shared<FramesWork>("done", 0);
  // Dispose brings the loadable into the done state without running it.
  done->Dispose();
  SceneLoaderBase::AddLoadable(done);
  done->LoadForNextScene();
  done->LoadOnZeroScene();
  EXPECT_TRUE(SceneLoaderBase::loaddable_list().empty());
  EXPECT_TRUE(Logged("LoadableObject already loaded, but you try call LoadForNextScene()."));
  EXPECT_TRUE(Logged("LoadableObject already loaded, but you try call LoadOnZeroScene()."));
  EXPECT_FALSE(SceneLoaderBase::IsResourcesAreWaiting());
  // With nothing waiting there is no runner, so callers must check the result for null.
  EXPECT_EQ(SceneLoaderBase::LoadResourcesAction(), nullptr);
  EXPECT_TRUE(Logged("Not found waiting respurces for target scene"));
}

TEST_F(ScenesTest, RemoveLoadableDisposesEveryEntryOfThatIdentifier) {
  auto a = std::make_shared<ScriptedLoadable>("same", 3);
  auto b = std::make_shared<ScriptedLoadable>("same", 3);
  auto c = std::make_shared<ScriptedLoadable>("other", 3);
  for (auto& l : {a, b, c}) SceneLoaderBase::AddLoadable(l);
  SceneLoaderBase::AddLoadable(a);  // twice: no duplicate check
  SceneLoaderBase::RemoveLoadable(std::string("same"));
  EXPECT_TRUE(a->isDone());
  EXPECT_TRUE(b->isDone());
  // The list held a, b, c and a again. Removing "same" takes out three of the four entries, and c
  // is left.
  EXPECT_EQ(SceneLoaderBase::loaddable_list().size(), 1u);
  EXPECT_EQ(SceneLoaderBase::FindLoadable<ScriptedLoadable>(), c);
}

TEST_F(ScenesTest, AFailingStepIsLoggedAndTheNextLoadableStillRuns) {
  auto first = std::make_shared<ScriptedLoadable>("first", 3);
  first->fail_at_step = 2;
  auto second = std::make_shared<ScriptedLoadable>("second", 3);
  SceneLoaderBase::AddLoadable(first);
  SceneLoaderBase::AddLoadable(second);
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(Active(), "B");
  EXPECT_TRUE(Logged("Kelo SceneLoader \u25ba Loadable runtime_error - step 2 broke"));
  EXPECT_TRUE(second->isDone());
  EXPECT_TRUE(Logged("Load resources for scene done!"));
  // The broken one is not picked again in the same run (it would wait on itself).
  EXPECT_EQ(first->started, 1);
  // Unlike a loadable that runs out of time, a failed one is not disposed: it leaves the list but
  // stays not done.
  EXPECT_FALSE(first->isDone());
  EXPECT_TRUE(SceneLoaderBase::loaddable_list().empty());
}

TEST_F(ScenesTest, ANestedFailureAbandonsOnlyThatLevel) {
  // The wrapped routine fails; the default loader around it goes on and marks the work done.
  auto failing = std::make_shared<LoadableObject::LoadableEnumerator>(
      "nested", std::make_shared<lumo::Routine>([]() -> lumo::Routine {
        co_await lumo::NextFrame{};
        throw std::runtime_error("inner broke");
      }()));
  failing->LoadForNextScene();
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(Logged("inner broke"));
  // A ScriptedLoadable that throws from its own routine stays not done. Here the throw is one
  // level deeper, so the outer routine still reaches its end.
  EXPECT_TRUE(failing->isDone());
  EXPECT_EQ(Active(), "B");
}

TEST_F(ScenesTest, ALoadableThatNeverFinishesIsSkippedAfterTheTimeLimit) {
  EditSettings([](kelo::KeloSettingsData& d) { d.covered_wait_time_limit = 2.0f; });
  auto stuck = std::make_shared<ScriptedLoadable>("stuck", 1);
  stuck->endless = true;
  auto after = std::make_shared<ScriptedLoadable>("after", 2);
  SceneLoaderBase::AddLoadable(stuck);
  SceneLoaderBase::AddLoadable(after);
  double start = lumo::Time::realtimeSinceStartup();
  SceneLoaderBase::SwitchToScene("B");
  // 600 frames are 10 seconds at 60 frames per second, well above the 3 seconds allowed below, so
  // a runner that hangs fails here and not in the time checks.
  ASSERT_TRUE(RunUntil([] { return !SceneLoaderBase::IsLoadingLevel(); }, 60 * 10));
  double covered = lumo::Time::realtimeSinceStartup() - start;
  EXPECT_GE(covered, 0.5 + 2.0);
  // The allowed window runs from 2.5 to 3.0 seconds. The half second on top leaves room for the
  // two frames of `after` and the rest of the transition.
  EXPECT_LT(covered, 0.5 + 2.0 + 0.5);
  EXPECT_TRUE(Logged("Loadable stuck did not finish within 2 seconds and is skipped."));
  // The endless routine cannot set this itself, so the runner must have disposed the loadable when
  // it gave up on it.
  EXPECT_TRUE(stuck->isDone());
  EXPECT_TRUE(after->isDone());
  EXPECT_EQ(Active(), "B");
}

TEST_F(ScenesTest, ProgressRunsThroughHalfToOneNeverFasterThanOnePerSecond) {
  // Two loadables that report full progress at once and take 40 frames each: the reported progress must
  // still creep at 1.0 per second, up to 0.5 during the first and on to 1 during the second.
  auto a = std::make_shared<ScriptedLoadable>("a", 40);
  auto b = std::make_shared<ScriptedLoadable>("b", 40);
  // At 1.0 per second and 60 frames per second, half the range takes 30 frames. The 40 frames of
  // each loadable are therefore enough for the creeping value to catch up before the next one
  // starts.
  a->jump = b->jump = true;
  SceneLoaderBase::AddLoadable(a);
  SceneLoaderBase::AddLoadable(b);
  std::vector<float> reported;
  SceneLoaderBase::AddLoadProgressChange([&](float p) { reported.push_back(p); });
  // The runner is taken directly, without a scene switch, so no cover or fade adds frames to the
  // measurement.
  auto runner = SceneLoaderBase::LoadResourcesAction();
  ASSERT_TRUE(runner);
  auto* loader = dynamic_cast<SceneLoaderBase::LoadResources*>(runner.get());
  ASSERT_NE(loader, nullptr);
  // Feed the runner's own progress steps as the transitions would, one per frame.
  lumo::GameObject* host = lumo::GameObject::Create("Host");
  auto* behaviour = host->AddComponent<lumo::Behaviour>();
  behaviour->StartCoroutine(runner);
  ASSERT_TRUE(RunUntil([&] { return Logged("Load resources for scene done!"); }));
  ASSERT_FALSE(reported.empty());
  float previous = 0;
  const float frame = 1.0f / 60;
  for (float p : reported) {
    // One frame may move the value by 1/60, and the small extra absorbs float rounding. Since
    // `previous` starts at 0, the first report is held to the same limit.
    EXPECT_LE(std::fabs(p - previous), frame + 1e-5f);
    previous = p;
  }
  // The window from 0.48 to 0.52 is wider than one step of about 0.017, so a value that creeps
  // past one half must leave at least one report inside it.
  bool saw_half = std::any_of(reported.begin(), reported.end(), [](float p) { return std::fabs(p - 0.5f) < 0.02f; });
  EXPECT_TRUE(saw_half);
  EXPECT_FLOAT_EQ(reported.back(), 1.0f);
}

TEST_F(ScenesTest, ByteProgressShowsTheDownloadMessageAndHidesItAfterwards) {
  // SetUp registers the cover template but not this one, which the message view needs.
  kelo::RegisterServiceMessageTemplate();
  auto download = std::make_shared<ScriptedLoadable>("download", 4);
  download->total_bytes = 4096;
  SceneLoaderBase::AddLoadable(download);
  std::vector<std::string> texts;
  lumo::GameObject* probe = lumo::GameObject::Create("Probe");
  // The probe has to outlive the change from scene A to B, or it would stop recording halfway.
  lumo::DontDestroyOnLoad(probe);
  struct Watch : lumo::Behaviour {
    std::vector<std::string>* out = nullptr;
    void LateUpdate() override {
      // Records the text only while the message is visible, and skips a text equal to the last
      // one, so `texts` holds the changes and not one entry per frame.
      if (auto* m = kelo::ServiceMessage::Instance(); m && m->gameObject()->activeSelf())
        if (out->empty() || out->back() != m->text()) out->push_back(m->text());
    }
  };
  // `out` is null until this assignment, so it must be set before the first frame runs LateUpdate.
  probe->AddComponent<Watch>()->out = &texts;
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  ASSERT_FALSE(texts.empty());
  // The first of four steps over 4096 bytes is 1024 bytes, or 1 of 4 Kb.
  EXPECT_EQ(texts.front(), "1/4 Kb Please wait, the update is downloading.");
  ASSERT_NE(kelo::ServiceMessage::Instance(), nullptr);
  // The message object still exists after the transition and is merely switched off.
  EXPECT_FALSE(kelo::ServiceMessage::Instance()->gameObject()->activeSelf());
}

TEST_F(ScenesTest, LoadOnZeroSceneWaitsForTheFirstTransitionOnlyInTheBootScene) {
  engine.AddScene("InitScene", [] {});
  lumo::SceneManager::LoadScene("InitScene");
  auto boot_work = std::make_shared<FramesWork>("boot", 3);
  boot_work->LoadOnZeroScene();
  // Five frames are more than the three the work needs, so a count of 0 means it was not started,
  // not that it was slow.
  engine.RunFrames(5);
  EXPECT_FALSE(boot_work->loadPrepared());
  EXPECT_EQ(boot_work->ran(), 0);
  EXPECT_EQ(SceneLoaderBase::loaddable_list().size(), 1u);

  // A direct LoadScene is not a loader transition, so boot_work keeps waiting through it while
  // `other` is started at once.
  lumo::SceneManager::LoadScene("A");
  auto other = std::make_shared<FramesWork>("other", 3);
  other->LoadOnZeroScene();
  EXPECT_TRUE(other->loadPrepared());
  EXPECT_EQ(other->loadMode(), LoadableObject::modeLoadAsync);
  engine.RunFrames(5);
  EXPECT_TRUE(other->isDone());

  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(boot_work->isDone());
  // In the boot scene the call amounts to LoadForNextScene, and it is the switch to B that runs
  // the work.
  EXPECT_EQ(boot_work->loadMode(), LoadableObject::modeLoadForNextScene);
}

TEST_F(ScenesTest, NecessaryForAScenRunsOnlyOnTransitionsThere) {
  auto menu_work = std::make_shared<FramesWork>("menu", 2);
  menu_work->SetNecessaryFor({"GameMenu"});
  // The work is held as an offer for the named scene. The switch to B below passes it by, and the
  // one to GameMenu picks it up.
  ASSERT_EQ(SceneLoaderBase::offers_list().size(), 1u);
  // The fixture's scene list has no GameMenu, so it is added before the switch.
  engine.AddScene("GameMenu", [] {});
  SceneLoaderBase::SwitchToScene("B");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(menu_work->ran(), 0);
  SceneLoaderBase::SwitchToScene("GameMenu");
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(menu_work->isDone());
  EXPECT_EQ(Active(), "GameMenu");
}

TEST_F(ScenesTest, AsyncOperationLoadableWaitsForTheOperation) {
  auto op = std::make_shared<lumo::AsyncOperation>();
  int completed = 0;
  auto loadable = kelo::LoadableExtensions::OnComplete(op, [&](lumo::AsyncOperation&) { ++completed; });
  EXPECT_FALSE(loadable->identifier().empty());
  loadable->LoadForNextScene();
  SceneLoaderBase::SwitchToScene("B");
  // Nothing completes the operation during these 2 seconds, so the transition must still be
  // waiting. This relies on the default covered wait limit not cutting the wait short in that
  // time.
  engine.RunFor(2.0);
  EXPECT_TRUE(SceneLoaderBase::IsLoadingLevel());
  op->Complete();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(completed, 1);
  // An empty callback is refused with an exception, even though the operation has already
  // completed.
  EXPECT_THROW(loadable->OnComplete(nullptr), std::invalid_argument);
  // Without an operation there is nothing to wait for: the loadable is done from the start and its
  // identifier is empty.
  kelo::LoadableAsyncOperation empty(nullptr);
  EXPECT_TRUE(empty.isDone());
  EXPECT_EQ(empty.identifier(), "");
}

}  // namespace
}  // namespace scenes_test
