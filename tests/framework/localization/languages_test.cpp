// Which language: the names, detection from the stored choice and the device, the fixed mappings, cycling
// and the Android locale branch.
#include <gtest/gtest.h>

#include "localization_fixture.h"

namespace localization_test {
namespace {

using kelo::Language;
using kelo::Languages;
using lumo::SystemLanguage;

using LanguagesTest = LocalizationTest;

// The name conversions are deliberately uneven: LanguageName writes a value without a member as
// its number, but LanguageFromName does not read "42" back, so such a value does not survive a
// round trip. LanguageFromName ignores case, while LanguageFromExactName refuses "russian" for its
// lower-case r.
TEST_F(LanguagesTest, NamesAreTheDataSpellingsAndNumbersWithoutMember) {
  EXPECT_EQ(kelo::LanguageName(Language::SerboCroatian), "SerboCroatian");
  EXPECT_EQ(kelo::LanguageName(Language::Taiwanese), "Taiwanese");
  EXPECT_EQ(kelo::LanguageName(static_cast<Language>(42)), "42");
  EXPECT_EQ(kelo::LanguageFromName("kAzAkH"), Language::Kazakh);
  EXPECT_EQ(kelo::LanguageFromName("42"), std::nullopt);
  EXPECT_EQ(kelo::LanguageFromExactName("russian"), std::nullopt);
  // Every engine code 1..39 names the member of the same number.
  for (int code = 1; code <= 39; ++code)
    EXPECT_EQ(kelo::LanguageName(static_cast<Language>(code)),
              lumo::SystemLanguageName(static_cast<SystemLanguage>(code)));
}

// Each row runs both forms of detection on the same stored choice and device. The checked form
// must end on a language of the list; the unchecked form may return one the project does not ship,
// None, or a bare number.
TEST_F(LanguagesTest, DetectionFromStoredChoiceAndDevice) {
  struct Case {
    const char* what;
    std::vector<std::string> list;
    int stored;  // "CurrentLanguage", -1 for absent
    SystemLanguage device;
    Language checked;    // DetectLanguage(true)
    Language unchecked;  // DetectLanguage(false)
  };
  const std::vector<std::string> en_ru = {"English", "Russian"};
  // Ukrainian on an English and Russian list stays Ukrainian unchecked; checked, it is mapped to
  // Russian, which is listed. Catalan and the two Chinese codes are already folded in the
  // unchecked result. A stored 30 (Russian) beats the device while Russian is listed; once it is
  // not, even the unchecked form ignores it and takes the device's German.
  const Case cases[] = {
      {"Ukrainian maps to Russian", en_ru, -1, SystemLanguage::Ukrainian, Language::Russian, Language::Ukrainian},
      {"French falls to English", en_ru, -1, SystemLanguage::French, Language::English, Language::French},
      {"no English: the first entry",
       {"German", "Russian"},
       -1,
       SystemLanguage::French,
       Language::German,
       Language::French},
      {"Catalan reads as Spanish",
       {"English", "Spanish"},
       -1,
       SystemLanguage::Catalan,
       Language::Spanish,
       Language::Spanish},
      {"Chinese Simplified",
       {"English", "Chinese"},
       -1,
       SystemLanguage::ChineseSimplified,
       Language::Chinese,
       Language::Chinese},
      {"Chinese Traditional", en_ru, -1, SystemLanguage::ChineseTraditional, Language::English, Language::Chinese},
      {"stored choice wins", en_ru, 30, SystemLanguage::English, Language::Russian, Language::Russian},
      {"stored choice no longer listed",
       {"English", "German"},
       30,
       SystemLanguage::German,
       Language::German,
       Language::German},
      {"Afrikaans is no language", en_ru, -1, SystemLanguage::Afrikaans, Language::English, Language::None},
      {"unknown off Android stays 42", en_ru, -1, SystemLanguage::Unknown, Language::English,
       static_cast<Language>(42)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.available_languages = c.list;
    ApplySettings();
    // The previous row's stored choice would otherwise win over this row's device language.
    lumo::Prefs::DeleteAll();
    // A row with -1 leaves the key absent instead of storing -1, so it tests a first run.
    if (c.stored >= 0) lumo::Prefs::SetInt("CurrentLanguage", c.stored);
    lumo::Application::SetSystemLanguage(c.device);
    EXPECT_EQ(Languages::DetectLanguage(true), c.checked);
    EXPECT_EQ(Languages::DetectLanguage(false), c.unchecked);
    // Before a storage exists the current language is the unchecked detection.
    EXPECT_EQ(Languages::GetLanguage(), c.unchecked);
  }
  EXPECT_TRUE(Logged("Device language is "));
}

// The override moves four languages to Russian and must leave every other one as it is, so the
// loop walks the whole list instead of sampling it.
TEST_F(LanguagesTest, FixedMappingsAndMainLanguage) {
  for (Language l : kelo::AllLanguages()) {
    bool to_russian =
        l == Language::Belarusian || l == Language::Latvian || l == Language::Lithuanian || l == Language::Ukrainian;
    EXPECT_EQ(Languages::GetOverrideLanguage(l), to_russian ? Language::Russian : l) << kelo::LanguageName(l);
  }
  EXPECT_EQ(Languages::FinlterNotSupported(Language::Catalan), Language::Spanish);
  // Codes 40 and 41 both fold into Chinese, while 42, the value an unknown device gives, passes
  // through unchanged for the caller to deal with.
  EXPECT_EQ(Languages::FinlterNotSupported(static_cast<Language>(40)), Language::Chinese);
  EXPECT_EQ(Languages::FinlterNotSupported(static_cast<Language>(41)), Language::Chinese);
  EXPECT_EQ(Languages::FinlterNotSupported(static_cast<Language>(42)), static_cast<Language>(42));

  EXPECT_EQ(Languages::GetMainLanguage(), Language::English);
  // Without English in the list its first entry becomes the main language; with an empty list the
  // answer is English again, so there is always a language to fall back to.
  settings.available_languages = {"German", "Russian"};
  ApplySettings();
  EXPECT_EQ(Languages::GetMainLanguage(), Language::German);
  settings.available_languages = {};
  ApplySettings();
  EXPECT_EQ(Languages::GetMainLanguage(), Language::English);
}

// No storage exists here, so the current language is the unchecked detection and the device
// language sets where the cycle starts. Russian at index 1 of 2 wraps to English at 0; French has
// no place in the list, so it is returned unchanged.
TEST_F(LanguagesTest, CyclingWrapsAndKeepsAnUnlistedLanguage) {
  settings.available_languages = {"English", "Russian"};
  ApplySettings();
  lumo::Application::SetSystemLanguage(SystemLanguage::Russian);
  EXPECT_EQ(Languages::GetNextLanguage(), Language::English);
  lumo::Application::SetSystemLanguage(SystemLanguage::English);
  EXPECT_EQ(Languages::GetNextLanguage(), Language::Russian);
  lumo::Application::SetSystemLanguage(SystemLanguage::French);
  EXPECT_EQ(Languages::GetNextLanguage(), Language::French);
}

// "None" keeps its slot, which is why German is at 1 and not 0, yet looking up None gives -1.
// German is listed twice, at 1 and 3, and the first index wins.
TEST_F(LanguagesTest, LocalStorageIndexIgnoresNone) {
  settings.localized_local_storage = {"None", "German", "Russian", "German"};
  ApplySettings();
  EXPECT_EQ(Languages::IndexOfLocalStorage(Language::None), -1);
  EXPECT_EQ(Languages::IndexOfLocalStorage(Language::German), 1);
  EXPECT_EQ(Languages::IndexOfLocalStorage(Language::Russian), 2);
  EXPECT_FALSE(Languages::IsLocalStorage(Language::English));
}

// Scripts a fake Java bridge in which the default locale is object 7 and the US locale object 8;
// calls on them are addressed as "#7" and "#8". With the platform set to Android and the engine's
// code Unknown, the language has to come from the locale's display name.
class AndroidLocale : public LanguagesTest {
 protected:
  void SetUp() override {
    LanguagesTest::SetUp();
    bridge = std::make_shared<lumo::FakeAndroidBridge>();
    bridge->AddClass("java/util/Locale");
    bridge->Answer("java/util/Locale", "getDefault", lumo::AndroidObject{7});
    bridge->Answer("java/util/Locale", "US", lumo::AndroidObject{8});
    lumo::Android::SetBridge(bridge);
    lumo::Application::SetPlatform(lumo::RuntimePlatform::Android);
    lumo::Application::SetSystemLanguage(SystemLanguage::Unknown);
  }
  // Releases recorded for the two locale objects.
  int Releases() const {
    int n = 0;
    for (const auto& r : bridge->Calls())
      if (r.kind == "release" && (r.target == "#7" || r.target == "#8")) ++n;
    return n;
  }
  // Kept by the test so that it can change answers and read the recorded calls after the bridge is
  // installed.
  std::shared_ptr<lumo::FakeAndroidBridge> bridge;
};

TEST_F(AndroidLocale, DisplayNameIsParsedIgnoringCase) {
  bridge->Answer("#7", "getDisplayLanguage", std::string("kAZAKH"));
  EXPECT_EQ(Languages::GetOSLanguage(), Language::Kazakh);
  // IsMuslim queries the locale afresh instead of reusing the answer above, so two queries of two
  // objects make the four releases counted below.
  EXPECT_TRUE(Languages::IsMuslim());
  EXPECT_EQ(Releases(), 4);  // both objects, once per query
  // The locale is asked with the US locale as its only argument.
  bool asked = false;
  // Each matching call overwrites the flag, so the last one decides. The US locale matters because
  // Java then gives the language's name in English, the spelling LanguageFromName can match,
  // whatever language the phone displays.
  for (const auto& r : bridge->Calls())
    if (r.kind == "call" && r.method == "getDisplayLanguage")
      asked = r.args.size() == 1 && r.args[0] == lumo::AndroidValue(lumo::AndroidObject{8});
  EXPECT_TRUE(asked);
}

TEST_F(AndroidLocale, UnknownNamesAndFailuresGiveEnglish) {
  // The whole name has to match: "Swiss German" contains a known name but still gives English.
  bridge->Answer("#7", "getDisplayLanguage", std::string("Swiss German"));
  EXPECT_EQ(Languages::GetOSLanguage(), Language::English);
  EXPECT_FALSE(Languages::IsMuslim());
  // Clears the releases of the two queries above, so that the count below belongs to the failing
  // query alone.
  bridge->ClearCalls();
  bridge->Fail("#7", "getDisplayLanguage", "boom");
  EXPECT_EQ(Languages::GetOSLanguage(), Language::English);
  EXPECT_EQ(Releases(), 2);  // released on failure too
  // Off Android the same code is not asked of the bridge.
  lumo::Application::SetPlatform(lumo::RuntimePlatform::LinuxPlayer);
  // Starts from an empty record, so that any bridge call made off Android would show.
  bridge->ClearCalls();
  EXPECT_EQ(Languages::GetOSLanguage(), static_cast<Language>(42));
  EXPECT_TRUE(bridge->Calls().empty());
}

TEST_F(LanguagesTest, SaveSettingStoresAndSetLanguageByNameMatchesExactly) {
  Languages::SaveSetting(Language::German);
  EXPECT_EQ(lumo::Prefs::GetInt("CurrentLanguage"), 15);
  engine.Step();  // the save runs on the next frame
  // Drops the values held in memory, so the next read has to come from the file written during the
  // step above.
  lumo::Prefs::Reset();
  EXPECT_EQ(lumo::Prefs::GetInt("CurrentLanguage"), 15);

  WriteResource("LanguageText/TextEnglish.json", JsonTable({{"Title", "Lumo"}}));
  WriteResource("LanguageText/TextRussian.json", JsonTable({{"Title", "Лумо"}}));
  // The language passed here decides, not the German stored above. From now on GetLanguage answers
  // with the manager's language instead of running detection.
  kelo::LocalizationManager::Initialize(std::make_unique<kelo::LocalizationResources>(), Language::English);
  Languages::SetLanguageByName("russian");  // case matters: ignored
  EXPECT_EQ(Languages::GetLanguage(), Language::English);
  Languages::SetLanguageByName("Russian");
  EXPECT_EQ(Languages::GetLanguage(), Language::Russian);
  EXPECT_EQ(Languages::GetLanguageName(), "Russian");
  EXPECT_TRUE(Logged("SetLanguage: Russian"));
}

}  // namespace
}  // namespace localization_test
