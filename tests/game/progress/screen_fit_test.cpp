// The game's fit to the screen shape: the shape test, the camera fit with the game's list, the per-shape
// variants, the panel widening, and the scene cover around scene switches.
#include "game/progress/screen_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/service_fade.h"
#include "game/core/scene_loader.h"
#include "game/progress/game_menu_controller.h"
#include "game/progress/list_dots.h"
#include "game/progress/map_layout.h"
#include "progress_fixture.h"

namespace game {
namespace {

using lumo::Screen;

// The screen size, the cover and the two scene loader helpers are reached through static calls, so
// what one test sets would carry over into the next. The fixture resets all four before and after
// each test: a test starts at the design shape with no cover, and one that stops half way leaves
// nothing behind.
class ScreenFitTest : public testing::ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    Screen::Reset();
    FadeScreenByFilled::ResetForTests();
    kelo::SceneLoaderBase::ResetForTests();  // a switch left running by a test ends with it
    kelo::ServiceFade::ResetForTests();
  }
  // The base fixture is torn down before the statics are reset, so the resets come last and
  // nothing the base teardown does can leave them changed.
  void TearDown() override {
    ProgressTest::TearDown();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::ServiceFade::ResetForTests();
    FadeScreenByFilled::ResetForTests();
    Screen::Reset();
  }
  // Looked up afresh at each call, because the instance changes over a test: it is null until the
  // main menu has been opened, and ResetForTests drops it.
  FadeScreenByFilled* Cover() { return FadeScreenByFilled::Instance(); }
};

// ---------------------------------------------------------------------------------------------------------
// Shapes and sizes
// ---------------------------------------------------------------------------------------------------------

TEST(ScreenShapeTest, TheThreeShapesAndNone) {
  struct Case {
    int w, h;
    ScreenShape shape;
  };
  // The match has a tolerance: 1366x768 is 1.7786, not exactly 1.7778, and still counts as 16:9.
  // It is tight enough that 1800x1080, at 1.667, is not taken for 16:10 (1.6). A zero width must
  // give None as well.
  const Case cases[] = {
      {1024, 768, ScreenShape::Ratio4x3},   {1280, 960, ScreenShape::Ratio4x3},
      {1920, 1080, ScreenShape::Ratio16x9}, {1366, 768, ScreenShape::Ratio16x9},
      {1280, 800, ScreenShape::Ratio16x10}, {1800, 1080, ScreenShape::None},  // 5:3
      {2560, 1080, ScreenShape::None},      {2400, 1080, ScreenShape::None},
      {0, 1080, ScreenShape::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ShapeOf(c.w, c.h), c.shape) << c.w << "x" << c.h;
  EXPECT_EQ(ShapeName(ScreenShape::Ratio16x10), "16:10");
  EXPECT_EQ(ShapeName(ScreenShape::None), "");
}

TEST(ScreenFitSizeTest, TheGamesListAndTheNarrowRule) {
  struct Case {
    int w, h;
    float size;
    const char* why;
  };
  // Worked by hand, apart from the code under test: half the design width is 16/9 * 5.4 = 9.6, and
  // the aspect half way between 4:3 and 16:9 is 1.5556. 9.6 / 1.5556 gives a size of 6.171, and a
  // 4:3 view of that size is 6.171 * 2 * 4/3 = 16.46 wide.
  const float narrow = 16.0f / 9 * 5.4f / (4.0f / 3 + 0.5f * (16.0f / 9 - 4.0f / 3)) * 2 * 4 / 3;  // 16.46
  // The orthographic size is half the visible height, so a fixed width turns into a size by
  // dividing by twice the aspect. 16:10 gives 9.6 / 1.6 = 6.0, 4:3 gives 16.46 / 2.667 = 6.17 and
  // 5:4 gives 16.46 / 2.5 = 6.58. Wider shapes stay at 5.4 and show more at the sides.
  const Case cases[] = {
      {1920, 1080, 5.4f, "the design shape"},
      {2560, 1080, 5.4f, "21:9 picks 13:6, t 0: the table at y 4.25 stays in view"},
      {2400, 1080, 5.4f, "20:9 likewise"},
      {2160, 1080, 5.4f, "18:9 likewise"},
      {1920, 1200, 6.0f, "16:10 keeps the design width"},
      {1280, 960, narrow / (2 * 4.0f / 3), "4:3 goes half way"},
      {1280, 1024, narrow / (2 * 1.25f), "5:4 keeps the 4:3 width"},
      {1080, 1920, narrow / (2 * 0.5625f), "a tall window keeps the 4:3 width"},
      {0, 1080, 5.4f, "a minimised window keeps the design size"},
  };
  EXPECT_NEAR(narrow, 16.46f, 0.01f);
  EXPECT_NEAR(ScreenFit::NarrowWidth(), narrow, 1e-3);
  for (const Case& c : cases) EXPECT_NEAR(ScreenFit::SizeFor(5.4f, c.w, c.h), c.size, 1e-3) << c.why;
}

TEST_F(ScreenFitTest, RefitsFromTheDesignSizeAtEveryChange) {
  MakeEngine();
  lumo::Camera* cam = MakeGameCamera(lumo::Color::white());
  EXPECT_EQ(kelo::GetScreen::FindCamera(), cam);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5.4f);
  // Repeated rounds catch drift. If a fit started from the size the last one left, instead of from
  // 5.4, the error would grow with each round and the later rounds would fail.
  for (int round = 0; round < 3; ++round) {
    Screen::SetSize(1280, 960);
    EXPECT_NEAR(cam->orthographicSize, ScreenFit::SizeFor(5.4f, 1280, 960), 1e-4) << round;
    Screen::SetSize(1920, 1200);
    EXPECT_NEAR(cam->orthographicSize, 6.0f, 1e-4) << round;
  }
  Screen::SetSize(1920, 1080);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5.4f);
}

