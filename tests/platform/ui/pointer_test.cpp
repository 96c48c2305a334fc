// Pointer routing: raycast order and blocking, clicks and drags through the input kind, the fallback list,
// and the controls that live on it (buttons, toggles, scroll views, input fields).
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace lumo::testing {
namespace {

// Records the events it receives.
class Probe : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  void OnPointerDown(PointerEventData&) override { log.push_back("down"); }
  void OnPointerUp(PointerEventData&) override { log.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { log.push_back("click"); }
  std::vector<std::string> log;
};

// Each test here runs on the 200 x 100 screen of UITest, with canvases at scale factor 1, so one
// screen pixel is one canvas unit.
class PointerTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // Comes after the base set-up, which resets the stores and builds the engine. It adds the
    // event system alone, without an input module beside it.
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
};

TEST_F(PointerTest, RaycastOrderAndBlocking) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 5);
  Image* under = ImageBox("Under", low, 0, 0, 100, 100);
  Image* parent = ImageBox("Parent", low, 100, 0, 100, 100);
  // Its position counts from the lower-left corner of Parent, not of the canvas, so (0, 0) lands
  // on canvas (100, 0).
  Image* child = ImageBox("Child", parent, 0, 0, 50, 50);  // canvas (100..150, 0..50)
  Image* first = ImageBox("First", low, 150, 50, 50, 50);
  Image* second = ImageBox("Second", low, 150, 50, 50, 50);  // later sibling: drawn above
  Image* cover = ImageBox("Cover", high, 0, 0, 100, 100);

  // Screen points are top-left based: canvas y = 100 - screen y.
  EXPECT_EQ(UI::RaycastTop({50, 50}), cover->gameObject()) << "higher sorting order wins";
  // Screen (120, 80) is canvas (120, 20), inside both Parent and Child. The next point, screen
  // (120, 20), is canvas (120, 80): above Child's top edge at 50, so just Parent is left there.
  EXPECT_EQ(UI::RaycastTop({120, 80}), child->gameObject()) << "a child is above its parent";
  EXPECT_EQ(UI::RaycastTop({120, 20}), parent->gameObject());
  EXPECT_EQ(UI::RaycastTop({170, 20}), second->gameObject()) << "later sibling is above";
  // The list runs from the topmost hit down, so its first entry agrees with RaycastTop. Under is
  // still listed although Cover hides it.
  EXPECT_EQ(UI::RaycastAll({50, 50}), (std::vector<GameObject*>{cover->gameObject(), under->gameObject()}));

  // A group that does not block lets the pointer through to what lies beneath.
  auto* group = high->gameObject()->AddComponent<CanvasGroup>();
  // The group sits on the canvas object and acts on Cover below it.
  group->blocksRaycasts = false;
  EXPECT_EQ(UI::RaycastTop({50, 50}), under->gameObject());
  // Graphics that are no raycast targets, disabled or inactive are not hit.
  second->raycastTarget = false;
  // The point stays at canvas (170, 80) while its layers are taken off one by one: Second, then
  // First, then Parent, whose box of 100..200 by 0..100 reaches behind both.
  EXPECT_EQ(UI::RaycastTop({170, 20}), first->gameObject());
  first->SetEnabled(false);
  EXPECT_EQ(UI::RaycastTop({170, 20}), parent->gameObject());
  // Child goes inactive along with its parent. Nothing else lies under this point, hence the null
  // result.
  parent->gameObject()->SetActive(false);
  EXPECT_EQ(UI::RaycastTop({170, 20}), nullptr);
  // A canvas without a raycaster ignores the pointer.
  DestroyImmediate(low->gameObject()->GetComponent<GraphicRaycaster>());
  // Under was the hit here a moment ago and is still active, and High still lets the pointer
  // through, so the null comes from the missing raycaster alone.
  EXPECT_EQ(UI::RaycastTop({50, 50}), nullptr);
}

