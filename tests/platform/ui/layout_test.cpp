// Placement of UI rectangles: anchors and pivots, scale, the canvas scaler, layout groups, driver queries.
#include <cmath>

#include "ui_fixture.h"

namespace lumo::testing {
namespace {

void ExpectRect(const std::optional<Rect>& got, Rect want, const char* what) {
  ASSERT_TRUE(got.has_value()) << what;
  EXPECT_NEAR(got->x, want.x, 0.01) << what;
  EXPECT_NEAR(got->y, want.y, 0.01) << what;
  EXPECT_NEAR(got->width, want.width, 0.01) << what;
  EXPECT_NEAR(got->height, want.height, 0.01) << what;
}

TEST(CanvasScalerTest, ScaleFactorArithmetic) {
  struct Case {
    ScaleMode mode;
    ScreenMatchMode match;
    float matchValue;
    int w, h;
    float want;
  } cases[] = {
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 1280, 720, 1280.0f / 1920.0f},
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 2560, 1080, 1.0f},  // min(1.33, 1)
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 2560, 1080, 2560.0f / 1920.0f},
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 2560, 1080, 2560.0f / 1920.0f},
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 2560, 1080, 1.0f},
      // Halfway between the logarithms: sqrt(4/3 * 1).
      {ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 2560, 1080, std::sqrt(4.0f / 3.0f)},
      {ScaleMode::ConstantPixelSize, ScreenMatchMode::Expand, 0, 1280, 720, 2.0f},
  };
  Engine engine;
  GameObject* go = GameObject::CreateUI("Scaler");
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1920, 1080};
  scaler->scaleFactor = 2.0f;
  for (const Case& c : cases) {
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match;
    scaler->matchWidthOrHeight = c.matchValue;
    EXPECT_NEAR(scaler->ComputeScaleFactor(c.w, c.h), c.want, 1e-4) << c.w << "x" << c.h;
  }
  // A broken reference never gives a zero or infinite factor.
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {0, 0};
  EXPECT_EQ(scaler->ComputeScaleFactor(1280, 720), 1.0f);
}

using RectLayoutTest = UITest;

TEST_F(RectLayoutTest, AnchorsAndPivotsPlaceRectanglesInScreenPixels) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect screen;  // top-left origin on a 200 x 100 screen
  } cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {80, 40, 40, 20}},
      {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {30, 20}, {10, 70, 30, 20}},
      {{1, 1}, {1, 1}, {1, 1}, {-10, -5}, {30, 20}, {160, 5, 30, 20}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {10, 5, 180, 90}},  // stretch both ways
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 20}, {0, 10, 200, 20}},      // top strip
      {{0, 0}, {0, 1}, {0, 0.5f}, {5, 0}, {50, -40}, {5, 20, 50, 60}},       // left column
      {{0.5f, 0}, {0.5f, 0}, {1, 0}, {0, 0}, {20, 10}, {80, 90, 20, 10}},    // pivot 1 on x
  };
  Canvas* canvas = MakeCanvas();
  for (const Case& c : cases) {
    GameObject* go = GameObject::CreateUI("Child", canvas);
    RectTransform* rt = go->rectTransform();
    rt->SetAnchorMin(c.anchorMin);
    rt->SetAnchorMax(c.anchorMax);
    rt->SetPivot(c.pivot);
    rt->SetAnchoredPosition(c.position);
    rt->SetSizeDelta(c.size);
    ExpectRect(ScreenRectOf(go), c.screen, "case");
    DestroyImmediate(go);
  }
}

TEST_F(RectLayoutTest, NestedRectanglesFollowParentSizeAndScale) {
  Canvas* canvas = MakeCanvas();
  GameObject* parent = Box("Parent", canvas, 50, 20, 100, 60);
  GameObject* child = GameObject::CreateUI("Child", parent);
  child->rectTransform()->SetAnchorMin({0.5f, 0});
  child->rectTransform()->SetAnchorMax({1, 1});
  child->rectTransform()->SetSizeDelta({0, 0});
  ExpectRect(CanvasRectOf(child), {100, 20, 50, 60}, "right half");
  // Scaling the parent about its pivot (its lower-left corner) shrinks the child with it.
  parent->transform()->SetLocalScale({0.5f, 0.5f, 1});
  ExpectRect(CanvasRectOf(child), {75, 20, 25, 30}, "scaled");
  EXPECT_FALSE(ScreenRectOf(GameObject::CreateUI("Loose")).has_value());
}

