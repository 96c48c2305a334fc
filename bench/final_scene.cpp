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
  for (int i = 0; i < game::PlayAnimationsFinalScene::kCharacterCount; ++i)
    if (!scene->Character(i) || !scene->Character(i)->valid()) {
      state.SkipWithError("a character's skeleton did not load");
      return;
    }
  bench::PlayFinalSceneFrames(state, engine, *scene);
}
BENCHMARK(BM_FinalSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
