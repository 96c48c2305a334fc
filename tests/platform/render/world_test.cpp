// The engine side: cameras, screen, sprite renderers, draw order, and the render system's frame.
#include "render_fixture.h"

namespace lumo {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::PixelAt;
using testing::SolidSprite;

// Gives each test a fresh engine with an offscreen render system of 200 x 100 pixels. With the
// default camera size of 1, two units fill the height, so one unit is 50 pixels and world (0, 0)
// lands on pixel (100, 50).
class WorldTest : public ::testing::Test {
 protected:
  // Screen and SortingLayers are static state shared by all tests, so they are reset before the
  // engine and the render system start using them. The render system takes the engine by reference
  // and therefore comes second.
  void SetUp() override {
    Log::SetStderr(false);
    Screen::Reset();
    SortingLayers::Reset();
    engine = std::make_unique<Engine>();
    system = std::make_unique<RenderSystem>(*engine, RendererOptions{RenderOutput::Offscreen, 200, 100});
  }
  // Reverse order of the setup: the render system refers to the engine and has to go first. Tests
  // that already dropped the system are fine, as resetting an empty pointer does nothing.
  void TearDown() override {
    system.reset();
    engine.reset();
    Screen::Reset();
    SortingLayers::Reset();
  }

  // A main camera at (x, y, -10) showing 2 x size units of height.
  Camera* MakeCamera(float x = 0, float y = 0, float size = 1, Color clear = Color(0, 0, 0, 1)) {
    GameObject* object = GameObject::Create("Main Camera");
    object->SetTag("MainCamera");
    object->transform()->SetPosition(Vector3(x, y, -10));
    Camera* camera = object->AddComponent<Camera>();
    camera->orthographicSize = size;
    camera->backgroundColor = clear;
    return camera;
  }

  // The z of the position is the sprite's depth for sorting. No sorting layer or order is set
  // here, so tests that need one assign it on the returned renderer.
  SpriteRenderer* MakeSprite(const char* name, std::shared_ptr<Sprite> sprite, Vector3 at) {
    GameObject* object = GameObject::Create(name);
    object->transform()->SetPosition(at);
    SpriteRenderer* r = object->AddComponent<SpriteRenderer>();
    r->sprite = std::move(sprite);
    return r;
  }

  // Declared before system, so even plain member destruction would end the render system first.
  std::unique_ptr<Engine> engine;
  std::unique_ptr<RenderSystem> system;
};

TEST_F(WorldTest, ScreenToWorldRoundTripsThroughAMovedCamera) {
  Camera* camera = MakeCamera(3, -2, 2.5f);
  EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
  EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 20.0f);
  struct Case {
    Vector3 screen;
    Vector3 world;
  };
  const Case cases[] = {
      {Vector3(100, 50, 10), Vector3(3, -2, 0)},         // centre
      {Vector3(0, 0, 10), Vector3(-2, 0.5f, 0)},         // top-left corner
      {Vector3(200, 100, 10), Vector3(8, -4.5f, 0)},     // bottom-right corner
      {Vector3(150, 25, 4), Vector3(5.5f, -0.75f, -6)},  // z is the distance in front of the camera
  };
  for (const Case& c : cases) {
    const Vector3 world = camera->ScreenToWorldPoint(c.screen);
    EXPECT_NEAR(world.x, c.world.x, 1e-4);
    EXPECT_NEAR(world.y, c.world.y, 1e-4);
    EXPECT_NEAR(world.z, c.world.z, 1e-4);
    // Fed with the computed point rather than the table's, so the two conversions are also checked
    // as inverses of each other, including the distance in z.
    const Vector3 back = camera->WorldToScreenPoint(world);
    EXPECT_NEAR(back.x, c.screen.x, 1e-3);
    EXPECT_NEAR(back.y, c.screen.y, 1e-3);
    EXPECT_NEAR(back.z, c.screen.z, 1e-4);
  }
}

// Takes away one condition at a time: the tag, then enabled, then active. Any one missing leaves
// no main camera.
TEST_F(WorldTest, MainCameraIsTheTaggedEnabledActiveOne) {
  GameObject* other = GameObject::Create("Other");
  Camera* untagged = other->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* main = MakeCamera();
  EXPECT_EQ(Camera::main(), main);
  main->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  main->SetEnabled(true);
  main->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // The full list does not ask for the tag, but it does leave out the camera whose object was
  // deactivated.
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{untagged});
}

