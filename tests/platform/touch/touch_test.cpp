// Gestures and colliders through the input kind: taps and drags with the touched object and world points,
// the UI above the world, subscriptions changing during a dispatch, owners going away, and the pick order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace lumo::testing {
namespace {

// Counts the collider messages it receives; `thrower` fails in each of them.
class MouseProbe : public Behaviour {
 public:
  void OnMouseDown() override { Note("down"); }
  void OnMouseDrag() override { Note("drag"); }
  void OnMouseUp() override { Note("up"); }
  void Note(const char* what) {
    // The message is noted before the throw, so the log shows that it arrived even when the
    // handler fails.
    log.push_back(what);
    if (thrower) throw std::runtime_error(std::string("probe failed on ") + what);
  }
  std::vector<std::string> log;
  bool thrower = false;
};

class SelfDestroyer : public Behaviour {
 public:
  // Frees this component in the middle of its own message, so nothing after the call may touch a
  // member.
  void OnMouseDown() override { DestroyImmediate(gameObject()); }
};

// One recorded gesture event. The object pointers are plain copies for comparing; they do not keep
// the objects alive and must not be followed once an object may be gone.
struct Seen {
  GesturePhase phase;
  int finger;
  GameObject* touched;
  GameObject* start;
  // NaN in all three parts when the gesture had no world point.
  Vector3 world;
};

// A 200 x 100 screen and a main camera of size 5 at (0, 0, -10): 10 pixels per unit, the screen centre
// (100, 50) is the world origin.
class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    Input::Reset();
    Screen::Reset();
    SortingLayers::Reset();
    Screen::SetSize(200, 100);
    engine = std::make_unique<Engine>();
    // The helpers feed input between frames, and this hook begins the input frame inside each
    // Step, so what was fed is seen by the very next frame.
    engine->AddHook(
        FramePhase::Input, [] { Input::BeginFrame(); }, -1000);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 0, -10});
    camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 5;
  }
  void TearDown() override {
    // The engine goes first, while the input, screen and layer state that its components use is
    // still in place.
    engine.reset();
    Input::Reset();
    Screen::Reset();
    SortingLayers::Reset();
  }

  static BoxCollider2D* Box(const char* name, Vector3 at, Vector2 size = {1, 1}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* c = go->AddComponent<BoxCollider2D>();
    // A new collider picks its own size when it is added, fitted to what the object draws or 1 x
    // 1, so the wanted size has to be set afterwards.
    c->SetSize(size);
    return c;
  }
  // World (x, y) to the screen pixel.
  static ScreenPoint Px(float x, float y) { return {100 + x * 10, 50 - y * 10}; }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine->Step();
  }
  // Moves before pressing, so the button goes down at p and not where the pointer was left. Before
  // "::" only types and namespaces are looked up, so Press::Down does not mean this method.
  void Press(ScreenPoint p) {
    Input::FeedPointerMove(p.x, p.y);
    Input::FeedPointerButton(0, Press::Down);
    Frames();
  }
  void MoveTo(ScreenPoint p) {
    Input::FeedPointerMove(p.x, p.y);
    Frames();
  }
  // Feeds no move, so the gesture ends where the pointer was last put.
  void Release() {
    Input::FeedPointerButton(0, Press::Up);
    Frames();
  }
  // Subscribes to all three events, recording each with its depth-9 world point.
  void Record(const Component* owner = nullptr) {
    // One handler serves all three events and tells them apart by the phase. It writes to the
    // fixture's own list, so tests clear that list between steps.
    auto note = [this](const Gesture& g) {
      seen.push_back({g.phase, g.fingerId, g.touchedObject.get(), g.startObject.get(),
                      g.WorldPoint(9).value_or(Vector3(NAN, NAN, NAN))});
    };
    TouchGestures::SubscribeStart(note, owner);
    TouchGestures::SubscribeHeld(note, owner);
    TouchGestures::SubscribeEnd(note, owner);
  }

  std::unique_ptr<Engine> engine;
  Camera* camera = nullptr;
  std::vector<Seen> seen;
};

