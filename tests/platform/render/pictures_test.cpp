// The picture cache: loading by resource path, the placeholder for missing pictures, and the test cards
// the build rasterises.
#include <filesystem>
#include <fstream>

#include "platform/resources.h"
#include "render_fixture.h"

namespace lumo {
namespace {

class PicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Pictures::Reset();
  }
  void TearDown() override { Pictures::Reset(); }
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
  const auto dir = std::filesystem::temp_directory_path() / "lumo_pictures_test";
  std::filesystem::create_directories(dir);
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
