/*
 * Checks how failures and debug lines turn into log text. Exceptions are wrapped with a prefix and
 * the name of their type, and the wrapped text reaches the log through the utility and debug
 * helpers. Debug lines pass a per-category switch first, whose default depends on the build kind
 * and, for some categories, on the settings. The tests set those inputs and then compare the exact
 * texts logged, so a change of wording or spacing breaks them.
 */
#include <stdexcept>

#include "foundation_fixture.h"
#include "framework/foundation/awake_static.h"
#include "framework/foundation/catched_exception.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/utils.h"

namespace foundation_test {
namespace {

using kelo::KeloDebug;
using kelo::KeloDebugExtensions;

TEST_F(FoundationTest, CatchedExceptionMessageNamesTheFailureType) {
  // Turns whatever the callable throws into an exception_ptr, as a catch-all handler would hold
  // it; the result is null if nothing is thrown.
  auto capture = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return std::current_exception();
    }
    return std::exception_ptr{};
  };
  struct Case {
    std::exception_ptr e;
    const char* message;
  } cases[] = {
      {capture([] { throw std::runtime_error("gone"); }), "Pre runtime_error - gone"},
      {capture([] { throw kelo::ArgumentNullException("callback"); }),
       "Pre ArgumentNullException - Value cannot be null. (Parameter 'callback')"},
      {capture([] { throw kelo::AwakeStatic::SkipAwakeStatic(); }), "Pre SkipAwakeStatic - by Kelo Settings."},
      {capture([] { throw 42; }), "Pre int - "},
  };
  // A thrown int has no message, so its text ends right after the dash and space. The std::string
  // makes the comparison go by content, not by pointer.
  for (const Case& c : cases) EXPECT_EQ(kelo::CatchedException("Pre", c.e).what(), std::string(c.message));

  kelo::CatchedException inner("In", std::make_exception_ptr(std::runtime_error("x")));
  kelo::CatchedException outer("Out", inner);
  // The outer text is its prefix, the inner type's name, and the inner's full text "In
  // runtime_error - x".
  EXPECT_EQ(std::string(outer.what()), "Out CatchedException - In runtime_error - x");
  EXPECT_EQ(outer.StackTrace(), "\n^^^\n^^^");

  kelo::Utils::LogException(std::logic_error("bad"), "Prefix");
  auto last = lumo::Log::Since(0).back();
  EXPECT_EQ(last.type, lumo::LogType::Exception);
  EXPECT_EQ(last.text, "Prefix logic_error - bad");
}

TEST_F(FoundationTest, DebugTagsAndCategoryDefaults) {
  EXPECT_EQ(KeloDebugExtensions::GetTag(KeloDebug::SceneLoader), "Kelo SceneLoader \u25BA ");
  EXPECT_EQ(KeloDebugExtensions::GetTag(KeloDebug::ADS), "Kelo ADS \u25BA ");

  // A release build with every category unset: information lines of Game are dropped, errors are not.
  lumo::Application::SetDevelopmentBuild(false);
  KeloDebugExtensions::Log(KeloDebug::Game, "quiet");
  KeloDebugExtensions::Error(KeloDebug::Game, "loud");
  // Comparing the whole log also proves that "quiet" is absent.
  EXPECT_EQ(LogTexts(), std::vector<std::string>{"Kelo Game \u25BA loud"});

  // Audio and SceneLoader follow the settings; Analytics is off in the player.
  kelo::KeloSettingsData d;
  // Only the audio flag is set, so SceneLoader stays off below even in a development build, while
  // Localization, with no flag set here, is on.
  d.audio_controller_debug = true;
  kelo::KeloSettings::SetForTests(d);
  lumo::Application::SetDevelopmentBuild(true);
  EXPECT_TRUE(KeloDebugExtensions::IsEnabled(KeloDebug::Audio));
  EXPECT_FALSE(KeloDebugExtensions::IsEnabled(KeloDebug::SceneLoader));
  EXPECT_FALSE(KeloDebugExtensions::IsEnabled(KeloDebug::Analytics));
  EXPECT_TRUE(KeloDebugExtensions::IsEnabled(KeloDebug::Localization));

  struct Target {};
  // The object stands for its type: the bare name "Target" is logged, and the message follows with
  // no space added.
  KeloDebugExtensions::Log(KeloDebug::Audio, Target{}, ": typed");
  EXPECT_EQ(lumo::Log::Since(0).back().text, "Kelo Audio \u25BA Target: typed");
  KeloDebugExtensions::Exception(KeloDebug::ADS, "load", std::runtime_error("no fill"));
  EXPECT_EQ(lumo::Log::Since(0).back().text, "Kelo ADS \u25BA load runtime_error - no fill");
}

TEST_F(FoundationTest, DebugToggleSetsAllAndReturnsThemToDefaults) {
  lumo::Application::SetDevelopmentBuild(false);
  // One category switched on by hand is not enough for the toggle to read as on.
  KeloDebugExtensions::SetEnabled(KeloDebug::ADS, true);
  EXPECT_FALSE(KeloDebugExtensions::DebugToggleState());
  KeloDebugExtensions::SetDebugToggle(true);
  EXPECT_TRUE(KeloDebugExtensions::DebugToggleState());
  EXPECT_TRUE(KeloDebugExtensions::IsEnabled(KeloDebug::Analytics));
  KeloDebugExtensions::SetDebugToggle(false);
  // Switching off does not bring back the true set by hand earlier. The category returns to
  // NotSet, which a release build reads as off for ADS.
  EXPECT_EQ(KeloDebugExtensions::GetMode(KeloDebug::ADS), KeloDebugExtensions::Mode::NotSet);
  EXPECT_FALSE(KeloDebugExtensions::IsEnabled(KeloDebug::ADS));
}

}  // namespace
}  // namespace foundation_test
