// The shared engine set-up with a fresh engine, a small build list ("InitScene", "A", "B", "MainMenu"), the
// cover template, the default settings record, the SceneLoader log category on, and every class-level store
// of scene changes and of the foundation back at its start.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/kelo_settings.h"
#include "framework/scenes/ads_interop.h"
#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/service_fade.h"
#include "framework/scenes/transition_handler.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "support/engine_fixture.h"

namespace scenes_test {

class ScenesTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    kelo::ResetFoundationForTests();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::ServiceFade::ResetForTests();
    kelo::AdsInterop::ResetForTests();
    kelo::KeloSettings::SetForTests(kelo::KeloSettingsData{});
    kelo::KeloDebugExtensions::SetEnabled(kelo::KeloDebug::SceneLoader, true);
    for (const char* name : {"A", "B", "MainMenu"}) {
      std::string n = name;
      engine.AddScene(n, [n] { lumo::GameObject::Create(n + "Root"); });
    }
    kelo::RegisterFadeScreenTemplate();
    lumo::SceneManager::LoadScene("A");
  }
  void TearDown() override {
    kelo::SceneLoaderBase::ResetForTests();
    kelo::ServiceFade::ResetForTests();
    kelo::AdsInterop::ResetForTests();
    kelo::ResetFoundationForTests();
    EngineFixture::TearDown();
  }

  // Changes the settings record the way a project's settings file would.
  template <class F>
  static void EditSettings(F&& edit) {
    kelo::KeloSettingsData data = kelo::KeloSettings::settings();
    edit(data);
    kelo::KeloSettings::SetForTests(std::move(data));
  }

  // Runs frames until `done` holds; false when `max_frames` pass first.
  bool RunUntil(const std::function<bool()>& done, int max_frames = 600) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      engine.Step();
    }
    return done();
  }
  // Runs frames until no transition runs and the cover is fully transparent again.
  bool RunUntilIdle(int max_frames = 600) {
    return RunUntil([] { return !kelo::SceneLoaderBase::IsLoadingLevel() && !kelo::ServiceFade::fadeJob(); },
                    max_frames);
  }
  static std::string Active() { return lumo::SceneManager::GetActiveScene().name(); }

  lumo::Engine engine;
};

}  // namespace scenes_test