// What a walk over every object of the loaded scenes answers; the kept camera list must agree with it.
Camera* WalkedMain() {
  // Only enabled and the tag are tested here; which objects the walk visits is left to the default
  // of FindObjectsByType.
  for (Camera* c : Engine::Current()->FindObjectsByType<Camera>())
    if (c->enabled() && c->gameObject()->CompareTag("MainCamera")) return c;
  return nullptr;
}

std::vector<Camera*> WalkedAll() {
  std::vector<Camera*> out;
  for (Camera* c : Engine::Current()->FindObjectsByType<Camera>())
    if (c->enabled()) out.push_back(c);
  // A stable sort keeps tree order between cameras of equal depth, a case the test below creates
  // with two cameras at depth -1.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

// Applies a chain of scene changes and, after each, compares the engine's answers with a plain
// walk over the objects. The steps build on one another, so their order matters.
TEST_F(WorldTest, CamerasAnswerInTreeOrderThroughEveryChangeOfTheScenes) {
  engine->AddScene("Start", [] {
    GameObject* a = GameObject::Create("A");
    a->SetTag("MainCamera");
    a->AddComponent<Camera>();
    GameObject* rig = GameObject::Create("Rig");
    GameObject* b = GameObject::Create("B", rig);
    b->SetTag("MainCamera");
    b->AddComponent<Camera>()->depth = -1;
  });
  engine->AddScene("Extra", [] {
    GameObject* c = GameObject::Create("C");
    c->SetTag("MainCamera");
    c->AddComponent<Camera>()->depth = 2;
  });
  engine->Boot();
  SceneManager::LoadScene("Start");
  // The scene's objects are looked up only after this step, once the requested load has been
  // carried out.
  engine->Step();
  auto cam = [&](const char* name) { return engine->FindObject(name)->GetComponent<Camera>(); };
  Camera* a = cam("A");
  Camera* b = cam("B");
  EXPECT_EQ(Camera::main(), a) << "the first in tree order, not the lowest depth";
  // Depth orders the full list, so B at -1 comes before A, although A stands first in the tree and
  // is therefore the main camera.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a}));

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // Filled in by the step that adds the second camera and used by the last step; the lambdas
  // capture it by reference so that the later one sees the new value.
  Camera* late = nullptr;
  // After the first step A hangs under the rig, so its root, the object kept across loads, is the
  // rig. B has been moved out by then and is not used again after its destruction. The camera in
  // late sits on A and so survives the scene change until the last step destroys it.
  const std::vector<Step> steps = {
      {"a root moved under the rig, after B", [&] { a->transform()->SetParent(b->transform()->parent()); }},
      {"siblings swapped", [&] { a->transform()->SetAsFirstSibling(); }},
      {"a second camera added to A, tagged object",
       [&] {
         late = a->gameObject()->AddComponent<Camera>();
         // The same depth as B, so tree order has to decide between the two.
         late->depth = -1;
       }},
      {"the first camera on A disabled", [&] { a->SetEnabled(false); }},
      {"the rig deactivated", [&] { b->transform()->parent()->gameObject()->SetActive(false); }},
      {"the rig active again", [&] { b->transform()->parent()->gameObject()->SetActive(true); }},
      {"A untagged", [&] { a->gameObject()->SetTag("Untagged"); }},
      {"an additive scene with a camera",
       [&] {
         SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
         // The additive load is requested first and carried out by this frame, so the comparison
         // sees the new camera.
         engine->Step();
       }},
      {"B moved out of its scene's tree to the root", [&] { b->transform()->SetParent(nullptr); }},
      {"B destroyed (at the end of the frame)", [&] { Destroy(b->gameObject()); }},
      {"the frame ends", [&] { engine->Step(); }},
      {"A kept across loads", [&] { DontDestroyOnLoad(a->gameObject()->transform()->root()->gameObject()); }},
      {"the extra scene unloaded",
       [&] {
         SceneManager::UnloadSceneAsync("Extra");
         // The unload is asynchronous; one frame more than the configured count lets it finish
         // before the answers are compared.
         engine->RunFrames(engine->options().asyncLoadFrames + 1);
       }},
      {"the start scene replaced",
       [&] {
         SceneManager::LoadScene("Extra");
         engine->RunFrames(2);
       }},
      {"the second camera destroyed at once", [&] { DestroyImmediate(late); }},
  };
  for (const Step& step : steps) {
    step.change();
    // Compared straight after the change, with no extra frame in between, so a kept list has to
    // notice the change by itself.
    EXPECT_EQ(Camera::main(), WalkedMain()) << step.what;
    EXPECT_EQ(Camera::allCameras(), WalkedAll()) << step.what;
  }
  // Two null answers would also agree, so this makes sure the last comparison was about a real
  // camera: C is tagged, while A lost its tag earlier.
  EXPECT_NE(Camera::main(), nullptr) << "the extra scene's camera is the main one at the end";
}

TEST_F(WorldTest, ScreenFollowsTheRendererAndKeepsItsSettings) {
  EXPECT_EQ(Screen::width(), 200);
  EXPECT_EQ(Screen::height(), 100);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 200, 100));
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  // The new size reaches the renderer through Screen, and the orientation follows from it: 160 is
  // higher than 90 is wide.
  Screen::SetSize(90, 160);
  EXPECT_EQ(system->renderer().width(), 90);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  Screen::SetSafeArea(Rect(0, 30, 90, 110));  // a notch on top
  EXPECT_EQ(Screen::safeArea(), Rect(0, 30, 90, 110));
  Screen::SetSleepTimeout(Screen::kNeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::kNeverSleep);
  // Drops the safe area and the sleep setting but not the size, which still comes from the living
  // render system: 90 x 160.
  Screen::Reset();
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 90, 160));  // whole screen again
  EXPECT_EQ(Screen::sleepTimeout(), Screen::kSystemSetting);

  system.reset();  // without a render system: the headless size
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
}

