// Scenes (build list, async load with the activation hold, additive load and unload, persistence),
// templates, start-up phases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "tests/platform/engine/recorder.h"

using namespace lumo;
using lumo::test::Recorder;

namespace {

// Checks how scenes are loaded, activated and unloaded, and how templates and start-up callbacks
// build objects around them. SetUp registers three scenes whose builder functions run when the
// scene is loaded, and most of them leave a Recorder behind whose events reveal the order of
// callbacks. Tests then drive loads with Boot, Step and RunFrames and compare active scene, live
// objects and recorded events. Loads requested inside a frame or asynchronously take effect at a
// fixed point of a frame, so many checks depend on how many steps came before.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    // The event list is static and would otherwise still hold events from the previous test.
    Recorder::events().clear();
    // Registration order gives the build index: InitScene 0, Menu 1, Level 2. Boot loads index 0,
    // so this scene has to stay first.
    engine.AddScene("InitScene", [] { GameObject::Create("Boot")->AddComponent<Recorder>("boot"); });
    engine.AddScene("Menu", [] {
      GameObject* root = GameObject::Create("MenuRoot");
      GameObject::Create("Button", root)->AddComponent<Recorder>("menu");
    });
    engine.AddScene("Level", [] { GameObject::Create("LevelRoot")->AddComponent<Recorder>("level"); });
    changes = 0;
    // Keeps just the latest change as "from->to". The old scene's name can still be read here
    // because a scene handle keeps it after unloading.
    SceneManager::SubscribeActiveSceneChanged([this](Scene from, Scene to) {
      lastChange = from.name() + "->" + to.name();
      ++changes;
    });
  }
  Engine engine;
  std::string lastChange;
  int changes = 0;
};

TEST_F(SceneTest, BuildListAndBoot) {
  EXPECT_EQ(SceneManager::BuildIndexOf("InitScene"), 0);
  EXPECT_EQ(SceneManager::BuildIndexOf("level"), 2) << "names compare ignoring case";
  EXPECT_EQ(SceneManager::SceneNameOfBuildIndex(1), "Menu");
  EXPECT_TRUE(SceneManager::CanLoad("Menu"));
  EXPECT_FALSE(SceneManager::CanLoad("Nowhere"));
  EXPECT_FALSE(SceneManager::CanLoad(""));
  engine.Boot();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "InitScene");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex(), 0);
  EXPECT_EQ(lastChange, "Untitled->InitScene");
  // Boot runs no frame, so Start is still outstanding and must not appear.
  EXPECT_EQ(Recorder::events(), (std::vector<std::string>{"boot.Awake", "boot.OnEnable"}));
}

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
  engine.Boot();
  GameObject* keep = GameObject::Create("Keep");
  // Moves the object into the scene named DontDestroyOnLoad, which a single load leaves alone.
  DontDestroyOnLoad(keep);
  // A Ref turns false once its object is destroyed, so it can be tested after the load, when a raw
  // pointer would dangle.
  Ref<GameObject> boot = GameObject::Find("Boot");
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  auto op = SceneManager::LoadSceneAsync("Menu");
  ASSERT_NE(op, nullptr);
  // Must be set before the first step, or the load could finish and replace the scene during the
  // loop below.
  op->allowSceneActivation = false;
  bool completed = false;
  op->OnCompleted([&](AsyncOperation& o) {
    completed = true;
    EXPECT_TRUE(o.isDone());
  });
  EXPECT_FLOAT_EQ(op->progress(), 0);
  float last = 0;
  for (int i = 0; i < 10; ++i) {
    engine.Step();
    EXPECT_GE(op->progress(), last);
    last = op->progress();
  }
  // The load waits at 0.9 however many frames pass; the last tenth stands for activation. Until
  // then the old scene stays active with its objects alive.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_FALSE(completed);
  EXPECT_TRUE(boot);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "InitScene");

  // Limits the comparison below to the single frame in which activation happens.
  Recorder::events().clear();
  op->allowSceneActivation = true;
  engine.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1);
  EXPECT_FALSE(boot) << "objects of the old scene are destroyed";
  EXPECT_NE(GameObject::Find("Keep"), nullptr) << "persistent objects stay";
  EXPECT_EQ(keep->scene().name(), "DontDestroyOnLoad");
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
  EXPECT_EQ(lastChange, "InitScene->Menu");
  // The old scene's objects still update in this frame; activation comes at the routine phase.
  EXPECT_EQ(Recorder::events(),
            (std::vector<std::string>{"boot.FixedUpdate", "boot.Update", "boot.OnDisable", "boot.OnDestroy",
                                      "menu.Awake", "menu.OnEnable", "menu.Start", "menu.LateUpdate"}))
      << "the new scene's objects are started on activation";
}