TEST(RectTransformAlignerTest, WidensOnlyBeyondItsAspect) {
  struct Case {
    float w, h, pw, ph;
    float x, y;
  };
  // The expected offset is what one side gains. A 2520 wide parent exceeds the 1920 panel by 600,
  // so each side takes 300. A parent at or below the aspect gives 0, never a negative offset that
  // would shrink the panel.
  const Case cases[] = {
      {2520, 1080, 1920, 1080, 300, 0},  // 21:9, a full-height panel
      {1920, 1080, 1920, 1080, 0, 0},   {1440, 1080, 1920, 1080, 0, 0},
      {1080, 2520, 1080, 1920, 0, 300},  // portrait widens the height
      {0, 1080, 1920, 1080, 0, 0},       // a minimised window
  };
  for (const Case& c : cases) {
    lumo::Vector2 v = RectTransformAligner::OffsetFor(c.w, c.h, c.pw, c.ph, 1.7777778f);
    EXPECT_NEAR(v.x, c.x, 0.5f) << c.w << "x" << c.h;
    EXPECT_NEAR(v.y, c.y, 0.5f) << c.w << "x" << c.h;
  }
}

TEST_F(ScreenFitTest, ScaleDisplaySizeSqueezesOnlyOn4x3) {
  struct Case {
    int w, h;
    float x_scale;
  };
  // Each pass sets the screen size before it builds the engine and its objects, so the components
  // wake on the shape being tested. 5:3 is there to show that an unmatched shape leaves the scale
  // at 1.
  for (Case c : {Case{1024, 768, 0.8f}, Case{1800, 1080, 1}, Case{1920, 1080, 1}}) {
    Screen::SetSize(c.w, c.h);
    MakeEngine();
    lumo::GameObject* cam = lumo::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<lumo::Camera>();
    lumo::GameObject* pinned = lumo::GameObject::Create("Pinned");
    pinned->SetActive(false);  // set up before it wakes, as a scene's data would be
    auto* align = pinned->AddComponent<kelo::Alignment>();
    align->hAlign = kelo::HAlign::right;
    align->xOffset = -1;
    pinned->SetActive(true);
    auto* scale = lumo::GameObject::Create("Scaler")->AddComponent<ScaleDisplaySize>();
    scale->GO.push_back(pinned);
    engine->Step();
    EXPECT_FLOAT_EQ(pinned->transform()->localScale().x, c.x_scale) << c.w;
    EXPECT_FLOAT_EQ(pinned->transform()->localScale().y, 1) << c.w;
    // The squeeze must not move the object off its edge. With the camera's size of 5 the right
    // edge lies at 5 * aspect, and the offset of -1 pulls it inwards: at 1024x768 that is 6.667 -
    // 1 = 5.667.
    EXPECT_NEAR(pinned->transform()->position().x, 5.0f * c.w / c.h - 1, 1e-4) << c.w;
    EXPECT_EQ(ScaleDisplaySize::ConfigurateWorld(), c.w == 1024 ? 4 : c.w == 1920 ? 9 : 0);
    engine.reset();
  }
}

