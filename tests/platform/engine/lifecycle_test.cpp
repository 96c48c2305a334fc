// Object lifecycle, activation cascade, destruction and handles, failures in callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "tests/platform/engine/recorder.h"

using namespace lumo;
using lumo::test::Recorder;

namespace {

// Checks callback order by comparing a shared list of strings: recorders and the small behaviours
// below append to it, and a test compares it with the exact sequence it expects. Every test of
// this fixture gets a fresh engine as a member, and that engine is the current one when objects
// are created. Most tests build a small scene, clear the events that building caused, then step
// the engine with chosen frame times, so that only the calls of those frames are left to compare.
// The list and the log are reached through static calls and outlive a test, so SetUp empties both.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FailuresInCallbacksAreLoggedAndTheFrameGoesOn counts log entries from the very start, so
    // entries left by an earlier test would spoil its total.
    Log::Reset();
    Log::SetStderr(false);
    Recorder::events().clear();
  }
  std::vector<std::string>& events() { return Recorder::events(); }
  // Built before SetUp and destroyed after the test body, so no engine stays current between
  // tests; EngineWithout.CreateThrows depends on that.
  Engine engine;
};

TEST_F(LifecycleTest, CallbacksRunInOrderForAnActiveObject) {
  GameObject* g = GameObject::Create("a");
  g->AddComponent<Recorder>("a");
  EXPECT_EQ(events(), (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  events().clear();
  engine.Step(0.02);  // exactly one fixed step
  EXPECT_EQ(events(), (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  events().clear();
  // The step taken while the object is inactive adds nothing, so the list holds just the two
  // toggles. Start doesn't come back after reactivation either: the last list of this test has
  // none.
  g->SetActive(false);
  engine.Step(0.02);
  g->SetActive(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
  events().clear();
  // The object still gets its whole next frame; OnDisable and OnDestroy come only after that
  // frame's LateUpdate.
  Destroy(g);
  EXPECT_TRUE(events().empty()) << "destroy is deferred";
  engine.Step(0.02);
  EXPECT_EQ(events(),
            (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

// Only starts; has no per-frame callback.
class Quiet : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Quiet"; }
  void Start() override { Recorder::events().push_back("quiet.Start"); }
};

// Updates only; when given a victim, destroys it at once and makes a new recorder in its place.
class Culler : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Culler"; }
  // The victim is cleared after use so that the next frame doesn't destroy it again. Both calls
  // act in the middle of the update pass: OnDisable and OnDestroy of the victim, then Awake and
  // OnEnable of the newcomer, are recorded before Update returns.
  void Update() override {
    Recorder::events().push_back("culler.Update");
    if (!victim) return;
    DestroyImmediate(victim);
    victim = nullptr;
    GameObject::Create("n")->AddComponent<Recorder>("n");
  }
  // Not owned; null means the update only records itself.
  Component* victim = nullptr;
};

TEST_F(LifecycleTest, FramesPassByMissingCallbacksAndKeepCreationOrderAsBehavioursComeAndGo) {
  GameObject* g = GameObject::Create("g");
  g->AddComponent<Recorder>("a");
  g->AddComponent<Quiet>();
  Culler* culler = g->AddComponent<Culler>();
  Recorder* c = GameObject::Create("c")->AddComponent<Recorder>("c");
  events().clear();
  using Events = std::vector<std::string>;
  engine.Step(0.02);
  EXPECT_EQ(events(), (Events{"a.Start", "quiet.Start", "c.Start", "a.FixedUpdate", "c.FixedUpdate", "a.Update",
                              "culler.Update", "c.Update", "a.LateUpdate", "c.LateUpdate"}));
  events().clear();
  // c was created after the culler, so it dies before its turn: its FixedUpdate has already run,
  // but Update and LateUpdate never come. The newcomer n is awake and enabled in this frame, yet
  // its Start and per-frame calls wait for the next one.
  culler->victim = c;
  engine.Step(0.02);
  EXPECT_EQ(events(), (Events{"a.FixedUpdate", "c.FixedUpdate", "a.Update", "culler.Update", "c.OnDisable",
                              "c.OnDestroy", "n.Awake", "n.OnEnable", "a.LateUpdate"}));
  events().clear();
  // Covers two frames, without and then with the culler. Once enabled again it returns to its old
  // place between a and n, not to the end of the pass.
  culler->SetEnabled(false);
  engine.Step(0.02);
  culler->SetEnabled(true);
  engine.Step(0.02);
  EXPECT_EQ(events(), (Events{"n.Start", "a.FixedUpdate", "n.FixedUpdate", "a.Update", "n.Update", "a.LateUpdate",
                              "n.LateUpdate", "a.FixedUpdate", "n.FixedUpdate", "a.Update", "culler.Update", "n.Update",
                              "a.LateUpdate", "n.LateUpdate"}));
}

// Updates only; wakes its targets (a disabled behaviour, an inactive object) from its update.
class Waker : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Waker"; }
  // Enabling calls OnEnable at once, so those events stand right after waker.Update. The lists are
  // emptied once both loops are done, which makes the wake-up happen in one frame only.
  void Update() override {
    Recorder::events().push_back("waker.Update");
    for (Behaviour* b : enable) b->SetEnabled(true);
    for (GameObject* g : activate) g->SetActive(true);
    enable.clear();
    activate.clear();
  }
  std::vector<Behaviour*> enable;
  std::vector<GameObject*> activate;
};

TEST_F(LifecycleTest, BehavioursWokenDuringAPassAreCalledInItWhenTheyComeLater) {
  Recorder* before = GameObject::Create("before")->AddComponent<Recorder>("before");
  Waker* waker = GameObject::Create("waker")->AddComponent<Waker>();
  Recorder* later = GameObject::Create("later")->AddComponent<Recorder>("later");
  GameObject* hidden = GameObject::Create("hidden");
  hidden->AddComponent<Recorder>("hidden");
  // Lets every Start run now, so that none turns up in the lists compared later.
  engine.Step(0.02);
  before->SetEnabled(false);
  later->SetEnabled(false);
  hidden->SetActive(false);
  engine.Step(0.02);
  engine.Step(0.02);
  events().clear();
  engine.Step(0.02);
  using Events = std::vector<std::string>;
  EXPECT_EQ(events(), (Events{"waker.Update"})) << "sleeping behaviours stay asleep frame after frame";
  events().clear();
  // The pass has already gone by the place of "before", so it gets no Update in this frame, while
  // "later" and "hidden" are still ahead and do. LateUpdate is a separate pass that begins
  // afterwards, so all three get it. No FixedUpdate appears because that pass ran before the
  // waker.
  waker->enable = {before, later};
  waker->activate = {hidden};
  engine.Step(0.02);
  EXPECT_EQ(events(), (Events{"waker.Update", "before.OnEnable", "later.OnEnable", "hidden.OnEnable", "later.Update",
                              "hidden.Update", "before.LateUpdate", "later.LateUpdate", "hidden.LateUpdate"}));
}

TEST_F(LifecycleTest, AwakeIsDeferredUntilTheObjectFirstBecomesActive) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent);
  // The child's recorder is added before the parent's on purpose: creation order (c, d, p) then
  // differs from activation order (p, c), and the lists below can tell the two apart.
  child->AddComponent<Recorder>("c");
  auto* disabled = child->AddComponent<Recorder>("d");
  disabled->SetEnabled(false);
  parent->AddComponent<Recorder>("p");
  engine.Step();
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());

  parent->SetActive(true);
  // Parent first, then the child; the disabled component wakes but is neither enabled nor started.
  EXPECT_EQ(events(), (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable", "d.Awake"}));
  events().clear();
  // A fixed step takes 0.02, so this frame of 0.01 reaches one only with time left over from the
  // earlier Step. The next frame of 0.01 doesn't reach another, hence no FixedUpdate in the last
  // list.
  engine.Step(0.01);
  // Start goes in the order the components were enabled; the per-frame callbacks in creation order.
  EXPECT_EQ(events(), (std::vector<std::string>{"p.Start", "c.Start", "c.FixedUpdate", "p.FixedUpdate", "c.Update",
                                                "p.Update", "c.LateUpdate", "p.LateUpdate"}));
  events().clear();
  // OnEnable comes at once, Start with the next frame, and Update falls between c and p, where d
  // was created.
  disabled->SetEnabled(true);
  engine.Step(0.01);
  EXPECT_EQ(events(), (std::vector<std::string>{"d.OnEnable", "d.Start", "c.Update", "d.Update", "p.Update",
                                                "c.LateUpdate", "d.LateUpdate", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivatingAnAncestorDisablesTheWholeSubtreeOnce) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a);
  GameObject* c = GameObject::Create("c", b);
  // Switched off before its recorder is added, so that recorder has not woken yet. This is why c
  // has no OnDisable below, and why its Awake comes only when the whole chain is active.
  c->SetActive(false);
  a->AddComponent<Recorder>("a");
  b->AddComponent<Recorder>("b");
  c->AddComponent<Recorder>("c");
  events().clear();
  a->SetActive(false);
  EXPECT_EQ(events(), (std::vector<std::string>{"a.OnDisable", "b.OnDisable"}));
  events().clear();
  c->SetActive(true);  // still below an inactive ancestor
  EXPECT_TRUE(events().empty());
  EXPECT_FALSE(c->activeInHierarchy());
  a->SetActive(true);
  EXPECT_EQ(events(), (std::vector<std::string>{"a.OnEnable", "b.OnEnable", "c.Awake", "c.OnEnable"}));
}

TEST_F(LifecycleTest, StartWaitsWhileDisabledAndRunsOnce) {
  GameObject* g = GameObject::Create("g");
  auto* r = g->AddComponent<Recorder>("r");
  r->SetEnabled(false);
  engine.RunFrames(2);
  EXPECT_EQ(Recorder::Count("r.Start"), 0);
  EXPECT_EQ(Recorder::Count("r.Update"), 0);
  r->SetEnabled(true);
  engine.RunFrames(2);
  // Toggling after Start has run must not queue a second Start. Updates add up to 3: none in the
  // two disabled frames, two while enabled, one after the toggle.
  r->SetEnabled(false);
  r->SetEnabled(true);
  engine.RunFrames(1);
  EXPECT_EQ(Recorder::Count("r.Start"), 1);
  EXPECT_EQ(Recorder::Count("r.Update"), 3);
}

TEST_F(LifecycleTest, HandlesReadAbsentAfterDestroy) {
  GameObject* g = GameObject::Create("g");
  GameObject* child = GameObject::Create("child", g);
  Ref<GameObject> rg = g;
  Ref<GameObject> rchild = child;
  Ref<Recorder> rc = child->AddComponent<Recorder>("c");
  Ref<Transform> rt = g->transform();
  // Destroying the root takes its child, the child's component and its own transform along, so all
  // four handles must turn absent together.
  Destroy(g);
  EXPECT_TRUE(rg) << "still there until the end of the update pass";
  engine.Step();
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rchild);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rt);
  EXPECT_EQ(rg.get(), nullptr);
  EXPECT_TRUE(rg == nullptr);
  // Going through an absent handle throws instead of touching freed memory; get() and the
  // comparison with nullptr stay usable.
  EXPECT_THROW((void)rg->name(), std::logic_error);
  engine.RunFrames(2);  // memory is released by now; the handles must still read as absent
  EXPECT_FALSE(rc);
  EXPECT_EQ(engine.ObjectCount(), 0);
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheObject) {
  GameObject* g = GameObject::Create("g");
  Ref<Recorder> r = g->AddComponent<Recorder>("r");
  Destroy(r.get());
  engine.Step();
  EXPECT_FALSE(r);
  EXPECT_EQ(g->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(Recorder::Count("r.OnDestroy"), 1);
  EXPECT_NE(g->transform(), nullptr);
}

TEST_F(LifecycleTest, DelayedDestroyCountsGameTime) {
  Ref<GameObject> g = GameObject::Create("g");
  // Game time runs 0.5, then stands still for the frame of 5.0 at scale 0, then reaches 0.99 and
  // finally 1.01, which passes the delay of 1.0.
  Destroy(g, 1.0);
  engine.Step(0.5);
  EXPECT_TRUE(g);
  Time::SetTimeScale(0);
  engine.Step(5.0);
  EXPECT_TRUE(g) << "frozen game time does not run the delay down";
  Time::SetTimeScale(1);
  engine.Step(0.49);
  EXPECT_TRUE(g);
  engine.Step(0.02);
  EXPECT_FALSE(g);
}

TEST_F(LifecycleTest, FailuresInCallbacksAreLoggedAndTheFrameGoesOn) {
  struct Faulty : Behaviour {
    int updates = 0;
    void Awake() override { throw std::runtime_error("awake broke"); }
    void Update() override {
      ++updates;
      throw std::runtime_error("update broke");
    }
  };
  GameObject* g = GameObject::Create("g");
  auto* faulty = g->AddComponent<Faulty>();
  // Created after the faulty one, so it would lose its Update if an exception ended the pass.
  auto* after = g->AddComponent<Recorder>("after");
  engine.RunFrames(2);
  EXPECT_EQ(faulty->updates, 2);
  EXPECT_EQ(Recorder::Count("after.Update"), 2);
  EXPECT_TRUE(faulty->isActiveAndEnabled());
  (void)after;
  int exceptions = 0;
  for (auto& e : Log::Since(0))
    if (e.type == LogType::Exception) ++exceptions;
  // One from Awake and one from each of the two updates. The failed Awake neither disables the
  // component nor keeps it from updating.
  EXPECT_EQ(exceptions, 3);
  EXPECT_TRUE(Log::Contains("awake broke"));
  EXPECT_TRUE(Log::Contains("update broke"));
}

TEST_F(LifecycleTest, ApplicationEventsReachActiveComponents) {
  GameObject* on = GameObject::Create("on");
  on->AddComponent<Recorder>("on");
  GameObject* off = GameObject::Create("off");
  off->AddComponent<Recorder>("off");
  off->SetActive(false);
  events().clear();
  engine.SetPaused(true);
  engine.SetPaused(true);  // no change, no call
  engine.SetFocused(false);
  int quitHooks = 0;
  engine.AddHook(FramePhase::Quit, [&] { ++quitHooks; });
  // The hook and OnQuit run inside the call, with no step needed; the second call repeats neither.
  engine.Quit();
  engine.Quit();
  EXPECT_EQ(events(), (std::vector<std::string>{"on.Pause(1)", "on.Focus(0)", "on.Quit"}));
  EXPECT_EQ(quitHooks, 1);
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(LifecycleTest, CreatingObjectsWithoutAnEngineIsAnError) {
  // A second engine is the current one while it lives; after it the first is current again.
  {
    Engine other;
    EXPECT_EQ(Engine::Current(), &other);
  }
  EXPECT_EQ(Engine::Current(), &engine);
}

// A plain TEST, since the fixture would bring an engine along. The assertion stops the test if one
// is still current, as Create would then have no reason to throw.
TEST(EngineWithout, CreateThrows) {
  ASSERT_EQ(Engine::Current(), nullptr);
  EXPECT_THROW(GameObject::Create("x"), std::logic_error);
}

TEST_F(LifecycleTest, FindsObjectsAndComponents) {
  GameObject* root = GameObject::Create("Root");
  GameObject* a = GameObject::Create("A", root);
  GameObject* b = GameObject::Create("B", a);
  b->AddComponent<Recorder>("b");
  // B stays active itself but not in the hierarchy, so the default searches from the root and
  // across the scene pass it by, while the engine's FindObject still sees it, by name or by path.
  a->SetActive(false);
  EXPECT_EQ(engine.FindObject("B"), b);
  EXPECT_EQ(engine.FindObject("Root/A/B"), b);
  EXPECT_EQ(engine.FindObject("Root/A/Missing"), nullptr);
  EXPECT_EQ(GameObject::Find("B"), nullptr) << "Find sees active objects only";
  EXPECT_EQ(GameObject::Find("Root"), root);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(root->GetComponentInChildren<Recorder>(Inactive::Include), nullptr);
  EXPECT_EQ(FindFirstObjectByType<Recorder>(), nullptr);
  EXPECT_NE(FindFirstObjectByType<Recorder>(Inactive::Include), nullptr);
  // The search upwards begins at the object itself, so b's own transform answers before those of
  // its parents.
  EXPECT_EQ(b->GetComponentInParent<Transform>(Inactive::Include), b->transform());
  EXPECT_EQ(b->GetComponent<Recorder>()->TypeName(), "Recorder");
}

}  // namespace
