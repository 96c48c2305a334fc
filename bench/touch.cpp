// Picking: the top collider at a point among 200 colliders (some turned, on several orders), and the same
// from a screen point through the main camera.
#include <benchmark/benchmark.h>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/touch.h"

namespace {

// Builds a grid of 20 columns and 10 rows from (-9, -5) to (8.1, 4). The boxes are 1.2 wide but
// only 0.9 and 1.0 apart, so neighbours overlap and a point can lie in several.
struct World {
  lumo::Engine engine;
  World() {
    lumo::Log::SetStderr(false);
    auto camera_object = lumo::GameObject::Create("Main Camera");
    camera_object->SetTag("MainCamera");
    camera_object->transform()->SetPosition(lumo::Vector3(0, 0, -10));
    camera_object->AddComponent<lumo::Camera>()->orthographicSize = 5.4f;
    for (int i = 0; i < 200; ++i) {
      auto object = lumo::GameObject::Create("Toy");
      object->transform()->SetPosition(lumo::Vector3(-9.0f + (i % 20) * 0.9f, -5.0f + (i / 20) * 1.0f, 0));
      if (i % 5 == 0) object->transform()->SetEulerAngles(lumo::Vector3(0, 0, 20.0f));
      auto* collider = object->AddComponent<lumo::BoxCollider2D>();
      collider->SetSize(lumo::Vector2(1.2f, 1.2f));
      // Side neighbours in a row get different orders, while boxes in one column share theirs,
      // because 20 is a multiple of 4.
      collider->sortingOrder = i % 4;
    }
  }
};

void BM_HitTest200Colliders(benchmark::State& state) {
  World world;
  float x = -8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lumo::Colliders::HitTest(lumo::Vector2(x, 0.3f)));
    // The point sweeps along one row instead of repeating a single query: from -8 up to about
    // 8.28, the first value past 8, then back.
    x = x > 8 ? -8 : x + 0.37f;
  }
}
BENCHMARK(BM_HitTest200Colliders)->Unit(benchmark::kMicrosecond);

void BM_PickScreenPoint200Colliders(benchmark::State& state) {
  World world;
  double x = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lumo::Colliders::Pick(lumo::ScreenPoint{x, 500}, lumo::Colliders::UiFirst::Yes));
    x = x > 1800 ? 100 : x + 37;
  }
}
BENCHMARK(BM_PickScreenPoint200Colliders)->Unit(benchmark::kMicrosecond);

}  // namespace