TEST_F(ScreenFitTest, TheMapShowsThePathOfItsShape) {
  // Set before the scene opens, so this checks the variant chosen at load. The later SetSize calls
  // check the change while the map is live.
  Screen::SetSize(1024, 768);
  Open("GameMenu");
  auto* map = engine->FindObject("GameMenuController")->GetComponent<GameMenuController>();
  // Only the variant of the current shape is active, so the lookup has to include inactive objects
  // or the other two would come back null.
  lumo::GameObject* v43 = engine->FindObject("lineDots43", lumo::Inactive::Include);
  lumo::GameObject* v169 = engine->FindObject("lineDots169", lumo::Inactive::Include);
  lumo::GameObject* v1610 = engine->FindObject("lineDots1610", lumo::Inactive::Include);
  ASSERT_TRUE(v43 && v169 && v1610);
  EXPECT_TRUE(v43->activeSelf());
  EXPECT_FALSE(v169->activeSelf());
  EXPECT_EQ(map->lineDots.get(), v43);
  ASSERT_NE(v43->GetComponent<ListDots>(), nullptr);
  EXPECT_EQ(v43->transform()->childCount(), ListDots::kListCount);
  Screen::SetSize(1280, 800);
  EXPECT_TRUE(v1610->activeSelf());
  EXPECT_FALSE(v43->activeSelf());
  EXPECT_EQ(map->lineDots.get(), v1610);
  Screen::SetSize(1800, 1080);  // 5:3 matches none: nothing changes
  EXPECT_TRUE(v1610->activeSelf());
  EXPECT_EQ(map->lineDots.get(), v1610);
}

TEST(MapLayoutVariantsTest, ADamagedVariantFallsBackToTheSixteenNineDots) {
  std::string dots = "[[[1,2]],[[1,2]],[[1,2]],[[1,2]],[[1,2]],[[1,2]],[[1,2]]]";
  std::string places;
  for (const char* id : {"house1", "house2", "house3", "sad1", "sad2", "sad3", "dvor", "majak"})
    places += std::string(places.empty() ? "" : ",") + "{\"id\":\"" + id + "\",\"x\":1,\"y\":2}";
  // The closing brace is left off on purpose, so that each case below can append its own variant
  // key and close the object itself.
  std::string base = "{\"icons\":[" + places + "],\"markers\":[" + places + "],\"segments\":" + dots;
  auto good = MapLayout::Parse(base + ",\"segments43\":" + dots + "}");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->segments43.size(), 7u);
  EXPECT_TRUE(good->segments1610.empty());
  // One segment holding a bare number, where the good list has seven segments of points. An absent
  // variant also ends up empty, so damagedVariants is what tells a broken list from one that was
  // never given.
  auto damaged = MapLayout::Parse(base + ",\"segments1610\":[[1]]}");
  ASSERT_TRUE(damaged);  // the rest of the map stands
  EXPECT_TRUE(damaged->segments1610.empty());
  EXPECT_EQ(damaged->damagedVariants, std::vector<std::string>{"segments1610"});
}

// ---------------------------------------------------------------------------------------------------------
// The scene cover
// ---------------------------------------------------------------------------------------------------------

