// The renderer device: quads (tint, alpha, turn, flip, pivot), rectangles, clips, filled images and
// screenshots, all checked by reading pixels of the off-screen frame.
#include <filesystem>

#include "render_fixture.h"

namespace lumo {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::Near;
using testing::PixelAt;
using testing::RenderTest;
using testing::SolidSprite;

using RendererQuads = RenderTest;

// The rectangle covers whole pixels and leaves out its far edges: Rect(10, 20, 30, 40) fills x 10
// to 39 and y 20 to 59, so (39, 59) is the last pixel inside and (40, 59) is already background.
TEST_F(RendererQuads, QuadCoversItsRectWithTintAndAlpha) {
  auto white = SolidSprite(4, 4, kWhite);
  Renderer::Quad quad;
  quad.sprite = white.get();
  quad.rect = Rect(10, 20, 30, 40);
  quad.color = Color(0, 1, 0, 1);  // tint
  renderer->DrawQuad(quad);
  quad.rect = Rect(100, 20, 30, 40);
  quad.color = Color(1, 0, 0, 0.5f);  // half faded over black
  renderer->DrawQuad(quad);

  auto frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 10, 20), kGreen);
  EXPECT_EQ(PixelAt(*frame, 39, 59), kGreen);
  EXPECT_EQ(PixelAt(*frame, 40, 59), kBlack);
  EXPECT_EQ(PixelAt(*frame, 9, 30), kBlack);
  // Half of 255 is 127.5, which may round either way, hence the tolerance of 2. The alpha stays
  // 255 because blending over an opaque background keeps it opaque.
  EXPECT_TRUE(Near(PixelAt(*frame, 115, 40), Color32{128, 0, 0, 255}, 2));
}

// With no sprite set, DrawQuad paints the plain colour, and FillRect must do the same for a
// rectangle given directly.
TEST_F(RendererQuads, SolidQuadWithoutSpriteAndFillRect) {
  Renderer::Quad quad;
  quad.rect = Rect(0, 0, 50, 50);
  quad.color = Color(0, 0, 1, 1);
  renderer->DrawQuad(quad);
  renderer->FillRect(Rect(150, 50, 50, 50), Color(1, 0, 0, 1));
  auto frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 25, 25), kBlue);
  EXPECT_EQ(PixelAt(*frame, 175, 75), kRed);
  EXPECT_EQ(PixelAt(*frame, 100, 50), kBlack);
}

// A picture with a red left half and a green right half, 20 x 10 pixels.
std::shared_ptr<Sprite> HalvesSprite() {
  // The colour depends on x alone, so the bottom-up row order of textures cannot affect what the
  // tests read.
  auto texture = std::make_shared<Texture>(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) texture->SetPixel32(x, y, x < 10 ? kRed : kGreen);
  texture->Apply();
  return Sprite::Create(texture);
}

TEST_F(RendererQuads, FlipMirrorsThePictureInPlace) {
  auto halves = HalvesSprite();
  Renderer::Quad quad;
  quad.sprite = halves.get();
  quad.rect = Rect(0, 0, 40, 20);
  renderer->DrawQuad(quad);
  quad.rect = Rect(100, 0, 40, 20);
  quad.flip = Renderer::Flip::Horizontal;
  renderer->DrawQuad(quad);
  // The rect runs from x = 100 back to x = 60, so the picture lies in 60..100 with its red left
  // half at the right end: x = 65 is green and x = 95 is red. The flip is reset on the next line
  // so that the mirroring comes from the width alone.
  quad.rect = Rect(100, 50, -40, 20);  // a negative width mirrors too, around the rect's x
  quad.flip = Renderer::Flip::None;
  renderer->DrawQuad(quad);

  auto frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 5, 10), kRed);
  EXPECT_EQ(PixelAt(*frame, 35, 10), kGreen);
  EXPECT_EQ(PixelAt(*frame, 105, 10), kGreen);
  EXPECT_EQ(PixelAt(*frame, 135, 10), kRed);
  EXPECT_EQ(PixelAt(*frame, 65, 60), kGreen);
  EXPECT_EQ(PixelAt(*frame, 95, 60), kRed);
}

