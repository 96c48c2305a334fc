// One logic frame (no drawing) of the heaviest location scenes with every skeleton animating: the kid room
// with Lumo talking and Pip on both his tracks, and the garden with Granny watering.
#include <benchmark/benchmark.h>

#include "game_engine.h"

#include <filesystem>

#include "game/activities/level_scene.h"
#include "game/activities/playground_controller.h"
#include "game/activities/puzzles_controller.h"
#include "game/locations/location_scenes.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_scenes.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/tween.h"

namespace {

// A location's scene is loaded and stepped until its search phase, its characters are put on
// looping animations, and then single frames of 1/60 s are timed. All the set-up stays outside the
// timed loop, and the level is chosen before the scene loads.
void LocationFrame(benchmark::State& state, int location) {
  bench::UseBenchFolder("lumo-bench-locations");
  lumo::Engine engine;
  bench::WireGame(engine);
  game::DataManager::SetLevel(location);
  lumo::Prefs::SetInt(game::DataManager::kLevelKey, location);
  lumo::Prefs::SetInt(game::DataManager::kFirstRunKey, 1);
  lumo::SceneManager::LoadScene("Sample");
  engine.Step();
  auto* scene = dynamic_cast<game::LocationScene*>(game::PuzzlesController::Instance->LumoScript.get());
  // At most 3600 steps, one simulated minute, so a scene that does not reach the search phase
  // cannot hang the run.
  for (int i = 0; i < 60 * 60 && scene->phase != game::ScenePhase::Search; ++i) engine.Step(1.0 / 60);
  // Looping keeps the animation going however many frames the benchmark asks for.
  scene->CharacterAnimationLumo->SetAnimation(scene->table().track, "SayCycle", true);
  if (location == 0) {
    // Tracks 0 and 1 play together, so both are evaluated in each frame.
    scene->CharacterAnimation->SetAnimation(0, "PRRedCarIdle", true);
    scene->CharacterAnimation->SetAnimation(1, "PRGreenCarIdle", true);
  } else {
    scene->CharacterAnimation->SetAnimation(0, "Idle1", true);
  }
  for (auto _ : state) engine.Step(1.0 / 60);
}

void BM_KidRoomFrameAllAnimating(benchmark::State& state) { LocationFrame(state, 0); }
// Location 4 takes the else branch, with one looping animation on track 0.
void BM_GardenFrameAllAnimating(benchmark::State& state) { LocationFrame(state, 4); }
BENCHMARK(BM_KidRoomFrameAllAnimating)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GardenFrameAllAnimating)->Unit(benchmark::kMicrosecond);

}  // namespace