TEST(FadeScreenByFilledMath, CalcMultiplier) {
  // The result is the distance between the two fills divided by the duration, without a sign: 1 to
  // 0 in 0.5 s gives 2, and 0.25 to 0.75 in 2 s gives 0.25. A zero duration gives 0 instead of a
  // division by zero.
  EXPECT_FLOAT_EQ(FadeScreenByFilled::CalcMultiplier(0, 1, 1), 1);
  EXPECT_FLOAT_EQ(FadeScreenByFilled::CalcMultiplier(1, 0, 0.5f), 2);
  EXPECT_FLOAT_EQ(FadeScreenByFilled::CalcMultiplier(0.25f, 0.75f, 2), 0.25f);
  EXPECT_FLOAT_EQ(FadeScreenByFilled::CalcMultiplier(0, 1, 0), 0);
}

TEST_F(ScreenFitTest, TheCoverIsMadeOnceWithTheMenuAndHidesWhenIdle) {
  Open("MainMenu");
  ASSERT_NE(Cover(), nullptr);
  lumo::GameObject* canvas = engine->FindObject("CoverCanvas", lumo::Inactive::Include);
  ASSERT_NE(canvas, nullptr);
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_EQ(canvas->GetComponent<lumo::Canvas>()->sortingOrder, kCoverSortingOrder);
  EXPECT_EQ(Cover()->image->type, lumo::ImageType::Filled);
  EXPECT_EQ(Cover()->image->sprite, nullptr);  // a plain colour: nothing to stretch
  ASSERT_TRUE(Cover()->emblem);
  EXPECT_TRUE(Cover()->emblem->preserveAspect);
  FadeScreenByFilled* first = Cover();
  Open("GameMenu");
  Open("MainMenu");
  // The same pointer after two more scene loads shows that the cover outlives its scene and that
  // opening the menu again does not replace it.
  EXPECT_EQ(Cover(), first);
  int canvases = 0;
  // Inactive canvases are counted too, because an idle cover is hidden and a duplicate would
  // otherwise go unnoticed.
  for (auto* c : engine->FindObjectsByType<lumo::Canvas>(lumo::Inactive::Include))
    if (c->gameObject()->name() == "CoverCanvas") ++canvases;
  EXPECT_EQ(canvases, 1);
}

TEST_F(ScreenFitTest, LeavingTheLevelWithAReadyAdvertCoversAndTheMapUncovers) {
  FadeScreenByFilled::OverrideInterstitialReady(true);
  Open("MainMenu");
  // The first switch of a run never covers, it only uses up this flag. Clearing it by hand lets
  // the single switch below be one that covers.
  Cover()->isFirstRun = false;
  Open("Sample");
  ASSERT_TRUE(SceneLoader::SwitchToScene(Scenes::GameMenu));
  EXPECT_TRUE(Cover()->canvas->activeSelf());
  // This flag stays true from the switch until the cover starts to empty in the new scene, which
  // is what the timing loop below waits on.
  EXPECT_TRUE(Cover()->isNeededHide);
  EXPECT_TRUE(Logged("1   1"));
  EXPECT_TRUE(Logged("False   1"));
  engine->Step();
  EXPECT_GT(Cover()->image->fillAmount(), 0);                              // filling in towards full
  EXPECT_EQ(Cover()->emblem->fillAmount(), Cover()->image->fillAmount());  // the star follows the fill
  for (int i = 0; i < 120 && ActiveScene() != "GameMenu"; ++i) engine->Step();
  ASSERT_EQ(ActiveScene(), "GameMenu");
  EXPECT_TRUE(Logged("True"));
  // 0.2 s after the load the cover is full and starts to empty.
  const double loaded = lumo::Time::realtimeSinceStartup();
  while (Cover()->isNeededHide && lumo::Time::realtimeSinceStartup() < loaded + 1) engine->Step();
  EXPECT_NEAR(lumo::Time::realtimeSinceStartup() - loaded, 0.2, 0.04);
  EXPECT_GT(Cover()->image->fillAmount(), 0.95f);
  // The cover empties at about one full fill per second: near 0.5 after half a second, and after
  // 1.1 s in all it is at 0 and its canvas is switched off.
  Run(0.5);
  EXPECT_NEAR(Cover()->image->fillAmount(), 0.5f, 0.1f);
  Run(0.6);
  EXPECT_EQ(Cover()->image->fillAmount(), 0);
  EXPECT_FALSE(Cover()->canvas->activeSelf());
}

