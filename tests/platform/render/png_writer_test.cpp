// Screenshot files are compressed in bands on several threads: whatever the size, the file must decode to
// exactly the pixels given.
#include "platform/render/png_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/texture.h"

namespace lumo::render_detail {
namespace {

TEST(PngWriter, EveryShapeDecodesToThePixelsGiven) {
  struct Shape {
    int width, height;
  };
  std::mt19937 rng(5);
  for (const Shape& shape : {Shape{1, 1}, Shape{7, 300}, Shape{33, 129}, Shape{1920, 1080}, Shape{640, 513}}) {
    const int stride = shape.width * 4 + 12;  // rows need not be packed
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(stride) * shape.height);
    for (int y = 0; y < shape.height; ++y)
      for (int x = 0; x < shape.width * 4; ++x)
        // Runs of one colour and noise, as frames have both.
        rgba[static_cast<std::size_t>(y) * stride + x] =
            (x / 64 + y / 32) % 3 == 0 ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>(x % 4 * 60);
    const std::vector<std::uint8_t> png = EncodeRgbaPng(rgba.data(), shape.width, shape.height, stride);
    ASSERT_FALSE(png.empty());
    auto decoded = Texture::FromEncoded(png);
    ASSERT_TRUE(decoded) << shape.width << "x" << shape.height;
    ASSERT_EQ(decoded->width(), shape.width);
    ASSERT_EQ(decoded->height(), shape.height);
    const auto& pixels = decoded->GetPixels32();
    int wrong = 0;
    for (int y = 0; y < shape.height; ++y)
      for (int x = 0; x < shape.width; ++x) {
        // Textures keep their rows bottom-up.
        const Color32 p = pixels[static_cast<std::size_t>(shape.height - 1 - y) * shape.width + x];
        const std::uint8_t* q = &rgba[static_cast<std::size_t>(y) * stride + x * 4];
        if (p.r != q[0] || p.g != q[1] || p.b != q[2] || p.a != q[3]) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << shape.width << "x" << shape.height;
  }
}

}  // namespace
}  // namespace lumo::render_detail
