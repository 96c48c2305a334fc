/*
 * Boots a headless engine and checks what the foundation's start-up does to it. Start-up functions
 * are registered first and run by Boot, in two phases around the building of the boot scene;
 * probes placed among them append to a list, which shows the order and which of them were skipped.
 * The other tests send pause, focus and quit through the engine and watch them arrive at the
 * application event agent's handlers, the pause manager and the preferences file. Results are read
 * from the probe list, the log and the state of the foundation's classes.
 */
#include <algorithm>

#include "foundation_fixture.h"
#include "framework/foundation/application_event_agent.h"
#include "framework/foundation/awake_static.h"
#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/pause_manager.h"
#include "framework/foundation/service_container.h"
#include "framework/foundation/tween_init.h"

namespace foundation_test {
namespace {

// Index of the first log line containing `text`, or -1.
int LineOf(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// Registers, around the foundation's own, one guarded and one unguarded start-up function per phase.
void RegisterWithProbes(lumo::Engine& engine, std::vector<std::string>& ran) {
  // The probes keep a reference to the caller's vector and run only at Boot, so the vector must
  // still exist then.
  kelo::AddStartup(engine, lumo::StartupPhase::BeforeSceneLoad, "Probe.BeforeUnguarded", kelo::StartupGuard::Unguarded,
                   [&] { ran.push_back("before-unguarded"); });
  kelo::RegisterFoundation(engine);
  kelo::AddStartup(engine, lumo::StartupPhase::BeforeSceneLoad, "Probe.BeforeGuarded", kelo::StartupGuard::Guarded,
                   [&] { ran.push_back("before-guarded"); });
  kelo::AddStartup(engine, lumo::StartupPhase::AfterSceneLoad, "Probe.AfterGuarded", kelo::StartupGuard::Guarded,
                   [&] { ran.push_back("after-guarded"); });
  kelo::AddStartup(engine, lumo::StartupPhase::AfterSceneLoad, "Probe.AfterUnguarded", kelo::StartupGuard::Unguarded,
                   [&] { ran.push_back("after-unguarded"); });
}

TEST_F(FoundationTest, BootRunsTheStartupFunctionsInTheirPhasesInOrder) {
  std::vector<std::string> ran;
  bool scene_built_after_before_phase = false;
  engine.AddScene("InitScene", [&] {
    // Looks, at the moment the scene is built, for the probe registered last in the before phase;
    // finding it means that phase had already run to its end.
    scene_built_after_before_phase = std::find(ran.begin(), ran.end(), "before-guarded") != ran.end();
    lumo::GameObject::Create("InitRoot");
  });
  RegisterWithProbes(engine, ran);
  engine.Boot();

  EXPECT_TRUE(scene_built_after_before_phase);
  // Within a phase the functions run in the order of registration, whether guarded or not.
  EXPECT_EQ(ran, (std::vector<std::string>{"before-unguarded", "before-guarded", "after-guarded", "after-unguarded"}));
  auto lines = LogTexts();
  int settings = LineOf(lines, "Start-up: KeloSettings.Load");
  int pause = LineOf(lines, "Start-up: PauseManager.StaticAwake");
  int tween = LineOf(lines, "Start-up: TweenInit.InitDefault");
  // LineOf gives -1 for a missing line. With settings at 0 or more, the two comparisons below also
  // prove that the other lines exist, because each index must be larger than the one before.
  ASSERT_GE(settings, 0);
  EXPECT_LT(settings, pause);
  EXPECT_LT(pause, tween);
  EXPECT_EQ(CountLogged("by Kelo Settings."), 0);

  // The pause manager listens to the app through the agent on the host, which survives scene changes.
  ASSERT_TRUE(kelo::ApplicationEventAgent::HasAgent());
  EXPECT_EQ(kelo::ApplicationEventAgent::Instance()->gameObject()->name(), "ServiceContainer");
  EXPECT_EQ(lumo::Tweens::Settings().log_behaviour, lumo::LogBehaviour::ErrorsOnly);
  lumo::SceneManager::LoadScene("A");
  EXPECT_TRUE(kelo::ApplicationEventAgent::HasAgent());
  engine.SetPaused(true);
  EXPECT_TRUE(kelo::PauseManager::IsPaused());
  EXPECT_EQ(lumo::Time::timeScale(), 0);
}

TEST_F(FoundationTest, StaticStartupSwitchOffSkipsExactlyTheGuardedFunctions) {
  const std::string text = R"({"static_awake_initialization": false})";
  // Must come before Boot. It also resets the loaded settings, so that the start-up reads this
  // file.
  UseSettingsFile(&text);
  std::vector<std::string> ran;
  RegisterWithProbes(engine, ran);
  engine.Boot();

  EXPECT_EQ(ran, (std::vector<std::string>{"before-unguarded", "after-unguarded"}));
  // Two guarded probes and the two guarded foundation functions, each logged by the start-up runner.
  EXPECT_EQ(CountLogged("by Kelo Settings."), 4);
  EXPECT_FALSE(kelo::ApplicationEventAgent::HasAgent());
  EXPECT_FALSE(kelo::ServiceContainer::HasContainer());
  // No agent was made, so the engine's pause has nobody to pass it on to the pause manager.
  engine.SetPaused(true);
  EXPECT_FALSE(kelo::PauseManager::IsPaused());
  // The boot with the switch on leaves ErrorsOnly here, so Default shows that the tween set-up was
  // skipped.
  EXPECT_EQ(lumo::Tweens::Settings().log_behaviour, lumo::LogBehaviour::Default);
}

TEST_F(FoundationTest, QuitWritesThePreferencesEvenWithoutHandlers) {
  kelo::RegisterFoundation(engine);
  engine.Boot();
  lumo::Prefs::SetInt("LEVEL", 3);
  // SetInt has changed memory only. Without this check, a file that was already there would pass
  // for one written by Quit.
  ASSERT_FALSE(std::filesystem::exists(lumo::Prefs::FilePath()));
  engine.Quit();
  ASSERT_TRUE(std::filesystem::exists(lumo::Prefs::FilePath()));
  // Empties the values in memory, so the 3 read below can only come from the file.
  lumo::Prefs::Reset();
  lumo::Prefs::SetFolder(data_dir);
  EXPECT_EQ(lumo::Prefs::GetInt("LEVEL"), 3);
}

TEST_F(FoundationTest, ApplicationEventsReachTheirHandlers) {
  std::vector<std::string> seen;
  // Removing before any add does not make the agent.
  kelo::ApplicationEventAgent::RemoveOnQuit(kelo::Action::Lambda([] {}));
  EXPECT_FALSE(kelo::ApplicationEventAgent::HasAgent());
  // Nothing is booted in this test; adding a handler is enough to make the agent.
  kelo::ApplicationEventAgent::AddOnPause([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  kelo::ApplicationEventAgent::AddOnFocus([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  kelo::ApplicationEventAgent::AddOnQuit([&] {
    // Looks at the disk while the quit handler runs. The expected "quit-before-write", together
    // with the file existing afterwards, shows that the handlers run first and the write follows.
    seen.push_back(std::filesystem::exists(lumo::Prefs::FilePath()) ? "quit-after-write" : "quit-before-write");
  });
  lumo::Prefs::SetInt("x", 1);
  engine.SetPaused(true);
  engine.SetPaused(false);
  engine.SetFocused(false);
  engine.Quit();
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "blur", "quit-before-write"}));
  EXPECT_TRUE(std::filesystem::exists(lumo::Prefs::FilePath()));
}

}  // namespace
}  // namespace foundation_test
