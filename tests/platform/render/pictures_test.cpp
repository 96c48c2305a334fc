// The picture cache: loading by resource path, the placeholder for missing pictures, and the test cards
// the build rasterises.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "render_fixture.h"

namespace lumo {
namespace {

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Pictures::Reset();
    // A folder of this run's own: test runs of other build trees on the machine write beside it.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-pictures-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    Pictures::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

int WarningsSince(std::size_t since, std::string_view about) {
  int n = 0;
  for (const auto& e : Log::Since(since)) n += e.type == LogType::Warning && e.text.find(about) != std::string::npos;
  return n;
}

TEST_F(PicturesTest, MissingPictureIsACheckerPlaceholderWithOneWarning) {
  const std::size_t since = Log::NextIndex();
  auto first = Pictures::Load("Pictures/Nowhere/Nothing");
  auto second = Pictures::Load("pictures/nowhere/NOTHING");  // same path, other case
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(Pictures::IsPlaceholder(first.get()));
  EXPECT_EQ(WarningsSince(since, "Pictures/Nowhere/Nothing"), 1);
  EXPECT_FALSE(Pictures::TryLoad("Pictures/Nowhere/Else"));
  EXPECT_EQ(WarningsSince(since, "Pictures/Nowhere/Else"), 0);

  // Magenta and black cells of 8 pixels.
  const Texture& checker = *first->texture;
  EXPECT_EQ(checker.GetPixel32(0, 0), (Color32{255, 0, 255, 255}));
  EXPECT_EQ(checker.GetPixel32(8, 0), (Color32{0, 0, 0, 255}));
  EXPECT_EQ(checker.GetPixel32(8, 8), (Color32{255, 0, 255, 255}));

  // It draws like any picture.
  Renderer renderer(RendererOptions{RenderOutput::Offscreen, 64, 64});
  renderer.Clear(Color(1, 1, 1, 1));
  Renderer::Quad quad;
  quad.sprite = first.get();
  quad.rect = Rect(0, 0, 64, 64);
  renderer.DrawQuad(quad);
  auto frame = renderer.CaptureFrame();
  EXPECT_EQ(testing::PixelAt(*frame, 2, 2), (Color32{0, 0, 0, 255}));  // top-left cell of the picture
  EXPECT_EQ(testing::PixelAt(*frame, 2, 62), (Color32{255, 0, 255, 255}));
}

TEST_F(PicturesTest, PicturesLoadOnceThroughThePluggedResolver) {
  const std::filesystem::path dir = dir_;
  Texture picture(4, 2);
  picture.Fill(Color32{10, 200, 30, 255});
  const auto png = picture.EncodeToPNG();
  std::ofstream(dir / "leaf.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::ofstream(dir / "broken.png") << "not a picture";

  int lookups = 0;
  Pictures::SetResolver([&](std::string_view path) -> std::optional<std::string> {
    ++lookups;
    if (path == "Leaf") return (dir / "leaf.png").string();
    if (path == "Broken") return (dir / "broken.png").string();
    return std::nullopt;
  });
  auto leaf = Pictures::Load("Leaf");
  ASSERT_FALSE(Pictures::IsPlaceholder(leaf.get()));
  EXPECT_EQ(leaf->texture->width(), 4);
  EXPECT_EQ(leaf->pivot, Vector2(0.5f, 0.5f));
  EXPECT_EQ(leaf->name, "Leaf");
  EXPECT_EQ(Pictures::Load("leaf"), leaf);  // cached by case-folded path
  EXPECT_EQ(lookups, 1);

  const std::size_t since = Log::NextIndex();
  EXPECT_TRUE(Pictures::IsPlaceholder(Pictures::Load("Broken").get()));
  EXPECT_EQ(WarningsSince(since, "Broken"), 1);
  std::filesystem::remove_all(dir);
}

// Pictures stay shared while anything holds them; of those nothing holds, the cache keeps the most recently
// asked for up to its budget and frees the rest when a new picture is decoded (a scene change's worth of
// backgrounds is not kept for the whole game).
TEST_F(PicturesTest, PicturesNothingHoldsAreFreedBeyondTheBudgetOldestFirst) {
  const std::filesystem::path dir = dir_;
  Texture picture(1024, 1024);  // 4 MB in memory
  picture.Fill(Color32{90, 160, 220, 255});
  const auto png = picture.EncodeToPNG();
  std::ofstream(dir / "big.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::map<std::string, int> lookups;
  Pictures::SetResolver([&](std::string_view path) -> std::optional<std::string> {
    ++lookups[std::string(path)];
    return (dir / "big.png").string();
  });
  constexpr std::size_t kBytes = 1024u * 1024u * 4u;
  constexpr int kFit = static_cast<int>(kPictureCacheBytes / kBytes);  // unused pictures the budget keeps
  ASSERT_GE(kFit, 2);
  auto name = [](int i) { return "Big" + std::to_string(i); };

  std::vector<std::shared_ptr<Sprite>> held{Pictures::Load(name(0))};  // still on screen
  for (int i = 1; i <= kFit + 2; ++i) Pictures::Load(name(i));
  // Each new one made room first: the budget's worth stays, plus the newest.
  Pictures::Usage usage = Pictures::CacheUsage();
  EXPECT_EQ(usage.pictures, static_cast<std::size_t>(kFit + 2));
  EXPECT_EQ(usage.unused_pictures, static_cast<std::size_t>(kFit + 1));
  EXPECT_EQ(usage.unused_bytes, static_cast<std::size_t>(kFit + 1) * kBytes);
  EXPECT_EQ(lookups[name(1)], 1);

  // A cached picture asked for again frees nothing and becomes the most recent.
  Pictures::Load(name(2));
  EXPECT_EQ(Pictures::CacheUsage().pictures, static_cast<std::size_t>(kFit + 2));
  EXPECT_EQ(lookups[name(2)], 1);

  // A new one: the oldest of those nothing holds goes.
  Pictures::Load(name(kFit + 3));
  EXPECT_EQ(Pictures::Load(name(0)), held[0]);  // held: never freed
  EXPECT_EQ(lookups[name(0)], 1);
  Pictures::Load(name(2));
  EXPECT_EQ(lookups[name(2)], 1);  // asked for most recently: kept
  Pictures::Load(name(1));
  EXPECT_EQ(lookups[name(1)], 2);  // freed long ago: decoded again
  const auto again = Pictures::Load(name(3));
  EXPECT_EQ(lookups[name(3)], 2);  // the oldest nothing held at the last new picture
  EXPECT_FALSE(Pictures::IsPlaceholder(again.get()));
  EXPECT_EQ(again->texture->GetPixel32(5, 5), (Color32{90, 160, 220, 255}));
  held.clear();
  std::filesystem::remove_all(dir);
}

// Pixels as the general decoder (SDL_image, then RGBA) gives them, rows from the bottom up.
std::vector<Color32> GeneralDecode(const std::string& file, int& width, int& height) {
  SDL_Surface* decoded = IMG_Load(file.c_str());
  if (!decoded) return {};
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  width = rgba->w;
  height = rgba->h;
  std::vector<Color32> pixels(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row)
    std::memcpy(pixels.data() + static_cast<std::size_t>(height - 1 - row) * width,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(row) * rgba->pitch,
                static_cast<std::size_t>(width) * 4);
  SDL_FreeSurface(rgba);
  return pixels;
}

// Plain pictures are decoded by a shorter way than the others: every picture the build makes and small RGB and
// RGBA ones read the same pixels either way, and a damaged one is refused.
TEST_F(PicturesTest, EveryPictureDecodesToTheSamePixelsAsTheGeneralDecoder) {
  const std::filesystem::path dir = dir_;
  std::vector<std::string> files;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(LUMO_BINARY_DIR) / "assets" / "Pictures"))
    if (entry.path().extension() == ".png") files.push_back(entry.path().string());
  ASSERT_GT(files.size(), 20u);
  // Made from a small gradient: RGB without alpha, and RGBA.
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 37, 21, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x)
      static_cast<std::uint32_t*>(source->pixels)[y * source->pitch / 4 + x] = SDL_MapRGBA(
          source->format, static_cast<Uint8>(x * 7), static_cast<Uint8>(y * 12), 90, static_cast<Uint8>(255 - x * 3));
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGB24, 0);
  ASSERT_EQ(IMG_SavePNG(rgb, (dir / "rgb.png").string().c_str()), 0);
  ASSERT_EQ(IMG_SavePNG(source, (dir / "rgba.png").string().c_str()), 0);
  SDL_FreeSurface(rgb);
  SDL_FreeSurface(source);
  files.push_back((dir / "rgb.png").string());
  files.push_back((dir / "rgba.png").string());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    int width = 0, height = 0;
    const std::vector<Color32> expected = GeneralDecode(file, width, height);
    ASSERT_FALSE(expected.empty());
    const auto texture = Texture::LoadFromFile(file);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), width);
    ASSERT_EQ(texture->height(), height);
    ASSERT_TRUE(texture->GetPixels32() == expected);
  }
  // Cut short and bit-flipped inside the picture data: no texture, and the cache gives the placeholder.
  std::ifstream in(files.front(), std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  std::vector<std::uint8_t> flipped = bytes;
  for (std::size_t i = 100; i < flipped.size() - 20; i += 50) flipped[i] ^= 0x5A;
  EXPECT_FALSE(Texture::FromEncoded(cut));
  EXPECT_FALSE(Texture::FromEncoded(flipped));
  std::filesystem::remove_all(dir);
}

