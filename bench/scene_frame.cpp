// One frame of logic (no drawing) for each scene the game has, at its busiest: the introduction, and each
// place at its win with every toy placed, the album out and the stars bursting; the map for comparison.
#include <benchmark/benchmark.h>

#include "game_engine.h"

#include <filesystem>

#include "game/activities/level_scene.h"
#include "game/activities/playground_controller.h"
#include "game/activities/puzzles_controller.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_scenes.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/tween.h"

namespace {

// Argument: a place 0..7 at its win, 8 the introduction, 9 the map.
void BM_SceneFrame(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  bench::UseBenchFolder("lumo-bench-scene-frame");
  lumo::Prefs::DeleteAll();
  lumo::Engine engine;
  bench::WireGame(engine);
  if (which == 9) {
    lumo::SceneManager::LoadScene("GameMenu");
    engine.Step();
  } else {
    game::DataManager::SetLevel(which == 8 ? 0 : which);
    lumo::Prefs::SetInt(game::DataManager::kFirstRunKey, which == 8 ? 0 : 1);
    lumo::SceneManager::LoadScene("Sample");
    engine.Step();
    if (which < 8) {
      game::PuzzlesController& puzzle = *game::PuzzlesController::Instance;
      for (std::size_t i = 0; i < puzzle.Toys.size(); ++i) {
        game::Toy& toy = *puzzle.Toys[i];
        toy.ToyOnTable->transform()->SetPosition(toy.GetPos());
        game::ToyScript::OnOverShadow.Invoke(static_cast<int>(i));
      }
      for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60);  // the album flies in, the stars burst
    }
  }
  game::PlaygroundController* level = game::PlaygroundController::Instance.get();
  if (which < 8 && (!level || !level->AlbumIsShowed)) {
    state.SkipWithError("the album is not out");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    if (level && which < 8 && frame % 30 == 0) level->ShowStars({-4, 4.25f, 0});
    engine.Step(1.0 / 60);
    ++frame;
  }
  state.SetLabel(which == 9 ? "map" : which == 8 ? "introduction" : "place " + std::to_string(which) + " win");
}
BENCHMARK(BM_SceneFrame)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

}  // namespace
