/*
 * Tests the application facts, the per-frame input state and the Android bridge through their
 * static functions, on top of the fixture that resets them before each test. Input tests feed
 * events first and then call BeginFrame, because a fed event becomes visible only there. One
 * Android test runs with no bridge installed; the other installs a fake that gives prepared
 * answers and records the calls in order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/android.h"
#include "platform/app.h"
#include "platform/input.h"
#include "services_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class ApplicationTest : public ServicesTest {};

TEST_F(ApplicationTest, BuildFactsAndPlatformClaims) {
  EXPECT_EQ(Application::Version(), "0.1.0");
  EXPECT_EQ(Application::BundleId(), "com.kelo.lumo");
  EXPECT_EQ(Application::EngineVersion(), "Lumo engine 0.1.0");
  EXPECT_EQ(Application::Platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(Application::IsMobile());
  // Pins the numeric value, so reordering the enum breaks this line.
  EXPECT_EQ(static_cast<int>(RuntimePlatform::Android), 11);
  // Only the first element names its pair type; the braced ones after it are converted to that
  // type.
  for (auto [platform, mobile] : {std::pair{RuntimePlatform::Android, true}, {RuntimePlatform::IPhonePlayer, true},
                                  {RuntimePlatform::WindowsPlayer, false}}) {
    Application::SetPlatform(platform);
    EXPECT_EQ(Application::IsMobile(), mobile) << RuntimePlatformName(platform);
  }
  Application::SetDevelopmentBuild(true);
  EXPECT_TRUE(Application::IsDevelopmentBuild());
  EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
  Application::SetClipboard("copy");
  EXPECT_EQ(Application::Clipboard(), "copy");
}

TEST_F(ApplicationTest, LanguageFromLocaleNames) {
  struct Case {
    const char* locale;
    SystemLanguage language;
  };
  // The codeset and the modifier after the language do not matter: "en_GB.utf8@euro" is still
  // English. "C" and "POSIX" count as English, the region decides between the two Chinese forms,
  // and an unknown or empty locale gives Unknown.
  for (const Case& c : {Case{"ru_RU.UTF-8", SystemLanguage::Russian}, Case{"de", SystemLanguage::German},
                        Case{"en_GB.utf8@euro", SystemLanguage::English}, Case{"C", SystemLanguage::English},
                        Case{"POSIX", SystemLanguage::English}, Case{"uk_UA", SystemLanguage::Ukrainian},
                        Case{"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
                        Case{"zh_CN", SystemLanguage::ChineseSimplified}, Case{"sr_RS", SystemLanguage::SerboCroatian},
                        Case{"nb_NO", SystemLanguage::Norwegian}, Case{"xx_YY", SystemLanguage::Unknown},
                        Case{"", SystemLanguage::Unknown}}) {
    EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.language) << c.locale;
  }
  EXPECT_EQ(SystemLanguageName(SystemLanguage::SerboCroatian), "SerboCroatian");
  EXPECT_EQ(static_cast<int>(SystemLanguage::Vietnamese), 39);
  // The lookup by name ignores case, and a name it does not know gives an empty optional.
  EXPECT_EQ(SystemLanguageFromName("russian"), SystemLanguage::Russian);
  EXPECT_FALSE(SystemLanguageFromName("Klingon").has_value());
}

TEST_F(ApplicationTest, LanguageFollowsTheEnvironmentInOrderUnlessForced) {
  // The environment belongs to the whole process, so the values found here are saved and put back
  // at the end; otherwise later tests would see this test's locale.
  const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    // nullopt keeps "was not set" apart from "was set to an empty text". The text is copied
    // because a later setenv may invalidate the pointer getenv returned.
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(v);
  }
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Unknown);
  // From here each variable is added while the earlier ones stay set, so a changed answer proves
  // precedence: LC_MESSAGES beats LANG, an empty LC_ALL changes nothing, and LANGUAGE beats them
  // both.
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::French);
  setenv("LC_MESSAGES", "es_ES", 1);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Spanish);
  setenv("LC_ALL", "", 1);  // empty is not set
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Spanish);
  // LANGUAGE may hold a list separated by colons; its first entry, "ru", decides.
  setenv("LANGUAGE", "ru:en", 1);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Russian);
  // A forced language wins even though LANGUAGE still says "ru:en".
  Application::SetSystemLanguage(SystemLanguage::German);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::German);
  // A failed EXPECT above does not leave the function, so this restore still runs then; an ASSERT
  // would skip it.
  for (std::size_t i = 0; i < std::size(vars); ++i) {
    if (saved[i]) setenv(vars[i], saved[i]->c_str(), 1); else unsetenv(vars[i]);
  }
}

TEST_F(ApplicationTest, DeviceIdIsStablePerDataFolder) {
  std::string id = Application::DeviceId();
  EXPECT_EQ(id.size(), 32u);
  // The file holds the 32 characters of the id and a line break, 33 bytes in all.
  EXPECT_EQ(Files::ReadText(dir() / "device_id"), id + "\n");
  Application::Reset();  // a new run in the same folder
  EXPECT_EQ(Application::DeviceId(), id);

  // There is no Reset between the folder change and the next call: an id already in use must not
  // follow into another data folder.
  Files::SetDataDir(dir() / "other");
  std::string other = Application::DeviceId();
  EXPECT_NE(other, id);
  // A damaged id file is replaced by a new id.
  ASSERT_TRUE(Files::WriteText(dir() / "other/device_id", "garbage"));
  // Comes before the next read, so that the damaged file is looked at rather than an id still held
  // from before.
  Application::Reset();
  std::string fresh = Application::DeviceId();
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, "garbage");
}

TEST_F(ApplicationTest, OpenUrlPassesOnlyAddressesWithAScheme) {
  std::vector<std::string> opened;
  // The opener holds a reference to the local vector, so it must not be called after this test has
  // returned.
  Application::SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
  for (const char* url : {"https://example.org/a b?c=1;rm -rf", "mailto:x@y.z", "market://details?id=1"})
    Application::OpenURL(url);
  // Refused in turn: two texts that start with a dash, an empty one, one without a colon, one with
  // nothing before the colon, a scheme that starts with a digit, and an address with a line break.
  // Spaces and semicolons after a valid scheme are accepted above and arrive unchanged.
  for (const char* url : {"--help", "-x", "", "no scheme", ":empty", "1http://x", "https://x\n-y"})
    Application::OpenURL(url);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a b?c=1;rm -rf", "mailto:x@y.z",
                                               "market://details?id=1"}));
  EXPECT_TRUE(Log::Contains("OpenURL: --help"));  // every request is logged
  Application::Quit();
  EXPECT_TRUE(Application::QuitRequested());
}

class InputTest : public ServicesTest {};

TEST_F(InputTest, KeysRollPerFrame) {
  Input::FeedKey(KeyCode::Escape, Press::Down);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));  // nothing changes inside a frame
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_TRUE(Input::AnyKeyDown());
  // No new event was fed, so the "went down" answer ends after one frame while the held state goes
  // on until the release.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  Input::FeedKey(KeyCode::Escape, Press::Up);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, QuickTapSpreadsOverTwoFramesInOrder) {
  Input::FeedPointerMove(10, 20);
  Input::FeedPointerButton(0, Press::Down);
  Input::FeedPointerMove(30, 40);
  Input::FeedPointerButton(0, Press::Up);
  Input::FeedKey(KeyCode::Space, Press::Down);
  // A frame takes the events in order up to the release of a button that was pressed in that same
  // frame. Here it takes the press and the move to (30, 40); the release and the Space key behind
  // it wait for the next frame. Without this split a tap shorter than a frame would never be seen
  // as held.
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::MousePosition().x, 30);  // the move before the release is not held back
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));  // after the release: waits with it
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_FALSE(Input::GetMouseButton(7));  // out of range buttons are never pressed
}

TEST_F(InputTest, TouchesBeginMoveAndEnd) {
  Input::FeedTouch(1, TouchPhase::Began, 5, 5);
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Began);
  Input::FeedTouch(1, TouchPhase::Moved, 6, 7);
  Input::BeginFrame();
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(Input::Touches()[0].y, 7);
  // The finger is down but sent nothing for this frame, so its phase becomes Stationary instead of
  // repeating Moved.
  Input::BeginFrame();
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Stationary);
  Input::FeedTouch(1, TouchPhase::Ended, 6, 7);
  Input::FeedTouch(2, TouchPhase::Ended, 0, 0);  // a finger that never came down
  // Finger 1 is listed for one more frame, so that its end can be seen, and finger 2 adds nothing,
  // which leaves a count of 1. The next BeginFrame drops finger 1.
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Ended);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, AMoveAfterALiftInOneFrameDoesNotPutTheFingerBack) {
  // The finger comes down in a frame of its own, so the next frame has only the lift and the stray
  // move to deal with.
  Input::FeedTouch(3, TouchPhase::Began, 5, 5);
  Input::BeginFrame();
  // A stray move of the lifted finger arrives behind its lift.
  Input::FeedTouch(3, TouchPhase::Ended, 8, 8);
  Input::FeedTouch(3, TouchPhase::Moved, 9, 9);
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Ended);
  // The position is the 8 of the lift; the 9 of the late move is dropped with the event.
  EXPECT_EQ(Input::Touches()[0].x, 8);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0) << "the finger stays on the screen forever";
}

TEST_F(InputTest, KeyNames) {
  // Several names may lead to one key: "Back" gives Escape, "Enter" gives Return, "7" gives Alpha7
  // and "left" gives LeftArrow. Case is ignored.
  for (auto [name, key] : {std::pair{"Escape", KeyCode::Escape}, {"escape", KeyCode::Escape}, {"Back", KeyCode::Escape},
                           {"F11", KeyCode::F11}, {"space", KeyCode::Space}, {"Return", KeyCode::Return},
                           {"Enter", KeyCode::Return}, {"7", KeyCode::Alpha7}, {"Alpha0", KeyCode::Alpha0},
                           {"left", KeyCode::LeftArrow}, {"UpArrow", KeyCode::UpArrow}, {"q", KeyCode::Q}}) {
    EXPECT_EQ(KeyFromName(name), key) << name;
  }
  EXPECT_FALSE(KeyFromName("Hyper").has_value());
  // "None" is refused like an unknown name, so it cannot be taken for a real key.
  EXPECT_FALSE(KeyFromName("None").has_value());
  EXPECT_EQ(KeyName(KeyCode::F11), "F11");
}

class AndroidTest : public ServicesTest {};

TEST_F(AndroidTest, DesktopFindsNoClass) {
  // Without a bridge a lookup answers with an empty optional, while a call throws, so code that
  // also runs on the desktop has to test FindClass before it calls.
  EXPECT_FALSE(Android::FindClass("com.keloplugins.nativevibration.Vibration").has_value());
  EXPECT_THROW(Android::CallStatic(AndroidClass{"java/util/Locale"}, "getDefault"), AndroidError);
  EXPECT_EQ(Android::CurrentActivity(), AndroidObject{});
}

TEST_F(AndroidTest, FakeRecordsCallsAnswersAndFails) {
  auto fake = std::make_shared<FakeAndroidBridge>();
  fake->AddClass("com.keloplugins.nativevibration.Vibration");
  fake->AddClass("java/util/Locale");
  // Answers are keyed by target and member. An object returned here is addressed later by its
  // number, so AndroidObject{7} becomes the target "#7".
  fake->Answer("java/util/Locale", "getDefault", AndroidObject{7});
  fake->Answer("java/util/Locale", "US", AndroidObject{8});
  fake->Answer("#7", "getDisplayLanguage", std::string("Russian"));
  fake->Fail("com.keloplugins.nativevibration.Vibration", "cancel", "boom");
  Android::SetBridge(fake);

  auto vib = Android::FindClass("com.keloplugins.nativevibration.Vibration");
  ASSERT_TRUE(vib.has_value());
  EXPECT_FALSE(Android::FindClass("com.unknown.Thing").has_value());
  Android::CallStatic(*vib, "vibrate", std::int64_t{20});
  // The array goes over as a single argument and is recorded as a vector of four numbers.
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
  // The seven records are vibrate, vibratePattern, cancel, getDefault, the US field,
  // getDisplayLanguage and the release; the three FindClass lookups leave none. The ASSERT stops
  // the test before the indexing below could run past the end.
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