TEST_F(PointerTest, MaskClipsHits) {
  Canvas* canvas = MakeCanvas();
  Image* view = ImageBox("View", canvas, 0, 0, 50, 50);
  view->gameObject()->AddComponent<RectMask2D>();
  Image* inner = ImageBox("Inner", view, 0, 0, 100, 50);  // sticks out to the right
  // Both points are at canvas y 25 and within Inner's 0..100 width. They differ only in x: 25 is
  // inside the mask's 0..50, 75 is beyond it.
  EXPECT_EQ(UI::RaycastTop({25, 75}), inner->gameObject());
  EXPECT_EQ(UI::RaycastTop({75, 75}), nullptr) << "outside the mask";
}

TEST_F(PointerTest, ButtonClicksOnlyWhenPressable) {
  Canvas* canvas = MakeCanvas();
  Image* img = ImageBox("Button", canvas, 0, 0, 100, 100);
  auto* button = img->gameObject()->AddComponent<Button>();
  int clicks = 0;
  // The id is kept because RemoveListener needs it at the end of the test.
  int id = button->onClick.AddListener([&] { ++clicks; });
  Tap(50, 50);
  EXPECT_EQ(clicks, 1);
  Tap(150, 50);  // beside it
  EXPECT_EQ(clicks, 1);

  button->SetInteractable(false);
  Tap(50, 50);
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(true);
  // The group is on the canvas, not on the button, so this covers a setting inherited from further
  // up the hierarchy while the button's own flag is on.
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap(50, 50);
  EXPECT_EQ(clicks, 1) << "a group above that is not interactable";
  // Switched back on before the listener is removed; otherwise the last tap would count nothing
  // because of the group, and the removal would go untested.
  group->interactable = true;

  button->onClick.RemoveListener(id);
  Tap(50, 50);
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, ClickNeedsDownAndUpOnTheSameTarget) {
  Canvas* canvas = MakeCanvas();
  auto* a = ImageBox("A", canvas, 0, 0, 50, 100)->gameObject()->AddComponent<Probe>();
  auto* b = ImageBox("B", canvas, 50, 0, 50, 100)->gameObject()->AddComponent<Probe>();
  // Child without handlers: events bubble to the probe on its parent.
  ImageBox("Label", a->gameObject(), 0, 0, 20, 20);
  // Screen (10, 90) is canvas (10, 10), which lies on Label (0..20 by 0..20) and not directly on
  // A.
  Tap(10, 90);
  EXPECT_EQ(a->log, (std::vector<std::string>{"down", "up", "click"}));
  a->log.clear();
  Input::FeedPointerMove(10, 50);
  Input::FeedPointerButton(0, Press::Down);
  // The frame in between lets the press be handled over A before the pointer moves on to B at x
  // 75.
  Frames(1);
  Input::FeedPointerMove(75, 50);
  Input::FeedPointerButton(0, Press::Up);
  Frames(2);
  // The up goes to the object that took the down, even though the pointer is now over B. Only the
  // click is dropped, and B hears nothing of a press that began elsewhere.
  EXPECT_EQ(a->log, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(b->log.empty());
}

TEST_F(PointerTest, PressesOverNoTargetGoToTheFallback) {
  Canvas* canvas = MakeCanvas();
  ImageBox("Panel", canvas, 0, 0, 100, 100);
  std::vector<PointerPhase> phases;
  int id = UI::AddPointerFallback([&](PointerPhase p, const PointerEventData&) { phases.push_back(p); });
  Tap(50, 50);
  EXPECT_TRUE(phases.empty()) << "the panel took it";
  Tap(150, 50);
  EXPECT_EQ(phases, (std::vector<PointerPhase>{PointerPhase::Down, PointerPhase::Up, PointerPhase::Click}));
  phases.clear();
  // With the event system off the UI takes nothing.
  EventSystem::current()->SetEnabled(false);
  // A disabled event system no longer counts as the current one, so current() must be checked for
  // null before use.
  EXPECT_EQ(EventSystem::current(), nullptr);
  Tap(50, 50);
  // The same point was taken by the panel earlier. Now the whole press reaches the fallback: down,
  // up and click make 3.
  EXPECT_EQ(phases.size(), 3u);
  UI::RemovePointerFallback(id);
  phases.clear();
  Tap(150, 50);
  EXPECT_TRUE(phases.empty());
}

TEST_F(PointerTest, AFallbackRemovedDuringAPressIsNotCalledAfterwards) {
  MakeCanvas();
  // Taking a listener off usually means its owner is going away (a scene closing): it must not hear the
  // rest of the press that took it off.
  int second = 0;
  int heard = 0;
  // The lambda captures the variable by reference and reads it only when the press comes. By then
  // the second registration has filled in the real id, which does not exist yet at this line.
  int first = UI::AddPointerFallback([&](PointerPhase p, const PointerEventData&) {
    if (p == PointerPhase::Down) UI::RemovePointerFallback(second);
  });
  second = UI::AddPointerFallback([&](PointerPhase, const PointerEventData&) { ++heard; });
  Tap(150, 50);
  // Zero means that not even the down arrived. The removal happens while that very down is being
  // handed out, so the change must take effect within the running round and not just from the next
  // event on.
  EXPECT_EQ(heard, 0);
  // The callback refers to locals of this test, so it is taken off before they go out of scope.
  UI::RemovePointerFallback(first);
}

TEST_F(PointerTest, EventSystemIsCreatedOnlyWhenMissing) {
  EventSystem* existing = EventSystem::current();
  // An assertion that stops the test, since the pointer is dereferenced below.
  ASSERT_NE(existing, nullptr);
  EXPECT_EQ(EventSystem::CreateIfMissing(), existing);
  // Immediate destruction is needed: the next line expects current() to be null with no frame run
  // in between.
  DestroyImmediate(existing->gameObject());
  EXPECT_EQ(EventSystem::current(), nullptr);
  EventSystem* made = EventSystem::CreateIfMissing();
  EXPECT_EQ(EventSystem::CreateIfMissing(), made);
  EXPECT_EQ(made->gameObject()->name(), "EventSystem");
  EXPECT_NE(made->GetComponent<StandaloneInputModule>(), nullptr);
}

TEST_F(PointerTest, ToggleGroupKeepsOneOn) {
  Canvas* canvas = MakeCanvas();
  auto* group = GameObject::CreateUI("Group", canvas)->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    std::string name = "T";  // appended: GCC 12 warns falsely (-Wrestrict) about "T" + string in release builds
    name += std::to_string(i);
    Image* img = ImageBox(name.c_str(), canvas, i * 60.0f, 0, 50, 50);
    auto* t = img->gameObject()->AddComponent<Toggle>();
    t->graphic = ImageBox("Check", img->gameObject(), 0, 0, 10, 10);
    // State and group are set before the listener is added, so the set-up leaves no entries in the
    // list of changes.
    t->SetIsOn(i == 0);
    t->SetGroup(group);
    // The index is captured by value because the loop variable changes and ends, while the list is
    // shared by reference and outlives the loop.
    t->onValueChanged.AddListener([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  EXPECT_TRUE(toggles[0]->isOn());
  // Toggles start at x 0, 60 and 120 and are 50 wide, so x 85 falls in the second one (60..110).
  // Screen y 75 is canvas y 25, inside 0..50.
  Tap(85, 75);  // second toggle
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  // The order matters: the old toggle reports off before the new one reports on, so listeners do
  // not hear of two being on.
  EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"}));
  EXPECT_EQ(toggles[0]->graphic->rendererAlpha(), 0.0f);
  EXPECT_EQ(toggles[1]->graphic->rendererAlpha(), 1.0f);
  // Clicking the one that is on keeps it on: switching off is not allowed.
  changes.clear();
  Tap(85, 75);
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_TRUE(changes.empty());
  // With switching off allowed it turns off, and none is on.
  group->allowSwitchOff = true;
  Tap(85, 75);
  EXPECT_FALSE(group->AnyTogglesOn());
  // Without a group a toggle simply flips.
  toggles[2]->SetGroup(nullptr);
  Tap(145, 75);
  Tap(145, 75);
  EXPECT_FALSE(toggles[2]->isOn());
  // The list was last cleared before the tap that changed nothing. It holds the switch-off in the
  // group, then the two flips of the toggle without one.
  EXPECT_EQ(changes, (std::vector<std::string>{"1-", "2+", "2-"}));
}

TEST_F(PointerTest, ScrollViewDragsAndClamps) {
  Canvas* canvas = MakeCanvas();
  Image* view = ImageBox("View", canvas, 0, 0, 100, 100);
  view->gameObject()->AddComponent<RectMask2D>();
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = MovementType::Clamped;
  GameObject* content = GameObject::CreateUI("Content", view);
  RectTransform* crt = content->rectTransform();
  crt->SetAnchorMin({0, 1});
  crt->SetAnchorMax({1, 1});
  // With anchors and pivot on the top edge, anchoredPosition.y is how far the content has moved
  // up: 0 shows its top, and 300 - 100 = 200 shows its bottom.
  crt->SetPivot({0.5f, 1});
  crt->SetSizeDelta({0, 300});
  scroll->content = crt;
  // A button inside the content: a drag across it scrolls and does not click it.
  auto* button = ImageBox("Item", content, 0, 250, 100, 50)->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Frames(1);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4);

  Drag({50, 80}, {50, 20});  // up by 60 pixels: content moves up
  EXPECT_NEAR(crt->anchoredPosition().y, 60, 0.01);
  // The normalized position runs the other way, 1 at the top and 0 at the bottom: 60 of 200 units
  // scrolled gives 0.7.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 60.0f / 200.0f, 1e-4);
  EXPECT_EQ(clicks, 0);

  // Moves up by 490 from an offset of 60. Unclamped that would be 550; it stops at 200. The drag
  // goes on although the pointer leaves the screen.
  Drag({50, 90}, {50, -400});  // far past the end: stops at the bottom of the content
  EXPECT_NEAR(crt->anchoredPosition().y, 200, 0.01);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4);
  Drag({50, 10}, {50, 500});  // and back past the top
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 0.01);

  scroll->SetVerticalNormalizedPosition(0.5f);
  // Halfway is (1 - 0.5) * 200 = 100, and it applies at once, without a frame.
  EXPECT_NEAR(crt->anchoredPosition().y, 100, 0.01);
}