// Checks z as well, because the depth of the world point matters here. A NaN part fails, since no
// comparison with NaN is true.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(TouchTest, TapAndDragCarryTheTouchedObjectAndWorldPoint) {
  BoxCollider2D* ball = Box("Ball", {2, 1, 0});
  auto* probe = ball->gameObject()->AddComponent<MouseProbe>();
  // A second probe on the same object, disabled below, shows that messages go by component and not
  // just by object.
  auto* off = ball->gameObject()->AddComponent<MouseProbe>();
  off->SetEnabled(false);
  Record();

  // The ball at (2, 1) is pressed at pixel (120, 40), since ten pixels make a unit and pixel y
  // grows downwards.
  Press(Px(2, 1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].phase, GesturePhase::Start);
  EXPECT_EQ(seen[0].finger, kMouseFinger);
  EXPECT_EQ(seen[0].touched, ball->gameObject());
  EXPECT_EQ(seen[0].start, ball->gameObject());
  ExpectNear(seen[0].world, {2, 1, -1});  // depth 9 in front of the camera at z -10

  MoveTo(Px(2.2f, 1));
  MoveTo(Px(6, -3));  // off the box: still held, still dragging the ball
  Frames();           // held without moving
  Release();
  // One start, one held event for each of the three frames in between, even the one without
  // movement, and one end.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1].phase, GesturePhase::Held);
  EXPECT_EQ(seen[1].touched, ball->gameObject());
  // The touched object follows the pointer and is null off the box, while the start object stays
  // the ball to the end.
  EXPECT_EQ(seen[2].touched, nullptr);
  EXPECT_EQ(seen[2].start, ball->gameObject());
  ExpectNear(seen[2].world, {6, -3, -1});
  EXPECT_EQ(seen[3].phase, GesturePhase::Held);
  EXPECT_EQ(seen[4].phase, GesturePhase::End);
  EXPECT_EQ(seen[4].start, ball->gameObject());
  // Drags go on after the pointer has left the box, and "up" still reaches the object that was
  // pressed.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "drag", "drag", "drag", "up"}));
  EXPECT_TRUE(off->log.empty()) << "a disabled component takes no message";
  EXPECT_TRUE(TouchGestures::Active().empty());

  // A tap on empty ground starts a gesture that touches nothing and sends no message.
  seen.clear();
  Press(Px(-5, -3));
  Release();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].touched, nullptr);
  EXPECT_EQ(probe->log.size(), 5u);
}

TEST_F(TouchTest, FingersAreGesturesAndAMirroredFingerIsOne) {
  BoxCollider2D* ball = Box("Ball", {0, 0, 0});
  Record();
  Input::FeedTouch(3, TouchPhase::Began, 100, 50);
  Frames();
  // Thirty pixels to the right of the centre are three units, the world x of 3 expected below.
  Input::FeedTouch(3, TouchPhase::Moved, 130, 50);
  Frames();
  Input::FeedTouch(3, TouchPhase::Ended, 130, 50);
  Frames();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].finger, 3);
  EXPECT_EQ(seen[0].touched, ball->gameObject());
  EXPECT_EQ(seen[1].phase, GesturePhase::Held);
  ExpectNear(seen[1].world, {3, 0, -1});
  EXPECT_EQ(seen[2].phase, GesturePhase::End);

  // The window reports a finger as a touch and as a mouse press in the same frame: one gesture.
  seen.clear();
  Input::FeedTouch(4, TouchPhase::Began, 100, 50);
  Input::FeedPointerMove(100, 50);
  Input::FeedPointerButton(0, Press::Down);
  Frames();
  Input::FeedTouch(4, TouchPhase::Ended, 100, 50);
  Input::FeedPointerButton(0, Press::Up);
  Frames();
  ASSERT_EQ(seen.size(), 2u);
  // Of the two reports the mouse one gives the gesture its finger id, so finger 4 appears in no
  // event.
  EXPECT_EQ(seen[0].finger, kMouseFinger);
  EXPECT_EQ(seen[1].phase, GesturePhase::End);
}