TEST_F(RectLayoutTest, ScaledCanvasMapsReferenceUnitsToPixels) {
  Screen::SetSize(1280, 720);
  Canvas* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  scaler->screenMatchMode = ScreenMatchMode::Expand;
  EXPECT_NEAR(canvas->size().x, 1920, 0.01);
  EXPECT_NEAR(canvas->size().y, 1080, 0.01);
  GameObject* box = GameObject::CreateUI("Box", canvas);
  box->rectTransform()->SetSizeDelta({192, 108});
  ExpectRect(ScreenRectOf(box), {576, 324, 128, 72}, "centred");
  auto centre = ScreenCenterOf(box);
  ASSERT_TRUE(centre);
  EXPECT_NEAR(centre->x, 640, 0.01);
  EXPECT_NEAR(centre->y, 360, 0.01);
  // The canvas's own rectangle reads its size in canvas units after a frame.
  Frames(1);
  EXPECT_NEAR(canvas->gameObject()->rectTransform()->rect().width, 1920, 0.01);
}

using LayoutGroupTest = UITest;

TEST_F(LayoutGroupTest, HorizontalGroupDividesTheRowByDefault) {
  Canvas* canvas = MakeCanvas();
  GameObject* row = Box("Row", canvas, 0, 0, 200, 50);
  auto* group = row->AddComponent<HorizontalLayoutGroup>();
  group->padding = {10, 10, 10, 10};
  group->spacing = 5;
  GameObject* kids[3] = {Box("A", row, 0, 0, 5, 5), Box("B", row, 0, 0, 5, 5), Box("C", row, 0, 0, 5, 5)};
  GameObject* hidden = Box("Hidden", row, 0, 0, 5, 5);
  hidden->SetActive(false);
  UI::UpdateLayout();
  float w = (200 - 20 - 10) / 3.0f;
  for (int i = 0; i < 3; ++i) ExpectRect(CanvasRectOf(kids[i]), {10 + i * (w + 5), 10, w, 30}, kids[i]->name().c_str());
}

TEST_F(LayoutGroupTest, UncontrolledChildrenKeepSizeAndFollowAlignment) {
  Canvas* canvas = MakeCanvas();
  GameObject* row = Box("Row", canvas, 0, 0, 200, 50);
  auto* group = row->AddComponent<HorizontalLayoutGroup>();
  group->padding = {10, 10, 10, 10};
  group->spacing = 5;
  group->childControlWidth = group->childControlHeight = false;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  group->childAlignment = TextAnchor::MiddleCenter;
  GameObject* a = Box("A", row, 0, 0, 20, 10);
  GameObject* b = Box("B", row, 0, 0, 30, 10);
  UI::UpdateLayout();
  // 55 units of children in 180: 62.5 free on each side; 10 high in 30: centred.
  ExpectRect(CanvasRectOf(a), {72.5f, 20, 20, 10}, "A");
  ExpectRect(CanvasRectOf(b), {97.5f, 20, 30, 10}, "B");
}

TEST_F(LayoutGroupTest, VerticalGroupUsesPreferredAndFlexibleSizes) {
  Canvas* canvas = MakeCanvas();
  GameObject* column = Box("Column", canvas, 0, 0, 100, 100);
  auto* group = column->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  group->childForceExpandHeight = false;
  GameObject* fixed = Box("Fixed", column, 0, 0, 1, 1);
  fixed->AddComponent<LayoutElement>()->preferredHeight = 20;
  GameObject* grow = Box("Grow", column, 0, 0, 1, 1);
  auto* le = grow->AddComponent<LayoutElement>();
  le->preferredHeight = 10;
  le->flexibleHeight = 1;
  UI::UpdateLayout();
  // Top to bottom: 20 fixed, 10 gap, then the rest (70) to the flexible one.
  ExpectRect(CanvasRectOf(fixed), {0, 80, 100, 20}, "fixed");
  ExpectRect(CanvasRectOf(grow), {0, 0, 100, 70}, "grow");
  // Too little room: sizes shrink towards the minimums (0 here) in proportion.
  column->rectTransform()->SetSizeDelta({100, 25});
  UI::UpdateLayout();
  ExpectRect(CanvasRectOf(fixed), {0, 15, 100, 10}, "fixed shrunk");
  ExpectRect(CanvasRectOf(grow), {0, 0, 100, 5}, "grow shrunk");
}

