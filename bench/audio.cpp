// Mixing cost: one second of 48 kHz stereo output with N playing sources, at normal and shifted pitch.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/resources.h"

namespace {

void MixSources(benchmark::State& state, float pitch, int channels) {
  lumo::AudioSystem::Reset();
  lumo::AudioSystem::Start(lumo::AudioOutput::Headless);
  std::vector<float> samples(static_cast<std::size_t>(lumo::kMixRate * 2 * channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
  auto clip = lumo::AudioClip::FromSamples("bench", std::move(samples), channels);
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<lumo::AudioSource>> sources;
  for (int i = 0; i < count; ++i) {
    auto s = std::make_unique<lumo::AudioSource>();
    s->SetClip(clip);
    s->SetLoop(true);
    s->SetPitch(pitch);
    s->SetVolume(0.1f);
    s->Play();
    sources.push_back(std::move(s));
  }
  std::vector<float> out(1024 * lumo::kMixChannels);
  for (auto _ : state) {
    // One second of audio in device-sized blocks.
    for (int done = 0; done < lumo::kMixRate; done += 1024) lumo::AudioSystem::MixInto(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  // Reported per source and second of audio mixed.
  state.SetItemsProcessed(state.iterations() * count);
  sources.clear();
  lumo::AudioSystem::Reset();
}

void BM_MixMonoPitch1(benchmark::State& s) { MixSources(s, 1.0f, 1); }
void BM_MixStereoPitch1(benchmark::State& s) { MixSources(s, 1.0f, 2); }
void BM_MixMonoPitch1_3(benchmark::State& s) { MixSources(s, 1.3f, 1); }

BENCHMARK(BM_MixMonoPitch1)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixStereoPitch1)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixMonoPitch1_3)->Arg(8)->Unit(benchmark::kMillisecond);

// The menu music as the game has it (built into the generated assets).
std::string MusicFile() {
  auto path = lumo::Resources::FindPath("Sounds/NonLanguage/GameBackground", lumo::kSoundExtensions);
  return path ? path->string() : std::string();
}

// Loading the menu music: a streamed clip reads only its headers.
void BM_LoadMusic(benchmark::State& state) {
  const std::string file = MusicFile();
  if (file.empty()) return state.SkipWithError("GameBackground is not built");
  for (auto _ : state) benchmark::DoNotOptimize(lumo::AudioClip::Load(file));
}
BENCHMARK(BM_LoadMusic)->Unit(benchmark::kMillisecond);

// One second of the streamed menu music heard, decoding of its pieces included.
void BM_MixStreamedMusic(benchmark::State& state) {
  const std::string file = MusicFile();
  if (file.empty()) return state.SkipWithError("GameBackground is not built");
  lumo::AudioSystem::Reset();
  lumo::AudioSystem::Start(lumo::AudioOutput::Headless);
  auto source = std::make_unique<lumo::AudioSource>();
  source->SetClip(lumo::AudioClip::Load(file));
  source->SetLoop(true);
  source->Play();
  std::vector<float> out(1024 * lumo::kMixChannels);
  for (auto _ : state) {
    for (int done = 0; done < lumo::kMixRate; done += 1024) lumo::AudioSystem::MixInto(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  source.reset();
  lumo::AudioSystem::Reset();
}
BENCHMARK(BM_MixStreamedMusic)->Unit(benchmark::kMillisecond);

}  // namespace
