// The service views as agents: where each is placed on the service canvas, the warning of a missing
// template, a second instance destroying itself, and a new view after the agent is destroyed.
#include "framework/foundation/service_container.h"
#include "framework/scenes/service_message.h"
#include "framework/scenes/warning_panel.h"
#include "platform/input.h"
#include "platform/render.h"
#include "scenes_fixture.h"

namespace scenes_test {
namespace {

using kelo::ServiceContainer;
using kelo::ServiceFade;
using kelo::ServiceMessage;
using kelo::WarningPanel;

// A bare panel template: a rectangle, a text and the component.
void RegisterTestWarningPanel() {
  lumo::Templates::Register(WarningPanel::prefab_path, lumo::Template("WarningPanel", [](lumo::GameObject& root) {
                              if (!root.rectTransform()) root.AddRectTransform();
                              lumo::GameObject::CreateUI("Message", &root)->AddComponent<lumo::Text>();
                              root.AddComponent<WarningPanel>();
                            }));
}

int SiblingIndex(lumo::Component* c) { return c->transform()->GetSiblingIndex(); }
int LastCanvasIndex() { return ServiceContainer::canvas()->childCount() - 1; }

TEST_F(ScenesTest, ServiceViewsTakeTheirPlacesOnTheServiceCanvas) {
  kelo::RegisterServiceMessageTemplate();
  RegisterTestWarningPanel();
  ServiceMessage::Show("hello", 0);
  ServiceFade::FadeScreen(1, 0, nullptr);
  ASSERT_NE(ServiceFade::Instance(), nullptr);
  ASSERT_NE(ServiceMessage::Instance(), nullptr);
  EXPECT_EQ(SiblingIndex(ServiceFade::Instance()), 0);  // made after the message, still first
  EXPECT_EQ(SiblingIndex(ServiceMessage::Instance()), LastCanvasIndex());
  EXPECT_EQ(ServiceMessage::Instance()->text(), "hello");

  // A panel beneath the fade goes first; one above it goes last. Each new one becomes the current panel.
  WarningPanel* beneath = WarningPanel::ShowNoConnection(WarningPanel::Layer::BeneathServiceViews);
  ASSERT_NE(beneath, nullptr);
  EXPECT_EQ(SiblingIndex(beneath), 0);
  EXPECT_EQ(WarningPanel::Current(), beneath);
  lumo::Ref<WarningPanel> beneath_ref(beneath);
  WarningPanel* above = WarningPanel::ShowNoConnection(WarningPanel::Layer::AboveFade);
  ASSERT_NE(above, nullptr);
  EXPECT_NE(above, beneath);
  EXPECT_EQ(SiblingIndex(above), LastCanvasIndex());
  EXPECT_EQ(WarningPanel::Current(), above);
  EXPECT_EQ(above->message(), "No internet connection");
  engine.Step();
  EXPECT_TRUE(beneath_ref);  // the earlier panel stays on screen
}

TEST_F(ScenesTest, MissingServiceViewTemplatesWarnWithTheTypeAndPath) {
  lumo::Templates::Remove("FadeScreen");
  // The fade looks for its template on every attempt, and warns each time.
  int calls = 0;
  ServiceFade::FadeScreen(1, 0, [&] { ++calls; });
  ServiceFade::SetAlpha(0.5f);
  ServiceFade::FadeScreen(0, 0.5, [&] { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(CountLogged("kelo::ServiceFade: Prefab not found to path FadeScreen"), 3);

  // The message becomes an inert agent after one warning; calls on it do nothing.
  ServiceMessage* inert = ServiceMessage::Show("lost", 0);
  ASSERT_NE(inert, nullptr);
  EXPECT_TRUE(inert->is_empty_prefab());
  EXPECT_EQ(ServiceMessage::Show("again", 2), inert);
  ServiceMessage::Hide(0);
  EXPECT_EQ(inert->text(), "");
  EXPECT_FALSE(inert->gameObject()->activeSelf());
  EXPECT_EQ(CountLogged("kelo::ServiceMessage: Prefab not found to path ServiceMessage"), 1);

  // The warning panel warns and still shows its plain built-in panel with the message.
  WarningPanel* panel = WarningPanel::ShowNoConnection(WarningPanel::Layer::AboveFade);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(WarningPanel::Current(), panel);
  lumo::Text* text = panel->GetComponentInChildren<lumo::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "No internet connection");
  EXPECT_EQ(CountLogged("kelo::WarningPanel: Prefab not found to path WarningPanel"), 1);
}

TEST_F(ScenesTest, ASecondServiceViewDestroysItselfAndADestroyedAgentIsMadeAgain) {
  kelo::RegisterServiceMessageTemplate();
  ServiceFade::FadeScreen(0, 0, nullptr);
  ServiceMessage::Show("x", 0);
  struct Case {
    const char* name;
    std::string_view path;
    std::function<lumo::Component*()> agent;
  } cases[] = {
      {"fade", ServiceFade::prefab_path, [] { return ServiceFade::Instance(); }},
      {"message", ServiceMessage::prefab_path, [] { return ServiceMessage::Instance(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumo::Component* first = c.agent();
    ASSERT_NE(first, nullptr);
    // Placed by hand a second time: its component removes itself, the first stays the agent.
    lumo::GameObject* copy = ServiceContainer::InstantiateUI(lumo::Templates::Load(c.path), false);
    ASSERT_NE(copy, nullptr);
    engine.Step();
    EXPECT_EQ(c.agent(), first);
    int agents_left = 0;
    for (lumo::Component* comp : copy->GetComponents<lumo::Component>())
      if (comp->TypeName() == first->TypeName()) ++agents_left;
    EXPECT_EQ(agents_left, 0);
  }

  // Destroying the cover empties the slot; the next fade makes a new cover, first on the canvas again.
  lumo::Ref<ServiceFade> old_cover(ServiceFade::Instance());
  lumo::DestroyImmediate(ServiceFade::Instance()->gameObject());
  EXPECT_EQ(ServiceFade::Instance(), nullptr);
  ServiceFade::FadeScreen(1, 0, nullptr);
  ASSERT_NE(ServiceFade::Instance(), nullptr);
  EXPECT_FALSE(old_cover);
  EXPECT_EQ(SiblingIndex(ServiceFade::Instance()), 0);
  EXPECT_TRUE(ServiceFade::Instance()->gameObject()->activeSelf());
  EXPECT_EQ(CountLogged("Prefab not found"), 0);
}

// The try-later message never stays between a child and the scene: a tap on it closes it, and it closes
// by itself after its time; while one is shown, asking again answers that one.
TEST_F(ScenesTest, TryLaterMessageClosesOnATapOrByItself) {
  lumo::EventSystem::CreateIfMissing();
  WarningPanel* panel =
      WarningPanel::ShowWarningTryLater(WarningPanel::Layer::AboveFade, WarningPanel::OrderedView::Yes, 2.0);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->message(), "Oh, something broken. Please try again later.");
  EXPECT_EQ(WarningPanel::ShowWarningTryLater(), panel);
  lumo::Ref<WarningPanel> ref(panel);
  engine.RunFor(1.5);
  EXPECT_TRUE(ref);
  engine.RunFor(0.6);
  EXPECT_FALSE(ref);
  EXPECT_EQ(WarningPanel::Current(), nullptr);

  lumo::Input::Reset();
  engine.AddHook(
      lumo::FramePhase::Input, [] { lumo::Input::BeginFrame(); }, -1000);
  lumo::Ref<WarningPanel> tapped(WarningPanel::ShowWarningTryLater());
  ASSERT_TRUE(tapped);
  engine.Step();
  lumo::Input::FeedPointerMove(lumo::Screen::width() / 2.0, lumo::Screen::height() / 2.0);
  lumo::Input::FeedPointerButton(0, lumo::Press::Down);
  lumo::Input::FeedPointerButton(0, lumo::Press::Up);
  engine.Step();
  engine.Step();
  engine.Step();
  EXPECT_FALSE(tapped);
  lumo::Input::Reset();
}

}  // namespace
}  // namespace scenes_test