TEST_F(WorldTest, FrameClearsWithTheCameraColourAndDrawsSpritesWhereTheyStand) {
  MakeCamera(0, 0, 1, Color(0, 0, 1, 1));
  // 50 screen pixels per unit (2 units over 100 pixels); a 50 x 50 picture is half a unit: 25 pixels.
  MakeSprite("Right", SolidSprite(50, 50, kRed), Vector3(1, 0, 0));
  SpriteRenderer* hidden = MakeSprite("Hidden", SolidSprite(50, 50, kGreen), Vector3(-1, 0, 0));
  hidden->SetEnabled(false);
  SpriteRenderer* inactive = MakeSprite("Inactive", SolidSprite(50, 50, kGreen), Vector3(-1, 0.5f, 0));
  inactive->gameObject()->SetActive(false);
  engine->Step();

  auto frame = system->renderer().CaptureFrame();
  // World x 1 is pixel 100 + 50 = 150. The picture covers 12.5 pixels to each side, so 137.5 to
  // 162.5 across and 37.5 to 62.5 down: (140, 40) is inside and (130, 50) is not.
  EXPECT_EQ(PixelAt(*frame, 150, 50), kRed);  // world (1, 0)
  EXPECT_EQ(PixelAt(*frame, 140, 40), kRed);
  EXPECT_EQ(PixelAt(*frame, 130, 50), kBlue);  // outside its quarter-unit half width
  // Where the disabled sprite would be; the next pixel, (50, 25), is the inactive one's centre,
  // half a unit higher. Both must show the clear colour.
  EXPECT_EQ(PixelAt(*frame, 50, 50), kBlue);
  EXPECT_EQ(PixelAt(*frame, 50, 25), kBlue);
  EXPECT_EQ(system->lastDrawn().size(), 1u);
}

