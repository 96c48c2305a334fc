// Cost of the UI's per-frame work on a screen of many elements: hit testing a point, and drawing every
// canvas into the software renderer.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

using namespace lumo;

// A canvas with `count` buttons in rows, each with a label child.
struct Scene {
  explicit Scene(int count) {
    Log::SetStderr(false);
    RendererOptions options;
    options.width = 1280;
    options.height = 720;
    renderer = std::make_unique<Renderer>(options);
    system = std::make_unique<RenderSystem>(engine, *renderer);
    GameObject* root = GameObject::CreateUI("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    for (int i = 0; i < count; ++i) {
      GameObject* go = GameObject::CreateUI("Button", root);
      RectTransform* rt = go->rectTransform();
      rt->SetAnchorMin({0, 0});
      rt->SetAnchorMax({0, 0});
      rt->SetPivot({0, 0});
      rt->SetAnchoredPosition({static_cast<float>((i % 20) * 64), static_cast<float>((i / 20) * 36 % 720)});
      rt->SetSizeDelta({60, 32});
      go->AddComponent<Image>()->color = Color{0.2f, 0.5f, 0.8f, 1};
      go->AddComponent<Button>();
      GameObject* label = GameObject::CreateUI("Label", go);
      label->rectTransform()->SetAnchorMin({0, 0});
      label->rectTransform()->SetAnchorMax({1, 1});
      label->rectTransform()->SetSizeDelta({0, 0});
      auto* text = label->AddComponent<Image>();
      text->raycastTarget = false;
    }
  }
  Engine engine;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RenderSystem> system;
};

void BM_RaycastTop(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(UI::RaycastTop({640, 360}));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RaycastTop)->Arg(50)->Arg(400);

void BM_DrawCanvases(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.renderer->Clear(Color::black());
    UI::DrawCanvases(*scene.renderer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawCanvases)->Arg(50)->Arg(400);

}  // namespace
