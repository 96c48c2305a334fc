/*
 * Checks the shared host object, the canvas beneath it and the single-instance agents that are
 * placed there. The host and canvas come into being on first request and must stay the same
 * objects across scene loads, so the tests compare pointers. A small agent class counts its own
 * awake and destroy callbacks, which shows whether an instance really became the agent. Objects
 * expected to disappear are watched through Ref, because a raw pointer cannot be asked whether its
 * object still exists.
 */
#include "framework/foundation/service_container.h"
#include "foundation_fixture.h"
#include "framework/foundation/agent_object.h"
#include "platform/ui.h"

namespace foundation_test {
namespace {

using kelo::ServiceContainer;

class TestAgent : public kelo::AgentObject<TestAgent> {
 public:
  // Static, so the counts outlive the instances they describe. They also carry over between tests
  // in one process, so a test that reads them has to reset them first.
  static inline int awakes = 0;
  static inline int destroys = 0;

 protected:
  void AgentAwake() override { ++awakes; }
  void AgentDestroy() override { ++destroys; }
};

TEST_F(FoundationTest, HostAndCanvasAreMadeOnceAndSurviveSceneChanges) {
  lumo::SceneManager::LoadScene("A");
  // Must be read before the canvas is requested, because that request also brings an event system
  // into a scene that has none.
  EXPECT_EQ(lumo::EventSystem::current(), nullptr);
  // The canvas is asked for first, so the host has to be made on the way; the parent check below
  // confirms that they are linked.
  lumo::RectTransform* canvas = ServiceContainer::canvas();
  lumo::GameObject* host = ServiceContainer::container();
  EXPECT_EQ(host->name(), "ServiceContainer");
  EXPECT_EQ(canvas->gameObject()->name(), "ServiceCanvas");
  EXPECT_EQ(canvas->parent(), host->transform());
  auto* c = canvas->gameObject()->GetComponent<lumo::Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sortingOrder, 32766);
  EXPECT_EQ(c->renderMode, lumo::RenderMode::ScreenSpaceOverlay);
  auto* scaler = canvas->gameObject()->GetComponent<lumo::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->uiScaleMode, lumo::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler->screenMatchMode, lumo::ScreenMatchMode::Expand);
  EXPECT_EQ(scaler->referenceResolution.x, 1920);  // the game's design size
  EXPECT_EQ(scaler->referenceResolution.y, 1080);
  EXPECT_NE(canvas->gameObject()->GetComponent<lumo::GraphicRaycaster>(), nullptr);
  EXPECT_NE(lumo::EventSystem::current(), nullptr);

  lumo::SceneManager::LoadScene("B");
  // The step after the scene change gives any pending destruction time to happen before the
  // pointers are compared.
  engine.Step();
  EXPECT_EQ(ServiceContainer::container(), host);
  EXPECT_EQ(ServiceContainer::canvas(), canvas);
  EXPECT_EQ(CountLogged("ServiceContainer"), 0);
}

TEST_F(FoundationTest, InstantiateUIPlacesFirstOrLastAndKeepsTheAnchoredPosition) {
  lumo::Template view("View", [](lumo::GameObject& root) { root.AddRectTransform()->SetAnchoredPosition({12, -7}); });
  // The flag true places a view first and false places it last. The order grows as a, then b a,
  // then c b a, then c b a d.
  lumo::GameObject* a = ServiceContainer::InstantiateUI(view, false);
  lumo::GameObject* b = ServiceContainer::InstantiateUI(view, true);
  lumo::GameObject* c = ServiceContainer::InstantiateUI(view, true);
  lumo::GameObject* d = ServiceContainer::InstantiateUI(view, false);
  auto kids = ServiceContainer::canvas()->children();
  ASSERT_EQ(kids.size(), 4u);
  EXPECT_EQ(kids[0]->gameObject(), c);
  EXPECT_EQ(kids[1]->gameObject(), b);
  EXPECT_EQ(kids[2]->gameObject(), a);
  EXPECT_EQ(kids[3]->gameObject(), d);
  // c was inserted in front of others, so this shows that neither parenting nor reordering
  // disturbs the position set by the template.
  EXPECT_EQ(c->rectTransform()->anchoredPosition().x, 12);
  EXPECT_EQ(c->rectTransform()->anchoredPosition().y, -7);
  // An empty template gives null instead of an empty object.
  EXPECT_EQ(ServiceContainer::Instantiate(lumo::Template{}), nullptr);
}