// A loaded picture is decoded when something first reads, draws or changes it. A file whose chunks check out
// but whose compressed data is damaged still loads; it reads as transparent then, with one warning naming it.
TEST_F(PicturesTest, PicturesAreDecodedOnFirstUseAndDamagedDataReadsTransparent) {
  Texture source(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      source.SetPixel32(x, y, Color32{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 77, 200});
  const std::vector<std::uint8_t> png = source.EncodeToPNG();

  const auto loaded = Texture::FromEncoded(png);
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->pixelsDecoded());
  EXPECT_EQ(loaded->width(), 40);
  EXPECT_EQ(loaded->height(), 30);
  EXPECT_EQ(loaded->GetPixel32(39, 29), (Color32{234, 232, 77, 200}));
  EXPECT_TRUE(loaded->pixelsDecoded());
  EXPECT_TRUE(loaded->GetPixels32() == source.GetPixels32());
  // Changing a picture before anyone read it keeps the rest of it.
  const auto changed = Texture::FromEncoded(png);
  changed->SetPixel32(0, 0, Color32{1, 2, 3, 4});
  EXPECT_EQ(changed->GetPixel32(0, 0), (Color32{1, 2, 3, 4}));
  EXPECT_EQ(changed->GetPixel32(1, 0), source.GetPixel32(1, 0));

  // Damage inside the compressed data, with the chunk's checksum made right again.
  std::vector<std::uint8_t> damaged = png;
  std::size_t pos = 8;
  for (;;) {
    const std::uint32_t length =
        (damaged[pos] << 24) | (damaged[pos + 1] << 16) | (damaged[pos + 2] << 8) | damaged[pos + 3];
    if (std::memcmp(&damaged[pos + 4], "IDAT", 4) == 0) {
      for (std::uint32_t i = 2; i < length; i += 3) damaged[pos + 8 + i] ^= 0xA5;
      const uLong crc = crc32(crc32(0L, Z_NULL, 0), &damaged[pos + 4], length + 4);
      for (int k = 0; k < 4; ++k) damaged[pos + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
      break;
    }
    pos += 12 + length;
  }
  const auto broken = Texture::FromEncoded(damaged);
  ASSERT_TRUE(broken);
  broken->name = "Pictures/Broken/Inside";
  const std::size_t since = Log::NextIndex();
  EXPECT_EQ(broken->GetPixel32(5, 5), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(broken->GetPixel32(6, 6), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(WarningsSince(since, "Pictures/Broken/Inside"), 1);
}

TEST_F(PicturesTest, TestCardsAreBuiltFromTheirSources) {
  // The build writes the rasterised pictures to <build>/assets, the second resource root.
  const char* cards[] = {"Pictures/TestCard/Lumo", "Pictures/TestCard/Star", "Pictures/UI/ButtonRound",
                         "Pictures/UI/Spinner", "Pictures/UI/White"};
  for (const char* card : cards) {
    auto sprite = Pictures::TryLoad(card);
    ASSERT_TRUE(sprite) << card << " was not rasterised into " << LUMO_BINARY_DIR << "/assets";
    const Texture& t = *sprite->texture;
    EXPECT_GE(t.width(), 32) << card;
    // A real drawing: a good part of it is opaque.
    std::size_t opaque = 0;
    for (const Color32 p : t.GetPixels32()) opaque += p.a == 255;
    EXPECT_GT(opaque, t.GetPixels32().size() / 16) << card;
  }
  const Texture& white = *Pictures::TryLoad("pictures/ui/white")->texture;
  EXPECT_EQ(white.GetPixel32(32, 32), (Color32{255, 255, 255, 255}));
  EXPECT_LT(white.GetPixel32(0, 0).a, 64);  // rounded corner
  const Texture& lumo = *Pictures::TryLoad("Pictures/TestCard/Lumo")->texture;
  EXPECT_GT(lumo.height(), lumo.width());
  EXPECT_EQ(lumo.GetPixel32(0, lumo.height() - 1).a, 0);
}

}  // namespace
}  // namespace lumo