TEST_F(SceneTest, AdditiveLoadAndUnload) {
  engine.Boot();
  auto add = SceneManager::LoadSceneAsync("Level", LoadSceneMode::Additive);
  // With activation not held back, a load is done after asyncLoadFrames frames.
  engine.RunFrames(engine.options().asyncLoadFrames);
  ASSERT_TRUE(add->isDone());
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // An additive load leaves the active scene unchanged, and Boot stays alive beside the new
  // objects.
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "InitScene");
  EXPECT_NE(GameObject::Find("Boot"), nullptr);
  Scene level = SceneManager::GetSceneByName("Level");
  ASSERT_TRUE(level.isLoaded());
  ASSERT_EQ(level.rootCount(), 1);
  EXPECT_EQ(level.GetRootGameObjects()[0]->name(), "LevelRoot");

  EXPECT_EQ(SceneManager::UnloadSceneAsync("Nowhere"), nullptr);
  // Removing the active scene makes the remaining one active, which is why the change handler
  // reports InitScene->Level.
  auto unload = SceneManager::UnloadSceneAsync("InitScene");  // the active one
  ASSERT_NE(unload, nullptr);
  engine.RunFrames(engine.options().asyncLoadFrames);
  EXPECT_TRUE(unload->isDone());
  EXPECT_EQ(GameObject::Find("Boot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
  EXPECT_EQ(lastChange, "InitScene->Level");
  // Refused with a null operation, so there is still a scene for new objects to go into.
  EXPECT_EQ(SceneManager::UnloadSceneAsync("Level"), nullptr) << "the last scene stays";
}

TEST_F(SceneTest, CreatedScenesAndSynchronousLoad) {
  Scene extra = SceneManager::CreateScene("Extra");
  EXPECT_TRUE(extra.isLoaded());
  // A scene made at run time is not in the build list, so it has no index and reports -1.
  EXPECT_EQ(extra.buildIndex(), -1);
  EXPECT_THROW(SceneManager::CreateScene("Extra"), std::invalid_argument);
  EXPECT_TRUE(SceneManager::SetActiveScene(extra));
  EXPECT_EQ(lastChange, "Untitled->Extra");
  // Create names no scene; the object goes into whichever one is active, here Extra.
  GameObject* g = GameObject::Create("InExtra");
  EXPECT_EQ(g->scene(), extra);

  // Inside a frame a synchronous load waits for the end of the update pass.
  struct Loader : Behaviour {
    void Update() override {
      SceneManager::LoadScene("Level");
      // The request is still pending at this point, so the rest of the update pass sees the old
      // scene.
      EXPECT_EQ(SceneManager::GetActiveScene().name(), "Extra");
      SetEnabled(false);
    }
  };
  g->AddComponent<Loader>();
  engine.Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Level");
  // A single load replaces everything: both the initial Untitled scene and Extra are gone.
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_FALSE(extra.isLoaded());
  EXPECT_EQ(extra.name(), "Extra") << "a handle of an unloaded scene keeps its name";
  // The deferred load happens after this frame's chance to start objects, so Start comes in the
  // next step. An async activation, by contrast, starts its objects in the same frame.
  EXPECT_EQ(Recorder::Count("level.Start"), 0);
  engine.Step();
  EXPECT_EQ(Recorder::Count("level.Start"), 1);
}

TEST_F(SceneTest, TemplatesBuildWholeTreesBeforeAwake) {
  struct Probe : Behaviour {
    // Starts at -1 to tell an Awake that did not run from one that found no children.
    int childrenAtAwake = -1;
    void Awake() override { childrenAtAwake = transform()->childCount(); }
  };
  Templates::Register("Prefabs/Card", Template("Card", [](GameObject& root) {
                        // Probe is added before the children exist, yet must count two in Awake.
                        // This holds only if Awake waits until the whole builder has run.
                        root.AddComponent<Probe>();
                        GameObject::Create("Face", &root)->transform()->SetLocalPosition({1, 2, 0});
                        GameObject::Create("Back", &root);
                      }));
  // Lookup ignores case, so this finds the template registered as "Prefabs/Card".
  Template t = Templates::Load("prefabs/CARD");
  ASSERT_TRUE(t);
  EXPECT_EQ(t.name(), "Card");
  GameObject* parent = GameObject::Create("Table");
  parent->transform()->SetPosition({10, 0, 0});
  GameObject* card = Instantiate(t, parent);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->name(), "Card");
  EXPECT_EQ(card->GetComponent<Probe>()->childrenAtAwake, 2);
  EXPECT_EQ(card->transform()->parent(), parent->transform());
  EXPECT_EQ(card->transform()->localPosition(), Vector3(0, 0, 0)) << "local placement is kept";
  // World position is the parent's (10, 0, 0) plus the card's zero offset plus the local (1, 2,
  // 0), giving (11, 2, 0).
  EXPECT_EQ(card->transform()->Find("Face")->position(), Vector3(11, 2, 0));

  Template hidden(
      "Hidden", [](GameObject& root) { root.AddComponent<Recorder>("hidden"); }, false);
  // Built from an inactive template, so the instance exists but its Awake is held until the first
  // SetActive(true).
  GameObject* h = Instantiate(hidden);
  EXPECT_FALSE(h->activeSelf());
  EXPECT_EQ(Recorder::Count("hidden.Awake"), 0);
  h->SetActive(true);
  EXPECT_EQ(Recorder::Count("hidden.Awake"), 1);

  Templates::Remove("Prefabs/Card");
  EXPECT_FALSE(Templates::Load("Prefabs/Card"));
  // An unknown path loads as an empty template, and instantiating that gives null and a logged
  // error, not an exception.
  EXPECT_EQ(Instantiate(Templates::Load("Prefabs/Card")), nullptr);
  EXPECT_EQ(Log::Since(0).back().type, LogType::Error);

  // A failing builder is logged and leaves the partial instance.
  Template broken("Broken", [](GameObject& root) {
    GameObject::Create("part", &root);
    throw std::runtime_error("builder broke");
  });
  // The builder's exception does not reach the caller. The child made before the throw stays, so
  // the instance has one child.
  GameObject* b = Instantiate(broken);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->transform()->childCount(), 1);
  EXPECT_TRUE(Log::Contains("builder broke"));
}

