// Set-up of the progress tests: the shared engine set-up, a headless engine with input and tweens wired in
// and the progress scenes, and every class-level store of the subsystem reset.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/audio/audio_controller_base.h"
#include "framework/audio/vibration.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_scenes.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "support/engine_fixture.h"

namespace game::testing {

class ProgressTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    dir_ = folder();
    DataManager::ResetForTests();
    progress_services::ResetForTests();
    kelo::AudioControllerBase::ResetForTests();
    kelo::Vibration::ResetForTests();
  }
  void TearDown() override {
    kelo::AudioControllerBase::ResetForTests();  // its groups' holder objects belong to this engine
    kelo::Vibration::ResetForTests();
    engine.reset();
    progress_services::ResetForTests();
    DataManager::ResetForTests();
    EngineFixture::TearDown();
  }

  // A headless engine with the scenes of this subsystem.
  void MakeEngine() {
    engine = EngineFixture::MakeEngine();
    RegisterProgressScenes(*engine, BootHandOver::No);
  }

  // Loads a scene now (outside a frame) and runs one frame so that its objects start.
  void Open(const char* scene) {
    if (!engine) MakeEngine();
    lumo::SceneManager::LoadScene(scene);
    engine->Step();
  }

  // Runs frames of 1/60 s for `seconds`.
  void Run(double seconds) { engine->RunFor(seconds); }

  std::string ActiveScene() const { return lumo::SceneManager::GetActiveScene().name(); }

  // A key press of one frame.
  void PressKey(lumo::KeyCode key) {
    lumo::Input::FeedKey(key, lumo::Press::Down);
    engine->Step();
    lumo::Input::FeedKey(key, lumo::Press::Up);
    engine->Step();
  }

  // Reads the preferences file again, as a restarted program would.
  void ReloadPrefs() {
    lumo::Prefs::Reset();
    lumo::Prefs::SetFolder(dir_);
  }

  std::filesystem::path dir_;  // the test's folder
  std::unique_ptr<lumo::Engine> engine;
};

}  // namespace game::testing
