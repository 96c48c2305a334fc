// The peer load: 10,000 sprites of 16x16 pixels at 1920x1080, each moved by its own looping out-quad tween.
// Logic only (no drawing), drawn off screen by the software renderer, and drawn in a window (needs a
// display, e.g. Xvfb; skipped without one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace {

using namespace lumo;

struct PeerLoad {
  explicit PeerLoad(std::optional<RenderOutput> output) {
    Log::SetStderr(false);
    Tweens::Reset();
    engine = std::make_unique<Engine>();
    InstallTweens(*engine);
    if (output) {
      RendererOptions options;
      options.output = *output;
      options.vsync = VSync::Off;
      system = std::make_unique<RenderSystem>(*engine, options);
    }
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform()->SetPosition(Vector3(0, 0, -10));
    camera->AddComponent<Camera>();
    auto texture = std::make_shared<Texture>(16, 16);
    texture->Fill(Color32{255, 180, 60, 255});
    for (int i = 0; i < 16; ++i) texture->SetPixel32(i, 0, Color32{0, 0, 0, 0});  // a soft edge
    texture->Apply();
    auto sprite = Sprite::Create(texture, 100.0f);
    for (int i = 0; i < 10000; ++i) {
      GameObject* object = GameObject::Create("Peer");
      const float x = -9.5f + static_cast<float>(i % 100) * 0.19f;
      const float y = -5.0f + static_cast<float>(i / 100) * 0.1f;
      object->transform()->SetPosition(Vector3(x, y, 0));
      object->AddComponent<SpriteRenderer>()->sprite = sprite;
      DOMove(object->transform(), Vector3(x + 0.5f, y + 0.3f, 0), 1.0 + (i % 7) * 0.1).SetLoops(-1, LoopType::Yoyo);
    }
    engine->Step();
  }
  ~PeerLoad() {
    Tweens::Reset();
    system.reset();
    engine.reset();
  }
  std::unique_ptr<Engine> engine;
  std::unique_ptr<RenderSystem> system;
};

void BM_PeerLoadLogic(benchmark::State& state) {
  PeerLoad load(std::nullopt);
  for (auto _ : state) load.engine->Step();
}
BENCHMARK(BM_PeerLoadLogic)->Unit(benchmark::kMillisecond);

void BM_PeerLoadOffscreen(benchmark::State& state) {
  PeerLoad load(RenderOutput::Offscreen);
  for (auto _ : state) load.engine->Step();
}
BENCHMARK(BM_PeerLoadOffscreen)->Unit(benchmark::kMillisecond);

// The same pixels, every quad through SDL's software renderer: what drawing the copies directly saves.
void BM_PeerLoadOffscreenThroughSdl(benchmark::State& state) {
  PeerLoad load(RenderOutput::Offscreen);
  load.system->renderer().SetDirectCopies(false);
  for (auto _ : state) load.engine->Step();
}
BENCHMARK(BM_PeerLoadOffscreenThroughSdl)->Unit(benchmark::kMillisecond);

void BM_PeerLoadWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under Xvfb)");
    return;
  }
  PeerLoad load(RenderOutput::Window);
  for (auto _ : state) load.engine->Step();
}
BENCHMARK(BM_PeerLoadWindow)->Unit(benchmark::kMillisecond);

}  // namespace
