// Shared helpers of the drawing tests: an off-screen renderer and pixel reads in pixel space.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/texture.h"

namespace lumo {
// Readable pixels in failure messages.
inline void PrintTo(const Color32& c, std::ostream* os) {
  *os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace lumo

namespace lumo::testing {

// Reads the pixel at (x, y) in pixel space (top-left origin) of a captured frame.
inline Color32 PixelAt(const Texture& frame, int x, int y) { return frame.GetPixel32(x, frame.height() - 1 - y); }

// Channel-wise closeness, for blended and lossy colours.
inline bool Near(Color32 a, Color32 b, int tolerance = 3) {
  auto d = [](int p, int q) { return p > q ? p - q : q - p; };
  return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance && d(a.a, b.a) <= tolerance;
}

inline std::shared_ptr<Sprite> SolidSprite(int w, int h, Color32 color) {
  auto texture = std::make_shared<Texture>(w, h);
  texture->Fill(color);
  texture->Apply();
  return Sprite::Create(texture);
}

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kGreen{0, 255, 0, 255};
constexpr Color32 kBlue{0, 0, 255, 255};
constexpr Color32 kBlack{0, 0, 0, 255};
constexpr Color32 kWhite{255, 255, 255, 255};

// A small off-screen renderer cleared to black.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    RendererOptions options;
    options.output = RenderOutput::Offscreen;
    options.width = 200;
    options.height = 100;
    renderer = std::make_unique<Renderer>(options);
    renderer->Clear(Color(0, 0, 0, 1));
  }
  std::shared_ptr<Texture> Frame() { return renderer->CaptureFrame(); }

  std::unique_ptr<Renderer> renderer;
};

}  // namespace lumo::testing
