// Cost of a sound request through the framework on a warm pool: build the handler, start on a reused
// stream, stop. Steady play must make no engine objects, so this is the whole per-sound overhead.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_runtime.h"
#include "platform/app.h"
#include "platform/engine.h"

namespace {

void BM_PlayAndStopOnAWarmPool(benchmark::State& state) {
  lumo::Log::SetStderr(false);
  lumo::AudioSystem::Reset();
  auto engine = std::make_unique<lumo::Engine>();
  kelo::AudioRuntime::Install(*engine, {});
  auto clip = lumo::AudioClip::FromSamples("tick", std::vector<float>(4800, 0.1f), 1);
  kelo::AudioServices::Get().get_clip = [clip](const std::string&) { return clip; };
  const std::vector<std::string> names{"tick"};
  kelo::AudioControllerBase::Play(names).Start().Stop();  // the pool's one stream exists from here on
  for (auto _ : state) {
    kelo::PlayingSound sound = kelo::AudioControllerBase::Play(names).Start();
    benchmark::DoNotOptimize(sound.HasStream());
    sound.Stop();
  }
  state.SetItemsProcessed(state.iterations());
  kelo::AudioControllerBase::ResetForTests();
  kelo::AudioRuntime::Uninstall();
  kelo::AudioServices::Reset();
  engine.reset();
  lumo::AudioSystem::Reset();
}

BENCHMARK(BM_PlayAndStopOnAWarmPool);

}  // namespace
