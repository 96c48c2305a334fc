// The off-screen renderer draws plain copies itself; every byte must equal what SDL's software renderer
// draws for the same call, or screenshots would change.
#include "platform/render/soft_copy.h"

#include "platform/render/soft_batch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace lumo::render_detail {
namespace {

using u32 = std::uint32_t;

// Owns a surface and a software renderer that draws into it, the reference the tests compare with.
struct Sdl {
  Sdl(int w, int h) {
    // ARGB8888 makes each pixel one 32-bit word, 0xAARRGGBB, the same layout the tests build their
    // pictures and backgrounds in.
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Sdl() {
    // The renderer draws into the surface, so it has to go first.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  u32* pixels() const { return static_cast<u32*>(surface->pixels); }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

// Holds the same pixels twice: in a vector for SoftDraw and in a texture for SDL. Destroying an
// SDL renderer also frees its textures, so a Picture must be destroyed before its Sdl; the tests
// ensure this by declaring it later.
struct Picture {
  Picture(SDL_Renderer* renderer, int w, int h, const std::vector<u32>& argb) : width(w), height(h), pixels(argb) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
  }
  ~Picture() { SDL_DestroyTexture(texture); }
  // Points into this object's vector, so the result is valid only as long as the Picture.
  SoftPixels soft() const { return SoftPixels{pixels.data(), width, width, height}; }
  int width;
  int height;
  std::vector<u32> pixels;
  SDL_Texture* texture;
};

// Draws `copy` with SDL over `background` and answers the surface; `clip` empty means none.
std::vector<u32> DrawnBySdl(Sdl& sdl, const Picture& picture, const SoftCopy& c, const std::vector<u32>& background,
                            const SDL_Rect* clip) {
  // SDL queues its drawing. Anything still waiting must run before the background is copied in, or
  // it could land on top of it.
  SDL_RenderFlush(sdl.renderer);
  std::memcpy(sdl.pixels(), background.data(), background.size() * 4);
  SDL_RenderSetClipRect(sdl.renderer, clip);
  // Modulation and blend mode stay on the texture between calls, so all of them are set for each
  // copy.
  SDL_SetTextureColorMod(picture.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(picture.texture, c.a);
  SDL_SetTextureBlendMode(picture.texture, c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  const SDL_Rect src{c.src_x, c.src_y, c.src_w, c.src_h};
  const SDL_FRect dst{c.x, c.y, c.w, c.h};
  SDL_RenderCopyF(sdl.renderer, picture.texture, &src, &dst);
  // Without this the queued copy might not have reached the surface when its pixels are read.
  SDL_RenderFlush(sdl.renderer);
  return std::vector<u32>(sdl.pixels(), sdl.pixels() + background.size());
}

// Turns a clip rectangle into half-open bounds kept within the surface. On 160 x 120, the clip
// {-5, 110, 50, 40} becomes x 0..45, y 110..120. A clip wholly outside gives an end at or before
// its start, which means nothing is drawn.
SoftSurface Target(std::vector<u32>& pixels, int w, int h, const SDL_Rect* clip) {
  SoftSurface t{pixels.data(), w, w, h, 0, 0, w, h};
  if (clip) {
    t.clip_x0 = std::max(0, clip->x);
    t.clip_y0 = std::max(0, clip->y);
    t.clip_x1 = std::min(w, clip->x + clip->w);
    t.clip_y1 = std::min(h, clip->y + clip->h);
  }
  return t;
}

// Every pair of picture value and alpha over every surface value, for each way a copy blends.
TEST(SoftCopy, EveryValueAndAlphaBlendsAsSdlDoes) {
  Sdl sdl(512, 256);
  std::vector<u32> all(256 * 256);
  // Row a holds alpha a, column s the colour value s. Green runs backwards and blue is s with some
  // bits turned over, so each of the three channels still takes all 256 values in each row.
  for (u32 a = 0; a < 256; ++a)
    for (u32 s = 0; s < 256; ++s) all[a * 256 + s] = (a << 24) | (s << 16) | ((255 - s) << 8) | (s ^ 0x5a);
  Picture picture(sdl.renderer, 256, 256, all);
  struct Case {
    const char* what;
    float w;
    std::uint8_t r, a;
    bool blend;
  };
  // A width of 256 keeps the source size and 512 doubles it. Red and alpha modulation vary; green
  // and blue stay at 255.
  const Case cases[] = {
      {"unstretched blend", 256, 255, 255, true},
      {"stretched blend", 512, 255, 255, true},
      {"unstretched tinted blend", 256, 90, 200, true},
      {"stretched faded blend", 512, 255, 77, true},
      {"tinted copy", 256, 140, 255, false},
  };
  for (const Case& k : cases) {
    // Steps of 5 give 52 surface values, both 0 and 255 included. The channels differ: for d = 10
    // the word is 0xf50a46f5.
    for (u32 d = 0; d < 256; d += 5) {
      std::vector<u32> background(512 * 256, ((255 - d) << 24) | (d << 16) | ((d * 7) & 255) << 8 | (255 - d));
      SoftCopy c{0, 0, 256, 256, 0, 0, k.w, 256, k.r, 255, 255, k.a, k.blend};
      const std::vector<u32> want = DrawnBySdl(sdl, picture, c, background, nullptr);
      std::vector<u32> got = background;
      // Without a clip none of these copies may be handed back to SDL, so a refusal is a failure
      // here.
      ASSERT_TRUE(SoftDraw(picture.soft(), Target(got, 512, 256, nullptr), c));
      ASSERT_TRUE(got == want) << k.what << " over surface value " << d;
    }
  }
}

// Places, sizes, clips and modulations at random: stretched and not, partly off the surface, cut by a clip,
// fractional and negative corners, copies thinner than a pixel.
TEST(SoftCopy, RandomCopiesEqualSdlsSoftwareRenderer) {
  constexpr int kW = 160;
  constexpr int kH = 120;
  Sdl sdl(kW, kH);
  // The fixed seed makes a case number in a failure message reproducible.
  std::mt19937 rng(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  int drawn = 0;
  int left_to_sdl = 0;
  for (int i = 0; i < 4000; ++i) {
    const int tw = 1 + static_cast<int>(rng() % 40);
    const int th = 1 + static_cast<int>(rng() % 40);
    std::vector<u32> pixels(static_cast<std::size_t>(tw * th));
    for (u32& p : pixels) {
      p = static_cast<u32>(rng());
      // About a third of the pixels are made opaque, then about a quarter fully transparent; the
      // second step wins where both apply.
      if (rng() % 3 == 0) p |= 0xff000000u;
      if (rng() % 4 == 0) p &= 0x00ffffffu;
    }
    Picture picture(sdl.renderer, tw, th, pixels);
    std::vector<u32> background(kW * kH);
    for (u32& p : background) p = static_cast<u32>(rng()) | (rng() % 2 ? 0xff000000u : 0u);

    SoftCopy c;
    // The source part stays inside the picture and is never empty: with tw = 10 and src_x = 7 the
    // width is 1 to 3.
    c.src_x = static_cast<int>(rng() % tw);
    c.src_y = static_cast<int>(rng() % th);
    c.src_w = 1 + static_cast<int>(rng() % (tw - c.src_x));
    c.src_h = 1 + static_cast<int>(rng() % (th - c.src_y));
    // The added fraction stays below 1, so the whole part of the size still equals the source
    // size.
    const bool same_size = rng() % 3 == 0;
    c.w = same_size ? static_cast<float>(c.src_w) + uniform(0, 0.99f) : uniform(0.2f, 90.0f);
    c.h = same_size ? static_cast<float>(c.src_h) + uniform(0, 0.99f) : uniform(0.2f, 90.0f);
    c.x = uniform(-60.0f, kW + 10.0f);
    c.y = uniform(-60.0f, kH + 10.0f);
    if (rng() % 3 == 0) {
      c.r = static_cast<std::uint8_t>(rng());
      c.g = static_cast<std::uint8_t>(rng());
      c.b = static_cast<std::uint8_t>(rng());
    }
    if (rng() % 2 == 0) c.a = static_cast<std::uint8_t>(rng());
    c.blend = rng() % 4 != 0;
    SDL_Rect clip_rect{static_cast<int>(rng() % kW) - 20, static_cast<int>(rng() % kH) - 20,
                       static_cast<int>(rng() % kW), static_cast<int>(rng() % kH)};
    // A null clip means none; a rectangle without width or height is not used as a clip.
    const SDL_Rect* clip = rng() % 3 == 0 && clip_rect.w > 0 && clip_rect.h > 0 ? &clip_rect : nullptr;

    const std::vector<u32> want = DrawnBySdl(sdl, picture, c, background, clip);
    std::vector<u32> got = background;
    // False means that SoftDraw leaves this copy to SDL. It must decide so before writing, because
    // the caller then draws the copy over the same pixels.
    if (!SoftDraw(picture.soft(), Target(got, kW, kH, clip), c)) {
      ++left_to_sdl;
      ASSERT_TRUE(got == background) << "a copy left to SDL must draw nothing, case " << i;
      continue;
    }
    ++drawn;
    ASSERT_TRUE(got == want) << "case " << i << ": src " << c.src_x << "," << c.src_y << " " << c.src_w << "x"
                             << c.src_h << " of " << tw << "x" << th << " to " << c.x << "," << c.y << " " << c.w << "x"
                             << c.h << " mod " << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a)
                             << (c.blend ? " blend" : " copy") << (clip ? " clipped" : "");
  }
  // Only stretched copies cut by a clip go to SDL.
  EXPECT_GT(drawn, 3000);
  // Without these two limits a SoftDraw that refused all cases would pass the test.
  EXPECT_LT(left_to_sdl, 600);
}

// A batch drawn in two bands on two threads equals the same copies drawn one after the other, overlaps,
// clips, stretches and copies across the band's edge included.
TEST(SoftCopy, ABatchDrawnInTwoBandsEqualsTheCopiesDrawnInTurn) {
  constexpr int kW = 200;
  constexpr int kH = 150;
  std::mt19937 rng(11);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<std::vector<u32>> pictures;
  // The pictures are complete before any copy is queued, since the batch works with pointers into
  // them until Draw.
  for (int i = 0; i < 8; ++i) {
    std::vector<u32> p(24 * 24);
    for (u32& v : p) v = static_cast<u32>(rng()) | (rng() % 2 ? 0xff000000u : 0u);
    pictures.push_back(std::move(p));
  }
  std::vector<u32> background(kW * kH);
  for (u32& p : background) p = static_cast<u32>(rng());
  std::vector<u32> in_turn = background;
  std::vector<u32> in_bands = background;
  SoftBatch batch(0);
  // Neither the surfaces nor the batch are renewed between rounds, so each round draws over the
  // last result and shows that a drawn batch can be filled again.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 400; ++i) {
      const std::vector<u32>& picture = pictures[rng() % pictures.size()];
      const SoftPixels source{picture.data(), 24, 24, 24};
      SoftCopy c{0, 0, 24, 24, uniform(-30, kW), uniform(-30, kH), uniform(4, 60), uniform(4, 60)};
      if (rng() % 3 == 0) c.w = c.h = 24.5f;
      if (rng() % 4 == 0) c.a = static_cast<std::uint8_t>(rng());
      c.blend = rng() % 5 != 0;
      SDL_Rect clip{static_cast<int>(rng() % 60), static_cast<int>(rng() % 60), 120, 90};
      const bool clipped = rng() % 4 == 0;
      // The two targets differ in their pixels alone. The clip changes from copy to copy, so the
      // batch has to keep it with each one.
      SoftSurface a = Target(in_turn, kW, kH, clipped ? &clip : nullptr);
      SoftSurface b = Target(in_bands, kW, kH, clipped ? &clip : nullptr);
      // SoftDraws tells beforehand whether SoftDraw would take the copy. Refused ones are skipped
      // for both surfaces, which keeps them comparable.
      if (!SoftDraws(source, a, c)) continue;
      SoftDraw(source, a, c);
      batch.Add(source, b, c);
    }
    // The queued copies must all be on the surface when Draw returns, as it is compared right
    // after.
    batch.Draw();
    ASSERT_TRUE(batch.empty());
    ASSERT_TRUE(in_turn == in_bands) << "round " << round;
  }
}

}  // namespace
}  // namespace lumo::render_detail
