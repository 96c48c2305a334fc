// Frame cost of the software renderer at 1920x1080: a scene of 500 sprites through the render system,
// and 100 plain textured quads standing in for UI images.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace {

// Clears one pixel per column along a diagonal that wraps at the height, so y stays in range even
// when the texture is wider than tall. With w 96 and h 160 the run goes from (0, 0) to (95, 95).
std::shared_ptr<lumo::Sprite> MakeSprite(int w, int h, lumo::Color32 colour) {
  auto texture = std::make_shared<lumo::Texture>(w, h);
  texture->Fill(colour);
  for (int i = 0; i < w; ++i) texture->SetPixel32(i, i % h, lumo::Color32{0, 0, 0, 0});  // some transparency
  texture->Apply();
  return lumo::Sprite::Create(texture);
}

void BM_Frame500Sprites(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Engine engine;
  // Declared after the engine it refers to, so it is destroyed before it.
  lumo::RenderSystem system(engine, lumo::RendererOptions{lumo::RenderOutput::Offscreen, 1920, 1080});
  auto camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition(lumo::Vector3(0, 0, -10));
  camera_object->AddComponent<lumo::Camera>();
  const std::shared_ptr<lumo::Sprite> sprites[] = {MakeSprite(128, 128, {255, 107, 91, 255}),
                                                   MakeSprite(96, 160, {77, 157, 224, 255}),
                                                   MakeSprite(64, 64, {255, 210, 63, 255})};
  for (int i = 0; i < 500; ++i) {
    auto object = lumo::GameObject::Create("Sprite");
    // A grid of 25 columns and 20 rows: i = 499 lands at column 24, row 19, which is (9, 4.5).
    object->transform()->SetPosition(lumo::Vector3(-9.0f + (i % 25) * 0.75f, -5.0f + (i / 25) * 0.5f, 0));
    if (i % 7 == 0) object->transform()->SetEulerAngles(lumo::Vector3(0, 0, 30.0f));
    auto renderer = object->AddComponent<lumo::SpriteRenderer>();
    renderer->sprite = sprites[i % 3];
    // Neighbours in creation order differ in both sprite and sorting order, so creation order is
    // not drawing order.
    renderer->sortingOrder = i % 5;
  }
  for (auto _ : state) system.RenderFrame();  // one iteration is one frame: Time reads as microseconds per frame
}
BENCHMARK(BM_Frame500Sprites)->Unit(benchmark::kMicrosecond);

void BM_Frame100UiQuads(benchmark::State& state) {
  lumo::Renderer renderer(lumo::RendererOptions{lumo::RenderOutput::Offscreen, 1920, 1080});
  // The quads carry only a raw pointer to this sprite, so the shared pointer must outlive the
  // loop.
  auto panel = MakeSprite(64, 64, {255, 255, 255, 255});
  for (auto _ : state) {
    renderer.Clear(lumo::Color(0.56f, 0.83f, 1.0f, 1));
    for (int i = 0; i < 100; ++i) {
      lumo::Renderer::Quad quad;
      quad.sprite = panel.get();
      // Ten by ten cells with gaps of 10 and 9 pixels, so no quads overlap. The last, i = 99,
      // starts at (1710, 945) and ends at (1890, 1041), inside the 1920x1080 target.
      quad.rect = lumo::Rect(static_cast<float>((i % 10) * 190), static_cast<float>((i / 10) * 105), 180, 96);
      quad.color = lumo::Color(1, 0.9f, 0.7f, 0.9f);
      renderer.DrawQuad(quad);
    }
    renderer.Present();
  }
}
BENCHMARK(BM_Frame100UiQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
