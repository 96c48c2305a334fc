// One frame of logic (no drawing) for each scene the game has, at its busiest: the introduction, each place
// at its win with every toy placed, the album out and the stars bursting, a painting stroke in "Lac", the
// final celebration's busy part; the map for comparison.
#include <benchmark/benchmark.h>

#include "game_engine.h"

#include <filesystem>

#include "game/activities/level_scene.h"
#include "game/activities/painting_scene.h"
#include "game/activities/playground_controller.h"
#include "game/activities/puzzles_controller.h"
#include "game/locations/final_scene.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_scenes.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/skeleton.h"
#include "platform/tween.h"

namespace {

// "Lac": a finger rubbing across the page, one drag event (stamp, band fill, apply) per frame; the page is
// never done, so every frame paints.
void PaintingFrames(benchmark::State& state, lumo::Engine& engine) {
  game::RegisterPaintingScene(engine);
  lumo::SceneManager::LoadScene("Lac");
  for (int i = 0; i < 10; ++i) engine.Step(1.0 / 60);
  lumo::GameObject* area = lumo::GameObject::Find("PaintingArea");
  Test::Test2* painter = area ? area->GetComponent<Test::Test2>() : nullptr;
  if (!painter || !painter->isActive) {
    state.SkipWithError("the painting did not start");
    return;
  }
  painter->procentPexels = 2;
  const float left = game::kPaintingPlace.x - game::kPaintingWidth / 2;
  const float bottom = game::kPaintingPlace.y - game::kPaintingHeight / 2;
  float x = 0.2f, y = 0.5f, dy = 0.37f;
  painter->PaintAt({left + x, bottom + y}, false);
  for (auto _ : state) {
    x += 0.9f;
    y += dy;
    if (x > game::kPaintingWidth - 0.2f) {
      x = 0.2f;
      painter->Release();
      painter->PaintAt({left + x, bottom + y}, false);
    }
    if (y > game::kPaintingHeight - 0.5f || y < 0.5f) dy = -dy;
    painter->PaintAt({left + x, bottom + y}, true);
    engine.Step(1.0 / 60);
  }
  state.SetLabel("painting stroke");
}

// "LastScene": the seven friends on their long animations, rewound before "Say cheese!".
void FinalFrames(benchmark::State& state, lumo::Engine& engine) {
  game::RegisterFinalScene(engine);
  lumo::SceneManager::LoadScene("LastScene");
  engine.Step();
  lumo::GameObject* root = lumo::GameObject::Find("FinalScene");
  auto* scene = root ? root->GetComponent<game::PlayAnimationsFinalScene>() : nullptr;
  if (!scene) {
    state.SkipWithError("the final scene did not start");
    return;
  }
  bench::PlayFinalSceneFrames(state, engine, *scene);
  state.SetLabel("final scene");
}

// Argument: a place 0..7 at its win, 8 the introduction, 9 the map, 10 the painting, 11 the final scene.
void BM_SceneFrame(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  bench::UseBenchFolder("lumo-bench-scene-frame");
  lumo::Prefs::DeleteAll();
  lumo::Engine engine;
  bench::WireGame(engine);
  if (which == 10) return PaintingFrames(state, engine);
  if (which == 11) return FinalFrames(state, engine);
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
        // The kid room's sweet already unwrapped and the spyglass already talked about: every toy goes home.
        toy.isNotReady = false;
        toy.isDialog = false;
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
BENCHMARK(BM_SceneFrame)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);

}  // namespace