TEST_F(RendererQuads, AngleTurnsCounterClockwiseAboutThePivot) {
  auto halves = HalvesSprite();
  Renderer::Quad quad;
  quad.sprite = halves.get();
  // 40 x 20 centred on (100, 50), turned a quarter counter-clockwise: now 20 wide, 40 high; the red
  // (left) half ends up at the bottom.
  quad.rect = Rect(80, 40, 40, 20);
  // The pivot is left at its default, the centre (100, 50). What lay 15 pixels right of the centre
  // now lies 15 pixels above it, so (100, 35) shows the green right half and (100, 65) the red
  // left half.
  quad.angle = 90.0f;
  renderer->DrawQuad(quad);
  auto frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 100, 35), kGreen);
  EXPECT_EQ(PixelAt(*frame, 100, 65), kRed);
  // After the turn the quad spans x 90 to 110, while before it spanned 80 to 120.
  EXPECT_EQ(PixelAt(*frame, 85, 50), kBlack);  // was inside before the turn

  // About the top-left corner instead: the quad swings up, out of y > 40.
  renderer->Clear(Color(0, 0, 0, 1));
  // The pivot is a fraction of the rect, so (0, 0) is the corner (80, 40). Right turns to up and
  // down turns to right, which puts the quad in x 80..100, y 0..40. Pixel (90, 30) is 10 along the
  // old width of 40, inside the red half.
  quad.pivot = Vector2(0, 0);
  renderer->DrawQuad(quad);
  frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 90, 30), kRed);
  EXPECT_EQ(PixelAt(*frame, 90, 45), kBlack);
}

// Each PushClip narrows the clip already in force and each PopClip restores the one before, so
// pushes and pops must pair up. After the last pop clip() holds no value.
TEST_F(RendererQuads, ClipsNestAndAnEmptyClipHidesEverything) {
  renderer->PushClip(Rect(0, 0, 100, 100));
  renderer->PushClip(Rect(50, 0, 100, 50));  // intersects to 50..100 x 0..50
  ASSERT_TRUE(renderer->clip());
  EXPECT_EQ(*renderer->clip(), Rect(50, 0, 50, 50));
  // The fill covers the whole frame, so what limits the red to the inner clip is the clip itself.
  renderer->FillRect(Rect(0, 0, 200, 100), Color(1, 0, 0, 1));
  renderer->PopClip();
  // A clip of no size must mean that nothing is drawn. Taken as "no clip", it would let the green
  // fill and the text below appear.
  renderer->PushClip(Rect(0, 80, 0, 0));
  renderer->FillRect(Rect(0, 0, 200, 100), Color(0, 1, 0, 1));
  Renderer::TextStyle style;
  style.color = Color(1, 1, 1, 1);
  renderer->DrawText("hidden", style, Rect(0, 60, 200, 40));
  renderer->PopClip();
  renderer->PopClip();
  EXPECT_FALSE(renderer->clip());

  auto frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 75, 25), kRed);
  EXPECT_EQ(PixelAt(*frame, 25, 25), kBlack);
  EXPECT_EQ(PixelAt(*frame, 125, 25), kBlack);
  // This point is inside the outer clip but outside both inner ones, so neither the red nor the
  // green fill may reach it.
  EXPECT_EQ(PixelAt(*frame, 75, 75), kBlack);
  // Row 90 crosses the box of the hidden text, and the samples stand 7 pixels apart over the full
  // width.
  for (int x = 0; x < 200; x += 7) EXPECT_EQ(PixelAt(*frame, x, 90), kBlack) << x;
}

// Filled images: which parts of a 100 x 100 white quad at (0, 0) a fill uncovers. Points are pixel space.
struct FillCase {
  const char* name;
  Renderer::FillMethod method;
  // What the number selects depends on the method: 0 is the left for Horizontal, the bottom for
  // Vertical, Radial360 and Radial180, and the bottom-left corner for Radial90. 1 is the right or
  // the top for the two straight methods, and 2 is the top for Radial360.
  int origin;
  // Share of the quad, or of the sweep for radial methods: 0 shows nothing and 1 the whole quad.
  float amount;
  // Direction of a radial sweep. The straight cases all pass true, so they say nothing about its
  // effect there.
  bool clockwise;
  // Points that must be white; they keep some distance from the fill's edge, so its exact rounding
  // does not matter.
  std::vector<std::pair<int, int>> covered;
  // Points that must keep the black background.
  std::vector<std::pair<int, int>> open;
};

