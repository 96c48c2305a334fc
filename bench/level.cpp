// One frame of the kid room mid-search: three toys (one placed, one flying to its silhouette, one waiting),
// a star burst alive, the touch gestures polled with a finger down; no drawing.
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

void BM_KidRoomFrameMidSearch(benchmark::State& state) {
  bench::UseBenchFolder("lumo-bench-level");
  lumo::Engine engine;
  bench::WireGame(engine);
  game::DataManager::SetLevel(0);
  lumo::Prefs::SetInt(game::DataManager::kFirstRunKey, 1);
  lumo::SceneManager::LoadScene("Sample");
  engine.Step();
  game::PuzzlesController& puzzle = *game::PuzzlesController::Instance;
  game::PlaygroundController& level = *game::PlaygroundController::Instance;
  // The ball is placed; the teddy flies; a finger rests on the floor.
  game::Toy& ball = *puzzle.Toys[0];
  ball.ToyOnTable->transform()->SetPosition(ball.GetPos());
  game::ToyScript::OnOverShadow.Invoke(0);
  lumo::Input::FeedPointerMove(960, 900);
  lumo::Input::FeedPointerButton(0, lumo::Press::Down);
  game::ToyScript& teddy = *puzzle.Toys[1]->ToyOnTable;
  const lumo::Vector3 home = teddy.GetPosition();
  int frame = 0;
  for (auto _ : state) {
    if (frame % 50 == 0) {
      // A fresh flight that never lands, so every frame has one in the air.
      lumo::Tweens::Kill(teddy.transform());
      teddy.transform()->SetPosition(home);
      lumo::DOMove(teddy.transform(), puzzle.Toys[1]->GetPos(), 1);
    }
    if (frame % 30 == 0) level.ShowStars({-4, 4.25f, 0});
    engine.Step(1.0 / 60);
    ++frame;
  }
}
BENCHMARK(BM_KidRoomFrameMidSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
