// Cost of fitting a scene to the screen: a re-fit after a change of size (camera, aligned objects and
// safe-area containers), and the per-frame check of safe-area containers when nothing changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/interface/screen_fitting.h"
#include "game/progress/screen_fit.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using namespace lumo;

// One camera with the game's fit, `aligned` objects pinned to its edges and `containers` safe-area boxes.
struct FittedScene {
  FittedScene(int aligned, int containers) {
    Log::SetStderr(false);
    Screen::Reset();
    Screen::SetSize(1920, 1080);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->AddComponent<game::ScreenFit>();
    for (int i = 0; i < aligned; ++i) {
      GameObject* go = GameObject::Create("Pinned");
      auto* a = go->AddComponent<kelo::Alignment>();
      a->hAlign = i % 2 ? kelo::HAlign::left : kelo::HAlign::centerRelative;
      a->vAlign = i % 3 ? kelo::VAlign::top : kelo::VAlign::bottom;
      a->xOffset = 0.5f;
      a->SetAlignment();
    }
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    for (int i = 0; i < containers; ++i) {
      GameObject* go = GameObject::CreateUI("SafeArea", canvas);
      StretchToParent(go->rectTransform());
      boxes.push_back(go->AddComponent<kelo::SafeAreaContainer>());
    }
    engine.Step();
  }
  ~FittedScene() { Screen::Reset(); }
  Engine engine;
  std::vector<kelo::SafeAreaContainer*> boxes;
};

// A change of size and the re-fit it brings: the camera, 200 alignments, then the 10 containers' check.
void BM_RefitAfterResize(benchmark::State& state) {
  FittedScene scene(200, 10);
  bool wide = false;
  for (auto _ : state) {
    wide = !wide;
    Screen::SetSize(wide ? 2400 : 1280, wide ? 1080 : 960);
    for (kelo::SafeAreaContainer* box : scene.boxes) box->CheckForChange();
  }
}
BENCHMARK(BM_RefitAfterResize);

// What 50 safe-area containers do each frame while the screen stays as it is.
void BM_SafeAreaCheckUnchanged(benchmark::State& state) {
  FittedScene scene(0, 50);
  for (auto _ : state) {
    for (kelo::SafeAreaContainer* box : scene.boxes) box->CheckForChange();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SafeAreaCheckUnchanged);

}  // namespace