TEST_F(RendererQuads, FillAmountUncoversTheExpectedParts) {
  using M = Renderer::FillMethod;
  // Worked examples: a quarter from the right covers x 75..100, so 80 is white and 70 black. Three
  // quarters from the top run clockwise over the right side and the lower left, leaving the
  // upper-left quadrant. Half of Radial180 sweeps 90 degrees about the middle of the bottom edge,
  // starting at the left. Half of Radial90 sweeps 45 degrees from the left edge, so (20, 50), 20
  // across and 50 up, is in, and (80, 80), 80 across and 20 up, is out.
  const FillCase cases[] = {
      {"horizontal half from the left",
       M::Horizontal,
       0,
       0.5f,
       true,
       {{5, 50}, {45, 5}, {45, 95}},
       {{55, 50}, {95, 5}}},
      {"horizontal quarter from the right", M::Horizontal, 1, 0.25f, true, {{80, 50}}, {{70, 50}, {20, 50}}},
      {"vertical half from the bottom", M::Vertical, 0, 0.5f, true, {{50, 95}, {5, 55}}, {{50, 45}, {50, 5}}},
      {"vertical half from the top", M::Vertical, 1, 0.5f, true, {{50, 5}}, {{50, 95}}},
      // From the bottom, clockwise as seen: down, then left: a quarter is the lower-left quadrant.
      {"radial 360 quarter",
       M::Radial360,
       0,
       0.25f,
       true,
       {{20, 80}, {45, 95}, {5, 55}},
       {{80, 80}, {20, 20}, {80, 20}}},
      {"radial 360 quarter counter-clockwise", M::Radial360, 0, 0.25f, false, {{80, 80}}, {{20, 80}, {80, 20}}},
      {"radial 360 three quarters from the top",
       M::Radial360,
       2,
       0.75f,
       true,
       {{80, 20}, {80, 80}, {20, 80}},
       {{20, 20}}},
      {"radial 360 full", M::Radial360, 0, 1.0f, true, {{2, 2}, {97, 2}, {2, 97}, {97, 97}}, {}},
      {"radial 180 half from the bottom edge", M::Radial180, 0, 0.5f, true, {{20, 50}, {5, 95}}, {{80, 50}, {95, 95}}},
      {"radial 90 half from the bottom-left corner",
       M::Radial90,
       0,
       0.5f,
       true,
       {{20, 50}, {5, 5}},
       {{80, 80}, {95, 50}}},
      {"nothing at zero", M::Radial360, 0, 0.0f, true, {}, {{20, 80}, {50, 50}}},
  };
  for (const FillCase& c : cases) {
    // The cases share one rect, so white left by the case before would fail the checks for open
    // points.
    renderer->Clear(Color(0, 0, 0, 1));
    Renderer::Quad quad;
    quad.rect = Rect(0, 0, 100, 100);
    quad.color = Color(1, 1, 1, 1);
    renderer->DrawFilled(quad, Renderer::Fill{c.method, c.origin, c.amount, c.clockwise});
    auto frame = Frame();
    for (auto [x, y] : c.covered) EXPECT_EQ(PixelAt(*frame, x, y), kWhite) << c.name << " at " << x << "," << y;
    for (auto [x, y] : c.open) EXPECT_EQ(PixelAt(*frame, x, y), kBlack) << c.name << " at " << x << "," << y;
  }
}

TEST_F(RendererQuads, FilledPictureKeepsItsTextureAndTint) {
  auto halves = HalvesSprite();
  Renderer::Quad quad;
  quad.sprite = halves.get();
  quad.rect = Rect(0, 0, 100, 50);
  quad.color = Color(1, 1, 1, 1);
  // The picture is stretched to 100 x 50, which puts its colour change at x = 50, and the fill
  // ends at x = 75. So 60 is green and 90 is background.
  renderer->DrawFilled(quad, Renderer::Fill{Renderer::FillMethod::Horizontal, 0, 0.75f, true});
  auto frame = Frame();
  EXPECT_EQ(PixelAt(*frame, 25, 25), kRed);
  EXPECT_EQ(PixelAt(*frame, 60, 25), kGreen);
  EXPECT_EQ(PixelAt(*frame, 90, 25), kBlack);
}