TEST_F(TouchTest, UiAboveTheWorldTakesThePress) {
  BoxCollider2D* ball = Box("Ball", {0, 0, 0});
  auto* probe = ball->gameObject()->AddComponent<MouseProbe>();
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  GameObject* canvasObject = GameObject::CreateUI("Canvas");
  canvasObject->AddComponent<Canvas>();
  canvasObject->AddComponent<GraphicRaycaster>();
  GameObject* panel = GameObject::CreateUI("Panel", canvasObject);
  // Anchors from corner to corner with no extra size stretch the panel over the whole canvas, so
  // wherever a test presses, it is above the ball.
  panel->rectTransform()->SetAnchorMin({0, 0});
  panel->rectTransform()->SetAnchorMax({1, 1});
  panel->rectTransform()->SetSizeDelta({0, 0});
  auto* image = panel->AddComponent<Image>();
  Record();
  Frames();

  Press(Px(0, 0));
  MoveTo(Px(1, 0));
  Release();
  // The same press again as a finger, since touches must be held back by the UI just as the mouse
  // is.
  Input::FeedTouch(1, TouchPhase::Began, 100, 50);
  Frames();
  Input::FeedTouch(1, TouchPhase::Ended, 100, 50);
  Frames();
  EXPECT_TRUE(seen.empty()) << "a press over a raycast target belongs to the UI";
  EXPECT_TRUE(probe->log.empty());

  // A background that is no raycast target lets the world be touched.
  image->raycastTarget = false;
  Press(Px(0, 0));
  Release();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].touched, ball->gameObject());
  // Press and release are two successive frames with no held frame between them, so no "drag"
  // appears. Nothing is left over from the blocked presses either.
  EXPECT_EQ(probe->log, (std::vector<std::string>{"down", "up"}));
}

TEST_F(TouchTest, SubscriptionsChangingDuringADispatch) {
  std::vector<std::string> calls;
  // Both ids are declared ahead of the handlers and captured by reference, because the first
  // handler needs values that are assigned only after it was made.
  int second = 0;
  int late = 0;
  const int first = TouchGestures::SubscribeStart([&](const Gesture&) {
    calls.push_back("first");
    EXPECT_TRUE(TouchGestures::Remove(second));
    if (!late) late = TouchGestures::SubscribeStart([&](const Gesture&) { calls.push_back("late"); });
  });
  second = TouchGestures::SubscribeStart([&](const Gesture&) { calls.push_back("second"); });
  const int third = TouchGestures::SubscribeStart([&](const Gesture&) { calls.push_back("third"); });

  Press(Px(0, 0));
  Release();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}))
      << "a handler removed during the dispatch is not called; one added waits for the next event";

  calls.clear();
  // Must happen before the next press: the first handler expects its removal of the second to
  // succeed, which can work only once.
  EXPECT_TRUE(TouchGestures::Remove(first));
  EXPECT_FALSE(TouchGestures::Remove(first)) << "an id is removed once";
  // 0 is no valid id, so a component may use it for "not subscribed" and pass it to Remove without
  // a check.
  EXPECT_FALSE(TouchGestures::Remove(0));
  Press(Px(0, 0));
  Release();
  // Handlers run in the order they subscribed; the late one comes last although it was added from
  // within the first.
  EXPECT_EQ(calls, (std::vector<std::string>{"third", "late"}));
  EXPECT_TRUE(TouchGestures::Remove(third));
  EXPECT_TRUE(TouchGestures::Remove(late));
  EXPECT_EQ(TouchGestures::SubscriptionCount(), 0);
}

// A toy-like component that keeps its own ids and touches its own members in its handlers.
class Toy : public Behaviour {
 public:
  void OnEnable() override {
    down =
        TouchGestures::SubscribeStart([this](const Gesture& g) { touches += g.touchedObject == gameObject(); }, this);
    if (dragMode) held = TouchGestures::SubscribeHeld([this](const Gesture&) { ++moves; }, this);
  }
  void OnDisable() override {
    // Removes by the ids it got, whatever the mode flag says now.
    TouchGestures::Remove(down);
    // When the drag handler was not subscribed this id is 0, and removing 0 changes nothing.
    TouchGestures::Remove(held);
    // Without this, a later round with dragMode off would keep the old id of the held handler and
    // try to remove it a second time.
    down = held = 0;
  }
  bool dragMode = true;
  int down = 0;
  int held = 0;
  int touches = 0;
  int moves = 0;
};

