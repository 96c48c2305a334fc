// Vibration through the Android bridge: what is called, with which arguments, and the switch's states.
#include "framework/audio/vibration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/android.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/prefs.h"
#include "support/engine_fixture.h"

namespace {

using kelo::SavePrefs;
using kelo::Vibration;

constexpr std::string_view kClass = Vibration::native_android_class_name;

class VibrationTest : public lumo::testing::EngineFixture {
 protected:
  // The base set-up comes first. Each test gets a new bridge with no recorded calls, and the reset
  // puts the switch back to its unknown state.
  void SetUp() override {
    EngineFixture::SetUp();
    bridge_ = std::make_shared<lumo::FakeAndroidBridge>();
    lumo::Android::SetBridge(bridge_);
    Vibration::ResetForTests();
  }
  void TearDown() override {
    Vibration::ResetForTests();
    EngineFixture::TearDown();
  }
  // Passing false gives the Android platform without the plugin class, which is how the "class
  // missing" case is made.
  void OnAndroid(bool with_class = true) {
    lumo::Application::SetPlatform(lumo::RuntimePlatform::Android);
    if (with_class) bridge_->AddClass(kClass);
  }
  // A restart of the program: the in-memory state goes, the preferences file stays.
  void Restart() {
    // Reset drops the values held in memory, and SetFolder points at the same folder again, so
    // later reads can only find what was saved to the file. The bridge and the platform are left
    // as they were.
    lumo::Prefs::Reset();
    lumo::Prefs::SetFolder(folder());
    Vibration::ResetForTests();
  }

  // Shared with lumo::Android, so the test can read the calls recorded by the bridge that the code
  // under test uses.
  std::shared_ptr<lumo::FakeAndroidBridge> bridge_;
};

TEST_F(VibrationTest, OnAndroidEachCallReachesThePluginWithInt64Arguments) {
  OnAndroid();
  EXPECT_TRUE(Vibration::IsEnabled());  // fresh install: on
  Vibration::Vibrate(20);
  const std::int64_t pattern[] = {0, 110, 1000, 110, 1000, 110};
  Vibration::VibratePattern(pattern);
  Vibration::Cancel();

  const auto& calls = bridge_->Calls();
  // Stops the test here if a call is lost, since the lines below index calls[0] to calls[2].
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, "static");
  EXPECT_EQ(calls[0].target, kClass);
  EXPECT_EQ(calls[0].method, "Vibrate");
  ASSERT_EQ(calls[0].args.size(), 1u);
  // The int literal 20 must arrive widened to int64. The assertion also guards the std::get below,
  // which throws when the variant holds another type.
  ASSERT_TRUE(std::holds_alternative<std::int64_t>(calls[0].args[0]));
  EXPECT_EQ(std::get<std::int64_t>(calls[0].args[0]), 20);
  EXPECT_EQ(calls[1].method, "VibratePattern");
  ASSERT_EQ(calls[1].args.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<std::vector<std::int64_t>>(calls[1].args[0]));
  EXPECT_EQ(std::get<std::vector<std::int64_t>>(calls[1].args[0]),
            std::vector<std::int64_t>(std::begin(pattern), std::end(pattern)));
  // Cancel goes by another name on the plugin's side and takes no arguments.
  EXPECT_EQ(calls[2].method, "Stop");
  EXPECT_TRUE(calls[2].args.empty());
  EXPECT_EQ(Vibration::valid_state(), Vibration::code_enabled);
}

TEST_F(VibrationTest, SwitchedOffIsRememberedAcrossARestartAndSilences) {
  OnAndroid();
  Vibration::SetEnabled(false, SavePrefs::Yes);
  // The default of -1 tells a stored 0 from a preference that was never written.
  EXPECT_EQ(lumo::Prefs::GetInt(Vibration::settings_enabled, -1), 0);
  lumo::Prefs::Save();  // the save asked for the next frame (no engine here: at once)
  Restart();
  // Checked before IsEnabled is asked, so it shows the state just as the restart leaves it; the
  // false that follows then has to come from the saved 0.
  EXPECT_EQ(Vibration::valid_state(), Vibration::code_unknown);
  EXPECT_FALSE(Vibration::IsEnabled());
  Vibration::Vibrate(20);
  // The platform is Android and the class is registered, so only the switch can have held the call
  // back.
  EXPECT_TRUE(bridge_->Calls().empty());

  // Without saving, the switch changes for this run only.
  Vibration::SetEnabled(true, SavePrefs::No);
  EXPECT_TRUE(Vibration::IsEnabled());
  EXPECT_EQ(lumo::Prefs::GetInt(Vibration::settings_enabled, -1), 0);
}

