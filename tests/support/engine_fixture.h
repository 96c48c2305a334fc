// The start every engine test shares: the log cleared and muted, a fresh temporary folder as the data
// folder and the preferences folder, and the engine's class-level stores (application, files, preferences,
// resources, input, the Android bridge, driver probes) back at their defaults, before and after each test.
// A suite's own fixture derives from it, adds the stores of its layer and keeps its engine: by value when
// the test needs one from the start, made with MakeEngine() when it is made later or more than once.
//
// Sections:
//   1. The fixture
//   2. Engines wired as the program wires them
//   3. Reading the log
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/android.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"

namespace lumo::testing {

class EngineFixture : public ::testing::Test {
 protected:
  // -------------------------------------------------------------------------------------------------------
  // 1. The fixture
  // -------------------------------------------------------------------------------------------------------

  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ResetStores();
    Files::SetDataDir(folder_);
    Prefs::SetFolder(folder_);
  }

  void TearDown() override {
    ResetStores();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // This test's temporary folder (the data folder and the preferences folder unless the test moves them).
  const std::filesystem::path& folder() const { return folder_; }

  // -------------------------------------------------------------------------------------------------------
  // 2. Engines wired as the program wires them
  // -------------------------------------------------------------------------------------------------------

  // Input read at the very start of every frame, before anything can ask for it.
  static void WireInput(Engine& engine) {
    engine.AddHook(
        FramePhase::Input, [] { Input::BeginFrame(); }, -1000);
  }

  // A headless engine with input and tweens wired in.
  static std::unique_ptr<Engine> MakeEngine() {
    auto engine = std::make_unique<Engine>();
    WireInput(*engine);
    InstallTweens(*engine);
    return engine;
  }

  // -------------------------------------------------------------------------------------------------------
  // 3. Reading the log
  // -------------------------------------------------------------------------------------------------------

  // True when some entry so far contains `text`.
  static bool Logged(const std::string& text) { return Log::Contains(text); }

  // Number of entries so far that contain `text`.
  static int CountLogged(const std::string& text) {
    int n = 0;
    for (const LogEntry& e : Log::Since(0))
      if (e.text.find(text) != std::string::npos) ++n;
    return n;
  }

  // Texts of the entries so far.
  static std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    for (const LogEntry& e : Log::Since(0)) out.push_back(e.text);
    return out;
  }

 private:
  static void ResetStores() {
    Prefs::Reset();
    Files::Reset();
    Resources::Reset();
    Input::Reset();
    Android::Reset();
    Application::Reset();
    DriverProbes::Reset();
    Tweens::Reset();
  }

  std::filesystem::path folder_;
};

}  // namespace lumo::testing
