// Painting layers: a texture uploads only the rectangle written since its last upload, and what is drawn
// afterwards shows the new pixels there and the old ones around them.
#include "render_fixture.h"

namespace lumo::testing {
namespace {

using PaintingTest = RenderTest;

TEST_F(PaintingTest, OnlyTheChangedRectangleUploadsAndTheFrameShowsIt) {
  auto layer = std::make_shared<Texture>(64, 32);
  layer->Fill(kBlue);
  layer->Apply();
  auto sprite = Sprite::Create(layer);
  auto draw = [&] {
    renderer->Clear(Color(0, 0, 0, 1));
    Renderer::Quad quad;
    quad.sprite = sprite.get();
    quad.rect = Rect(0, 0, 64, 32);
    renderer->DrawQuad(quad);
    return Frame();
  };
  draw();
  EXPECT_EQ(layer->lastUploadRect(), (Texture::PixelRect{0, 0, 64, 32})) << "the first upload sends everything";
  EXPECT_TRUE(layer->changedRect().empty());

  // A stamp: a 5 x 4 block with its lower-left pixel at (10, 6), and writes outside the picture ignored.
  for (int y = 6; y < 10; ++y)
    for (int x = 10; x < 15; ++x) layer->SetPixel32(x, y, kRed);
  layer->SetPixel32(-1, 3, kRed);
  layer->SetPixel32(64, 3, kRed);
  EXPECT_EQ(layer->changedRect(), (Texture::PixelRect{10, 6, 5, 4}));
  layer->Apply();
  auto frame = draw();
  EXPECT_EQ(layer->lastUploadRect(), (Texture::PixelRect{10, 6, 5, 4}));
  // Texture rows count up from the bottom; the quad's top row is the texture's row 31.
  EXPECT_EQ(PixelAt(*frame, 10, 31 - 6), kRed);
  EXPECT_EQ(PixelAt(*frame, 14, 31 - 9), kRed);
  EXPECT_EQ(PixelAt(*frame, 15, 31 - 9), kBlue);
  EXPECT_EQ(PixelAt(*frame, 9, 31 - 6), kBlue);
  EXPECT_EQ(PixelAt(*frame, 12, 31 - 10), kBlue);
  EXPECT_EQ(PixelAt(*frame, 63, 0), kBlue);

  // Two stamps between uploads go up as one rectangle around both; an Apply with nothing written sends none.
  layer->SetPixel32(0, 0, kGreen);
  layer->SetPixel32(40, 20, kGreen);
  layer->Apply();
  frame = draw();
  EXPECT_EQ(layer->lastUploadRect(), (Texture::PixelRect{0, 0, 41, 21}));
  EXPECT_EQ(PixelAt(*frame, 40, 31 - 20), kGreen);
  EXPECT_EQ(PixelAt(*frame, 0, 31), kGreen);
  EXPECT_EQ(PixelAt(*frame, 12, 31 - 7), kRed) << "pixels inside the rectangle keep what they had";
  layer->Apply();
  draw();
  EXPECT_TRUE(layer->lastUploadRect().empty());

  // A whole-picture write, and a new size, send everything again.
  layer->Fill(kGreen);
  layer->Apply();
  draw();
  EXPECT_EQ(layer->lastUploadRect(), (Texture::PixelRect{0, 0, 64, 32}));
  layer->Resize(16, 16);
  layer->Apply();
  sprite = Sprite::Create(layer);
  draw();
  EXPECT_EQ(layer->lastUploadRect(), (Texture::PixelRect{0, 0, 16, 16}));
}

// A layer shown many times its size: square pixels by default, a soft ramp between them when smooth.
TEST_F(PaintingTest, ASmoothLayerBlendsBetweenItsPixelsWhenEnlarged) {
  auto layer = std::make_shared<Texture>(2, 1);
  layer->SetPixel32(0, 0, {0, 0, 0, 255});
  layer->SetPixel32(1, 0, {255, 255, 255, 255});
  layer->Apply();
  auto sprite = Sprite::Create(layer);
  auto middle = [&] {
    renderer->Clear(Color(0, 0, 0, 1));
    Renderer::Quad quad;
    quad.sprite = sprite.get();
    quad.rect = Rect(0, 0, 200, 100);
    renderer->DrawQuad(quad);
    return PixelAt(*Frame(), 90, 50).r;
  };
  const int sharp = middle();
  EXPECT_TRUE(sharp == 0 || sharp == 255) << sharp;
  layer->smooth = true;
  const int soft = middle();
  EXPECT_GT(soft, 20);
  EXPECT_LT(soft, 235);
  layer->smooth = false;
  EXPECT_EQ(middle(), sharp);
}

}  // namespace
}  // namespace lumo::testing