TEST_F(WorldTest, OnRequestScheduleDrawsOnlyWhenAsked) {
  MakeCamera(0, 0, 1, Color(0, 0, 1, 1));
  system->SetSchedule(RenderSchedule::OnRequest);
  // Later counts are relative to this value, so the test does not depend on what was presented
  // before.
  const std::uint64_t presented = system->renderer().frame();
  engine->RunFrames(3);
  EXPECT_EQ(system->renderer().frame(), presented);
  // What a requested frame shows is the state after the last frame.
  MakeSprite("Right", SolidSprite(50, 50, kRed), Vector3(1, 0, 0));
  engine->Step();
  // The step only advances the scene under this schedule; this call is what draws and presents.
  system->RenderFrame();
  EXPECT_EQ(system->renderer().frame(), presented + 1);
  auto frame = system->renderer().CaptureFrame();
  EXPECT_EQ(PixelAt(*frame, 150, 50), kRed);
  EXPECT_EQ(PixelAt(*frame, 50, 50), kBlue);

  system->SetSchedule(RenderSchedule::EveryFrame);
  engine->RunFrames(2);
  // One requested frame plus two automatic ones makes three.
  EXPECT_EQ(system->renderer().frame(), presented + 3);
}

TEST_F(WorldTest, DrawOrderIsLayerThenOrderThenDepthThenCreation) {
  MakeCamera();
  // Listed from back to front: a layer named later is drawn over the ones before it.
  SortingLayers::Set({"Background", "Default", "Front"});
  auto sprite = SolidSprite(10, 10, kRed);
  SpriteRenderer* front = MakeSprite("front layer", sprite, Vector3(0, 0, 5));
  front->sortingLayerName = "Front";
  SpriteRenderer* back = MakeSprite("background layer", sprite, Vector3(0, 0, -5));
  back->sortingLayerName = "Background";
  // A high order on a low layer, to show that the layer is compared first.
  back->sortingOrder = 100;
  SpriteRenderer* high = MakeSprite("order 2", sprite, Vector3(0, 0, 9));
  high->sortingOrder = 2;
  SpriteRenderer* far = MakeSprite("far", sprite, Vector3(0, 0, 3));
  SpriteRenderer* near_first = MakeSprite("near, made first", sprite, Vector3(0, 0, 1));
  SpriteRenderer* near_second = MakeSprite("near, made second", sprite, Vector3(0, 0, 1));
  SpriteRenderer* unknown = MakeSprite("unknown layer", sprite, Vector3(0, 0, 0));
  unknown->sortingLayerName = "Nowhere";  // sorts as Default
  unknown->sortingOrder = 1;

  const std::size_t since = Log::NextIndex();
  engine->Step();
  // Background comes first despite order 100. Within Default at the lowest order, z 3 is farther
  // from the camera than z 1 and is drawn before it, and the two at z 1 keep creation order.
  // Orders 1 and 2 follow, the latter in spite of its z of 9, and the Front layer ends the list.
  const std::vector<SpriteRenderer*> expected = {back, far, near_first, near_second, unknown, high, front};
  EXPECT_EQ(system->lastDrawn(), expected);
  engine->Step();
  int warnings = 0;
  // The comparison yields 0 or 1, so this counts matching entries over both frames.
  for (const auto& e : Log::Since(since)) warnings += e.text.find("Nowhere") != std::string::npos;
  EXPECT_EQ(warnings, 1);  // reported once, not every frame
}