TEST_F(PointerTest, ScrollbarFollowsAndDrivesTheView) {
  Canvas* canvas = MakeCanvas();
  Image* view = ImageBox("View", canvas, 0, 0, 100, 100);
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  scroll->movementType = MovementType::Clamped;
  GameObject* content = GameObject::CreateUI("Content", view);
  content->rectTransform()->SetAnchorMin({0, 1});
  content->rectTransform()->SetAnchorMax({1, 1});
  content->rectTransform()->SetPivot({0.5f, 1});
  content->rectTransform()->SetSizeDelta({0, 400});
  scroll->content = content->rectTransform();
  Image* barImage = ImageBox("Bar", canvas, 180, 0, 20, 100);
  auto* bar = barImage->gameObject()->AddComponent<Scrollbar>();
  GameObject* handle = GameObject::CreateUI("Handle", barImage->gameObject());
  handle->rectTransform()->SetSizeDelta({0, 0});
  bar->handleRect = handle->rectTransform();
  scroll->verticalScrollbar = bar;
  // The view passes its size and position to the bar in a frame, so the bar is read after one. The
  // other direction, SetValue below, moves the content immediately.
  Frames(1);
  // The handle's share is the visible part of the content: 100 / 400 = 0.25. The range left to
  // scroll is 300, the offset expected at value 0.
  EXPECT_NEAR(bar->size(), 0.25f, 1e-4);
  EXPECT_NEAR(bar->value(), 1.0f, 1e-4);
  bar->SetValue(0.0f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4);
  EXPECT_NEAR(content->rectTransform()->anchoredPosition().y, 300, 0.01);
}

