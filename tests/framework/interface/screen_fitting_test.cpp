// Screen fitting: the shape rule of the camera size, alignments against the camera and the safe area, and
// the safe-area container, on screens of every shape and through changes of size.
#include "framework/interface/screen_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "framework/foundation/kelo_boot.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

namespace kelo {
namespace {

using lumo::Camera;
using lumo::GameObject;
using lumo::Rect;
using lumo::Screen;
using lumo::Vector3;

// Gives each test a fresh screen, fresh foundation state and a new engine. Screen and foundation
// state live outside the engine, so they are reset on both sides of a test, or a size or safe area
// set in one would leak into the next.
class ScreenFittingTest : public lumo::testing::EngineFixture {
 protected:
  // The statics are reset before the engine is made, so that it starts from the default screen.
  void SetUp() override {
    EngineFixture::SetUp();
    Screen::Reset();
    ResetFoundationForTests();
    engine = MakeEngine();
  }
  void TearDown() override {
    // The engine goes first, while the state its objects may still use is in place; only then is
    // that state cleared.
    engine.reset();
    ResetFoundationForTests();
    Screen::Reset();
    EngineFixture::TearDown();
  }

  // A main camera at `at`, size `size`.
  Camera* MakeCamera(Vector3 at = {0, 0, -10}, float size = 5, const char* name = "Main Camera", bool tag = true) {
    // The name and the tag can be set apart because FindCamera looks at both, and its test needs
    // cameras that have only one of them.
    GameObject* go = GameObject::Create(name);
    if (tag) go->SetTag("MainCamera");
    go->transform()->SetPosition(at);
    auto* cam = go->AddComponent<Camera>();
    cam->orthographicSize = size;
    return cam;
  }

