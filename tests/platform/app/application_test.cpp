// Build facts, the device language, the device id and address opening of the application kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/app.h"
#include "platform/files.h"
#include "support/engine_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Checks what the application layer reports about itself and its surroundings: build facts,
// language, device id and which addresses it agrees to open. Much of this is state shared by the
// whole process, so the tests steer it through setters, environment variables and the data folder.
// Application::Reset stands in for a restart, and the fixture's folder keeps the id files apart
// from real data.
class ApplicationTest : public testing::EngineFixture {};

TEST_F(ApplicationTest, BuildFactsAndPlatformClaims) {
  EXPECT_EQ(Application::Version(), "0.1.0");
  EXPECT_EQ(Application::BundleId(), "com.kelo.lumo");
  EXPECT_EQ(Application::EngineVersion(), "Lumo engine 0.1.0");
  EXPECT_EQ(Application::Platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(Application::IsMobile());
  // The number itself is pinned, so adding or moving an enumerator ahead of Android fails here.
  EXPECT_EQ(static_cast<int>(RuntimePlatform::Android), 11);
  for (auto [platform, mobile] : {std::pair{RuntimePlatform::Android, true},
                                  {RuntimePlatform::IPhonePlayer, true},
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
  // The codeset and modifier do not matter: "en_GB.utf8@euro" is English. The region decides
  // between the two Chinese scripts, TW giving traditional and CN simplified. "C" and "POSIX"
  // count as English, while an unlisted code or an empty name gives Unknown.
  for (const Case& c :
       {Case{"ru_RU.UTF-8", SystemLanguage::Russian}, Case{"de", SystemLanguage::German},
        Case{"en_GB.utf8@euro", SystemLanguage::English}, Case{"C", SystemLanguage::English},
        Case{"POSIX", SystemLanguage::English}, Case{"uk_UA", SystemLanguage::Ukrainian},
        Case{"zh_TW.UTF-8", SystemLanguage::ChineseTraditional}, Case{"zh_CN", SystemLanguage::ChineseSimplified},
        Case{"sr_RS", SystemLanguage::SerboCroatian}, Case{"nb_NO", SystemLanguage::Norwegian},
        Case{"xx_YY", SystemLanguage::Unknown}, Case{"", SystemLanguage::Unknown}}) {
    EXPECT_EQ(SystemLanguageFromLocale(c.locale), c.language) << c.locale;
  }
  EXPECT_EQ(SystemLanguageName(SystemLanguage::SerboCroatian), "SerboCroatian");
  EXPECT_EQ(static_cast<int>(SystemLanguage::Vietnamese), 39);
  // Names match whatever their case, and an unknown name gives no value instead of
  // SystemLanguage::Unknown.
  EXPECT_EQ(SystemLanguageFromName("russian"), SystemLanguage::Russian);
  EXPECT_FALSE(SystemLanguageFromName("Klingon").has_value());
}

TEST_F(ApplicationTest, LanguageFollowsTheEnvironmentInOrderUnlessForced) {
  // The environment belongs to the whole process, so the old values are kept and put back at the
  // end; nullopt marks a variable that was not set, which differs from an empty one. Clearing all
  // four keeps the machine's own locale out of the expectations.
  const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::optional<std::string>> saved;
  for (const char* v : vars) {
    const char* value = std::getenv(v);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(v);
  }
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Unknown);
  // Variables are added from the weakest to the strongest, each leaving the earlier ones set, so
  // every change of answer proves precedence.
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::French);
  setenv("LC_MESSAGES", "es_ES", 1);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Spanish);
  setenv("LC_ALL", "", 1);  // empty is not set
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Spanish);
  // LANGUAGE may hold a list split by colons; its first entry, "ru", decides.
  setenv("LANGUAGE", "ru:en", 1);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::Russian);
  // LANGUAGE still says Russian here, so German can only come from the forced value.
  Application::SetSystemLanguage(SystemLanguage::German);
  EXPECT_EQ(Application::GetSystemLanguage(), SystemLanguage::German);
  for (std::size_t i = 0; i < std::size(vars); ++i) {
    if (saved[i])
      setenv(vars[i], saved[i]->c_str(), 1);
    else
      unsetenv(vars[i]);
  }
}

TEST_F(ApplicationTest, DeviceIdIsStablePerDataFolder) {
  std::string id = Application::DeviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(Files::ReadText(folder() / "device_id"), id + "\n");
  Application::Reset();  // a new run in the same folder
  EXPECT_EQ(Application::DeviceId(), id);

  // No Reset comes between the folder change and the next call, so an id remembered from the first
  // folder must not be returned for the second.
  Files::SetDataDir(folder() / "other");
  std::string other = Application::DeviceId();
  EXPECT_NE(other, id);
  // A damaged id file is replaced by a new id.
  ASSERT_TRUE(Files::WriteText(folder() / "other/device_id", "garbage"));
  Application::Reset();
  std::string fresh = Application::DeviceId();
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, "garbage");
}

TEST_F(ApplicationTest, OpenUrlPassesOnlyAddressesWithAScheme) {
  std::vector<std::string> opened;
  Application::SetUrlOpener([&](const std::string& url) { opened.push_back(url); });
  for (const char* url : {"https://example.org/a b?c=1;rm -rf", "mailto:x@y.z", "market://details?id=1"})
    Application::OpenURL(url);
  // Refused are a leading dash, which a command could read as an option, an empty text, a missing
  // or empty scheme, a scheme starting with a digit, and a line break inside the address.
  for (const char* url : {"--help", "-x", "", "no scheme", ":empty", "1http://x", "https://x\n-y"})
    Application::OpenURL(url);
  EXPECT_EQ(opened,
            (std::vector<std::string>{"https://example.org/a b?c=1;rm -rf", "mailto:x@y.z", "market://details?id=1"}));
  EXPECT_TRUE(Log::Contains("OpenURL: --help"));  // every request is logged
  Application::Quit();
  EXPECT_TRUE(Application::QuitRequested());
}

}  // namespace
}  // namespace lumo
