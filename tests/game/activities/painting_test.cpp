// The painting game: where the brush lands, the band a fast drag leaves, what counts as painted, when a
// page is done, and the eight pages of "Lac" ending in the final scene, also with its pictures missing.
#include <algorithm>

#include "game/activities/painting_scene.h"
#include "level_fixture.h"
#include "platform/render.h"

namespace game::testing {
namespace {

// The layer tests count in these pixels, and the last valid column and row are 255 and 191. At()
// is built on the same size, so changing one means changing the other.
constexpr int kW = 256;
constexpr int kH = 192;

// One painting area at the origin, 2.56 x 1.92 world units, so a layer pixel is 0.01 units.
class PaintingTest : public LevelTest {
 protected:
  void SetUp() override {
    // An empty scene to return to, so that a test can ask for a new area several times, as the
    // loops below do.
    LevelTest::SetUp();
    engine->AddScene("Blank", [] {});
  }
  // A fresh scene with only the area in it.
  ::Test::Test2& Area(std::shared_ptr<lumo::Texture> fon = Opaque(), lumo::Vector2 collider = {2.56f, 1.92f},
                      ::Test::TypeMode mode = ::Test::TypeMode::easy) {
    lumo::SceneManager::LoadScene("Blank");
    engine->Step();
    lumo::GameObject* area = lumo::GameObject::Create("PaintingArea");
    area->AddComponent<lumo::SpriteRenderer>();
    area->AddComponent<lumo::BoxCollider2D>()->SetSize(collider);
    auto* painter = area->AddComponent<::Test::Test2>();
    // The reference and the mode go in before the Step below, because the first page is set up
    // from them there.
    painter->Fon = std::move(fon);
    painter->mode = mode;
    engine->Step();  // Start: the first page
    return *painter;
  }
  static std::shared_ptr<lumo::Texture> Opaque() {
    auto t = std::make_shared<lumo::Texture>(kW, kH);
    t->Fill({200, 90, 60, 255});
    return t;
  }
  // The world point of layer pixel (x, y): the brush lands exactly there.
  static lumo::Vector2 At(double x, double y) {
    // World -1.28 is pixel -1, not pixel 0, hence the + 1. Pixel (0, 0) is at (-1.27, -0.95), and
    // pixel (50, 100) is at (-0.77, 0.05).
    return {static_cast<float>(-1.28 + (x + 1) * 0.01), static_cast<float>(-0.96 + (y + 1) * 0.01)};
  }
  static int Alpha(const ::Test::Test2& p, int x, int y) { return p.texture->GetPixel32(x, y).a; }
  // Counts the layer itself, independently of the painter's own counter, so comparing the two
  // shows a pixel counted twice or missed.
  static int Visible(const ::Test::Test2& p) {
    const auto& pixels = p.texture->GetPixels32();
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](lumo::Color32 c) { return c.a > 0; }));
  }
  // Rubs the whole layer in rows 30 pixels apart, pressing, dragging in 37-pixel jumps and letting go.
  static void RubAll(::Test::Test2& p) {
    // Rows run 5, 35, ... 185, then 215, which is cut to 191 so that the top edge is rubbed too.
    // Columns run 35, 72, ... 220, then 257, cut to 256, one past the last column. Both loops stop
    // as soon as the page is no longer active.
    for (int y = 5; y < kH + 30 && p.isActive; y += 30) {
      p.PaintAt(At(-2, std::min(y, kH - 1)), false);
      for (int x = 35; x < kW + 37 && p.isActive; x += 37) p.PaintAt(At(std::min(x, kW), std::min(y, kH - 1)), true);
      p.Release();
    }
  }
};

TEST_F(PaintingTest, APressOnTheLeftEdgeLandsAtMinusOneAndPaintsColumnZero) {
  ::Test::Test2& p = Area();
  ASSERT_EQ(p.countResultPixels, kW * kH);
  // The collider's left edge is world -1.28, which falls one pixel left of column 0. The click
  // point keeps that -1, while the start of the painted square is held at 0.
  p.PaintAt({-1.28f, 0.0f}, false);
  EXPECT_EQ(p.mouseClickPositonPoint.x, -1);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(Alpha(p, 0, p.y), 255);
  EXPECT_EQ(p.texture->GetPixel32(0, p.y), (lumo::Color32{200, 90, 60, 255})) << "the reference colour";
  EXPECT_EQ(Alpha(p, 19, p.y), 255);
  EXPECT_EQ(Alpha(p, 20, p.y), 0) << "the square's upper ends are exclusive";
  // The right and top edges are reachable too.
  p.PaintAt({1.30f, 0.97f}, false);
  // The press was at pixel (257, 192), just outside the layer, and its disc still has to reach the
  // corner pixel (255, 191).
  EXPECT_EQ(Alpha(p, kW - 1, kH - 1), 255);
  EXPECT_EQ(p.currentResultPixels, Visible(p));
}

