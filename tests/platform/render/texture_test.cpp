// Textures: defaults, pixel access in both colour forms, and the PNG / JPEG codecs.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>

#include "render_fixture.h"

namespace lumo {
namespace {

using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::Near;

// The size assertion is fatal because the loop after it would pass without checking anything on an
// empty list; 5 x 3 pixels must give 15 entries.
TEST(Texture, NewTextureIsTransparentBlackOfItsSize) {
  Texture texture(5, 3);
  EXPECT_EQ(texture.width(), 5);
  EXPECT_EQ(texture.height(), 3);
  ASSERT_EQ(texture.GetPixels32().size(), 15u);
  for (const Color32 p : texture.GetPixels32()) EXPECT_EQ(p, (Color32{0, 0, 0, 0}));
  const Color c = texture.GetPixel(4, 2);
  EXPECT_EQ(c, Color(0, 0, 0, 0));

  Texture degenerate(0, -4);  // sizes below one pixel become one
  EXPECT_EQ(degenerate.width(), 1);
  EXPECT_EQ(degenerate.height(), 1);
}

// Each write through one colour form is read back through the other as well, so the byte and float
// accessors must share the same stored pixels.
TEST(Texture, PixelsRoundTripInBothColourForms) {
  Texture texture(4, 4);
  texture.SetPixel32(1, 2, Color32{10, 20, 30, 40});
  EXPECT_EQ(texture.GetPixel32(1, 2), (Color32{10, 20, 30, 40}));

  // Float colours are stored in 8 bits: rounded to nearest, clamped outside 0..1.
  texture.SetPixel(3, 0, Color(0.5f, 1.5f, -0.2f, 0.25f));
  // 0.5 * 255 = 127.5 rounds to 128 and 0.25 * 255 = 63.75 rounds to 64, while 1.5 and -0.2 clamp
  // to 255 and 0.
  EXPECT_EQ(texture.GetPixel32(3, 0), (Color32{128, 255, 0, 64}));
  const Color back = texture.GetPixel(3, 0);
  EXPECT_NEAR(back.r, 128 / 255.0f, 1e-6);
  EXPECT_NEAR(back.a, 64 / 255.0f, 1e-6);

  // Row order of the pixel list: bottom row first.
  EXPECT_EQ(texture.GetPixels32()[2 * 4 + 1], (Color32{10, 20, 30, 40}));

  // Writes outside are ignored; reads outside clamp to the edge.
  texture.SetPixel32(-1, 9, kRed);
  // The clamp works per axis: x -5 becomes 0 and y stays 2, so both sides read the same pixel.
  EXPECT_EQ(texture.GetPixel32(-5, 2), texture.GetPixel32(0, 2));
  // x 99 clamps to 3, the last column, which holds the float colour stored above.
  EXPECT_EQ(texture.GetPixel32(99, 0), (Color32{128, 255, 0, 64}));

  // The list is edited outside the texture and handed back whole; index 0 is the bottom-left pixel
  // (0, 0).
  std::vector<Color> all = texture.GetPixels();
  all[0] = Color(0, 0, 1, 1);
  texture.SetPixels(all);
  EXPECT_EQ(texture.GetPixel32(0, 0), kBlue);
  // A list must hold exactly width * height colours; 3 against 16 is refused by an exception
  // before anything is stored.
  EXPECT_THROW(texture.SetPixels32(std::vector<Color32>(3)), std::invalid_argument);
  EXPECT_EQ(texture.GetPixel32(0, 0), kBlue);  // a refused write changes nothing
}

TEST(Texture, ApplyBumpsTheVersionTheRendererUploads) {
  Texture texture(2, 2);
  const auto before = texture.version();
  texture.SetPixel32(0, 0, kRed);
  EXPECT_EQ(texture.version(), before);  // writes stay in memory until applied
  texture.Apply();
  EXPECT_GT(texture.version(), before);
}

// A round trip alone would also pass if encoder and decoder both left out the row flip, so the
// file is decoded a second time with SDL_image to check the real row order.
TEST(Texture, PngRoundTripKeepsEveryPixelAndTheUpwardRows) {
  Texture texture(3, 2);
  texture.SetPixel32(0, 0, kRed);                   // bottom-left
  texture.SetPixel32(2, 1, kGreen);                 // top-right
  texture.SetPixel32(1, 1, Color32{1, 2, 3, 128});  // half transparent survives PNG
  const std::vector<std::uint8_t> png = texture.EncodeToPNG();
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png[1], 'P');

  auto decoded = Texture::FromEncoded(png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 3);
  EXPECT_EQ(decoded->height(), 2);
  EXPECT_EQ(decoded->GetPixels32(), texture.GetPixels32());