  std::unique_ptr<lumo::Engine> engine;
};

// ---------------------------------------------------------------------------------------------------------
// The shape rule
// ---------------------------------------------------------------------------------------------------------

TEST(SmartAspectRatioRule, ChoosesTheEntryOfEachShape) {
  // Choose takes the long side over the short one, rounds it to two decimals and walks the list to
  // the first entry whose ratio, cut to two decimals, is not above it. For 2340x1080 that is 2.17
  // against 13:6 = 2.16, so the first row gets 13:6; 2100x1000 gives 2.10, which fails 2.16 and
  // passes 37:18 at 2.05.
  struct Case {
    int w, h;
    std::optional<std::pair<int, int>> chosen;  // none: the camera stays
    const char* why;
  };
  const Case cases[] = {
      {2340, 1080, std::pair{13, 6}, "19.5:9 phone"},
      {1920, 1080, std::nullopt, "the design shape stops before the list"},
      {1920, 1200, std::pair{16, 10}, "16:10 tablet"},
      {1280, 1024, std::nullopt, "5:4 is narrower than every entry"},
      {1080, 1920, std::pair{16, 9}, "portrait: long over short, the list still walked"},
      {2100, 1000, std::pair{37, 18}, "13 / 6 is real division: 2.16, not 2"},
      {2052, 1000, std::pair{37, 18}, "h truncates: 37:18 is 2.05, not 2.06"},
      {1024, 768, std::pair{4, 3}, "4:3"},
      {0, 1080, std::nullopt, "a minimised window has no shape"},
      {1920, 0, std::nullopt, "a minimised window has no shape"},
  };
  const auto list = SmartAspectRatio::DefaultAspects();
  for (const Case& c : cases) {
    auto chosen = SmartAspectRatio::Choose(c.w, c.h, 16, 9, list);
    // This has to be an ASSERT: the code below reads both optionals, so a mismatch must end the
    // test here.
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.why;
    if (chosen) {
      EXPECT_EQ(chosen->x, c.chosen->first) << c.why;
      EXPECT_EQ(chosen->y, c.chosen->second) << c.why;
    }
  }
}

TEST(SmartAspectRatioRule, RoundsTiesToEven) {
  // r = 2.125 exactly: 212.5 halves to 212, so g = 2.12 passes 32:15 (2.13) and lands on 2:1. Rounding
  // half away from zero would give 2.13 and pick 32:15.
  const std::vector<Aspect> list = {{32, 15, 1}, {2, 1, 2}};
  // 2.125 has an exact binary form, so the tie is real and is not decided by float error.
  auto chosen = SmartAspectRatio::Choose(2125, 1000, 16, 9, list);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->x, 2);
}

// The half width in view at design size is 5 x 16/9 = 8.89. Type 2 divides it by the screen's own
// aspect: 8.89 / 1.6 = 5.56. Type 1 divides by the mean of the design and screen aspects: for
// 2340x1080 that is 8.89 / 1.97 = 4.51. Type 0 leaves the size alone.
TEST(SmartAspectRatioRule, SizesFollowTheType) {
  struct Case {
    int w, h;
    std::optional<float> size;
  };
  // Design size 5 at 16:9.
  const Case cases[] = {
      {2340, 1080, 16.0f / 9 * 5 / (2340.0f / 1080 + 0.5f * (16.0f / 9 - 2340.0f / 1080))},  // t 1: half way
      {1920, 1200, 16.0f / 9 * 5 / 1.6f},  // t 2: the design width stays in view
      {1920, 1080, std::nullopt},
      {1280, 1024, std::nullopt},
      {1080, 1920, std::nullopt},  // 16:9 has t 0
  };
  for (const Case& c : cases) {
    // No size comes back in two situations: no entry was chosen, or the chosen one has type 0. The
    // portrait row is the second kind, since Choose does give it 16:9.
    auto size = SmartAspectRatio::FitSize(5, c.w, c.h, 16, 9, SmartAspectRatio::DefaultAspects());
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.w << "x" << c.h;
    if (size) {
      EXPECT_NEAR(*size, *c.size, 1e-4) << c.w << "x" << c.h;
    }
  }
  // t 2 keeps the design width: 2 x size x aspect = 2 x 5 x 16/9.
  EXPECT_NEAR(2 * *SmartAspectRatio::FitSize(5, 1920, 1200, 16, 9, SmartAspectRatio::DefaultAspects()) * 1.6f,
              2 * 5 * 16.0f / 9, 1e-4);
}

// The allowed difference is the larger of 1e-6 times the greater magnitude and 8 times the
// smallest denormal. Near zero the first part vanishes, so the second alone decides.
TEST(SmartAspectRatioRule, ApproximatelyUsesTheSmallestDenormalNotEpsilon) {
  EXPECT_TRUE(SmartAspectRatio::Approximately(0.0f, 1e-45f));  // below 8 x 1.4e-45
  EXPECT_FALSE(SmartAspectRatio::Approximately(0.0f, 1e-43f));
  EXPECT_TRUE(SmartAspectRatio::Approximately(1.7777778f, 1.7777779f));  // within 1e-6 of the magnitude
  // The values are 1e-5 apart, ten times what is allowed at this magnitude.
  EXPECT_FALSE(SmartAspectRatio::Approximately(1.0f, 1.00001f));
}

TEST_F(ScreenFittingTest, TheComponentFitsOnceAndGoesAway) {
  Screen::SetSize(1920, 1200);
  Camera* cam = MakeCamera();
  auto* fit = cam->gameObject()->AddComponent<SmartAspectRatio>();
  (void)fit;
  // The fit is done while the component is being added: no frame has run yet. 8.89 / 1.6 gives
  // 5.56.
  EXPECT_NEAR(cam->orthographicSize, 16.0f / 9 * 5 / 1.6f, 1e-4);
  engine->Step();
  // The component removes itself within the first frame, so the later change of screen size finds
  // nothing that would react.
  EXPECT_EQ(cam->gameObject()->GetComponent<SmartAspectRatio>(), nullptr);
  Screen::SetSize(1024, 768);  // once gone, it no longer acts
  EXPECT_NEAR(cam->orthographicSize, 16.0f / 9 * 5 / 1.6f, 1e-4);
}

// ---------------------------------------------------------------------------------------------------------
// GetScreen
// ---------------------------------------------------------------------------------------------------------

TEST_F(ScreenFittingTest, FindCameraPrefersMainThenNamedThenFirst) {
  EXPECT_EQ(GetScreen::FindCamera(), nullptr);
  Camera* first = MakeCamera({0, 0, -10}, 5, "Other", false);
  engine->Step();
  EXPECT_EQ(GetScreen::FindCamera(), first);
  Camera* named = MakeCamera({0, 0, -10}, 5, "Main Camera", false);
  engine->Step();
  EXPECT_EQ(GetScreen::FindCamera(), named);
  Camera* tagged = MakeCamera({0, 0, -10}, 5, "Tagged", true);
  engine->Step();
  EXPECT_EQ(GetScreen::FindCamera(), tagged);
}

// orthographicSize is half the height of the view. At 2:1 the half width is 5 x 2 = 10, so around
// (1, 2) the view runs from -9 to 11 and from -3 to 7.
TEST_F(ScreenFittingTest, TheViewFollowsTheCamera) {
  Screen::SetSize(2000, 1000);
  MakeCamera({1, 2, -10}, 5);
  EXPECT_FLOAT_EQ(GetScreen::left(), -9);
  EXPECT_FLOAT_EQ(GetScreen::right(), 11);
  EXPECT_FLOAT_EQ(GetScreen::bottom(), -3);
  EXPECT_FLOAT_EQ(GetScreen::top(), 7);
  EXPECT_FLOAT_EQ(GetScreen::width(), 20);
  EXPECT_FLOAT_EQ(GetScreen::height(), 10);
  // The corner keeps the camera's own z and is not placed on the plane of the objects.
  EXPECT_FLOAT_EQ(GetScreen::MinWorld(GetScreen::FindCamera()).z, -10);
}

// ---------------------------------------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------------------------------------

TEST_F(ScreenFittingTest, AlignmentPerMode) {
  // For the edge and center modes the offset is in world units from that line: left gives -9 + 0.5
  // = -8.5. For centerRelative it is a fraction of the half extent: 1 + 10 x 0.5 = 6. With none
  // the axis keeps its position and the offset is ignored.
  Screen::SetSize(2000, 1000);
  MakeCamera({1, 2, -10}, 5);  // view x -9..11, y -3..7
  struct Case {
    HAlign h;
    VAlign v;
    bool relative;
    float x, y;
  };
  const Case cases[] = {
      {HAlign::left, VAlign::top, false, -8.5f, 6.5f},
      {HAlign::center, VAlign::center, false, 1.5f, 1.5f},
      {HAlign::right, VAlign::bottom, false, 11.5f, -3.5f},
      {HAlign::centerRelative, VAlign::centerRelative, false, 1 + 10 * 0.5f, 2 + 5 * -0.5f},
      {HAlign::left, VAlign::top, true, 1 + 10 * 0.5f, 2 + 5 * -0.5f},  // relative: both centerRelative
      {HAlign::none, VAlign::none, false, 3, 4},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("Pinned");
    go->transform()->SetPosition({3, 4, 7});
    auto* a = go->AddComponent<Alignment>();
    a->awakeApply = false;
    a->hAlign = c.h;
    a->vAlign = c.v;
    // The relative flag overrides both modes: a left and top alignment then lands where
    // centerRelative would put it.
    a->relative = c.relative;
    a->xOffset = 0.5f;
    a->yOffset = -0.5f;
    a->SetAlignment();
    Vector3 p = go->transform()->position();
    EXPECT_FLOAT_EQ(p.x, c.x) << static_cast<int>(c.h);
    EXPECT_FLOAT_EQ(p.y, c.y) << static_cast<int>(c.v);
    // Only x and y are aligned; z must survive, as it may decide the drawing order.
    EXPECT_FLOAT_EQ(p.z, 7);
  }
}

TEST_F(ScreenFittingTest, AlignmentReappliesWhenTheScreenChangesSize) {
  Screen::SetSize(1920, 1080);
  MakeCamera({0, 0, -10}, 5);
  GameObject* go = GameObject::Create("Pinned");
  auto* a = go->AddComponent<Alignment>();
  // The fields are set after AddComponent has returned, so the automatic apply in the first frame
  // is the one that uses them.
  a->awakeApply = false;
  a->hAlign = HAlign::right;
  a->xOffset = -1;
  engine->Step();  // applied before the first frame
  EXPECT_NEAR(go->transform()->position().x, 5 * 16.0f / 9 - 1, 1e-4);
  // No frame runs between the change of size and the check: the alignment is moved during SetSize.
  // The right edge is now 5 x 4/3 = 6.67, and the offset of -1 puts the object at 5.67.
  Screen::SetSize(1024, 768);
  EXPECT_NEAR(go->transform()->position().x, 5 * 4.0f / 3 - 1, 1e-4);
  Screen::SetSize(2560, 1080);
  EXPECT_NEAR(go->transform()->position().x, 5 * 2560.0f / 1080 - 1, 1e-4);
}

TEST_F(ScreenFittingTest, AnAlignmentNotYetAppliedWaitsForItsFirstApply) {
  Screen::SetSize(1920, 1080);
  MakeCamera();
  GameObject* go = GameObject::Create("Pinned");
  // Keeping the object inactive lets hAlign and awakeApply be set before the component wakes. On
  // an active object it could wake with its default fields.
  go->SetActive(false);  // set up before it wakes, as a scene's data would be
  go->transform()->SetPosition({2, 0, 0});
  auto* a = go->AddComponent<Alignment>();
  a->awakeApply = false;
  a->hAlign = HAlign::left;
  go->SetActive(true);
  // An apply at this point would move the object to the left edge, -5 x 4/3 = -6.67. The size
  // change has to pass it by until its first apply is done.
  Screen::SetSize(1024, 768);  // before Start: the design place stands
  EXPECT_FLOAT_EQ(go->transform()->position().x, 2);
}

TEST_F(ScreenFittingTest, GetRelativePositionRoundTrips) {
  Screen::SetSize(2000, 1000);
  MakeCamera({1, 2, -10}, 5);
  GameObject* go = GameObject::Create("Pinned");
  go->transform()->SetPosition({4, -1, 0});
  auto* a = go->AddComponent<Alignment>();
  a->hAlign = HAlign::left;
  a->vAlign = VAlign::bottom;
  // Turns the current position into fractions of the half extents around the camera: (4 - 1) / 10
  // = 0.3 and (-1 - 2) / 5 = -0.6. Both modes become centerRelative, since the offsets mean
  // nothing under the old ones.
  a->GetRelativePosition();
  EXPECT_EQ(a->hAlign, HAlign::centerRelative);
  EXPECT_EQ(a->vAlign, VAlign::centerRelative);
  EXPECT_FLOAT_EQ(a->xOffset, 0.3f);
  EXPECT_FLOAT_EQ(a->yOffset, -0.6f);
  // The object is moved away first, so the next checks pass only if SetAlignment rebuilds the
  // place from the offsets.
  go->transform()->SetPosition({0, 0, 0});
  a->SetAlignment();
  EXPECT_NEAR(go->transform()->position().x, 4, 1e-5);
  EXPECT_NEAR(go->transform()->position().y, -1, 1e-5);
  // A camera of size 0 has no half extent to divide by: the offsets are 0.
  GetScreen::FindCamera()->orthographicSize = 0;
  // The call above left both modes at centerRelative, so they are set back to edges to make this a
  // conversion from the start.
  a->hAlign = HAlign::left;
  a->vAlign = VAlign::top;
  a->GetRelativePosition();
  EXPECT_EQ(a->xOffset, 0);
  EXPECT_EQ(a->yOffset, 0);
}

TEST_F(ScreenFittingTest, WithoutACameraNothingMovesAndOneWarningIsGiven) {
  for (int i = 0; i < 3; ++i) {
    GameObject* go = GameObject::Create("Pinned");
    go->transform()->SetPosition({2, 3, 0});
    auto* a = go->AddComponent<Alignment>();
    a->hAlign = HAlign::left;
    a->SetAlignment();
    EXPECT_FLOAT_EQ(go->transform()->position().x, 2);
    GameObject::Create("Safe")->AddComponent<SafeAreaAlignment>()->hAlign = SafeHAlign::left;
  }
  // Three Alignment and three SafeAreaAlignment components were made, so the single warning is
  // shared by both kinds.
  EXPECT_EQ(CountLogged("no camera"), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Safe area
// ---------------------------------------------------------------------------------------------------------

TEST(SafeAreaAnchors, FollowTheAreaAndTheIgnoredAxes) {
  // An anchor is an edge of the area as a fraction of the screen: min x is 110 / 2400, and max x
  // is (110 + 2290) / 2400 = 1. An ignored axis spans 0 to 1 whatever the area is.
  struct Case {
    bool ignore_x, ignore_y;
    float min_x, min_y, max_x, max_y;
  };
  // A 2400 x 1080 phone, notch 110 px on the left, 50 px of home bar at the bottom (y up: from 50).
  const Rect area(110, 50, 2290, 1030);
  const Case cases[] = {
      {false, false, 110.0f / 2400, 50.0f / 1080, 1, 1},
      {true, false, 0, 50.0f / 1080, 1, 1},
      {false, true, 110.0f / 2400, 0, 1, 1},
      {true, true, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    auto a = SafeAreaContainer::AnchorsFor(area, 2400, 1080, c.ignore_x, c.ignore_y);
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(a->min.x, c.min_x);
    EXPECT_FLOAT_EQ(a->min.y, c.min_y);
    EXPECT_FLOAT_EQ(a->max.x, c.max_x);
    EXPECT_FLOAT_EQ(a->max.y, c.max_y);
  }
  // A screen without width or height gives no anchors, since there is nothing to divide by. The
  // next line shows that this holds even when both axes are ignored.
  EXPECT_FALSE(SafeAreaContainer::AnchorsFor(area, 0, 1080, false, false));
  EXPECT_FALSE(SafeAreaContainer::AnchorsFor(area, 2400, 0, true, true));
}

TEST_F(ScreenFittingTest, TheSafeAreaTurnsYUpOnceAndReachesTheWorld) {
  Screen::SetSize(2400, 1080);
  // The insets cut 110 px from the left and 50 px from the bottom. Measured upwards, the area
  // therefore starts at y 50; turned over twice, it would start at 0 again.
  Screen::SetSafeAreaInsets(Screen::Insets{110, 0, 0, 50});
  Rect up = SafeAreaContainer::SafeArea();
  EXPECT_FLOAT_EQ(up.x, 110);
  EXPECT_FLOAT_EQ(up.y, 50);
  EXPECT_FLOAT_EQ(up.width, 2290);
  EXPECT_FLOAT_EQ(up.height, 1030);
  // 1080 px over a view 10.8 units high makes 100 px a unit, so the screen spans -12 to 12 and the
  // 110 px inset moves the left edge by 1.1.
  MakeCamera({0, 0, -10}, 5.4f);  // 100 px a unit
  EXPECT_NEAR(SafeAreaContainer::left(), -12 + 1.1f, 1e-4);
  EXPECT_NEAR(SafeAreaContainer::bottom(), -5.4f + 0.5f, 1e-4);
  EXPECT_NEAR(SafeAreaContainer::right(), 12, 1e-4);
  EXPECT_NEAR(SafeAreaContainer::top(), 5.4f, 1e-4);
  EXPECT_NEAR(SafeAreaContainer::CenterSafeAreaWorld().x, (-10.9f + 12) / 2, 1e-4);

  GameObject* go = GameObject::Create("Edge");
  auto* a = go->AddComponent<SafeAreaAlignment>();
  a->hAlign = SafeHAlign::left;
  a->vAlign = SafeVAlign::bottom;
  a->xOffset = 1;
  a->yOffset = 1;
  a->SetAlignment();
  EXPECT_NEAR(go->transform()->position().x, -9.9f, 1e-4);
  EXPECT_NEAR(go->transform()->position().y, -3.9f, 1e-4);
  // There is no SetAlignment call after this one: the change of insets alone moves the object, to
  // -12 + 1 = -11.
  Screen::SetSafeAreaInsets(std::nullopt);  // the notch gone: it follows the screen's edge
  EXPECT_NEAR(go->transform()->position().x, -11, 1e-4);
  // With this off, the alignment uses the camera's edge instead of the safe area: 12 + 1 = 13.
  a->relativeSafeArea = false;
  a->hAlign = SafeHAlign::right;
  a->SetAlignment();
  EXPECT_NEAR(go->transform()->position().x, 13, 1e-4);
}

TEST_F(ScreenFittingTest, ContainerKeepsItsRectangleOnTheSafeArea) {
  Screen::SetSize(2400, 1080);
  GameObject* canvas = GameObject::CreateUI("Canvas");
  canvas->AddComponent<lumo::Canvas>();
  struct Case {
    bool ignore_x, ignore_y;
  };
  std::vector<SafeAreaContainer*> boxes;
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    GameObject* go = GameObject::CreateUI("SafeArea", canvas);
    // The boxes start stretched over the canvas, so on an ignored axis the anchor can be checked
    // to stay at 0.
    lumo::StretchToParent(go->rectTransform());
    auto* box = go->AddComponent<SafeAreaContainer>();
    box->ignoreX = c.ignore_x;
    box->ignoreY = c.ignore_y;
    boxes.push_back(box);
  }
  // This frame lets the containers settle on the full screen first, so the anchors checked later
  // come from the change of insets.
  engine->Step();
  Screen::SetSafeAreaInsets(Screen::Insets{110, 0, 0, 50});
  engine->Step();  // the change is applied in the frame it is seen
  auto anchors = [](SafeAreaContainer* b) { return b->container->anchorMin(); };
  EXPECT_FLOAT_EQ(anchors(boxes[0]).x, 110.0f / 2400);
  EXPECT_FLOAT_EQ(anchors(boxes[0]).y, 50.0f / 1080);
  EXPECT_FLOAT_EQ(anchors(boxes[1]).x, 0);
  EXPECT_FLOAT_EQ(anchors(boxes[1]).y, 50.0f / 1080);
  EXPECT_FLOAT_EQ(anchors(boxes[2]).x, 110.0f / 2400);
  EXPECT_FLOAT_EQ(anchors(boxes[2]).y, 0);
  // lastSafeArea is kept in pixels, while the anchors are fractions of the screen.
  EXPECT_FLOAT_EQ(boxes[0]->lastSafeArea.x, 110);
  // A new width with the same insets moves the fractions too.
  Screen::SetSize(1100, 1080);
  // The left edge is still at 110 px, but its fraction grows from 0.046 to 0.1. A container that
  // watched only that edge would keep the old anchors.
  engine->Step();
  EXPECT_FLOAT_EQ(anchors(boxes[0]).x, 110.0f / 1100);
}

TEST_F(ScreenFittingTest, AContainerWithoutARectangleSaysSo) {
  // Create, unlike CreateUI, gives the object no RectTransform. The message is logged while the
  // component is being added, before any frame runs, and it names the object.
  GameObject::Create("Plain")->AddComponent<SafeAreaContainer>();
  EXPECT_TRUE(Logged("Cannot apply safe area - no RectTransform found on Plain"));
}

TEST_F(ScreenFittingTest, ASafeAreaPartlyOffTheScreenIsClippedToIt) {
  Screen::SetSize(1920, 1080);
  // Each side is clipped by itself. Across, -40 to 2960 becomes 0 to 1920; down, 100 to 2100
  // becomes 100 to 1080, which leaves a height of 980.
  Screen::SetSafeArea(Rect(-40, 100, 3000, 2000));
  Rect a = Screen::safeArea();
  EXPECT_FLOAT_EQ(a.x, 0);
  EXPECT_FLOAT_EQ(a.y, 100);
  EXPECT_FLOAT_EQ(a.width, 1920);
  EXPECT_FLOAT_EQ(a.height, 980);
}

}  // namespace
}  // namespace kelo