// The layout over the kind's list of groups places every rectangle as the walk over every canvas tree does,
// pass by pass, while groups nest, wake in the opposite order of the tree, switch off and on, and move.
TEST_F(LayoutGroupTest, ListedGroupsPlaceAsTheFullWalk) {
  auto run = [&](bool full) {
    UI::SetFullLayout(full);
    std::vector<std::optional<Rect>> seen;
    engine = std::make_unique<Engine>();
    Canvas* canvas = MakeCanvas();
    GameObject* column = Box("Column", canvas, 0, 0, 180, 90);
    std::vector<GameObject*> rows, cells;
    std::vector<HorizontalLayoutGroup*> rowGroups;
    for (int r = 0; r < 3; ++r) {
      rows.push_back(Box("Row", column, 0, 0, 10, 10));
      // Inner groups wake before the outer one: the list's order is not the tree's.
      rowGroups.push_back(rows.back()->AddComponent<HorizontalLayoutGroup>());
      rowGroups.back()->spacing = 2;
      for (int c = 0; c <= r; ++c) {
        cells.push_back(Box("Cell", rows.back(), 0, 0, 5, 5));
        cells.back()->AddComponent<LayoutElement>()->preferredWidth = 10.0f * (c + 1);
      }
    }
    rowGroups[1]->childForceExpandWidth = false;
    auto* outer = column->AddComponent<VerticalLayoutGroup>();
    outer->padding = {4, 4, 4, 4};
    // A nested canvas of its own sorting holds a group too.
    GameObject* popup = Box("Popup", column, 0, 0, 60, 30);
    popup->AddComponent<Canvas>()->overrideSorting = true;
    auto* popupGroup = popup->AddComponent<HorizontalLayoutGroup>();
    cells.push_back(Box("PopupCell", popup, 0, 0, 5, 5));
    auto record = [&] {
      UI::UpdateLayout();
      for (GameObject* g : rows) seen.push_back(CanvasRectOf(g));
      for (GameObject* g : cells) seen.push_back(CanvasRectOf(g));
      seen.push_back(CanvasRectOf(popup));
    };
    record();
    record();
    rowGroups[0]->SetEnabled(false);
    rows[0]->rectTransform()->SetSizeDelta({30, 12});
    record();
    rows[2]->SetActive(false);
    record();
    rowGroups[0]->SetEnabled(true);
    rows[2]->SetActive(true);
    column->rectTransform()->SetSizeDelta({120, 60});
    record();
    popupGroup->padding = {1, 1, 1, 1};
    Frames(2);
    record();
    engine.reset();
    UI::SetFullLayout(false);
    return seen;
  };
  const auto listed = run(false);
  const auto full = run(true);
  ASSERT_EQ(listed.size(), full.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    ASSERT_TRUE(listed[i].has_value()) << i;
    ASSERT_TRUE(full[i].has_value()) << i;
    EXPECT_EQ(listed[i]->x, full[i]->x) << i;
    EXPECT_EQ(listed[i]->y, full[i]->y) << i;
    EXPECT_EQ(listed[i]->width, full[i]->width) << i;
    EXPECT_EQ(listed[i]->height, full[i]->height) << i;
  }
}

TEST_F(RectLayoutTest, TextOfReadsTextsAndInputFields) {
  Canvas* canvas = MakeCanvas();
  GameObject* label = GameObject::CreateUI("Label", canvas);
  label->AddComponent<Text>()->text = "Hello";
  GameObject* button = GameObject::CreateUI("Button", canvas);
  GameObject* caption = GameObject::CreateUI("Caption", button);
  caption->AddComponent<Text>()->text = "Play";
  GameObject* field = GameObject::CreateUI("Field", canvas);
  field->AddComponent<InputField>()->SetText("1234");
  EXPECT_EQ(TextOf(label), "Hello");
  EXPECT_EQ(TextOf(button), "Play");
  EXPECT_EQ(TextOf(field), "1234");
  EXPECT_FALSE(TextOf(GameObject::CreateUI("Empty")));
  EXPECT_FALSE(TextOf(nullptr));
}

}  // namespace
}  // namespace lumo::testing