TEST_F(VibrationTest, OffAndroidNothingIsCalledButTheSwitchStillReadsThePreference) {
  // With the class registered, the platform is the only reason left for the calls not to go out.
  bridge_->AddClass(kClass);
  lumo::Prefs::SetInt(Vibration::settings_enabled, 0);
  Vibration::Vibrate(20);
  Vibration::Cancel();
  EXPECT_TRUE(bridge_->Calls().empty());
  EXPECT_EQ(Vibration::valid_state(), Vibration::code_unknown);  // no state change from the calls
  EXPECT_FALSE(Vibration::IsEnabled());
  // The answer depends on the platform passed in, not on the current one, which is not Android
  // here.
  EXPECT_TRUE(Vibration::IsAllowPlatform(lumo::RuntimePlatform::Android));
  EXPECT_FALSE(Vibration::IsAllowPlatform(lumo::RuntimePlatform::LinuxPlayer));
}

// A missing class and a failing call both silence vibration for the rest of the run.
TEST_F(VibrationTest, AFailureOfThePluginSilencesTheRestOfTheRun) {
  struct Case {
    const char* what;
    bool has_class;
    bool call_fails;
  };
  bool first = true;
  for (Case c : {Case{"class missing", false, false}, Case{"call fails", true, true}}) {
    SCOPED_TRACE(c.what);
    if (!first) {  // a fresh run for each case
      // gtest calls SetUp before the first case and TearDown after the last, so this pair in
      // between keeps the two balanced and gives the second case a new bridge and switch state.
      TearDown();
      SetUp();
    }
    first = false;
    OnAndroid(c.has_class);
    if (c.call_fails) bridge_->Fail(kClass, "Vibrate", "device busy");
    Vibration::Vibrate(30);
    EXPECT_EQ(Vibration::valid_state(), Vibration::code_invalid);
    EXPECT_FALSE(Vibration::IsEnabled());
    EXPECT_TRUE(lumo::Log::Contains("Vibration: com.keloplugins.nativevibration.Vibration class not found!\n"));
    // The failing attempt may itself be among the recorded calls. Clearing them makes the empty
    // check below cover only what comes after the failure.
    bridge_->ClearCalls();

    int raised = 0;
    // Counts only events that carry true, so a count of 1 proves both that the event was raised
    // and that it said "on".
    Vibration::SubscribeVibroEnabled([&](bool on) { raised += on ? 1 : 0; });
    Vibration::SetEnabled(true, SavePrefs::Yes);
    EXPECT_EQ(raised, 1);                                                // the event is still raised
    EXPECT_EQ(lumo::Prefs::GetInt(Vibration::settings_enabled, -1), 1);  // and the preference written
    EXPECT_EQ(Vibration::valid_state(), Vibration::code_invalid);        // but the state stays
    Vibration::Vibrate(30);
    Vibration::Cancel();
    EXPECT_TRUE(bridge_->Calls().empty());
  }
}

TEST_F(VibrationTest, AFailingSubscriberIsLoggedAndTheOthersStillHear) {
  std::vector<bool> heard;
  // Subscribed first, so the second handler hears anything only if the event goes on after this
  // one throws.
  Vibration::OnVibroEnabled += [](bool) { throw std::runtime_error("settings screen gone"); };
  auto second = Vibration::SubscribeVibroEnabled([&](bool on) { heard.push_back(on); });
  Vibration::SetEnabled(false, SavePrefs::No);
  Vibration::UnsubscribeVibroEnabled(second);
  Vibration::SetEnabled(true, SavePrefs::No);
  EXPECT_EQ(heard, std::vector<bool>{false});
  int logged = 0;
  // The whole && chain is added as 0 or 1. rfind with position 0 matches only at the start of the
  // text, so it works as a prefix test.
  for (const auto& e : lumo::Log::Since(0))
    logged += e.type == lumo::LogType::Exception && e.text.rfind("Vibration", 0) == 0 &&
              e.text.find("settings screen gone") != std::string::npos;
  EXPECT_EQ(logged, 2);  // the failing one stays subscribed and is heard (and logged) each time
  EXPECT_EQ(Vibration::OnVibroEnabled.Count(), 1u);
}

TEST_F(VibrationTest, ASubscriberMayUnsubscribeAnotherWhileTheSwitchIsRaised) {
  std::vector<std::string> heard;
  // Kept in a named variable because -= needs the same handler that += was given, and declared
  // first because the lambda below refers to it.
  kelo::SafeEvent<void(bool)>::Handler later = [&](bool) { heard.push_back("later"); };
  Vibration::OnVibroEnabled += [&](bool) {
    heard.push_back("first");
    Vibration::OnVibroEnabled -= later;
  };
  // Added second, so it is still waiting for its turn when the first handler removes it in the
  // middle of the raise.
  Vibration::OnVibroEnabled += later;
  Vibration::SetEnabled(false, SavePrefs::No);
  EXPECT_EQ(heard, std::vector<std::string>{"first"});
}

}  // namespace
