// Placement of UI rectangles: anchors and pivots, scale, the canvas scaler, layout groups, driver queries.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ui_fixture.h"

namespace lumo::testing {
namespace {

// The failed ASSERT leaves only this helper, so the calling test goes on with its next check. The
// helper compares plain numbers: the caller must give the expected rectangle in the space of the
// query, from the top left for ScreenRectOf and from the bottom left for CanvasRectOf.
void ExpectRect(const std::optional<Rect>& got, Rect want, const char* what) {
  ASSERT_TRUE(got.has_value()) << what;
  EXPECT_NEAR(got->x, want.x, 0.01) << what;
  EXPECT_NEAR(got->y, want.y, 0.01) << what;
  EXPECT_NEAR(got->width, want.width, 0.01) << what;
  EXPECT_NEAR(got->height, want.height, 0.01) << what;
}

TEST(CanvasScalerTest, ScaleFactorArithmetic) {
  // Against 1920 x 1080, a 2560 x 1080 screen has the ratios 1.333 for width and 1 for height.
  // Expand takes the smaller, Shrink the larger, and the match value blends from width at 0 to
  // height at 1. At 1280 x 720 both ratios are 0.667, so the mode makes no difference there.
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
  // This is a plain TEST without the UI fixture, so it makes its own engine before creating any
  // object.
  Engine engine;
  GameObject* go = GameObject::CreateUI("Scaler");
  auto* scaler = go->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1920, 1080};
  // Only the ConstantPixelSize case expects this 2. The other cases would come out wrong if the
  // factor leaked into the screen-size modes.
  scaler->scaleFactor = 2.0f;
  for (const Case& c : cases) {
    scaler->uiScaleMode = c.mode;
    scaler->screenMatchMode = c.match;
    scaler->matchWidthOrHeight = c.matchValue;
    EXPECT_NEAR(scaler->ComputeScaleFactor(c.w, c.h), c.want, 1e-4) << c.w << "x" << c.h;
  }
  // A broken reference never gives a zero or infinite factor.
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // Dividing by a zero reference would give infinity, so the scaler has to fall back to 1.
  scaler->referenceResolution = {0, 0};
  EXPECT_EQ(scaler->ComputeScaleFactor(1280, 720), 1.0f);
}

using RectLayoutTest = UITest;

TEST_F(RectLayoutTest, AnchorsAndPivotsPlaceRectanglesInScreenPixels) {
  // The size is the anchor span times the parent size plus the size delta, and the pivot point
  // sits at the anchor point plus the position. Third case: the pivot lands at (200 - 10, 100 - 5)
  // = (190, 95) from the bottom left, and with pivot (1, 1) and size 30 x 20 the left edge is 160
  // and the top is 100 - 95 = 5. Sixth case: height 100 - 40 = 60 around the middle, so the top is
  // at 20.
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
    // No layout or frame runs between the setters and this query, so the rectangle has to follow
    // from the current anchor values at once.
    ExpectRect(ScreenRectOf(go), c.screen, "case");
    // Removes the child right away, so each case is measured on a canvas without leftovers from
    // the one before.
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
  // The parent is 100 x 60 at (50, 20). Anchors from 0.5 to 1 on x with no size delta give a width
  // of 50 starting at 50 + 50 = 100, and the full height of 60.
  ExpectRect(CanvasRectOf(child), {100, 20, 50, 60}, "right half");
  // Scaling the parent about its pivot (its lower-left corner) shrinks the child with it.
  parent->transform()->SetLocalScale({0.5f, 0.5f, 1});
  // The child's offset of 50 inside the parent halves to 25, so x = 50 + 25 = 75, and its size
  // halves to 25 x 30. The y stays at 20 because the child starts at the parent's bottom edge.
  ExpectRect(CanvasRectOf(child), {75, 20, 25, 30}, "scaled");
  // An object without a canvas above it has no place on the screen, so the query returns no value
  // instead of a zero rectangle.
  EXPECT_FALSE(ScreenRectOf(GameObject::CreateUI("Loose")).has_value());
}

TEST_F(RectLayoutTest, ScaledCanvasMapsReferenceUnitsToPixels) {
  Screen::SetSize(1280, 720);
  Canvas* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  scaler->screenMatchMode = ScreenMatchMode::Expand;
  // The factor is 1280 / 1920 = 2/3, and 1280 / (2/3) = 1920 units. It is read before any frame
  // has run, so the size must be worked out when asked for.
  EXPECT_NEAR(canvas->size().x, 1920, 0.01);
  EXPECT_NEAR(canvas->size().y, 1080, 0.01);
  GameObject* box = GameObject::CreateUI("Box", canvas);
  box->rectTransform()->SetSizeDelta({192, 108});
  // 192 x 108 units times 2/3 are 128 x 72 pixels. Centred on the screen that gives (1280 - 128) /
  // 2 = 576 and (720 - 72) / 2 = 324.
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
  // An inactive child must take neither a share of the width nor a gap. If it counted, the row
  // would be divided by four with three gaps.
  hidden->SetActive(false);
  UI::UpdateLayout();
  // The row loses 20 units to padding and 10 to two gaps, which leaves 170 / 3 = 56.67 for each
  // child. The height is 50 - 20 = 30. The 5 x 5 the children were made with plays no part, since
  // the group controls both axes by default.
  float w = (200 - 20 - 10) / 3.0f;
  for (int i = 0; i < 3; ++i) ExpectRect(CanvasRectOf(kids[i]), {10 + i * (w + 5), 10, w, 30}, kids[i]->name().c_str());
}

TEST_F(LayoutGroupTest, UncontrolledChildrenKeepSizeAndFollowAlignment) {
  Canvas* canvas = MakeCanvas();
  GameObject* row = Box("Row", canvas, 0, 0, 200, 50);
  auto* group = row->AddComponent<HorizontalLayoutGroup>();
  group->padding = {10, 10, 10, 10};
  group->spacing = 5;
  // With control and expansion both off, the group only moves its children: their own sizes count
  // towards the total, and the free space goes to the alignment.
  group->childControlWidth = group->childControlHeight = false;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  group->childAlignment = TextAnchor::MiddleCenter;
  GameObject* a = Box("A", row, 0, 0, 20, 10);
  GameObject* b = Box("B", row, 0, 0, 30, 10);
  UI::UpdateLayout();
  // 55 units of children in 180: 62.5 free on each side; 10 high in 30: centred.
  ExpectRect(CanvasRectOf(a), {72.5f, 20, 20, 10}, "A");
  // A starts at 10 + 62.5 = 72.5, and B follows after A's 20 units and the gap of 5, at 97.5.
  // Vertically the padding of 10 plus half of the free 20 gives 20 for both.
  ExpectRect(CanvasRectOf(b), {97.5f, 20, 30, 10}, "B");
}

TEST_F(LayoutGroupTest, VerticalGroupUsesPreferredAndFlexibleSizes) {
  Canvas* canvas = MakeCanvas();
  GameObject* column = Box("Column", canvas, 0, 0, 100, 100);
  auto* group = column->AddComponent<VerticalLayoutGroup>();
  group->spacing = 10;
  // With forced expansion off, spare height goes only to children with a flexible size. Otherwise
  // the fixed child would grow too.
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
  // The preferred heights and the gap take 20 + 10 + 10 = 40 of the 100 units. The spare 60 all go
  // to the flexible child, which ends at 10 + 60 = 70.
  ExpectRect(CanvasRectOf(grow), {0, 0, 100, 70}, "grow");
  // Too little room: sizes shrink towards the minimums (0 here) in proportion.
  column->rectTransform()->SetSizeDelta({100, 25});
  UI::UpdateLayout();
  // 25 units less the gap of 10 leave 15 for a preferred total of 30, so each child gets half of
  // its preferred height: 10 and 5. The first child still lies on top, starting at 5 + 10 = 15.
  // The flexible size has no effect when there is nothing to spare.
  ExpectRect(CanvasRectOf(fixed), {0, 15, 100, 10}, "fixed shrunk");
  ExpectRect(CanvasRectOf(grow), {0, 0, 100, 5}, "grow shrunk");
}

// The layout over the kind's list of groups places every rectangle as the walk over every canvas tree does,
// pass by pass, while groups nest, wake in the opposite order of the tree, switch off and on, and move.
TEST_F(LayoutGroupTest, ListedGroupsPlaceAsTheFullWalk) {
  // Plays one fixed script in the chosen layout mode and returns the rectangles seen along the
  // way. Both runs must take the same steps in the same order, because the results are compared by
  // index.
  auto run = [&](bool full) {
    UI::SetFullLayout(full);
    std::vector<std::optional<Rect>> seen;
    // A new engine per run means the second run starts without objects or layout state left by the
    // first.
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
      // The rows get one, two and three cells with preferred widths of 10, 20 and 30, so no two
      // rows divide their width alike and a mix-up between groups becomes visible.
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
    // Each call runs one layout and adds 11 rectangles: three rows, six cells plus the popup's
    // cell, and the popup. With six calls a run yields 66, so index i belongs to layout i / 11.
    auto record = [&] {
      UI::UpdateLayout();
      for (GameObject* g : rows) seen.push_back(CanvasRectOf(g));
      for (GameObject* g : cells) seen.push_back(CanvasRectOf(g));
      seen.push_back(CanvasRectOf(popup));
    };
    record();
    // Recorded again with nothing changed, so a mode that needs a second pass to settle, or that
    // skips work too early, differs here.
    record();
    rowGroups[0]->SetEnabled(false);
    rows[0]->rectTransform()->SetSizeDelta({30, 12});
    record();
    // The hidden row and its cells are still recorded, and the checks below require a rectangle
    // for them too. Hiding must not make the query come back empty.
    rows[2]->SetActive(false);
    record();
    rowGroups[0]->SetEnabled(true);
    rows[2]->SetActive(true);
    column->rectTransform()->SetSizeDelta({120, 60});
    record();
    popupGroup->padding = {1, 1, 1, 1};
    // Lets whole frames pick up the padding change before the explicit layout, so the path through
    // the frame loop is compared as well.
    Frames(2);
    record();
    // The object pointers above are not used after this. Only the copied rectangles leave the
    // lambda.
    engine.reset();
    // The mode is set by a static call and outlives the engine, so it has to be put back or later
    // tests would run with the full walk.
    UI::SetFullLayout(false);
    return seen;
  };
  const auto listed = run(false);
  const auto full = run(true);
  ASSERT_EQ(listed.size(), full.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    ASSERT_TRUE(listed[i].has_value()) << i;
    ASSERT_TRUE(full[i].has_value()) << i;
    // Exact equality on purpose: both modes should do the same arithmetic on the same inputs, so
    // even a rounding difference means that they took different steps.
    EXPECT_EQ(listed[i]->x, full[i]->x) << i;
    EXPECT_EQ(listed[i]->y, full[i]->y) << i;
    EXPECT_EQ(listed[i]->width, full[i]->width) << i;
    EXPECT_EQ(listed[i]->height, full[i]->height) << i;
  }
}

// Every kind of change that can move a group's result, made under a canvas at rest, gives the same
// rectangles with the change tracking as with the full walk, on the layout after the change and the next.
TEST_F(LayoutGroupTest, EveryKindOfChangeUnderACanvasAtRestLaysOutAsTheFullWalk) {
  // Pointers to the parts of the scene that the changes act on. They belong to the engine of one
  // run, so a World must not be used after that engine is reset.
  struct World {
    Canvas* canvas;
    Canvas* bare;  // a canvas without groups
    CanvasScaler* scaler;
    GameObject *column, *row, *loose, *spare, *spareCell, *plain;
    GameObject *cells[3], *kept;
    HorizontalLayoutGroup* rowGroup;
    VerticalLayoutGroup* columnGroup;
    HorizontalLayoutGroup* looseGroup;
    LayoutElement* element;
    Text* text;
    Image* image;
    std::vector<GameObject*> watched;
  };
  // The two textures differ in both width and height, so exchanging the sprite changes the size
  // the image cell asks for.
  auto texture = std::make_shared<Texture>(24, 12);
  auto otherTexture = std::make_shared<Texture>(40, 8);
  // A column stretched over the canvas (the screen size feeds it) holding a controlled row of cells (one
  // with a layout element, a text, a picture) and an uncontrolled row whose child stretches over it.
  auto build = [&] {
    World w;
    w.canvas = MakeCanvas();
    w.scaler = w.canvas->gameObject()->AddComponent<CanvasScaler>();
    w.column = GameObject::CreateUI("Column", w.canvas);
    // Stretched with an inset of 5, the column gets its size from the canvas. A change of screen
    // size or scale therefore has to pass through it to every row below.
    StretchToParent(w.column->rectTransform(), {5, 5});
    w.columnGroup = w.column->AddComponent<VerticalLayoutGroup>();
    w.columnGroup->spacing = 3;
    w.row = Box("Row", w.column, 0, 0, 10, 10);
    w.rowGroup = w.row->AddComponent<HorizontalLayoutGroup>();
    // Without forced expansion the row's widths depend on what each cell prefers, so changes to
    // the element, the text or the sprite can move the neighbours too.
    w.rowGroup->childForceExpandWidth = false;
    for (int i = 0; i < 3; ++i) w.cells[i] = Box("Cell", w.row, 0, 0, 5, 5);
    w.element = w.cells[0]->AddComponent<LayoutElement>();
    w.element->preferredWidth = 30;
    w.text = w.cells[1]->AddComponent<Text>();
    w.text->text = "Hello";
    w.text->fontSize = 12;
    w.image = w.cells[2]->AddComponent<Image>();
    w.image->sprite = Sprite::Create(texture);
    w.loose = Box("Loose", w.column, 0, 0, 40, 20);
    w.looseGroup = w.loose->AddComponent<HorizontalLayoutGroup>();
    // The group leaves its child's size alone, so the stretched child can follow the row's own
    // rectangle. This covers a result that depends on a parent's size rather than on a group.
    w.looseGroup->childControlWidth = w.looseGroup->childControlHeight = false;
    w.kept = GameObject::CreateUI("Kept", w.loose);
    StretchToParent(w.kept->rectTransform(), {2, 2});
    // Made with Create, so it starts as an ordinary object without a rectangle and outside any
    // canvas. One of the changes turns it into a cell.
    w.plain = GameObject::Create("Plain");
    w.bare = MakeCanvas("Bare");
    // At a factor of 0.5 the 200 x 100 screen is 400 x 200 units here, so an object moved over
    // from this canvas comes from a differently scaled space.
    w.bare->gameObject()->AddComponent<CanvasScaler>()->scaleFactor = 0.5f;
    // A row of its own on the other canvas, with a cell.
    w.spare = Box("Spare", w.bare, 0, 0, 12, 12);
    w.spare->AddComponent<HorizontalLayoutGroup>();
    w.spareCell = Box("SpareCell", w.spare, 0, 0, 5, 5);
    // The order fixes the index printed on failure. Each pass records these twelve and then the
    // two canvas rectangles, 14 in all, so index 16 is the third entry, the row, in the second
    // pass.
    w.watched = {w.canvas->gameObject(),
                 w.column,
                 w.row,
                 w.cells[0],
                 w.cells[1],
                 w.cells[2],
                 w.loose,
                 w.kept,
                 w.spare,
                 w.plain,
                 w.bare->gameObject(),
                 w.spareCell};
    return w;
  };
  // One row per kind of change. The name appears in each failure message, and the function gets a
  // freshly built scene, so changes do not add up. A new property that can affect layout needs a
  // row here to be compared.
  struct Change {
    const char* what;
    std::function<void(World&)> make;
  } changes[] = {
      {"nothing", [](World&) {}},
      {"anchor of a placed cell",
       [](World& w) {
         w.cells[0]->rectTransform()->SetAnchorMax({1, 1});
       }},
      {"pivot of a placed cell",
       [](World& w) {
         w.cells[1]->rectTransform()->SetPivot({1, 0});
       }},
      {"position of a placed cell",
       [](World& w) {
         w.cells[2]->rectTransform()->SetAnchoredPosition({7, 7});
       }},
      {"local position of a placed cell",
       [](World& w) {
         // Goes through the transform instead of the anchored position used in the change before,
         // so both ways of moving a cell have to be noticed.
         w.cells[2]->transform()->SetLocalPosition({3, 4, 0});
       }},
      {"size of the uncontrolled row",
       [](World& w) {
         w.loose->rectTransform()->SetSizeDelta({60, 25});
       }},
      {"size along one axis",
       [](World& w) { w.loose->rectTransform()->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 70); }},
      {"offsets of the column",
       [](World& w) {
         w.column->rectTransform()->SetOffsetMin({20, 10});
       }},
      {"offsets of the stretched child",
       [](World& w) {
         w.kept->rectTransform()->SetOffsetMax({-6, -1});
       }},
      {"scale of a cell",
       [](World& w) {
         w.cells[0]->transform()->SetLocalScale({2, 2, 1});
       }},
      {"a cell reordered", [](World& w) { w.cells[2]->transform()->SetAsFirstSibling(); }},
      {"a row reordered", [](World& w) { w.loose->transform()->SetSiblingIndex(0); }},
      {"an object moved in", [](World& w) { w.spare->transform()->SetParent(w.row->transform()); }},
      {"a row changed, then moved in under a cell",
       [](World& w) {
         // Resized and then moved with no layout in between, so the pending change travels with
         // the object from one canvas to the other and must not be lost on the way.
         w.spareCell->rectTransform()->SetSizeDelta({3, 3});
         w.spare->transform()->SetParent(w.kept->transform(), ParentMode::KeepLocal);
       }},
      {"a cell moved out", [](World& w) { w.cells[0]->transform()->SetParent(nullptr); }},
      {"a cell moved across", [](World& w) { w.cells[1]->transform()->SetParent(w.loose->transform()); }},
      {"a new cell", [](World& w) { Box("New", w.row, 0, 0, 9, 9); }},
      {"a new cell as made", [](World& w) { GameObject::CreateUI("New", w.row); }},
      {"a plain object turned into a cell",
       [](World& w) {
         // Parented first and given its rectangle afterwards, so it becomes a cell while already
         // in the row. Noticing only the change of parent would not be enough.
         w.plain->transform()->SetParent(w.row->transform());
         w.plain->AddRectTransform();
       }},
      {"a cell hidden", [](World& w) { w.cells[1]->SetActive(false); }},
      {"a row hidden", [](World& w) { w.loose->SetActive(false); }},
      {"a group switched off", [](World& w) { w.rowGroup->SetEnabled(false); }},
      {"the outer group switched off", [](World& w) { w.columnGroup->SetEnabled(false); }},
      {"a layout element switched off", [](World& w) { w.element->SetEnabled(false); }},
      {"a graphic switched off", [](World& w) { w.image->SetEnabled(false); }},
      {"a layout element added", [](World& w) { w.cells[2]->AddComponent<LayoutElement>()->minWidth = 50; }},
      {"a layout element destroyed", [](World& w) { DestroyImmediate(w.element); }},
      {"a cell destroyed", [](World& w) { DestroyImmediate(w.cells[1]); }},
      {"a group added", [](World& w) { w.kept->AddComponent<VerticalLayoutGroup>(); }},
      {"a group destroyed", [](World& w) { DestroyImmediate(w.rowGroup); }},
      {"a layout element's size", [](World& w) { w.element->preferredWidth = 44; }},
      {"a layout element ignoring layout", [](World& w) { w.element->ignoreLayout = true; }},
      {"a group's spacing", [](World& w) { w.rowGroup->spacing = 9; }},
      {"a group's padding",
       [](World& w) {
         // Assigned as a member, without a Set call or an added or removed object, and still it
         // has to show up in the very next layout.
         w.columnGroup->padding = {1, 2, 3, 4};
       }},
      {"a group's alignment", [](World& w) { w.looseGroup->childAlignment = TextAnchor::LowerRight; }},
      {"a group's control", [](World& w) { w.looseGroup->childControlWidth = true; }},
      {"a group's expansion", [](World& w) { w.rowGroup->childForceExpandWidth = true; }},
      {"a text's words", [](World& w) { w.text->text = "Hello there, friend"; }},
      {"a text's font size", [](World& w) { w.text->fontSize = 30; }},
      {"an image's sprite", [&](World& w) { w.image->sprite = Sprite::Create(otherTexture); }},
      {"the screen size", [](World&) { Screen::SetSize(300, 160); }},
      {"the scaler's factor", [](World& w) { w.scaler->scaleFactor = 2; }},
      {"the scaler switched off",
       [](World& w) {
         // Both steps happen before the next layout, so no layout ever sees the factor of 2 on an
         // enabled scaler.
         w.scaler->scaleFactor = 2;
         w.scaler->SetEnabled(false);
       }},
      {"the canvas's own rectangle",
       [](World& w) {
         // The canvas supplies its own size, so this value competes with it. The canvas rectangles
         // recorded at the end of each pass show how both modes settle that.
         w.canvas->gameObject()->rectTransform()->SetSizeDelta({1, 1});
       }},
      {"a bare canvas's own rectangle",
       [](World& w) {
         w.bare->gameObject()->rectTransform()->SetPivot({0, 0});
       }},
      {"a bare canvas's scaler", [](World& w) { w.bare->GetComponent<CanvasScaler>()->scaleFactor = 4; }},
      {"the canvas nested under another",
       [&](World& w) { w.canvas->transform()->SetParent(MakeCanvas("Outer")->transform()); }},
  };
  for (const Change& change : changes) {
    // Builds the scene, brings it to rest, makes the change and records two layouts. Running it
    // once per mode for each change keeps the two histories identical except for the mode.
    auto run = [&](bool full) {
      UI::SetFullLayout(full);
      // The screen size is set by a static call and one of the changes alters it, so each run must
      // start by putting it back to 200 x 100.
      Screen::SetSize(200, 100);
      engine = MakeEngine();
      RendererOptions options;
      options.output = RenderOutput::Offscreen;
      options.width = 200;
      options.height = 100;
      Renderer renderer(options);
      RenderSystem system(*engine, renderer);
      World w = build();
      // A first layout moves what a second one reads; the third moves nothing: at rest from here.
      for (int i = 0; i < 4; ++i) UI::UpdateLayout();
      change.make(w);
      std::vector<std::optional<Rect>> seen;
      // The second pass catches effects that arrive one layout late, as well as a tracker that
      // goes back to rest before everything has settled.
      for (int pass = 0; pass < 2; ++pass) {
        UI::UpdateLayout();
        // Some changes destroy a watched object. It is entered as an empty value rather than left
        // out, which keeps the later indices the same in both runs.
        for (GameObject* g : w.watched) seen.push_back(g->IsAlive() ? CanvasRectOf(g) : std::nullopt);
        // Read from the transform itself, because the canvas writes its own size there and the
        // change may have overwritten it.
        seen.push_back(w.canvas->gameObject()->rectTransform()->rect());
        seen.push_back(w.bare->gameObject()->rectTransform()->rect());
      }
      engine.reset();
      UI::SetFullLayout(false);
      return seen;
    };
    const auto tracked = run(false);
    const auto full = run(true);
    ASSERT_EQ(tracked.size(), full.size()) << change.what;
    for (std::size_t i = 0; i < tracked.size(); ++i) {
      // Empty is a valid result, for example for the plain object outside any canvas, but both
      // modes must agree on it. A mismatch ends the whole test here, since reading the missing
      // side next would be undefined.
      ASSERT_EQ(tracked[i].has_value(), full[i].has_value()) << change.what << " " << i;
      if (!tracked[i]) continue;
      EXPECT_EQ(tracked[i]->x, full[i]->x) << change.what << " " << i;
      EXPECT_EQ(tracked[i]->y, full[i]->y) << change.what << " " << i;
      EXPECT_EQ(tracked[i]->width, full[i]->width) << change.what << " " << i;
      EXPECT_EQ(tracked[i]->height, full[i]->height) << change.what << " " << i;
    }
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
  // The button has no text of its own, so the answer comes from the caption below it.
  EXPECT_EQ(TextOf(button), "Play");
  EXPECT_EQ(TextOf(field), "1234");
  EXPECT_FALSE(TextOf(GameObject::CreateUI("Empty")));
  // Both an object without any text and a null object give an empty result, so callers need not
  // check for null first but must check the result.
  EXPECT_FALSE(TextOf(nullptr));
}

}  // namespace
}  // namespace lumo::testing
