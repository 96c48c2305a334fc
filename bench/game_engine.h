// The set-up the game's logic benchmarks share: a quiet log, a data folder of their own and an engine with
// input, tweens and the game's scenes, as the program has them (no drawing).
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/activities/level_scene.h"
#include "game/locations/final_scene.h"
#include "game/progress/progress_scenes.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/skeleton.h"
#include "platform/tween.h"

namespace bench {

// Keeps the log quiet and the preferences in a temporary folder named `folder`; call before the engine.
inline void UseBenchFolder(const char* folder) {
  lumo::Log::SetStderr(false);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::create_directories(dir);
  lumo::Files::SetDataDir(dir);
  lumo::Prefs::SetFolder(dir);
}

// Wires input and tweens into `engine` and registers the menu, the map and the level scene.
inline void WireGame(lumo::Engine& engine) {
  engine.AddHook(
      lumo::FramePhase::Input, [] { lumo::Input::BeginFrame(); }, -1000);
  lumo::InstallTweens(engine);
  game::RegisterProgressScenes(engine, game::BootHandOver::No);
  game::RegisterLevelScene(engine);
}

// Frames of the final celebration's busy part: each step plays one frame, and before "Say cheese!" (9.5 s)
// the seven friends start their animations again, off the clock.
inline void PlayFinalSceneFrames(benchmark::State& state, lumo::Engine& engine, game::PlayAnimationsFinalScene& scene) {
  using Names = game::PlayAnimationsFinalScene::NamesAnimations;
  double played = 0;
  for (auto _ : state) {
    engine.Step(1.0 / 60);
    played += 1.0 / 60;
    if (played > 9.5) {
      state.PauseTiming();
      for (int i = 0; i < game::PlayAnimationsFinalScene::kCharacterCount; ++i)
        if (lumo::Skeleton* s = scene.Character(i))
          s->SetAnimation(0, game::PlayAnimationsFinalScene::AnimationName(static_cast<Names>(i)), false);
      played = 0;
      state.ResumeTiming();
    }
  }
}

}  // namespace bench