// Texture edits stay on the texture's own side until Apply; a quad shows the pixels last handed
// over. No Clear is needed between the steps, as each opaque quad covers the one before.
TEST_F(RendererQuads, TextureChangesShowAfterApply) {
  auto texture = std::make_shared<Texture>(2, 2);
  texture->Fill(kRed);
  texture->Apply();
  auto sprite = Sprite::Create(texture);
  Renderer::Quad quad;
  quad.sprite = sprite.get();
  quad.rect = Rect(0, 0, 20, 20);
  renderer->DrawQuad(quad);
  EXPECT_EQ(PixelAt(*Frame(), 10, 10), kRed);

  texture->Fill(kBlue);  // not applied yet: the uploaded copy still shows
  renderer->DrawQuad(quad);
  EXPECT_EQ(PixelAt(*Frame(), 10, 10), kRed);
  texture->Apply();
  renderer->DrawQuad(quad);
  EXPECT_EQ(PixelAt(*Frame(), 10, 10), kBlue);
}

TEST(Renderer, TexturesOutliveTheirRendererAndUploadToTheNext) {
  auto texture = std::make_shared<Texture>(2, 2);
  // Apply is not called here, so the first draw must bring the pixels over by itself.
  texture->Fill(kGreen);
  auto sprite = Sprite::Create(texture);
  for (int round = 0; round < 2; ++round) {
    // The renderer dies at the end of each round while the texture lives on. The second round must
    // upload again instead of using what belonged to the destroyed renderer.
    Renderer renderer(RendererOptions{RenderOutput::Offscreen, 32, 32});
    Renderer::Quad quad;
    quad.sprite = sprite.get();
    quad.rect = Rect(0, 0, 32, 32);
    renderer.Clear(Color(0, 0, 0, 1));
    renderer.DrawQuad(quad);
    EXPECT_EQ(PixelAt(*renderer.CaptureFrame(), 16, 16), kGreen) << round;
  }
}

TEST_F(RendererQuads, ResizeKeepsDrawing) {
  auto sprite = SolidSprite(2, 2, kRed);
  Renderer::Quad quad;
  quad.sprite = sprite.get();
  quad.rect = Rect(0, 0, 10, 10);
  // Drawing once before the resize means the sprite has already been in use when the frame changes
  // size.
  renderer->DrawQuad(quad);
  renderer->Resize(64, 48);
  EXPECT_EQ(renderer->width(), 64);
  EXPECT_EQ(renderer->height(), 48);
  renderer->Clear(Color(0, 0, 0, 1));
  // This quad ends exactly at the new bottom edge: 40 + 8 = 48.
  quad.rect = Rect(50, 40, 10, 8);
  renderer->DrawQuad(quad);
  auto frame = Frame();
  EXPECT_EQ(frame->width(), 64);
  EXPECT_EQ(PixelAt(*frame, 55, 44), kRed);
}

TEST_F(RendererQuads, ScreenshotFileHoldsTheDrawnScene) {
  // The two quarters not filled below stay blue. With red and green in opposite corners, an image
  // saved upside down or mirrored puts blue where red is expected.
  renderer->Clear(Color(0, 0, 1, 1));
  renderer->FillRect(Rect(0, 0, 100, 50), Color(1, 0, 0, 1));     // top-left quarter
  renderer->FillRect(Rect(100, 50, 100, 50), Color(0, 1, 0, 1));  // bottom-right quarter
  const auto path = std::filesystem::temp_directory_path() / "lumo_render_test" / "shot.png";
  // A file left by an earlier run could pass for the new one. Removing a path that does not exist
  // is no error, and the folder is not created here: SaveScreenshot has to make it.
  std::filesystem::remove(path);
  ASSERT_TRUE(renderer->SaveScreenshot(path.string()));
  renderer->Present();

  auto shot = Texture::LoadFromFile(path.string());
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 200);
  EXPECT_EQ(shot->height(), 100);
  EXPECT_EQ(PixelAt(*shot, 10, 10), kRed);
  EXPECT_EQ(PixelAt(*shot, 190, 90), kGreen);
  EXPECT_EQ(PixelAt(*shot, 190, 10), kBlue);
  EXPECT_EQ(PixelAt(*shot, 10, 90), kBlue);
  // No file with the .part suffix may stay beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
  std::filesystem::remove_all(path.parent_path());

  // A requested screenshot is taken from the next frame just before presenting, clip or not.
  std::vector<std::uint8_t> requested;
  // The callback writes to a local variable that is read right after Present, so it has to run
  // before Present returns.
  renderer->RequestScreenshot([&](std::vector<std::uint8_t> png) { requested = std::move(png); });
  renderer->Clear(Color(1, 1, 1, 1));
  renderer->PushClip(Rect(0, 0, 10, 10));
  renderer->Present();
  auto next = Texture::FromEncoded(requested);
  ASSERT_TRUE(next);
  // The point lies outside the 10 x 10 clip still in force at Present, so the clip must not cut
  // the captured image.
  EXPECT_EQ(PixelAt(*next, 150, 75), kWhite);
}

