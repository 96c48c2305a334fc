// Shared set-up of the level tests: a headless engine with input, tweens and the level scene, the
// preferences in a fresh folder, and helpers to open a place and move its toys as the release event does.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/vibration.h"
#include "game/activities/level_scene.h"
#include "game/activities/playground_controller.h"
#include "game/activities/puzzles_controller.h"
#include "game/activities/toy.h"
#include "game/locations/location_scenes.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_scenes.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/touch.h"
#include "platform/tween.h"

namespace game::testing {

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumo::Log::SetStderr(false);
    lumo::Log::Reset();
    lumo::Input::Reset();
    lumo::Tweens::Reset();
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-level-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    lumo::Files::SetDataDir(dir_);
    lumo::Prefs::SetFolder(dir_);
    DataManager::ResetForTests();
    progress_services::ResetForTests();
    kelo::AudioControllerBase::ResetForTests();
    kelo::Vibration::ResetForTests();
    engine = std::make_unique<lumo::Engine>();
    engine->AddHook(
        lumo::FramePhase::Input, [] { lumo::Input::BeginFrame(); }, -1000);
    lumo::InstallTweens(*engine);
    RegisterProgressScenes(*engine, BootHandOver::No);
    RegisterLevelScene(*engine);
  }
  void TearDown() override {
    kelo::AudioControllerBase::ResetForTests();
    kelo::Vibration::ResetForTests();
    engine.reset();
    progress_services::ResetForTests();
    DataManager::ResetForTests();
    lumo::Tweens::Reset();
    lumo::Input::Reset();
    lumo::Application::Reset();
    lumo::Prefs::Reset();
    lumo::Files::Reset();
    lumo::DriverProbes::Reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Loads "Sample" for location `location` (8: a fresh start, the introduction); `before` may change the
  // level controller before its first frame (the templates, the stars).
  // A location's scene plays its introduction first; unless `introduction` is kept, the helper runs the
  // simulated clock until the search begins.
  enum class Intro { Skip, Keep };
  void OpenPlace(int location, const std::function<void(PlaygroundController&)>& before = {},
                 Intro introduction = Intro::Skip) {
    DataManager::SetLevel(location == 8 ? 0 : location);
    lumo::Prefs::SetInt(DataManager::kLevelKey, location == 8 ? 0 : std::min(location, 8));
    lumo::Prefs::SetInt(DataManager::kFirstRunKey, location == 8 ? 0 : 1);
    lumo::SceneManager::LoadScene("Sample");
    if (before) before(*PlaygroundController::Instance);
    engine->Step();
    if (introduction == Intro::Skip && location != 8) RunToSearch();
  }
  // The location scene of the open puzzle (null in the introduction or a fixture puzzle).
  LocationScene* scene() {
    PuzzlesController* p = PuzzlesController::Instance.get();
    return p && p->LumoScript ? dynamic_cast<LocationScene*>(p->LumoScript.get()) : nullptr;
  }
  void RunToSearch(double limit = 60) {
    for (double t = 0; t < limit && scene() && scene()->phase != ScenePhase::Search; t += 0.1) engine->RunFor(0.1);
  }
  PlaygroundController& level() { return *PlaygroundController::Instance; }
  PuzzlesController& puzzle() { return *PuzzlesController::Instance; }
  Toy& toy(int i) { return *puzzle().Toys[static_cast<std::size_t>(i)]; }
  ToyScript& picture(int i) { return *toy(i).ToyOnTable; }
  int order(int i) { return picture(i).GetComponent<lumo::SpriteRenderer>()->sortingOrder; }

  // Lets toy `i` go at world point `at`, as a drag's end does.
  void DropAt(int i, lumo::Vector3 at) {
    picture(i).transform()->SetPosition(at);
    ToyScript::OnOverShadow.Invoke(i);
  }
  // Lets toy `i` go on its silhouette.
  void DropOnSilhouette(int i) { DropAt(i, toy(i).ToyOnScreen->GetPosition()); }
  void Run(double seconds) { engine->RunFor(seconds); }

  std::filesystem::path dir_;
  std::unique_ptr<lumo::Engine> engine;
};

}  // namespace game::testing