TEST_F(PaintingTest, ADragJumpAboveTheBrushRadiusFillsTheBandBetween) {
  struct Case {
    ::Test::Point from, to;
    ::Test::Point band;     // inside the band, outside both brush discs
    ::Test::Point outside;  // beyond the band
    bool filled;
  };
  // The band points are chosen so that neither disc of radius 20 reaches them. In the first row
  // (60, 81) is about 21.5 pixels from the press and 22 from the drag's end, but only 19 from the
  // line between them. In the slanted rows (52, 78) is about 28 from both ends and 18.4 from the
  // line, while (47, 83) is about 25.5 from it.
  const Case cases[] = {
      {{50, 100}, {71, 100}, {60, 81}, {60, 75}, true},   // 21 along a row
      {{50, 100}, {70, 100}, {60, 81}, {60, 75}, false},  // exactly 20: no band
      {{100, 40}, {100, 61}, {81, 50}, {75, 50}, true},   // 21 along a column
      {{50, 50}, {80, 80}, {52, 78}, {47, 83}, true},     // a slanted jump
      {{80, 80}, {50, 50}, {52, 78}, {47, 83}, true},     // the same, falling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.ToString() + " -> " + c.to.ToString());
    ::Test::Test2& p = Area();
    // The second argument tells a press (false) from a drag (true). Only the drag may be joined to
    // the point before it.
    p.PaintAt(At(c.from.x, c.from.y), false);
    p.PaintAt(At(c.to.x, c.to.y), true);
    EXPECT_EQ(Alpha(p, c.band.x, c.band.y) > 0, c.filled);
    EXPECT_EQ(Alpha(p, c.outside.x, c.outside.y), 0);
    // The band overlaps both discs, so adding up the areas of the three shapes would give more
    // than the layer shows.
    EXPECT_EQ(p.currentResultPixels, Visible(p)) << "every pixel counted once";
    // Let go: the next press starts a new stroke, with no band back to the last point.
    p.Release();
    // The previous point is what a band would start from, so it has to be empty after letting go,
    // not merely old.
    EXPECT_FALSE(p.mousePreviousClickPositonPoint.has_value());
  }
}

TEST_F(PaintingTest, ABrushOverOnlyTransparentReferencePaintsNothing) {
  std::shared_ptr<lumo::Texture> fon = Opaque();
  // Columns 0 to 99 of the reference become transparent. A brush of radius 20 at column 40 stays
  // well inside them, while one at column 110 reaches the opaque part.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < 100; ++x) fon->SetPixel32(x, y, {0, 0, 0, 0});
  ::Test::Test2& p = Area(fon);
  p.PaintAt(At(40, 100), false);
  EXPECT_EQ(Visible(p), 0);
  EXPECT_EQ(p.currentResultPixels, 0);
  // Near the picture the brush paints its whole disc.
  p.PaintAt(At(110, 100), false);
  EXPECT_GT(Alpha(p, 100, 100), 0);
  EXPECT_EQ(p.currentResultPixels, Visible(p));
}

TEST_F(PaintingTest, AnAlphaThatRoundsToNothingNeverCompletesAPage) {
  // As a byte, 0.001 is 0.255 of 255 and rounds to 0, the same as no alpha at all. If such strokes
  // were counted, three passes over the layer would finish a page on which nothing shows.
  for (float alf : {0.0f, 0.001f}) {
    SCOPED_TRACE(alf);
    ::Test::Test2& p = Area();
    p.Alf = alf;
    for (int pass = 0; pass < 3; ++pass) RubAll(p);
    EXPECT_TRUE(p.isActive);
    EXPECT_FALSE(p.complete());
    EXPECT_EQ(p.currentResultPixels, 0);
    EXPECT_EQ(Visible(p), 0);
  }
}