  // In the file the top row comes first: its first pixel is our (0, 1), its last row starts with (0, 0).
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  // The second argument 1 makes SDL_image close the stream itself. The stream reads straight from
  // the vector, so png has to stay alive until the load is done.
  SDL_Surface* raw = IMG_Load_RW(rw, 1);
  ASSERT_NE(raw, nullptr);
  // RGBA32 fixes the byte order in memory as R, G, B, A on any platform, which the byte indexing
  // below depends on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  // Freed before the result is checked, so a failed conversion does not leak it.
  SDL_FreeSurface(raw);
  ASSERT_NE(rgba, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(rgba->pixels);
  // Rows are pitch bytes apart, which may be more than 3 * 4, so the step uses the surface's own
  // pitch.
  const std::uint8_t* bottom_left = bytes + rgba->pitch;  // second (last) row of the file
  EXPECT_EQ(bottom_left[0], 255);
  EXPECT_EQ(bottom_left[3], 255);
  // Pixel 2 of the first row starts at byte 2 * 4 = 8; index 1 within it is green.
  const std::uint8_t* top_right = bytes + 2 * 4;
  EXPECT_EQ(top_right[1], 255);
  // bytes points into this surface, so it is freed only after the last read.
  SDL_FreeSurface(rgba);
}

TEST(Texture, JpegRoundTripIsCloseAndOpaque) {
  Texture texture(16, 16);
  texture.Fill(Color32{200, 60, 30, 90});  // alpha is not kept by JPEG
  const std::vector<std::uint8_t> jpg = texture.EncodeToJPG(95);
  // At least two bytes are needed before indexing; FF D8 is the marker that opens a JPEG stream.
  ASSERT_GT(jpg.size(), 2u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);

  // Starts at another size on purpose: LoadImage must replace the dimensions as well as the
  // pixels.
  Texture loaded(2, 2);
  ASSERT_TRUE(loaded.LoadImage(jpg));
  EXPECT_EQ(loaded.width(), 16);
  EXPECT_EQ(loaded.height(), 16);
  const Color32 centre = loaded.GetPixel32(8, 8);
  // Compared with a tolerance of 6 because JPEG is lossy; the expected alpha is 255, not the 90
  // that was filled in.
  EXPECT_TRUE(Near(centre, Color32{200, 60, 30, 255}, 6))
      << int(centre.r) << "," << int(centre.g) << "," << int(centre.b) << "," << int(centre.a);
}

TEST(Texture, BrokenBytesLeaveTheTextureAsItWas) {
  Texture texture(2, 2);
  texture.SetPixel32(1, 1, kRed);
  // Taken after the pixel write, so the final comparison covers only the failed loads.
  const auto version = texture.version();
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},  // a PNG cut short after its signature
      {'B', 'M', 0, 0, 0, 0},                                      // other formats are not pictures here
  };
  // Each input goes through both entry points: loading into an existing texture reports false, and
  // creating a new one gives an empty result.
  for (const auto& bytes : broken) {
    EXPECT_FALSE(texture.LoadImage(bytes));
    EXPECT_FALSE(Texture::FromEncoded(bytes));
  }
  EXPECT_EQ(texture.width(), 2);
  EXPECT_EQ(texture.GetPixel32(1, 1), kRed);
  EXPECT_EQ(texture.version(), version);
}

TEST(Texture, LoadFromFileWarnsForMissingOrBrokenFiles) {
  Log::SetStderr(false);
  const auto dir = std::filesystem::temp_directory_path() / "lumo_texture_test";
  std::filesystem::create_directories(dir);
  const auto broken = dir / "broken.png";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load below reads it.
  std::ofstream(broken) << "garbage";

  // Remembering the next log index keeps entries of earlier tests out of the count.
  const std::size_t since = Log::NextIndex();
  EXPECT_FALSE(Texture::LoadFromFile((dir / "absent.png").string()));
  EXPECT_FALSE(Texture::LoadFromFile(broken.string()));
  const auto entries = Log::Since(since);
  // One entry per failed load, in call order: entry 0 belongs to the absent file, entry 1 to the
  // broken one, whose text must name the path.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, LogType::Warning);
  EXPECT_NE(entries[1].text.find("broken.png"), std::string::npos);

  Texture good(2, 1);
  good.SetPixel32(1, 0, kGreen);
  const auto bytes = good.EncodeToPNG();
  const auto path = dir / "good.png";
  // Binary mode keeps newline translation from altering the encoded bytes.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto loaded = Texture::LoadFromFile(path.string());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetPixel32(1, 0), kGreen);
  std::filesystem::remove_all(dir);
}

// The leading # is optional, digits may be in either case, and only six or eight of them are
// accepted. Six digits give alpha 255; in eight the last pair is alpha, so 40 becomes 64.
TEST(Texture, HexColoursParseOrRefuse) {
  struct Case {
    const char* text;
    std::optional<Color32> expected;
  };
  const Case cases[] = {
      {"#FF8000", Color32{255, 128, 0, 255}},
      {"ff800040", Color32{255, 128, 0, 64}},
      {"#3b2A20", Color32{59, 42, 32, 255}},
      {"#FF80", std::nullopt},
      {"#GG0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexColor(c.text), c.expected) << c.text;
}

TEST(Sprite, CoversItsTextureOrAClampedPart) {
  auto texture = std::make_shared<Texture>(200, 100);
  texture->name = "Pictures/Test";
  auto whole = Sprite::Create(texture);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rect, Rect(0, 0, 200, 100));
  EXPECT_EQ(whole->pivot, Vector2(0.5f, 0.5f));
  EXPECT_EQ(whole->name, "Pictures/Test");
  // With no scale given, 100 pixels make one unit: 200 x 100 pixels become 2 x 1 units.
  EXPECT_EQ(whole->WorldSize(), Vector2(2.0f, 1.0f));

  // The asked rectangle reaches x 250 and y 150 on a 200 x 100 texture, so it is cut to 50 x 50.
  // At 50 pixels per unit that is 1 x 1 unit.
  auto part = Sprite::Create(texture, Rect(150, 50, 100, 100), Vector2(0, 0), 50.0f);
  EXPECT_EQ(part->rect, Rect(150, 50, 50, 50));
  EXPECT_EQ(part->WorldSize(), Vector2(1.0f, 1.0f));
  EXPECT_FALSE(Sprite::Create(nullptr));
}

}  // namespace
}  // namespace lumo