TEST_F(TouchTest, HandlersOfAGoneOwnerAreNeverCalled) {
  BoxCollider2D* box = Box("Toy", {0, 0, 0});
  auto* toy = box->gameObject()->AddComponent<Toy>();
  Press(Px(0, 0));
  MoveTo(Px(0.5f, 0));
  Release();
  EXPECT_EQ(toy->touches, 1);
  // One held frame, the move; neither the press nor the release counts as held.
  EXPECT_EQ(toy->moves, 1);

  // The mode flips while enabled: the ids still remove exactly what was added.
  toy->dragMode = false;
  toy->SetEnabled(false);
  EXPECT_EQ(TouchGestures::SubscriptionCount(), 0);
  toy->SetEnabled(true);
  EXPECT_EQ(TouchGestures::SubscriptionCount(), 1);

  // Subscriptions bound to an owner that is destroyed without unsubscribing are dropped, never called
  // (AddressSanitizer would catch a call into the freed component).
  auto* leaky = GameObject::Create("Leaky")->AddComponent<MouseProbe>();
  TouchGestures::SubscribeStart([leaky](const Gesture&) { leaky->log.push_back("start"); }, leaky);
  TouchGestures::SubscribeEnd([leaky](const Gesture&) { leaky->log.push_back("end"); }, leaky);
  // Nothing unsubscribed the two handlers, and both point straight at the component freed here, so
  // only the owner passed with them can stop the calls.
  DestroyImmediate(leaky->gameObject());
  DestroyImmediate(box->gameObject());
  Press(Px(0, 0));
  Release();
  EXPECT_EQ(TouchGestures::SubscriptionCount(), 0);
}

