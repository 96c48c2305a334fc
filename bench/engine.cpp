// Engine costs: a component update, a routine resumption, an empty frame.
#include <benchmark/benchmark.h>

#include "platform/app.h"
#include "platform/engine.h"

using namespace lumo;

namespace {

struct Ticker : Behaviour {
  int ticks = 0;
  void Update() override { ++ticks; }
};

// Nanoseconds per component update: one frame over 10,000 components, per component.
void BM_ComponentUpdate(benchmark::State& state) {
  Log::SetStderr(false);
  Engine engine;
  const int n = 10000;
  for (int i = 0; i < n; ++i) GameObject::Create("o")->AddComponent<Ticker>();
  engine.Step();
  for (auto _ : state) engine.Step(0.001);  // below the fixed step: mostly update and late update
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ComponentUpdate)->Unit(benchmark::kMicrosecond);

Routine Forever() {
  for (;;) co_await NextFrame{};
}

// Nanoseconds per routine resumption: 10,000 routines resumed every frame.
void BM_RoutineResumption(benchmark::State& state) {
  Log::SetStderr(false);
  Engine engine;
  auto* host = GameObject::Create("host")->AddComponent<Behaviour>();
  const int n = 10000;
  for (int i = 0; i < n; ++i) host->StartCoroutine(Forever());
  for (auto _ : state) engine.Step(0.001);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineResumption)->Unit(benchmark::kMicrosecond);

// One frame with nothing in it.
void BM_EmptyFrame(benchmark::State& state) {
  Log::SetStderr(false);
  Engine engine;
  for (auto _ : state) engine.Step();
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