TEST_F(FoundationTest, AgentIsSingleAndComesBackAfterDestroy) {
  // Other tests in this file make agents too, so the counters start from zero here whatever ran
  // before.
  TestAgent::awakes = TestAgent::destroys = 0;
  EXPECT_FALSE(TestAgent::HasAgent());
  TestAgent::CheckAgent();
  TestAgent* first = TestAgent::Instance();
  ASSERT_NE(first, nullptr);
  TestAgent::CheckAgent();
  EXPECT_EQ(TestAgent::Instance(), first);

  // A second instance placed by hand destroys itself; the first stays the agent.
  lumo::GameObject* other = lumo::GameObject::Create("ByHand");
  TestAgent* dup = other->AddComponent<TestAgent>();
  // After the step dup may point to a destroyed component, so only the Ref is consulted from then
  // on.
  lumo::Ref<TestAgent> dup_ref(dup);
  engine.Step();
  EXPECT_FALSE(dup_ref);
  EXPECT_EQ(TestAgent::Instance(), first);
  // The duplicate never got its AgentAwake call; only the instance that became the agent is
  // counted.
  EXPECT_EQ(TestAgent::awakes, 1);

  lumo::DestroyImmediate(first);
  EXPECT_FALSE(TestAgent::HasAgent());
  // The duplicate is already gone at this point, so a count of 1 belongs to the first agent alone.
  EXPECT_EQ(TestAgent::destroys, 1);
  TestAgent::CheckAgent();
  EXPECT_TRUE(TestAgent::HasAgent());
  EXPECT_EQ(TestAgent::awakes, 2);
}

TEST_F(FoundationTest, AgentFromTemplatePathAndItsWarnings) {
  // Both ways of making an agent report failure by returning false and log one line each, hence
  // the count of 2. The expected text spells out the class with its namespaces, so it has to
  // follow if the class is moved or renamed.
  EXPECT_FALSE(TestAgent::CheckAgent("Missing/Agent"));
  EXPECT_FALSE(TestAgent::CheckUIAgent("Missing/Agent", true));
  EXPECT_EQ(CountLogged("foundation_test::(anonymous namespace)::TestAgent: Prefab not found to path Missing/Agent"), 2)
      << ::testing::PrintToString(LogTexts());

  // A template without the component makes no agent: the same warning with the reason, and the stray
  // object is gone at once.
  lumo::Templates::Register("Services/Empty",
                            lumo::Template("EmptyView", [](lumo::GameObject& root) { root.AddRectTransform(); }));
  // No step runs between this reading and the comparison below, so a stray view whose removal was
  // merely postponed would still be counted.
  int children = ServiceContainer::canvas()->childCount();
  EXPECT_FALSE(TestAgent::CheckUIAgent("Services/Empty", true));
  EXPECT_FALSE(TestAgent::CheckAgent("Services/Empty"));
  EXPECT_FALSE(TestAgent::HasAgent());
  EXPECT_EQ(ServiceContainer::canvas()->childCount(), children);
  EXPECT_EQ(CountLogged("TestAgent: Prefab not found to path Services/Empty (the template has no "), 2)
      << ::testing::PrintToString(LogTexts());

  // This template carries the component, so the same call that failed for the empty one now
  // succeeds and puts the agent under the canvas.
  lumo::Templates::Register("Services/Agent", lumo::Template("AgentView", [](lumo::GameObject& root) {
                              root.AddRectTransform();
                              root.AddComponent<TestAgent>();
                            }));
  EXPECT_TRUE(TestAgent::CheckUIAgent("Services/Agent", true));
  ASSERT_TRUE(TestAgent::HasAgent());
  EXPECT_EQ(TestAgent::Instance()->transform()->parent(), ServiceContainer::canvas());
  EXPECT_TRUE(TestAgent::CheckAgent("Missing/Agent"));  // an agent exists: nothing is loaded

  // The host itself cannot be destroyed through an agent.
  TestAgent::Destroy(ServiceContainer::container());
  // Without this step a postponed destruction would look the same as a refused one.
  engine.Step();
  EXPECT_TRUE(ServiceContainer::HasContainer());
  EXPECT_EQ(CountLogged("It is impossible to destroy a service container!"), 1);
  // Fetched while the agent exists, since Instance() has no agent to give once the view is
  // destroyed. Destroying the whole view must take the agent with it.
  lumo::GameObject* view = TestAgent::Instance()->gameObject();
  lumo::Ref<lumo::GameObject> view_ref(view);
  TestAgent::Destroy(view);
  engine.Step();
  EXPECT_FALSE(view_ref);
  EXPECT_FALSE(TestAgent::HasAgent());
}

}  // namespace
}  // namespace foundation_test