// The fast screenshot encoding is lossless: the file decodes to the frame read back, pixel for pixel,
// translucent edges and all.
TEST_F(RendererQuads, ScreenshotDecodesToTheFramePixelForPixel) {
  auto texture = std::make_shared<Texture>(37, 23);
  // A fixed start value gives the same noise on each run. The unsigned arithmetic below wraps at
  // 32 bits by definition.
  std::uint32_t seed = 12345;
  std::vector<Color32> noise(37 * 23);
  for (Color32& p : noise) {
    seed = seed * 1664525u + 1013904223u;
    p = Color32{static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
                static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed)};
  }
  texture->SetPixels32(noise);
  texture->Apply();
  auto sprite = Sprite::Create(texture);
  // Alpha 0.5 leaves translucent pixels in the frame itself, so the encoder has to keep the alpha
  // channel too.
  renderer->Clear(Color(0.2f, 0.4f, 0.6f, 0.5f));
  // Neighbours are offset by 29 and 11 pixels but are at least 40 x 30 in size, so they overlap.
  // Angles grow from 0 to 85 degrees and alpha falls from 1 to 0.4.
  for (int i = 0; i < 6; ++i) {
    Renderer::Quad q;
    q.sprite = sprite.get();
    q.rect = Rect(10.0f + 29.0f * i, 5.0f + 11.0f * i, 40.0f + i, 30.0f);
    q.angle = 17.0f * i;
    q.color = Color(1, 1 - 0.1f * i, 1, 1 - 0.12f * i);
    renderer->DrawQuad(q);
  }
  // Both captures read the same frame: nothing is drawn or presented between them.
  auto frame = Frame();
  auto decoded = Texture::FromEncoded(renderer->ScreenshotPNG());
  ASSERT_TRUE(frame);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width(), frame->width());
  ASSERT_EQ(decoded->height(), frame->height());
  EXPECT_TRUE(decoded->GetPixels32() == frame->GetPixels32());
}

// A fully opaque picture at full alpha is copied without blending: it must look exactly as blended, and a
// picture that gains a transparent pixel (Apply) blends again.
TEST_F(RendererQuads, OpaquePicturesCoverAsBlendingWouldUntilTheyGainTransparency) {
  auto texture = std::make_shared<Texture>(4, 4);
  texture->Fill(Color32{200, 100, 50, 255});
  texture->Apply();
  auto sprite = Sprite::Create(texture);
  // Each call starts from the same translucent background, (51, 102, 153, 128) in bytes, so a
  // pixel tells whether the picture covered it or was blended with it.
  auto draw = [&](float alpha) {
    renderer->Clear(Color(0.2f, 0.4f, 0.6f, 0.5f));
    Renderer::Quad q;
    q.sprite = sprite.get();
    q.rect = Rect(10, 10, 40, 40);
    q.color = Color(1, 1, 1, alpha);
    renderer->DrawQuad(q);
    return Frame();
  };
  auto solid = draw(1.0f);
  EXPECT_EQ(PixelAt(*solid, 30, 30), (Color32{200, 100, 50, 255}));
  EXPECT_EQ(PixelAt(*solid, 5, 5), (Color32{51, 102, 153, 128}));  // untouched outside
  auto faded = draw(0.5f);
  const Color32 mid = PixelAt(*faded, 30, 30);
  // Integer halves: (200 + 51) / 2 is 125 for red and (50 + 153) / 2 is 101 for blue, with 2
  // allowed for rounding.
  EXPECT_NEAR(mid.r, (200 + 51) / 2, 2);
  EXPECT_NEAR(mid.b, (50 + 153) / 2, 2);
  texture->SetPixel32(0, 0, Color32{0, 0, 0, 0});  // the lower-left texel: the quad's lower-left corner
  // The texture was drawn as opaque before, so whatever is remembered about that has to be renewed
  // by Apply.
  texture->Apply();
  auto holed = draw(1.0f);
  EXPECT_EQ(PixelAt(*holed, 30, 30), (Color32{200, 100, 50, 255}));
  // One texel covers 10 x 10 pixels, so the cleared one spans x 10..20, y 40..50. Blended, it
  // leaves the background; copied, it would show (0, 0, 0, 0).
  EXPECT_EQ(PixelAt(*holed, 12, 47), (Color32{51, 102, 153, 128}));
}