TEST_F(PaintingTest, AnEasyPageCompletesOnlyAboveItsShareAndShowsTheWholePicture) {
  ::Test::Test2& p = Area();
  double before = 0;
  // Steps of 10 pixels stay below the 20 at which bands begin, so the share grows in small amounts
  // and the moment of completion can be pinned down.
  for (int y = 5; y < kH + 20 && p.isActive; y += 20) {
    p.PaintAt(At(0, std::min(y, kH - 1)), false);
    for (int x = 0; x <= kW && p.isActive; x += 10) {
      // Taken before each stroke. The loops end with the stroke that completes the page, so this
      // keeps the last share that was not yet enough, and it may not be above 0.95.
      before = p.Painted();
      p.PaintAt(At(x, std::min(y, kH - 1)), true);
      // The counts are compared only while the page is active, because completing it shows all
      // 49152 pixels, rubbed or not.
      if (p.isActive) {
        EXPECT_EQ(p.currentResultPixels, Visible(p));
      }
    }
    p.Release();
  }
  ASSERT_TRUE(p.complete());
  EXPECT_LE(before, 0.95);
  EXPECT_FALSE(p.isActive);
  EXPECT_EQ(Visible(p), kW * kH) << "the whole picture shows";
  // Rubbing a finished page does nothing.
  p.PaintAt(At(10, 10), false);
  EXPECT_FALSE(p.isActive);
}

TEST_F(PaintingTest, AZeroSizeAreaPaintsNothingAndSaysSo) {
  ::Test::Test2& p = Area(Opaque(), {0, 0});
  EXPECT_TRUE(lumo::Log::Contains("has no size"));
  p.PaintAt({0, 0}, false);
  p.PaintAt({0.5f, 0.5f}, true);
  p.Release();
  EXPECT_EQ(Visible(p), 0);
  // A NaN from dividing by zero would fail this comparison as well, so it checks that the share
  // stays a real number.
  EXPECT_DOUBLE_EQ(p.Painted(), 0.0);
}

TEST_F(PaintingTest, NormalModePaintsTheRightHalfRedAndCountsEachPixelOnce) {
  ::Test::Test2& p = Area(Opaque(), {2.56f, 1.92f}, ::Test::TypeMode::normal);
  p.PaintAt(At(10, 100), false);  // the left half: the brush moves to the right half's edge
  // The press at column 10 is moved to column 128 plus the painter's value, so a touch on the left
  // still paints, but on the right.
  EXPECT_EQ(p.x, p.value + kW / 2);
  EXPECT_EQ(p.texture->GetPixel32(p.x, 100), (lumo::Color32{255, 0, 0, 255}));
  EXPECT_EQ(Alpha(p, kW / 2 - 1, 100), 0) << "nothing left of the middle";
  const int once = p.currentResultPixels;
  EXPECT_EQ(once, Visible(p));
  // A drag to the very same point covers the same pixels, so the count may not move.
  p.PaintAt(At(10, 100), true);
  EXPECT_EQ(p.currentResultPixels, once) << "painted pixels are not counted again";
  RubAll(p);
  EXPECT_TRUE(p.isActive) << "normal mode never completes a page";
  EXPECT_EQ(p.currentResultPixels, Visible(p));
}

TEST_F(PaintingTest, TheHardModeQuadrantsAreTwoDifferentOnes) {
  for (int seed = 0; seed < 12; ++seed) {
    // Seeded before the area is made, since the quadrants are drawn while it starts. Fixed seeds
    // make a failing draw repeatable.
    lumo::Random::InitState(static_cast<std::uint64_t>(seed));
    ::Test::Test2* p = &Area(Opaque(), {2.56f, 1.92f}, ::Test::TypeMode::hard);
    EXPECT_GE(p->part1, 1);
    EXPECT_LE(p->part1, 4);
    EXPECT_GE(p->part2, 1);
    EXPECT_LE(p->part2, 4);
    EXPECT_NE(p->part1, p->part2);
  }
}

// The scene "Lac" itself, page after page.
class LacTest : public PaintingTest {
 protected:
  void SetUp() override {
    PaintingTest::SetUp();
    RegisterPaintingScene(*engine);
    // Only the name of this scene is checked, so one object is enough for it.
    engine->AddScene("LastScene", [] { lumo::GameObject::Create("LastScene"); });
  }
  ::Test::Test2& Open() {
    lumo::SceneManager::LoadScene("Lac");
    engine->Step();
    return *engine->FindFirstObjectByType<::Test::Test2>();
  }
  // Rubs through the area's own world rectangle.
  static void PaintPage(::Test::Test2& p) {
    const int w = p.texture->width(), h = p.texture->height();
    // The area of the scene has its own size, so At() does not fit here. The size of one layer
    // pixel is worked out from the rectangle, and the same + 1 applies: p.left is pixel -1 and
    // pixel 0 lies one sx further.
    const float sx = (p.right - p.left) / w, sy = (p.top - p.bot) / h;
    for (int y = 5; y < h + 30 && p.isActive; y += 30) {
      const float wy = p.bot + (std::min(y, h - 1) + 1) * sy;
      p.PaintAt({p.left, wy}, false);
      for (int x = 35; x < w + 37 && p.isActive; x += 37) p.PaintAt({p.left + (std::min(x, w) + 1) * sx, wy}, true);
      p.Release();
    }
  }
};

