// Particle update cost: 10 systems of 2,000 live particles each, stepped one frame at a time (emission
// keeps them full), and the emission of fresh particles alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/particles.h"

namespace {

void BM_ParticleUpdate(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Engine engine;
  std::vector<lumo::ParticleSystem*> systems;
  for (int i = 0; i < 10; ++i) {
    auto* ps = lumo::GameObject::Create("Stars")->AddComponent<lumo::ParticleSystem>();
    ps->maxParticles = 2000;
    ps->startLifetime = lumo::FloatRange(1000, 1000);
    ps->rateOverTime = 600;  // replaces nothing once full: the frame is pure update
    ps->gravity = lumo::Vector2(0, -1);
    ps->Emit(2000);
    systems.push_back(ps);
  }
  long long particles = 0;
  for (auto _ : state) {
    for (auto* ps : systems) {
      ps->Simulate(1.0 / 60.0);
      particles += ps->particleCount();
    }
  }
  state.counters["ns_per_particle"] =
      benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleUpdate)->Unit(benchmark::kMicrosecond);

// Short lives: every frame about a sixtieth of the particles die and as many are born.
void BM_ParticleChurn(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::Engine engine;
  auto* ps = lumo::GameObject::Create("Sparks")->AddComponent<lumo::ParticleSystem>();
  ps->maxParticles = 20000;
  ps->startLifetime = lumo::FloatRange(0.5f, 1.5f);
  ps->rateOverTime = 20000;
  ps->shape = lumo::ParticleShape::Circle;
  for (int i = 0; i < 120; ++i) ps->Simulate(1.0 / 60.0);
  long long particles = 0;
  for (auto _ : state) {
    ps->Simulate(1.0 / 60.0);
    particles += ps->particleCount();
  }
  state.counters["ns_per_particle"] =
      benchmark::Counter(static_cast<double>(particles), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleChurn)->Unit(benchmark::kMicrosecond);

}  // namespace