TEST_F(SceneTest, StartupPhasesRunInOrderWithFailuresIsolated) {
  std::vector<std::string> trace;
  // Registered first on purpose: the phase, not the order of registration, must decide that it
  // runs last.
  engine.AddStartup(StartupPhase::AfterSceneLoad, "after", [&] {
    trace.push_back("after: boot awake=" + std::to_string(Recorder::Count("boot.Awake")) +
                    " started=" + std::to_string(Recorder::Count("boot.Start")));
  });
  engine.AddStartup(StartupPhase::BeforeSceneLoad, "first", [&] {
    trace.push_back("first");
    // The throw must not stop "second" or the scene load that follows it.
    throw std::runtime_error("first broke");
  });
  engine.AddStartup(StartupPhase::BeforeSceneLoad, "second", [&] {
    trace.push_back("second: boot exists=" + std::to_string(GameObject::Find("Boot") != nullptr));
  });
  engine.Boot();
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "second: boot exists=0", "after: boot awake=1 started=0"}));
  bool logged = false;
  // Searches the whole log because other entries may follow the failure.
  for (auto& e : Log::Since(0))
    if (e.type == LogType::Exception && e.text.find("first broke") != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
  engine.Step();
  EXPECT_EQ(Recorder::Count("boot.Start"), 1);
}

// Makes an updating object from its OnDestroy, as a lazily made singleton does when asked during teardown.
class MakesObjectWhenDestroyed : public Behaviour {
 public:
  // Runs in the middle of an unload. The new object lands in the active scene, which the test
  // arranges to be the one being torn down.
  void OnDestroy() override { GameObject::Create("Made late")->AddComponent<Recorder>("late"); }
};

TEST_F(SceneTest, ObjectsMadeWhileASceneIsUnloadedGoWithIt) {
  engine.AddScene("Doomed", [] { GameObject::Create("Doomed")->AddComponent<MakesObjectWhenDestroyed>(); });
  for (bool additive : {false, true}) {
    SCOPED_TRACE(additive ? "additive unload" : "single load");
    // Loaded first so that the additive case has another scene to fall back on; the last loaded
    // scene cannot be unloaded.
    SceneManager::LoadScene(additive ? "Menu" : "Level");
    SceneManager::LoadScene("Doomed", additive ? LoadSceneMode::Additive : LoadSceneMode::Single);
    // Needed for the additive case, where Doomed would not become active by itself and the late
    // object would go into Menu.
    SceneManager::SetActiveScene(SceneManager::GetSceneByName("Doomed"));
    if (additive) {
      SceneManager::UnloadSceneAsync("Doomed");
      engine.RunFrames(3);
    } else {
      SceneManager::LoadScene("Level");
    }
    // Cleared after the unload so that the count covers the following frame alone, where a
    // surviving late object would update.
    Recorder::events().clear();
    engine.Step();
    EXPECT_EQ(Recorder::Count("late.Update"), 0) << "nothing lives on outside the loaded scenes";
    EXPECT_EQ(GameObject::Find("Made late"), nullptr);
    int reachable = 0;
    // The incremented count is positive, so the callback returns true for every object and the
    // visit goes on to the end. Inactive objects are included to match ObjectCount; a stranded
    // object would make ObjectCount the larger number.
    engine.VisitObjects([&](GameObject&) { return ++reachable > 0; }, Inactive::Include);
    EXPECT_EQ(engine.ObjectCount(), reachable) << "every live object is in a loaded scene";
  }
}

}  // namespace