TEST_F(ScreenFitTest, NoCoverLeavingTheMenusOrWithoutAReadyAdvert) {
  struct Case {
    const char* from;
    Scenes to;
    bool ready;
  };
  // Each case breaks one condition. The first two have a ready advert but leave a menu scene, and
  // the last leaves the level with no advert ready.
  for (Case c : {Case{"MainMenu", Scenes::GameMenu, true}, Case{"GameMenu", Scenes::Sample, true},
                 Case{"Sample", Scenes::GameMenu, false}}) {
    FadeScreenByFilled::ResetForTests();
    kelo::SceneLoaderBase::ResetForTests();
    engine.reset();
    FadeScreenByFilled::OverrideInterstitialReady(c.ready);
    // The main menu is opened first in every pass, even for the other starting scenes, because
    // that is where the cover is made. Without it Cover() would be null on the next line.
    Open("MainMenu");
    Cover()->isFirstRun = false;
    if (std::string(c.from) != "MainMenu") Open(c.from);
    ASSERT_TRUE(SceneLoader::SwitchToScene(c.to)) << c.from;
    EXPECT_FALSE(Cover()->canvas->activeSelf()) << c.from;
    EXPECT_FALSE(Cover()->isNeededHide) << c.from;
    Run(2);  // the next load draws nothing either
    EXPECT_FALSE(Cover()->canvas->activeSelf()) << c.from;
  }
}

TEST_F(ScreenFitTest, TheFirstSwitchOnlySpendsTheFirstRun) {
  FadeScreenByFilled::OverrideInterstitialReady(true);
  Open("MainMenu");
  Open("Sample");
  ASSERT_TRUE(SceneLoader::SwitchToScene(Scenes::GameMenu));
  // The switch went through with an advert ready, yet its only effect on the cover is to clear the
  // flag, so a later switch from the level may cover.
  EXPECT_FALSE(Cover()->isFirstRun);
  EXPECT_FALSE(Cover()->canvas->activeSelf());
}

TEST_F(ScreenFitTest, ARefusedSwitchNeverCoversAndKeepsTheFirstRun) {
  FadeScreenByFilled::OverrideInterstitialReady(true);
  Open("MainMenu");
  Open("Sample");
  // A switch without the cover runs; the game's switches asked meanwhile are refused.
  auto running = kelo::SceneLoaderBase::SwitchToScene("GameMenu", -1);
  ASSERT_TRUE(running);
  // The refused request is made both ways the game can ask, through the loader directly and
  // through a button click. Neither may spend the first run or show the cover, since no scene
  // change of theirs would come to take it away.
  SceneLoader::SwitchToScene(Scenes::GameMenu);
  lumo::GameObject* button = lumo::GameObject::CreateUI("Go");
  auto* go = button->AddComponent<GoToSceneButton>();
  go->target = Scenes::GameMenu;
  lumo::PointerEventData data;
  go->OnPointerClick(data);
  EXPECT_TRUE(Cover()->isFirstRun);
  EXPECT_FALSE(Cover()->canvas->activeSelf());
  EXPECT_FALSE(Logged("1   1"));
  // Spent, then refused again: still no cover over the live scene.
  Run(2);
  Cover()->isFirstRun = false;
  // The earlier switch has finished by now and left the map live, so the level is opened again.
  // With the flag spent, only the refusal itself can keep the cover away.
  Open("Sample");
  kelo::SceneLoaderBase::SwitchToScene("GameMenu", -1);
  SceneLoader::SwitchToScene(Scenes::GameMenu);
  EXPECT_FALSE(Cover()->canvas->activeSelf());
  EXPECT_FALSE(Cover()->isNeededHide);
}

TEST_F(ScreenFitTest, SwitchesWorkWithoutACover) {
  FadeScreenByFilled::OverrideInterstitialReady(true);
  Open("Sample");  // a run started in a scene after the menu has no cover
  ASSERT_EQ(Cover(), nullptr);
  // The switch has to cope with a null cover and still load the map.
  ASSERT_TRUE(SceneLoader::SwitchToScene(Scenes::GameMenu));
  Run(2);
  EXPECT_EQ(ActiveScene(), "GameMenu");
}

}  // namespace
}  // namespace game