// The render system keeps its list of renderers and sorts only when the order changed: every change below
// must still give the order a fresh sort of what the scene walk finds would give.
TEST_F(WorldTest, KeptOrderFollowsEveryChangeOfTheScene) {
  MakeCamera();
  auto sprite = SolidSprite(4, 4, kRed);
  std::vector<SpriteRenderer*> all;
  GameObject* parent = GameObject::Create("parent");
  for (int i = 0; i < 12; ++i) {
    // Order i % 3 and depth i % 4 pair up differently for all twelve sprites, so the starting
    // order mixes both keys and is far from creation order.
    all.push_back(MakeSprite("s", sprite, Vector3(0.1f * i, 0, static_cast<float>(i % 4))));
    all.back()->sortingOrder = i % 3;
  }
  // This one is later switched and moved only through its parent, so its activity and depth change
  // without a call on the renderer or its own object.
  all[5]->transform()->SetParent(parent->transform());
  // The reference answer, rebuilt from the scene at each call. Layers are not compared because no
  // sprite here sets one. The creation index settles all ties, so an unstable sort still gives a
  // single possible result.
  auto fresh = [&] {
    std::vector<WorldRenderer*> want;
    for (WorldRenderer* r : engine->FindObjectsByType<WorldRenderer>(Inactive::Exclude))
      if (r->enabled() && r->HasSomethingToDraw()) want.push_back(r);
    std::sort(want.begin(), want.end(), [](WorldRenderer* a, WorldRenderer* b) {
      if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
      const float za = a->transform()->position().z, zb = b->transform()->position().z;
      if (za != zb) return za > zb;
      return a->creationIndex() < b->creationIndex();
    });
    return want;
  };
  // The changes pile up, and the empty first one checks the starting order. The destroyed all[2]
  // stays in the vector but is not touched by any later change.
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] { all[0]->transform()->SetPosition(Vector3(0, 0, -3)); },  // a depth change
      [&] { all[7]->sortingOrder = -1; },
      [&] { all[3]->SetEnabled(false); },
      [&] { all[3]->SetEnabled(true); },
      [&] { parent->SetActive(false); },
      [&] { parent->transform()->SetPosition(Vector3(0, 0, 7)); },  // moves an inactive child's depth
      [&] { parent->SetActive(true); },
      [&] { all[9]->sprite = nullptr; },
      [&] { Destroy(all[2]->gameObject()); },
      [&] { all.push_back(MakeSprite("late", sprite, Vector3(0, 0, 2))); },
      [&] { all[11]->sortingOrder = 1; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    // Runs a whole frame before comparing, so an object passed to Destroy is gone from both the
    // drawn list and the reference.
    engine->Step();
    // Two views of the same order: what the frame really drew, and what the system gives when
    // asked directly.
    EXPECT_EQ(system->lastDrawnWorld(), fresh()) << "after change " << i;
    EXPECT_EQ(system->SortedWorld(), fresh()) << "after change " << i;
  }
}

TEST_F(WorldTest, LaterInOrderPaintsOverAndScaleTurnFlipAndTintApply) {
  MakeCamera();
  SpriteRenderer* under = MakeSprite("under", SolidSprite(100, 100, kRed), Vector3(0, 0, 0));
  under->sortingOrder = 1;
  SpriteRenderer* over = MakeSprite("over", SolidSprite(100, 100, Color32{255, 255, 255, 255}), Vector3(0, 0, 0));
  over->sortingOrder = 2;
  // The tint multiplies the picture's colours, so white times (0, 1, 0) comes out pure green.
  over->color = Color(0, 1, 0, 1);
  over->transform()->SetLocalScale(Vector3(0.5f, 0.5f, 1));  // half a unit square at the centre
  engine->Step();
  auto frame = system->renderer().CaptureFrame();
  // The green square is 25 pixels wide, 87.5 to 112.5; the red one below it is 50 wide, 75 to 125.
  // Pixel 80 therefore shows only red.
  EXPECT_EQ(PixelAt(*frame, 100, 50), kGreen);
  EXPECT_EQ(PixelAt(*frame, 80, 50), kRed);

  // A 2:1 picture with red left and green right; pivot on its left edge; turned a quarter and flipped.
  auto texture = std::make_shared<Texture>(100, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) texture->SetPixel32(x, y, x < 50 ? kRed : kGreen);
  auto halves = Sprite::Create(texture, Rect(0, 0, 100, 50), Vector2(0, 0.5f));
  // Both sprites cover the centre, so they are switched off to let the black background show
  // around the arm.
  under->SetEnabled(false);
  over->SetEnabled(false);
  SpriteRenderer* arm = MakeSprite("arm", halves, Vector3(0, 0, 0));
  // A quarter turn counter-clockwise: the picture, 1 unit long, now points up from the centre and
  // fills rows 0 to 50, the red half below row 25 and the green half above it.
  arm->transform()->SetEulerAngles(Vector3(0, 0, 90));
  engine->Step();
  frame = system->renderer().CaptureFrame();
  EXPECT_EQ(PixelAt(*frame, 100, 30), kRed);    // rises from the pivot: red near it,
  EXPECT_EQ(PixelAt(*frame, 100, 5), kGreen);   // green at the far end,
  EXPECT_EQ(PixelAt(*frame, 100, 70), kBlack);  // nothing below the pivot
  // The flip swaps the two halves inside the same rectangle. It does not mirror the sprite about
  // its pivot, so the arm still points up, as the bounds below confirm.
  arm->flipX = true;
  engine->Step();
  frame = system->renderer().CaptureFrame();
  EXPECT_EQ(PixelAt(*frame, 100, 30), kGreen);
  EXPECT_EQ(PixelAt(*frame, 100, 5), kRed);

  // The unturned size of 1 x 0.5 units becomes 0.5 wide and 1 high, standing on the pivot: x from
  // -0.25 to 0.25, y from 0 to 1.
  const Bounds box = arm->bounds();
  EXPECT_NEAR(box.min().x, -0.25f, 1e-4);
  EXPECT_NEAR(box.max().x, 0.25f, 1e-4);
  EXPECT_NEAR(box.min().y, 0.0f, 1e-4);
  EXPECT_NEAR(box.max().y, 1.0f, 1e-4);
  // The sprite stands at z 0, so a hit at z 7 shows that depth is ignored.
  EXPECT_TRUE(box.Contains2D(Vector3(0, 0.5f, 7)));
  EXPECT_FALSE(box.Contains2D(Vector3(0, -0.1f, 0)));
}