TEST_F(RendererQuads, ScreenshotToAnUnwritablePlaceFailsLoudly) {
  // Taken before the call, so that entries logged earlier do not count.
  const std::size_t since = Log::NextIndex();
  // On Linux /proc accepts no new folders, even from root, so creating the path fails for any
  // user.
  EXPECT_FALSE(renderer->SaveScreenshot("/proc/lumo/forbidden/shot.png"));
  const auto entries = Log::Since(since);
  // This must stop the test when it fails, since back() on an empty vector is undefined.
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().type, LogType::Error);
}

}  // namespace
}  // namespace lumo

namespace lumo {
namespace {

// Plain quads drawn straight into the surface and everything else drawn by SDL share one frame: the order,
// the clips and the pictures changed between frames must come out as with every quad through SDL.
TEST(RendererDirectCopies, AMixedFrameEqualsTheSameFrameDrawnThroughSdl) {
  auto picture = std::make_shared<Texture>(24, 16);
  // The alpha mixes all kinds: 255 on each third diagonal, otherwise x * 11, from 0 at the left to
  // 253 at the right.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      picture->SetPixel32(x, y,
                          Color32{static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 15), 90,
                                  static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : x * 11)});
  picture->Apply();
  auto sprite = Sprite::Create(picture, 1.0f);
  auto opaque = testing::SolidSprite(8, 8, Color32{30, 200, 120, 255});
  auto draw = [&](bool direct) {
    // The loop below changes this texel halfway, so it is set back first; otherwise the second run
    // would start from another picture than the first.
    picture->SetPixel32(3, 3, Color32{0, 45, 90, 0});
    picture->Apply();
    RendererOptions options;
    options.width = 320;
    options.height = 200;
    Renderer renderer(options);
    // This switch is the sole difference between the two runs.
    renderer.SetDirectCopies(direct);
    renderer.Clear(Color(0.2f, 0.3f, 0.4f, 1));
    Renderer::Quad quad;
    // The remainders combine sprites, turns, flips, tints and fractional positions in changing
    // ways. The x positions go from -20 to beyond 334 on a frame 320 wide, so quads hang over or
    // miss both sides.
    for (int i = 0; i < 60; ++i) {
      quad.sprite = i % 5 == 0 ? opaque.get() : sprite.get();
      quad.rect = Rect(-20.0f + static_cast<float>(i * 6) + 0.37f * static_cast<float>(i % 3),
                       -10.0f + static_cast<float>((i * 37) % 190), 10.0f + static_cast<float>(i % 9) * 7.3f,
                       8.0f + static_cast<float>(i % 4) * 9.1f);
      quad.angle = i % 7 == 0 ? 25.0f : 0.0f;
      quad.flip = i % 11 == 0 ? Renderer::Flip::Horizontal : Renderer::Flip::None;
      quad.color = i % 4 == 0 ? Color(1, 0.5f, 0.8f, 0.6f) : Color(1, 1, 1, 1);
      // These steps come before the quad of the same index: quads 20 to 39 are clipped. The
      // half-transparent fill at 30 falls under that clip too and shows in x 40..60, y 30..50, so
      // drawing it out of order would change the result.
      if (i == 20) renderer.PushClip(Rect(40, 30, 150, 100));
      if (i == 40) renderer.PopClip();
      if (i == 30) renderer.FillRect(Rect(10, 10, 50, 40), Color(1, 1, 0, 0.5f));
      if (i == 45) {
        // The picture changes after quads of it were drawn: they keep showing it as it was.
        picture->SetPixel32(3, 3, Color32{255, 0, 0, 255});
        picture->Apply();
      }
      renderer.DrawQuad(quad);
    }
    renderer.DrawText("Lumo", Renderer::TextStyle{}, Rect(100, 120, 200, 60));
    return renderer.CaptureFrame();
  };
  auto direct = draw(true);
  auto through_sdl = draw(false);
  ASSERT_TRUE(direct && through_sdl);
  // Exact equality without tolerance, over the whole frame.
  EXPECT_TRUE(direct->GetPixels32() == through_sdl->GetPixels32());
}

}  // namespace
}  // namespace lumo
