// The Android bridge on the desktop and its fake.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/android.h"
#include "support/engine_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Exercises the static Android interface against two bridges: the one the desktop has by default,
// where a class lookup comes back empty and a static call throws, and a fake that a test installs
// itself. The fake is scripted first with known classes, answers and failures, then handed to
// Android::SetBridge, after which the same static functions reach it. Since the test keeps its own
// shared pointer, it can read back the recorded calls at the end.
class AndroidTest : public testing::EngineFixture {};

TEST_F(AndroidTest, DesktopFindsNoClass) {
  EXPECT_FALSE(Android::FindClass("com.keloplugins.nativevibration.Vibration").has_value());
  EXPECT_THROW(Android::CallStatic(AndroidClass{"java/util/Locale"}, "getDefault"), AndroidError);
  EXPECT_EQ(Android::CurrentActivity(), AndroidObject{});
}

TEST_F(AndroidTest, FakeRecordsCallsAnswersAndFails) {
  auto fake = std::make_shared<FakeAndroidBridge>();
  fake->AddClass("com.keloplugins.nativevibration.Vibration");
  fake->AddClass("java/util/Locale");
  fake->Answer("java/util/Locale", "getDefault", AndroidObject{7});
  fake->Answer("java/util/Locale", "US", AndroidObject{8});
  // An object is addressed by "#" and its number: getDefault answers AndroidObject{7}, so a call
  // on that object is looked up under "#7".
  fake->Answer("#7", "getDisplayLanguage", std::string("Russian"));
  fake->Fail("com.keloplugins.nativevibration.Vibration", "cancel", "boom");
  Android::SetBridge(fake);

  auto vib = Android::FindClass("com.keloplugins.nativevibration.Vibration");
  ASSERT_TRUE(vib.has_value());
  EXPECT_FALSE(Android::FindClass("com.unknown.Thing").has_value());
  Android::CallStatic(*vib, "vibrate", std::int64_t{20});
  std::int64_t pattern[] = {0, 110, 1000, 110};
  Android::CallStatic(*vib, "vibratePattern", pattern);
  EXPECT_THROW(Android::CallStatic(*vib, "cancel"), AndroidError);

  auto locale = Android::FindClass("java/util/Locale");
  ASSERT_TRUE(locale);
  auto def = std::get<AndroidObject>(Android::CallStaticValue(*locale, "getDefault"));
  auto us = std::get<AndroidObject>(Android::GetStatic(*locale, "US"));
  AndroidValue args[] = {us};
  EXPECT_EQ(std::get<std::string>(Android::Call(def, "getDisplayLanguage", args)), "Russian");
  Android::Release(def);

  const auto& calls = fake->Calls();
  // Class lookups are not recorded: three calls on the vibration class, getDefault, the US field,
  // getDisplayLanguage and the release make seven.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].method, "vibrate");
  EXPECT_EQ(std::get<std::int64_t>(calls[0].args.at(0)), 20);
  EXPECT_EQ(std::get<std::vector<std::int64_t>>(calls[1].args.at(0)), std::vector<std::int64_t>(pattern, pattern + 4));
  EXPECT_EQ(calls[2].method, "cancel");  // failed calls are recorded too
  EXPECT_EQ(calls[4].kind, "field");
  EXPECT_EQ(calls[5].target, "#7");
  EXPECT_EQ(std::get<AndroidObject>(calls[5].args.at(0)), AndroidObject{8});
  EXPECT_EQ(calls[6].kind, "release");
}

}  // namespace
}  // namespace lumo
