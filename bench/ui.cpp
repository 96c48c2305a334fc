// Cost of the UI's per-frame work on a screen of many elements: hit testing a point, drawing every canvas
// into the software renderer, and the layout of a screen of layout groups.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// A canvas with a column of rows of `count` labelled cells in all, laid out by groups.
struct GroupScene {
  explicit GroupScene(int count) {
    Log::SetStderr(false);
    Canvas* canvas = GameObject::CreateUI("Canvas")->AddComponent<Canvas>();
    GameObject* column = GameObject::CreateUI("Column", canvas);
    StretchToParent(column->rectTransform());
    column->AddComponent<VerticalLayoutGroup>()->spacing = 4;
    GameObject* row = nullptr;
    for (int i = 0; i < count; ++i) {
      if (i % 10 == 0) {
        row = GameObject::CreateUI("Row", column);
        row->AddComponent<HorizontalLayoutGroup>()->spacing = 2;
      }
      GameObject* cell = GameObject::CreateUI("Cell", row);
      cell->AddComponent<Image>();
      cell->AddComponent<LayoutElement>()->preferredWidth = 40;
      GameObject* label = GameObject::CreateUI("Label", cell);
      StretchToParent(label->rectTransform());
      cells.push_back(cell);
    }
    for (int i = 0; i < 4; ++i) UI::UpdateLayout();
  }
  Engine engine;
  std::vector<GameObject*> cells;
};

// A frame's layout with nothing changed.
void BM_UpdateLayoutAtRest(benchmark::State& state) {
  GroupScene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) UI::UpdateLayout();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateLayoutAtRest)->Arg(50)->Arg(400);

// A frame's layout after one cell moved (the group puts it back).
void BM_UpdateLayoutOneChange(benchmark::State& state) {
  GroupScene scene(static_cast<int>(state.range(0)));
  RectTransform* moved = scene.cells[scene.cells.size() / 2]->rectTransform();
  for (auto _ : state) {
    moved->SetAnchoredPosition({1, 1});
    UI::UpdateLayout();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateLayoutOneChange)->Arg(50)->Arg(400);

}  // namespace
