// A fresh headless engine per test with the boot scene and two plain scenes, preferences in a temporary
// folder, the log muted and read back, and every class-level store of the foundation at its start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/kelo_settings.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"

namespace foundation_test {

class FoundationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumo::Log::Reset();
    lumo::Log::SetStderr(false);
    lumo::Application::Reset();
    lumo::Resources::Reset();
    lumo::Tweens::Reset();
    data_dir = std::filesystem::temp_directory_path() /
               ("lumo_foundation_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(data_dir);
    std::filesystem::create_directories(data_dir);
    lumo::Files::SetDataDir(data_dir);
    lumo::Prefs::SetFolder(data_dir);
    kelo::ResetFoundationForTests();
    engine.AddScene("InitScene", [] { lumo::GameObject::Create("InitRoot"); });
    engine.AddScene("A", [] { lumo::GameObject::Create("ARoot"); });
    engine.AddScene("B", [] { lumo::GameObject::Create("BRoot"); });
  }
  void TearDown() override {
    kelo::ResetFoundationForTests();
    lumo::Tweens::Reset();
    lumo::Prefs::Reset();
    lumo::Files::Reset();
    lumo::Resources::Reset();
    lumo::Application::Reset();
    std::filesystem::remove_all(data_dir);
  }

  // Texts of the log entries so far.
  static std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    for (auto& e : lumo::Log::Since(0)) out.push_back(e.text);
    return out;
  }
  // Number of log entries containing `text`.
  static int CountLog(const std::string& text) {
    int n = 0;
    for (auto& e : lumo::Log::Since(0))
      if (e.text.find(text) != std::string::npos) ++n;
    return n;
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

  std::filesystem::path data_dir;
  lumo::Engine engine;
};

}  // namespace foundation_test
