// The driver's fault command: development builds only, every kind by its name, clear errors otherwise.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/devtools/fault_injection.h"
#include "framework/foundation/kelo_boot.h"
#include "framework/scenes/scene_faults.h"
#include "framework/scenes/scene_loader_base.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/json.h"

namespace {

// Looks up the "fault" command once it is registered and calls it directly, with no driver
// connection and without booting the engine. Both ends of a test reset the class-level stores,
// because an armed fault or an added loadable would otherwise reach the next test.
class FaultCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    lumo::Log::Reset();
    lumo::Log::SetStderr(false);
    lumo::DriverProbes::Reset();
    kelo::ResetFoundationForTests();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::FaultInjection::RegisterDriverSupport();
    command = lumo::DriverProbes::FindCommand("fault");
  }
  void TearDown() override {
    // Undoes the development build flag that the test sets.
    lumo::Application::Reset();
    lumo::DriverProbes::Reset();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::ResetFoundationForTests();
  }
  // Gives the message of the std::exception thrown by the command, or "" when it returns normally,
  // so a match with a non-empty text also proves that the command threw.
  static std::string ErrorOf(const lumo::DriverCommand& command, const lumo::Json& request) {
    try {
      command(request);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  lumo::Engine engine;
  lumo::DriverCommand command;
};

TEST_F(FaultCommand, ArmsAKindByNameInDevelopmentBuildsOnly) {
  ASSERT_TRUE(command);
  lumo::Application::SetDevelopmentBuild(false);
  EXPECT_EQ(ErrorOf(command, {{"cmd", "fault"}, {"kind", "scene_missing"}}),
            "faults can be injected in development builds only");
  // The refusal must come before anything is armed, not after.
  EXPECT_FALSE(kelo::SceneFaults::Armed(kelo::SceneFault::SceneMissing));

  lumo::Application::SetDevelopmentBuild(true);
  lumo::Json answer = command({{"cmd", "fault"}, {"kind", "scene_missing"}});
  EXPECT_EQ(answer["kind"], "scene_missing");
  EXPECT_TRUE(kelo::SceneFaults::Armed(kelo::SceneFault::SceneMissing));
  EXPECT_TRUE(lumo::Log::Contains("Fault injected: scene_missing"));
  command({{"cmd", "fault"}, {"kind", "loadable_never_finishes"}});
  // This kind acts by adding a loadable to the loader's list. The size is asserted first because
  // front() needs a non-empty list.
  ASSERT_EQ(kelo::SceneLoaderBase::loaddable_list().size(), 1u);
  EXPECT_EQ(kelo::SceneLoaderBase::loaddable_list().front()->identifier(), "FaultLoadableNeverFinishes");

  EXPECT_NE(ErrorOf(command, {{"cmd", "fault"}, {"kind", "disk_on_fire"}}).find("unknown fault kind \"disk_on_fire\""),
            std::string::npos);
  // A request without a kind is answered with the list of known names.
  EXPECT_NE(ErrorOf(command, {{"cmd", "fault"}}).find("one of loadable_never_finishes, loadable_throws"),
            std::string::npos);
  // Turning a kind into its name and back must give the same kind.
  for (kelo::FaultKind kind : {kelo::FaultKind::LoadableNeverFinishes, kelo::FaultKind::PrefsReadFailsOnce})
    EXPECT_EQ(kelo::FaultKindFromName(kelo::FaultKindName(kind)), kind);
}

}  // namespace
