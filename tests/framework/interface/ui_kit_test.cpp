// The building kit: places measured from the parent's top-left wherever the parent is, the stage centred on
// any screen shape, stretched pieces and their presses.
#include <gtest/gtest.h>

#include <memory>

#include "framework/interface/ui_kit.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kelo::testing {
namespace {

class UiKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumo::Log::SetStderr(false);
    lumo::Screen::Reset();
    engine = std::make_unique<lumo::Engine>();
  }
  void TearDown() override {
    engine.reset();
    lumo::Screen::Reset();
  }
  static lumo::Rect ScreenRect(const lumo::GameObject* object) {
    auto rect = lumo::ScreenRectOf(object);
    EXPECT_TRUE(rect.has_value());
    return rect.value_or(lumo::Rect{});
  }
  std::unique_ptr<lumo::Engine> engine;
};

void ExpectRect(lumo::Rect got, lumo::Rect want) {
  EXPECT_NEAR(got.x, want.x, 0.01f);
  EXPECT_NEAR(got.y, want.y, 0.01f);
  EXPECT_NEAR(got.width, want.width, 0.01f);
  EXPECT_NEAR(got.height, want.height, 0.01f);
}

TEST_F(UiKitTest, PlacesAreMeasuredFromTheParentsTopLeftOnTheStageAndInsideAPanel) {
  struct Case {
    int screen_width, screen_height;
    float x, y, scale;  // where the stage lands on screen, and its scale
  };
  // The reference screen, a wider one (margins left and right) and a smaller one of the same shape.
  for (Case c : {Case{1920, 1080, 0, 0, 1}, Case{2400, 1080, 240, 0, 1}, Case{960, 540, 0, 0, 0.5f}}) {
    SCOPED_TRACE(std::to_string(c.screen_width) + "x" + std::to_string(c.screen_height));
    lumo::Screen::SetSize(c.screen_width, c.screen_height);
    lumo::GameObject* canvas = MakeCanvas("Canvas");
    lumo::GameObject* stage = MakeStage(canvas);
    lumo::Image* dot = Picture("Dot", stage, {100, 200}, {50, 50}, "Pictures/Map/Dot");
    lumo::Image* panel = Picture("Panel", stage, {960, 540}, {600, 400}, "Pictures/Map/DevPanel", Presses::Take);
    lumo::GameObject* inside = Place("Inside", panel, {70, 130}, {56, 56});
    engine->Step();
    auto at = [&](float x, float y, float w, float h) {
      return lumo::Rect{c.x + x * c.scale, c.y + y * c.scale, w * c.scale, h * c.scale};
    };
    ExpectRect(ScreenRect(stage), at(0, 0, 1920, 1080));
    ExpectRect(ScreenRect(dot->gameObject()), at(75, 175, 50, 50));
    ExpectRect(ScreenRect(panel->gameObject()), at(660, 340, 600, 400));
    // In a panel a place means the same as on the stage: from the panel's own top-left corner.
    ExpectRect(ScreenRect(inside), at(660 + 42, 340 + 102, 56, 56));
    lumo::Object::DestroyImmediate(canvas);
  }
}

TEST_F(UiKitTest, StretchedPiecesCoverTheirParentAndOnlyPicturesThatAskTakePresses) {
  lumo::Screen::SetSize(1920, 1080);
  lumo::GameObject* canvas = MakeCanvas("Canvas");
  lumo::GameObject* stage = MakeStage(canvas);
  lumo::Image* card = Picture("Card", stage, {960, 540}, {900, 360}, "Pictures/Map/RestartPanel");
  lumo::Text* label = Label("Message", card, "Hello", 48, lumo::Color::white(), lumo::FontStyle::Normal, {30, 20});
  lumo::Image* cover = FullImage("Cover", card, "");
  lumo::GameObject* layer = Layer("Layer", card);
  lumo::Button* button = PictureButton("Button", stage, {200, 200}, {120, 120}, "Pictures/UI/BackButton");
  engine->Step();

  ExpectRect(ScreenRect(label->gameObject()), {510 + 30, 360 + 20, 900 - 60, 360 - 40});
  ExpectRect(ScreenRect(cover->gameObject()), {510, 360, 900, 360});
  ExpectRect(ScreenRect(layer), {510, 360, 900, 360});
  EXPECT_EQ(label->text, "Hello");
  EXPECT_EQ(label->alignment, lumo::TextAnchor::MiddleCenter);
  EXPECT_EQ(label->fontStyle, lumo::FontStyle::Normal);
  EXPECT_EQ(label->fontSize, 48);
  EXPECT_FALSE(card->raycastTarget);
  EXPECT_FALSE(label->raycastTarget);
  EXPECT_TRUE(cover->raycastTarget);
  EXPECT_EQ(cover->sprite, nullptr);
  EXPECT_TRUE(button->GetComponent<lumo::Image>()->raycastTarget);
  EXPECT_EQ(button->transition, lumo::Transition::Scale);

  lumo::StretchToParent(nullptr);  // harmless
}

}  // namespace
}  // namespace kelo::testing
