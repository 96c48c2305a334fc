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

// A component lookup on an object with 8 components: the last one (a hit), and a type it lacks (a miss).
struct C1 : Behaviour {};
struct C2 : Behaviour {};
struct C3 : Behaviour {};
struct C4 : Behaviour {};
struct C5 : Behaviour {};
struct C6 : Behaviour {};
struct C7 : Behaviour {};
struct Absent : Behaviour {};

void BM_GetComponent(benchmark::State& state) {
  Log::SetStderr(false);
  Engine engine;
  GameObject* g = GameObject::Create("o");  // the transform is the first of the 8
  g->AddComponent<C1>();
  g->AddComponent<C2>();
  g->AddComponent<C3>();
  g->AddComponent<C4>();
  g->AddComponent<C5>();
  g->AddComponent<C6>();
  g->AddComponent<C7>();
  const bool hit = state.range(0) == 1;
  for (auto _ : state) {
    if (hit)
      benchmark::DoNotOptimize(g->GetComponent<C7>());
    else
      benchmark::DoNotOptimize(g->GetComponent<Absent>());
  }
}
// Arg 1: hit on the last component; 0: a miss.
BENCHMARK(BM_GetComponent)->Arg(1)->Arg(0);

}  // namespace