TEST_F(PointerTest, InputFieldFiltersTypedText) {
  Canvas* canvas = MakeCanvas();
  Image* img = ImageBox("Field", canvas, 0, 0, 100, 40);
  auto* field = img->gameObject()->AddComponent<InputField>();
  auto* shown = GameObject::CreateUI("Text", img->gameObject())->AddComponent<Text>();
  field->textComponent = shown;
  field->contentType = ContentType::Pin;
  field->characterLimit = 4;
  std::vector<std::string> ends;
  field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });

  Tap(50, 80);
  ASSERT_TRUE(field->isFocused());
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), img->gameObject());
  UI::FeedTextInput("12a3");
  Frames(1);
  // The letter is dropped and the digits around it are kept. The text component gets one star per
  // accepted character, while text() still returns the real digits.
  EXPECT_EQ(field->text(), "123");
  EXPECT_EQ(shown->text, "***");
  UI::FeedTextInput("4567");
  Frames(1);
  // Three characters were in and the limit is 4, so the 4 fits and 567 is discarded; the input is
  // not refused as a whole.
  EXPECT_EQ(field->text(), "1234") << "cut at the limit";
  Input::FeedKey(KeyCode::Backspace, Press::Down);
  Frames(1);
  EXPECT_EQ(field->text(), "123");
  Input::FeedKey(KeyCode::Backspace, Press::Up);
  Input::FeedKey(KeyCode::Alpha9, Press::Down);  // a key with no text fed types its digit
  Frames(1);
  EXPECT_EQ(field->text(), "1239");
  Input::FeedKey(KeyCode::Return, Press::Down);
  Frames(1);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"1239"}));

  // Content types filter set text too; a press elsewhere ends an edit.
  struct Case {
    ContentType type;
    const char* in;
    // Expected results: a minus counts only in front, only the first point is kept, and spaces and
    // underscores are no alphanumerics. Standard drops the line break and the byte 0xff, which
    // cannot occur in UTF-8.
    const char* out;
  } cases[] = {{ContentType::IntegerNumber, "-12-3x", "-123"},
               {ContentType::DecimalNumber, "1.2.3", "1.23"},
               {ContentType::Alphanumeric, "a b_c9", "abc9"},
               {ContentType::Standard, "line\nbreak\xff", "linebreak"}};
  // Zero means no limit. With the 4 from above, "linebreak" would be cut short.
  field->characterLimit = 0;
  for (const Case& c : cases) {
    field->contentType = c.type;
    field->SetText(c.in);
    EXPECT_EQ(field->text(), c.out) << c.in;
  }
  Tap(50, 80);
  ASSERT_TRUE(field->isFocused());
  Tap(150, 20);
  Frames(1);
  EXPECT_FALSE(field->isFocused());
  // One end from Return and one from the press elsewhere. The SetText calls in the loop did not
  // report an end of editing.
  EXPECT_EQ(ends.size(), 2u);
}

}  // namespace
}  // namespace lumo::testing