// The drawers are added out of order, at 10, the default and -5, so the call list proves sorting
// by the number and not by insertion. The one in the middle throws, and the one after it must
// still run.
TEST_F(WorldTest, OverlaysDrawAboveSpritesInOrderAndAFailureStaysInItsDrawer) {
  MakeCamera();
  MakeSprite("world", SolidSprite(200, 200, kRed), Vector3(0, 0, 0));
  std::vector<std::string> calls;
  system->AddOverlay(
      [&](Renderer& r) {
        calls.push_back("late");
        r.FillRect(Rect(0, 0, 50, 100), Color(0, 0, 1, 1));
      },
      10);
  // The returned id is the handle for taking this drawer off again.
  const int broken = system->AddOverlay([&](Renderer&) {
    calls.push_back("broken");
    throw std::runtime_error("no canvas");
  });
  system->AddOverlay(
      [&](Renderer& r) {
        calls.push_back("early");
        r.FillRect(Rect(0, 0, 100, 100), Color(0, 1, 0, 1));
      },
      -5);
  const std::size_t since = Log::NextIndex();
  engine->Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"early", "broken", "late"}));
  auto frame = system->renderer().CaptureFrame();
  // Blue covers x 0 to 50 and was drawn after green, which stays visible up to 100. The red sprite
  // spans 50 to 150, so at 140 nothing lies over it.
  EXPECT_EQ(PixelAt(*frame, 25, 50), kBlue);
  EXPECT_EQ(PixelAt(*frame, 75, 50), kGreen);
  EXPECT_EQ(PixelAt(*frame, 140, 50), kRed);
  bool logged = false;
  for (const auto& e : Log::Since(since))
    logged |= e.type == LogType::Exception && e.text.find("no canvas") != std::string::npos;
  EXPECT_TRUE(logged);

  system->RemoveOverlay(broken);
  calls.clear();
  engine->Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"early", "late"}));
  // Two steps, two presented frames: the exception did not cost the first one its presentation.
  EXPECT_EQ(system->renderer().frame(), 2u);
}

TEST_F(WorldTest, AnOverlayRemovedWhileDrawingIsNotDrawn) {
  // A drawer taken off is usually one whose owner is going away: it must not draw this frame either.
  int later = 0;
  int drawn = 0;
  // Captured by reference because the id is known only once the next call returns. Order 0 runs
  // before order 1, so the removal happens while the frame's overlays are being drawn and before
  // the second one's turn.
  system->AddOverlay([&](Renderer&) { system->RemoveOverlay(later); }, 0);
  later = system->AddOverlay([&](Renderer&) { ++drawn; }, 1);
  engine->Step();
  EXPECT_EQ(drawn, 0);
}

TEST_F(WorldTest, ARenderSystemGoneWhileAnotherEngineIsNewestLeavesNoDrawingBehind) {
  int drawn = 0;
  system->AddOverlay([&](Renderer&) { ++drawn; });
  engine->Step();
  // No camera exists in this test, so overlays are drawn without one. This also proves the drawer
  // was attached before the system goes away.
  ASSERT_EQ(drawn, 1);
  {
    Engine newer;  // the fixture's engine is no longer the current one while the drawing goes
    // The system has to detach from the engine it was built with, not from whichever engine is
    // current at this moment.
    system.reset();
  }
  engine->Step();  // would draw through the freed system
  EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace lumo
