// One logic frame (no drawing) of the final celebration: seven skeletons on their long animations, their
// events (sounds asked for, the raccoon boy's draw order) and the tweens of the frame. The celebration is
// rewound before "Say cheese!", so every measured frame is one of the busy part.
#include <benchmark/benchmark.h>

#include "game/locations/final_scene.h"
#include "game_engine.h"
#include "platform/skeleton.h"

namespace {

void BM_FinalSceneFrame(benchmark::State& state) {
  bench::UseBenchFolder("lumo-bench-final-scene");
  lumo::Engine engine;
  bench::WireGame(engine);
  game::RegisterFinalScene(engine);
  lumo::SceneManager::LoadScene("LastScene");
  engine.Step();
  auto* scene = lumo::GameObject::Find("FinalScene")->GetComponent<game::PlayAnimationsFinalScene>();
  using Names = game::PlayAnimationsFinalScene::NamesAnimations;
  for (int i = 0; i < game::PlayAnimationsFinalScene::kCharacterCount; ++i)
    if (!scene->Character(i) || !scene->Character(i)->valid()) {
      state.SkipWithError("a character's skeleton did not load");
      return;
    }
  double played = 0;
  for (auto _ : state) {
    engine.Step(1.0 / 60);
    played += 1.0 / 60;
    if (played > 9.5) {
      state.PauseTiming();
      for (int i = 0; i < game::PlayAnimationsFinalScene::kCharacterCount; ++i)
        if (lumo::Skeleton* s = scene->Character(i))
          s->SetAnimation(0, game::PlayAnimationsFinalScene::AnimationName(static_cast<Names>(i)), false);
      played = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FinalSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