TEST_F(TouchTest, FailuresAreLoggedAndTheRestRun) {
  BoxCollider2D* ball = Box("Ball", {0, 0, 0});
  // The failing probe is added before the good one, so the good one is reached only if the
  // exception does not end the round of messages.
  auto* bad = ball->gameObject()->AddComponent<MouseProbe>();
  bad->thrower = true;
  auto* good = ball->gameObject()->AddComponent<MouseProbe>();
  int after = 0;
  TouchGestures::SubscribeStart([](const Gesture&) { throw std::runtime_error("handler broke"); });
  TouchGestures::SubscribeStart([&](const Gesture&) { ++after; });
  Press(Px(0, 0));
  Release();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(good->log, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(Log::Contains("handler broke"));
  EXPECT_TRUE(Log::Contains("probe failed on down"));
}

TEST_F(TouchTest, PressedObjectGoneOrInactiveGetsNoMoreMessages) {
  BoxCollider2D* ball = Box("Ball", {0, 0, 0});
  auto* probe = ball->gameObject()->AddComponent<MouseProbe>();
  Press(Px(0, 0));
  ball->gameObject()->SetActive(false);
  MoveTo(Px(1, 0));
  // Coming back while the button is still down does not resume the press: no drag and no "up"
  // follow, and the log keeps its single "down".
  ball->gameObject()->SetActive(true);
  MoveTo(Px(0, 0));
  Release();
  EXPECT_EQ(probe->log, (std::vector<std::string>{"down"}));

  // Lies exactly over the ball, and the later of two equal boxes wins, so the press goes to this
  // object.
  BoxCollider2D* other = Box("Other", {0, 0, 0});
  auto* gone = other->gameObject()->AddComponent<MouseProbe>();
  Press(Px(0, 0));
  Destroy(other->gameObject());
  MoveTo(Px(1, 0));  // AddressSanitizer: nothing reaches the freed object
  Release();
  EXPECT_EQ(TouchGestures::Active().size(), 0u);
  (void)gone;

  // A message that destroys its own object at once: the components after it get nothing.
  BoxCollider2D* bomb = Box("Bomb", {0, 0, 0});
  // Added ahead of the probe, so the object is already gone when the probe's turn would come.
  bomb->gameObject()->AddComponent<SelfDestroyer>();
  bomb->gameObject()->AddComponent<MouseProbe>();
  Press(Px(0, 0));
  MoveTo(Px(1, 0));
  Release();
  EXPECT_EQ(GameObject::Find("Bomb"), nullptr);
}

// Each row makes two equal boxes, changes a setting or two and names the winner. Rows with winner
// 0 spoil both boxes, one in x and the other in y, so a check of a single axis would let one
// through.
TEST_F(TouchTest, PickTable) {
  SortingLayers::Set({"Back", "Default", "Front"});
  struct Case {
    const char* what;
    // Two boxes at the same place; the second may differ in one setting.
    std::function<void(BoxCollider2D* first, BoxCollider2D* second)> setUp;
    int winner;  // 1, 2, or 0 for no hit
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"later creation wins a tie", [](auto*, auto*) {}, 2},
      {"higher layer",
       [](auto* a, auto* b) {
         a->sortingLayerName = "Front";
         b->sortingLayerName = "Back";
       },
       1},
      {"layer beats order",
       [](auto* a, auto* b) {
         // The first box wins by its layer although the second has order 50 against 0, so the
         // layer is compared first.
         a->sortingLayerName = "Front";
         b->sortingOrder = 50;
       },
       1},
      {"higher order", [](auto* a, auto*) { a->sortingOrder = 2; }, 1},
      {"nearer z",
       [](auto* a, auto* b) {
         // The camera stands at z -10, so z -1 is 9 away and z 1 is 11 away; the smaller distance
         // wins.
         a->transform()->SetPosition({0, 0, -1});
         b->transform()->SetPosition({0, 0, 1});
       },
       1},
      {"the renderer's sorting, not the collider's",
       [](auto* a, auto* b) {
         a->sortingOrder = 9;
         // The second box wins with its renderer's 10 against the first collider's 9. The word
         // "template" is needed because the type of b is deduced, so the compiler cannot know by
         // itself that AddComponent is a template.
         auto* r = b->gameObject()->template AddComponent<SpriteRenderer>();
         r->sortingOrder = 10;
       },
       2},
      {"disabled second", [](auto*, auto* b) { b->SetEnabled(false); }, 1},
      {"inactive second", [](auto*, auto* b) { b->gameObject()->SetActive(false); }, 1},
      {"zero size",
       [](auto* a, auto* b) {
         a->SetSize({0, 1});
         b->SetSize({1, 0});
       },
       0},
      {"negative size",
       [](auto* a, auto* b) {
         a->SetSize({-1, 1});
         b->SetSize({1, -1});
       },
       0},
      {"non-finite size",
       [nan](auto* a, auto* b) {
         a->SetSize({nan, 1});
         b->SetSize({1, INFINITY});
       },
       0},
      {"zero scale",
       [](auto* a, auto* b) {
         a->transform()->SetLocalScale({0, 1, 1});
         b->transform()->SetLocalScale({1, 0, 1});
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxCollider2D* first = Box("First", {0, 0, 0});
    BoxCollider2D* second = Box("Second", {0, 0, 0});
    c.setUp(first, second);
    BoxCollider2D* want = c.winner == 1 ? first : c.winner == 2 ? second : nullptr;
    // The same spot asked for in two ways: pixel (102, 48) through the camera and world (0.2, 0.2)
    // directly. It is well inside a 1 x 1 box, which reaches 0.5 from its centre.
    EXPECT_EQ(Colliders::Pick(Px(0.2f, 0.2f)), want);
    EXPECT_EQ(Colliders::HitTest({0.2f, 0.2f}), want);
    // Both must go before the next row, or a box from this one could win the pick there.
    DestroyImmediate(first->gameObject());
    DestroyImmediate(second->gameObject());
  }
  EXPECT_EQ(Colliders::Count(), 0);
}

TEST_F(TouchTest, BoxesTurnScaleAndOffsetWithTheirObject) {
  // A 4 x 1 box turned by 90 degrees stands upright: (0, 1.5) is inside, (1.5, 0) is not.
  BoxCollider2D* bar = Box("Bar", {0, 0, 0}, {4, 1});
  bar->transform()->SetEulerAngles({0, 0, 90});
  EXPECT_TRUE(bar->OverlapPoint({0, 1.5f}));
  EXPECT_FALSE(bar->OverlapPoint({1.5f, 0}));
  // The quarter turn swaps the sides of the bounds, 4 x 1 becoming 1 x 4.
  EXPECT_NEAR(bar->bounds().size.x, 1, 1e-4);
  EXPECT_NEAR(bar->bounds().size.y, 4, 1e-4);
  // Under a parent scaled x2, with an offset of (1, 0): the box spans world x 1..3.
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetLocalScale({2, 2, 1});
  BoxCollider2D* child = Box("Child", {0, 0, 0});
  // KeepLocal leaves the child's scale at 1 under the parent's 2, so size and offset both double
  // in the world: x from (1 - 0.5) x 2 = 1 to (1 + 0.5) x 2 = 3, and y from -1 to 1.
  child->transform()->SetParent(parent->transform(), ParentMode::KeepLocal);
  child->SetOffset({1, 0});
  EXPECT_TRUE(child->OverlapPoint({2.9f, 0.9f}));
  EXPECT_FALSE(child->OverlapPoint({0.9f, 0}));
  // The upright bar reaches only to x 0.5, so at 1.2 the child is the only box hit.
  EXPECT_EQ(Colliders::Pick(Px(1.2f, 0)), child);
}

TEST_F(TouchTest, FitsToWhatTheObjectDraws) {
  GameObject* go = GameObject::Create("Toy");
  go->transform()->SetPosition({1, 1, 0});
  go->transform()->SetLocalScale({2, 2, 1});
  auto texture = std::make_shared<Texture>(100, 50);
  auto* sprite = go->AddComponent<SpriteRenderer>();
  sprite->sprite = Sprite::Create(texture, Rect(0, 0, 100, 50), {0, 0});  // pivot at the lower-left corner
  // Added after the sprite is in place, because the fitting happens as the collider is added.
  auto* c = go->AddComponent<BoxCollider2D>();
  // The fit is in local units, before the object's scale: 100 x 50 pixels give 1 x 0.5, and with
  // the pivot in the lower-left corner the centre is at (0.5, 0.25).
  EXPECT_NEAR(c->size().x, 1, 1e-4);
  EXPECT_NEAR(c->size().y, 0.5f, 1e-4);
  EXPECT_NEAR(c->offset().x, 0.5f, 1e-4);
  EXPECT_NEAR(c->offset().y, 0.25f, 1e-4);
  // Here the scale and position come in: 1 + 0.5 x 2 = 2 for the centre, and 0.5 x 2 = 1 for the
  // height.
  EXPECT_NEAR(c->bounds().center.x, 2, 1e-4);
  EXPECT_NEAR(c->bounds().size.y, 1, 1e-4);
  // Without anything drawn it keeps 1 x 1.
  auto* bare = GameObject::Create("Bare")->AddComponent<BoxCollider2D>();
  EXPECT_EQ(bare->size(), Vector2(1, 1));
  EXPECT_FALSE(bare->FitToRenderer());
}

TEST_F(TouchTest, NoUsableCameraHitsNothingWithOneWarning) {
  Box("Ball", {0, 0, 0});
  // A view of zero height cannot turn pixels into world points, so the camera counts as unusable
  // although it is active.
  camera->orthographicSize = 0;
  EXPECT_EQ(Colliders::Pick(Px(0, 0)), nullptr);
  EXPECT_EQ(Colliders::Pick(Px(0, 0)), nullptr);
  camera->gameObject()->SetActive(false);
  Record();
  Press(Px(0, 0));
  Release();
  // The gesture itself does not need a camera: start and end still arrive, only without an object
  // or a world point.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].touched, nullptr);
  EXPECT_TRUE(std::isnan(seen[0].world.x)) << "no world point without a camera";
  int warnings = 0;
  for (const LogEntry& e : Log::Since(0))
    if (e.type == LogType::Warning && e.text.find("Touch:") != std::string::npos) ++warnings;
  // Two picks with the flat camera and a whole press without any camera share this single warning,
  // so a missing camera does not flood the log frame after frame.
  EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace lumo::testing
