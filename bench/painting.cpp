// A painting event on a 1024 x 1024 layer: 16 brush stamps of radius 20 along a stroke, one apply, and the
// upload to the off-screen renderer that the next draw does. And one stroke frame of the painting game on
// its 256 x 192 layer: the drag event's brush stamp and band fill, the apply and the upload.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/activities/painting.h"
#include "platform/app.h"
#include "platform/render.h"
#include "platform/texture.h"

namespace {

void Stamp(lumo::Texture& layer, int cx, int cy, int radius, lumo::Color32 colour) {
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) layer.SetPixel32(x, y, colour);
}

void BM_SixteenStampsApplyUpload(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Renderer renderer(lumo::RendererOptions{lumo::RenderOutput::Offscreen, 256, 256});
  auto layer = std::make_shared<lumo::Texture>(1024, 1024);
  layer->Apply();
  auto sprite = lumo::Sprite::Create(layer);
  lumo::Renderer::Quad quad;
  quad.sprite = sprite.get();
  quad.rect = lumo::Rect(0, 0, 1, 1);  // a tiny draw: the upload is what is measured
  renderer.DrawQuad(quad);
  int start = 100;
  lumo::Color32 colour{220, 60, 40, 255};
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) Stamp(*layer, start + i * 6, 300 + i * 4, 20, colour);
    layer->Apply();
    layer->UploadedFor(renderer);
    start = start > 800 ? 100 : start + 7;
    colour.g = static_cast<std::uint8_t>(colour.g + 1);
  }
}
BENCHMARK(BM_SixteenStampsApplyUpload)->Unit(benchmark::kMicrosecond);

// The same event when the whole layer goes up, for comparison.
void BM_SixteenStampsWholeUpload(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Renderer renderer(lumo::RendererOptions{lumo::RenderOutput::Offscreen, 256, 256});
  auto layer = std::make_shared<lumo::Texture>(1024, 1024);
  layer->Apply();
  layer->UploadedFor(renderer);
  for (auto _ : state) {
    for (int i = 0; i < 16; ++i) Stamp(*layer, 100 + i * 6, 300 + i * 4, 20, {220, 60, 40, 255});
    layer->SetPixels32(layer->GetPixels32());  // marks everything
    layer->Apply();
    layer->UploadedFor(renderer);
  }
}
BENCHMARK(BM_SixteenStampsWholeUpload)->Unit(benchmark::kMicrosecond);

// A drag event 30 layer pixels on from the last (so the band between them is filled too), on a page that
// never completes, then the upload the next drawn frame does.
void BM_PaintingStrokeFrame(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Engine engine;
  lumo::Renderer renderer(lumo::RendererOptions{lumo::RenderOutput::Offscreen, 256, 256});
  lumo::GameObject* area = lumo::GameObject::Create("PaintingArea");
  area->AddComponent<lumo::SpriteRenderer>();
  area->AddComponent<lumo::BoxCollider2D>()->SetSize({2.56f, 1.92f});
  auto* painter = area->AddComponent<Test::Test2>();
  auto fon = std::make_shared<lumo::Texture>(256, 192);
  fon->Fill({200, 90, 60, 255});
  painter->Fon = fon;
  painter->procentPexels = 2;  // the page stays open however much is painted
  engine.Step();
  painter->texture->UploadedFor(renderer);
  const auto at = [](int x, int y) { return lumo::Vector2{-1.28f + (x + 1) * 0.01f, -0.96f + (y + 1) * 0.01f}; };
  int x = 10, y = 30, dy = 11;
  painter->PaintAt(at(x, y), false);
  for (auto _ : state) {
    x += 30;
    y += dy;
    if (x > 250) {
      x = 10;
      painter->Release();
      painter->PaintAt(at(x, y), false);
    }
    if (y > 170 || y < 20) dy = -dy;
    painter->PaintAt(at(x, y), true);
    painter->texture->UploadedFor(renderer);
  }
}
BENCHMARK(BM_PaintingStrokeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