namespace lumo::testing {
namespace {

using TransitionTest = PointerTest;

TEST_F(TransitionTest, TintAndScaleFollowThePress) {
  Canvas* canvas = MakeCanvas();
  auto* tinted = ImageBox("Tinted", canvas, 0, 0, 100, 100)->gameObject()->AddComponent<Button>();
  auto* scaled = ImageBox("Scaled", canvas, 100, 0, 100, 100)->gameObject()->AddComponent<Button>();
  scaled->transition = Transition::Scale;
  scaled->pressedScale = 0.8f;
  // A base scale other than 1 shows that pressedScale multiplies it: 2 * 0.8 = 1.6. On release the
  // scale must return to 2, not to 1.
  scaled->transform()->SetLocalScale({2, 2, 1});
  // The test never assigns a target graphic; the button has taken the Image on its own object.
  Graphic* graphic = tinted->targetGraphic.get();
  ASSERT_NE(graphic, nullptr);

  Input::FeedPointerMove(50, 50);
  Input::FeedPointerButton(0, Press::Down);
  Frames(1);
  EXPECT_EQ(tinted->currentSelectionState(), SelectionState::Pressed);
  // The tint is held apart from the graphic's colour and reaches the pressed colour within a
  // single frame.
  EXPECT_EQ(graphic->tint(), tinted->colors.pressedColor);
  EXPECT_EQ(graphic->color, Color::white()) << "the game's colour is left alone";
  Input::FeedPointerButton(0, Press::Up);
  Frames(1);
  EXPECT_EQ(graphic->tint(), tinted->colors.normalColor);
  tinted->SetInteractable(false);
  // Changing the interactable state updates the tint directly, with no frame needed.
  EXPECT_EQ(graphic->tint(), tinted->colors.disabledColor);

  Input::FeedPointerMove(150, 50);
  Input::FeedPointerButton(0, Press::Down);
  Frames(1);
  EXPECT_NEAR(scaled->transform()->localScale().x, 1.6f, 1e-5);
  Input::FeedPointerButton(0, Press::Up);
  Frames(1);
  EXPECT_NEAR(scaled->transform()->localScale().x, 2.0f, 1e-5);
}

}  // namespace
}  // namespace lumo::testing