TEST_F(LacTest, EightPagesReuseOneLayerAndTheLastOneLeadsToTheFinalScene) {
  ::Test::Test2& p = Open();
  ASSERT_EQ(p.page, 1);
  ASSERT_TRUE(p.texture);
  EXPECT_EQ(p.texture->width(), 256);
  EXPECT_EQ(p.texture->height(), 192);
  EXPECT_NEAR(p.right - p.left, kPaintingWidth, 1e-4);
  EXPECT_NEAR(p.top - p.bot, kPaintingHeight, 1e-4);
  auto* layer = p.GetComponent<lumo::SpriteRenderer>();
  // Holding these pointers keeps the objects alive, so a new texture can't turn up at an old
  // address and pass for the same one. The copy of the layer is also one of the two owners counted
  // at the end.
  const std::shared_ptr<lumo::Texture> first_layer = p.texture, first_reference = p.m_ExampleTexture;
  const std::shared_ptr<lumo::Sprite> first_sprite = layer->sprite;
  ASSERT_EQ(first_sprite->texture, first_layer);
  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_EQ(p.page, page);
    ASSERT_TRUE(p.isActive);
    EXPECT_EQ(Visible(p), 0) << "each page starts clear";
    PaintPage(p);
    ASSERT_TRUE(p.complete());
    EXPECT_TRUE(p.Stars[0]->isPlaying());
    // The page turns between 2.4 and 2.55 seconds after it is completed. The checks on either side
    // of that moment catch a turn that comes too early as well as one that comes too late.
    Run(2.4);
    EXPECT_EQ(p.page, page);
    EXPECT_FALSE(progress_services::IsSwitching());
    Run(0.15);
    EXPECT_EQ(p.texture, first_layer);
    EXPECT_EQ(p.m_ExampleTexture, first_reference);
    EXPECT_EQ(layer->sprite, first_sprite);
    // The eighth page has no successor, and the switch to the final scene is checked after the
    // loop instead.
    if (page < 8) {
      EXPECT_EQ(p.page, page + 1);
    }
  }
  EXPECT_TRUE(progress_services::IsSwitching());
  // Waits for the scene in steps of 0.1 with a limit of 10 seconds, so the test does not depend on
  // the exact length of the switch.
  for (double t = 0; t < 10 && lumo::SceneManager::GetActiveScene().name() != "LastScene"; t += 0.1) Run(0.1);
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "LastScene");
  EXPECT_EQ(first_layer.use_count(), 2) << "the layer goes with the scene (this test and the sprite hold it)";
}

TEST_F(LacTest, WithoutItsPicturesAndStarsThePagesStillGoOn) {
  // Answers every name with nothing, so no picture can be found, neither the reference nor the
  // line art.
  lumo::Pictures::SetResolver([](std::string_view) -> std::optional<std::string> { return std::nullopt; });
  lumo::SceneManager::LoadScene("Lac");
  // The stars are taken away between the load and the first Step, so the page never runs with
  // them.
  engine->FindFirstObjectByType<::Test::Test2>(lumo::Inactive::Include)->Stars.clear();
  engine->Step();
  ::Test::Test2& p = *engine->FindFirstObjectByType<::Test::Test2>();
  EXPECT_TRUE(lumo::Log::Contains("Pictures/Painting/Fon is missing"));
  EXPECT_TRUE(lumo::Log::Contains("no line art Pictures/Album/Pages/Line1"));
  ASSERT_TRUE(p.m_ExampleTexture);
  EXPECT_EQ(p.m_ExampleTexture->width(), 256);
  EXPECT_EQ(p.m_ExampleTexture->height(), 192);
  const auto& field = p.m_ExampleTexture->GetPixels32();
  // The replacement reference has to be opaque everywhere, because a brush over nothing but
  // transparent reference paints nothing and such a page could not be finished.
  EXPECT_TRUE(std::all_of(field.begin(), field.end(), [](lumo::Color32 c) { return c.a == 255; }));
  PaintPage(p);
  ASSERT_TRUE(p.complete());
  EXPECT_TRUE(lumo::Log::Contains("no stars"));
  Run(2.6);
  EXPECT_EQ(p.page, 2);
  EXPECT_TRUE(p.isActive);
  // The resolver is shared by the whole program, so it is put back for the tests that follow.
  lumo::Pictures::Reset();
}

}  // namespace
}  // namespace game::testing
