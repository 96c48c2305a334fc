// Cost of the per-frame tween update: time per active tween per frame, for plain tweeners, tweeners with
// an update callback, and sequences of three moves.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/app.h"
#include "platform/tween.h"

namespace {

using lumo::Ease;
using lumo::LoopType;
using lumo::Tween;
using lumo::Tweens;

// Tweens that never end (endless yoyo), so every frame updates all of them.
void Populate(std::vector<float>& values, int kind) {
  for (float& v : values) {
    float* p = &v;
    Tween t = Tween::To([p] { return *p; }, [p](float x) { *p = x; }, 1.f, 1.0).SetLoops(-1, LoopType::Yoyo);
    if (kind == 1) t.OnUpdate([p] { benchmark::DoNotOptimize(*p); });
    if (kind == 2) {
      Tween::NewSequence()
          .Append(Tween::To([p] { return *p; }, [p](float x) { *p = x; }, 2.f, 0.5).SetEase(Ease::OutBack))
          .Append(Tween::To([p] { return *p; }, [p](float x) { *p = x; }, 0.f, 0.5))
          .Append(Tween::To([p] { return *p; }, [p](float x) { *p = x; }, 1.f, 0.5))
          .SetLoops(-1, LoopType::Restart);
      t.Kill();
    }
  }
}

void BM_TweenUpdate(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  Tweens::Reset();
  std::vector<float> values(static_cast<std::size_t>(state.range(0)));
  Populate(values, static_cast<int>(state.range(1)));
  for (auto _ : state) Tweens::Update(1.0 / 60, 1.0 / 60);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["ns_per_tween"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Tweens::Reset();
}
// Args: number of tweens, kind (0 plain, 1 with OnUpdate, 2 three-move sequence).
BENCHMARK(BM_TweenUpdate)->Args({1000, 0})->Args({10000, 0})->Args({10000, 1})->Args({10000, 2});

// Creating and finishing short tweens (the churn of UI animations).
void BM_TweenCreateAndComplete(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  Tweens::Reset();
  float v = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) Tween::To([&v] { return v; }, [&v](float x) { v = x; }, 1.f, 0.01);
    Tweens::Update(0.02, 0.02);
  }
  state.SetItemsProcessed(state.iterations() * 100);
  Tweens::Reset();
}
BENCHMARK(BM_TweenCreateAndComplete);

}  // namespace
