// Drawing of canvases on the software renderer: order, fills, group alpha, masks, texts.
#include "ui_fixture.h"

#include "platform/texture.h"

namespace lumo::testing {
namespace {

// Takes y from the top, while GetPixel32 counts rows from the bottom. In a 100-pixel frame y = 70
// reads row 29 and y = 99 reads row 0. Callers must keep x and y inside the frame.
Color32 PixelAt(const Texture& frame, int x, int y) { return frame.GetPixel32(x, frame.height() - 1 - y); }

// Compares red, green and blue separately and leaves alpha out. The tolerance holds per channel,
// so three channels each off by 3 still match.
bool Near(Color32 a, Color32 b, int tolerance = 3) {
  auto d = [](int p, int q) { return p > q ? p - q : q - p; };
  return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance;
}

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlack{0, 0, 0, 255};

// Gives each test an offscreen 200 x 100 renderer on top of the UI fixture. Without a scaler one
// canvas unit is one pixel, so the box coordinates in the tests can be read as pixels.
class DrawTest : public UITest {
 protected:
  // The base fixture must run first, because the render system is built on its engine. The
  // renderer comes before the system for the same reason.
  void SetUp() override {
    UITest::SetUp();
    RendererOptions options;
    options.output = RenderOutput::Offscreen;
    options.width = 200;
    options.height = 100;
    renderer = std::make_unique<Renderer>(options);
    system = std::make_unique<RenderSystem>(*engine, *renderer);
  }
  // Undoes SetUp in reverse: the render system goes before the renderer and the engine it was
  // built on.
  void TearDown() override {
    system.reset();
    renderer.reset();
    UITest::TearDown();
  }
  // Runs one frame before capturing, so changes made since the last call are in the picture. A
  // frame captured earlier does not stand for the new state.
  std::shared_ptr<Texture> Render() {
    Frames(1);
    return renderer->CaptureFrame();
  }
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RenderSystem> system;
};

TEST_F(DrawTest, CanvasesDrawBySortingOrderAndChildrenAboveParents) {
  Canvas* high = MakeCanvas("High", 5);  // made first: order, not creation, decides
  Canvas* low = MakeCanvas("Low", 0);
  ImageBox("Back", low, 0, 0, 200, 100, Color::green());
  ImageBox("Front", high, 0, 0, 50, 100, Color::red());
  Image* parent = ImageBox("Parent", low, 100, 0, 100, 100, Color::blue());
  // Child positions are relative to the parent: 100 + 50 puts this box at x 150 to 200, over the
  // right half of the blue one. The samples at 125 and 175 therefore tell parent and child apart.
  ImageBox("Child", parent, 50, 0, 50, 100, Color::red());
  auto frame = Render();
  EXPECT_TRUE(Near(PixelAt(*frame, 25, 50), kRed));
  EXPECT_TRUE(Near(PixelAt(*frame, 75, 50), kGreen));
  EXPECT_TRUE(Near(PixelAt(*frame, 125, 50), Color32{0, 0, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(*frame, 175, 50), kRed));
}

TEST_F(DrawTest, ACameraCanvasDrawsBehindTheWorldAndAnOverlayAboveIt) {
  GameObject* camera_object = GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition(Vector3(0, 0, -10));
  camera_object->AddComponent<Camera>()->orthographicSize = 0.5f;  // 100 pixels a unit on 200 x 100
  auto texture = std::make_shared<Texture>(100, 100);
  texture->Fill(Color32{0, 0, 255, 255});
  texture->Apply();
  GameObject* sprite = GameObject::Create("Sprite");
  // At 100 pixels a unit the sprite covers x 50 to 150. The sample at 30 is then overlay over
  // room, 100 is sprite over room, and 180 is room alone.
  sprite->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(texture);  // 1 x 1 unit in the middle
  Canvas* back = MakeCanvas("Back");
  back->renderMode = RenderMode::ScreenSpaceCamera;
  ImageBox("Room", back, 0, 0, 200, 100, Color::green());
  Canvas* front = MakeCanvas("Front");
  ImageBox("Button", front, 0, 0, 60, 100, Color::red());
  auto frame = Render();
  EXPECT_TRUE(Near(PixelAt(*frame, 30, 50), kRed)) << "the overlay lies above the room";
  EXPECT_TRUE(Near(PixelAt(*frame, 100, 50), Color32{0, 0, 255, 255})) << "the world lies above the room";
  EXPECT_TRUE(Near(PixelAt(*frame, 180, 50), kGreen));
}

TEST_F(DrawTest, HalfHorizontalFillCoversTheLeftHalf) {
  Canvas* canvas = MakeCanvas();
  Image* img = ImageBox("Bar", canvas, 0, 0, 100, 100, Color::red());
  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Horizontal;
  img->fillOrigin = static_cast<int>(OriginHorizontal::Left);
  // Half of 100 units puts the edge at x = 50. The samples at 45 and 55 lie on either side of it,
  // so a fill from the wrong end or of the wrong amount shows up.
  img->SetFillAmount(0.5f);
  auto frame = Render();
  EXPECT_TRUE(Near(PixelAt(*frame, 10, 50), kRed));
  EXPECT_TRUE(Near(PixelAt(*frame, 45, 50), kRed));
  EXPECT_TRUE(Near(PixelAt(*frame, 55, 50), kBlack));
  EXPECT_TRUE(Near(PixelAt(*frame, 90, 50), kBlack));
  img->fillOrigin = static_cast<int>(OriginHorizontal::Right);
  frame = Render();
  EXPECT_TRUE(Near(PixelAt(*frame, 45, 50), kBlack));
  EXPECT_TRUE(Near(PixelAt(*frame, 55, 50), kRed));
  img->SetFillAmount(0.0f);
  frame = Render();
  EXPECT_TRUE(Near(PixelAt(*frame, 90, 50), kBlack));
}

TEST_F(DrawTest, GroupAlphaMultipliesAndMasksClip) {
  Canvas* canvas = MakeCanvas();
  Image* faded = ImageBox("Faded", canvas, 0, 0, 50, 100, Color::white());
  auto* group = faded->gameObject()->AddComponent<CanvasGroup>();
  group->alpha = 0.5f;
  auto* inner = faded->gameObject()->AddComponent<CanvasGroup>();
  inner->alpha = 0.5f;  // two groups on one object multiply too
  Image* view = ImageBox("View", canvas, 100, 0, 50, 100, Color::green());
  view->gameObject()->AddComponent<Mask>()->showMaskGraphic = false;
  ImageBox("Wide", view, 0, 0, 100, 100, Color::red());
  auto frame = Render();
  Color32 grey = PixelAt(*frame, 25, 50);
  // 0.5 * 0.5 = 0.25 of white over black gives 255 * 0.25, about 64. A single group would give
  // about 128, well outside the tolerance of 4.
  EXPECT_NEAR(grey.r, 64, 4);
  EXPECT_TRUE(Near(PixelAt(*frame, 125, 50), kRed)) << "inside the mask; the mask graphic is hidden";
  // The child reaches from x 100 to 200 but its masked parent ends at 150, so 175 would be red
  // without the clipping.
  EXPECT_TRUE(Near(PixelAt(*frame, 175, 50), kBlack)) << "clipped";
  group->alpha = 0;
  frame = Render();
  // Zero times the other group's 0.5 is still zero, so one group at 0 hides the image whatever the
  // other holds.
  EXPECT_TRUE(Near(PixelAt(*frame, 25, 50), kBlack));
}

TEST_F(DrawTest, TextBestFitScalesWithTheCanvas) {
  Canvas* canvas = MakeCanvas();
  GameObject* box = Box("Label", canvas, 0, 0, 200, 30);
  auto* text = box->AddComponent<Text>();
  text->text = "Hello";
  text->color = Color::white();
  text->resizeTextForBestFit = true;
  text->resizeTextMinSize = 10;
  text->resizeTextMaxSize = 80;
  auto frame = Render();
  int fitted = text->lastLayout().font_size;
  EXPECT_GT(fitted, 10);
  EXPECT_LT(fitted, 40) << "a 30-unit box cannot hold a larger line";
  EXPECT_LE(text->lastLayout().height, 30.5f);
  // Asking for the layout directly must agree with the one kept from drawing, so both paths have
  // to search for the size in the same way.
  EXPECT_EQ(text->CalculateLayout(*renderer).font_size, fitted);
  int lit = 0;
  // The box takes the lowest 30 units of the canvas, which are y 70 to 99 when counted from the
  // top. The text is white on black, so the red channel alone tells lit pixels from background.
  for (int x = 0; x < 200; ++x)
    for (int y = 70; y < 100; ++y)
      if (PixelAt(*frame, x, y).r > 128) ++lit;
  EXPECT_GT(lit, 20) << "the text is drawn in its box";

  // The same box in a canvas scaled by 2 is 60 pixels high: the size in canvas units stays about the same.
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->scaleFactor = 2;
  Render();
  // One unit of slack is allowed because the fit is made for another pixel height and may settle
  // on a neighbouring size.
  EXPECT_NEAR(text->lastLayout().font_size, fitted, 1);
  // Without best fit the size is the font size.
  text->resizeTextForBestFit = false;
  text->fontSize = 12;
  Render();
  EXPECT_EQ(text->lastLayout().font_size, 12);
}

}  // namespace
}  // namespace lumo::testing
