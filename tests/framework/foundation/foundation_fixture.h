// The shared engine set-up with a fresh headless engine per test holding the boot scene and two plain
// scenes, and every class-level store of the foundation at its start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/kelo_settings.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "support/engine_fixture.h"

namespace foundation_test {

class FoundationTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    data_dir = folder();
    kelo::ResetFoundationForTests();
    engine.AddScene("InitScene", [] { lumo::GameObject::Create("InitRoot"); });
    engine.AddScene("A", [] { lumo::GameObject::Create("ARoot"); });
    engine.AddScene("B", [] { lumo::GameObject::Create("BRoot"); });
  }
  void TearDown() override {
    kelo::ResetFoundationForTests();
    EngineFixture::TearDown();
  }

  // Points the resources at a folder holding only the given ProjectSettings.json text (none: no file).
  void UseSettingsFile(const std::string* text) {
    std::filesystem::path root = data_dir / "resources";
    std::filesystem::create_directories(root);
    if (text) {
      ASSERT_TRUE(lumo::Files::WriteText(root / "ProjectSettings.json", *text));
    }
    lumo::Resources::SetRoots({root});
    kelo::KeloSettings::ResetForTests();
  }

  std::filesystem::path data_dir;  // the test's folder
  lumo::Engine engine;
};

}  // namespace foundation_test
