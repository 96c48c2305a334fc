// Making a language ready: clips by name, text tables from the resources, look-ups, the change of language
// and what happens when a table is missing or arrives for a language the player has left.
#include <gtest/gtest.h>

#include "localization_fixture.h"

namespace localization_test {
namespace {

using kelo::Language;
using kelo::LocalizationManager;

class ManagerTest : public LocalizationTest {
 protected:
  void Start(Language lang = Language::None) {
    LocalizationManager::Initialize(std::make_unique<kelo::LocalizationResources>(), lang);
  }
  void Tables() {
    WriteResource("LanguageText/TextEnglish.json", JsonTable({{"Title", "Lumo"}, {"play_btn", "Play"}}));
    WriteResource("LanguageText/TextRussian.json", JsonTable({{"Title", "Лумо"}, {"play_btn", "Играть"}}));
  }
};

TEST_F(ManagerTest, GetStringBeforeAnyTable) {
  EXPECT_EQ(LocalizationManager::GetString("Title"), "####");
  EXPECT_TRUE(Logged("You try to get the string [Title] early. Resources are still being analyzed."));
  EXPECT_EQ(LocalizationManager::GetString("Title", "Lumo"), "Lumo");

  lumo::Log::Reset();
  settings.locale_text_format = kelo::TextFormat::none;
  ApplySettings();
  EXPECT_EQ(LocalizationManager::GetString("Title"), "####");
  EXPECT_TRUE(lumo::Log::Since(0).empty());  // a project without tables asks quietly
}

TEST_F(ManagerTest, StartUpLoadsTheDetectedLanguageAndStoresIt) {
  Tables();
  lumo::Application::SetSystemLanguage(lumo::SystemLanguage::Ukrainian);
  settings.available_languages = {"English", "Russian"};
  ApplySettings();
  std::vector<Language> told;
  LocalizationManager::AddOnLanguageLoaded([&](Language l) { told.push_back(l); });
  Start();
  EXPECT_EQ(kelo::Languages::GetLanguage(), Language::Russian);
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::Russian);
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Лумо");
  EXPECT_EQ(told, std::vector<Language>{Language::Russian});
  EXPECT_EQ(lumo::Prefs::GetInt("CurrentLanguage"), 30);
  EXPECT_TRUE(Logged("Localization: language Russian, Title = Лумо"));

  // Missing keys: the caller's default, or "####" with the error.
  EXPECT_EQ(LocalizationManager::GetString("nothing", "fallback"), "fallback");
  EXPECT_FALSE(Logged("Text with key"));
  EXPECT_EQ(LocalizationManager::GetString("nothing", ""), "####");
  EXPECT_TRUE(Logged("Text with key 'nothing'  does not exist ."));
}

TEST_F(ManagerTest, ChangingLanguageReloadsAndTheSameLanguageDoesNothing) {
  Tables();
  Start(Language::English);
  int told = 0;
  kelo::Languages::AddOnLangChange([&](Language) { ++told; });
  kelo::Languages::SetLanguage(Language::Russian);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Играть");
  std::size_t lines = lumo::Log::NextIndex();
  kelo::Languages::SetLanguage(Language::Russian);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(lumo::Log::NextIndex(), lines + 1);  // only the "SetLanguage" line

  // A language the project does not ship: logged, the current one is announced again, nothing stored.
  lumo::Prefs::SetInt("CurrentLanguage", 30);
  kelo::Languages::SetLanguage(Language::Japanese);
  EXPECT_TRUE(Logged("Language are not available for project Japanese"));
  EXPECT_EQ(told, 2);
  EXPECT_EQ(kelo::Languages::GetLanguage(), Language::Russian);
  EXPECT_EQ(LocalizationManager::GetString("play_btn"), "Играть");
}

TEST_F(ManagerTest, MissingTableFallsBackToTheMainLanguage) {
  Tables();
  Start(Language::English);
  kelo::Languages::SetLanguage(Language::German);  // no German table
  EXPECT_TRUE(Logged("Text file for German not found !"));
  EXPECT_EQ(kelo::Languages::GetLanguage(), Language::German);  // the sounds are German
  EXPECT_EQ(LocalizationManager::loaded_text_lang(), Language::English);
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Lumo");

  // A broken table is no table: it is refused and the previous one stays.
  WriteResource("LanguageText/TextFrench.json", "{\"data\": [ {\"key\": 1} ]");
  kelo::Languages::SetLanguage(Language::French);
  EXPECT_TRUE(Logged("LoadableLangText: could not read resources LanguageText/Textfrench"));
  EXPECT_TRUE(Logged("Text file for French not found !"));
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Lumo");

  // The main language's own failure only warns.
  fs::remove(dir / "res/LanguageText/TextEnglish.json");
  lumo::Resources::Refresh();
  LocalizationManager::ResetForTests();
  lumo::Log::Reset();
  Start(Language::English);
  EXPECT_EQ(Count("Text file for English not found !"), 1u);
  EXPECT_FALSE(LocalizationManager::localization_text().has_value());
}

TEST_F(ManagerTest, AResultForALanguageThePlayerLeftIsDropped) {
  Tables();
  Start(Language::English);
  LocalizationManager::InitLanguageText(Language::Russian);  // now Russian is wanted
  kelo::LocalizationText stale;
  stale.data = {{"Title", "Old"}};
  LocalizationManager::ResultLoadTextHandler(stale, true, Language::German);
  LocalizationManager::ResultLoadTextHandler(std::nullopt, false, Language::German);
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Лумо");
  EXPECT_FALSE(Logged("Text file for German"));

  // Going back to the language in force while another loads: the late table of the other is dropped too.
  kelo::LocalizationText late;
  late.data = {{"Title", "Spät"}};
  LocalizationManager::InitLanguageText(Language::Russian);
  LocalizationManager::ResultLoadTextHandler(late, true, Language::German);
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Лумо");
}

TEST_F(ManagerTest, SoundsByLowerCaseNameInOneNameSpace) {
  Tables();
  WriteClip("Sounds/NonLanguage/click.wav");
  WriteClip("Sounds/MultiLanguage/English/Hello.wav");
  WriteClip("Sounds/MultiLanguage/Russian/Hello.wav");
  WriteClip("Sounds/MultiLanguage/Russian/Bye.wav");
  Start(Language::English);
  lumo::ClipPtr click = LocalizationManager::GetSound("Click");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->Name(), "click");
  EXPECT_TRUE(LocalizationManager::GetSound("HELLO"));
  EXPECT_FALSE(LocalizationManager::GetSound("Bye"));
  EXPECT_TRUE(Logged("Sound [Bye] not found!"));
  kelo::Languages::SetLanguage(Language::Russian);
  EXPECT_TRUE(LocalizationManager::GetSound("bye"));

  // A clip added by code joins the name space; a second of the same name is refused, the first stays.
  auto a = lumo::AudioClip::FromSamples("Extra", std::vector<float>(10, 0.1f), 1);
  auto b = lumo::AudioClip::FromSamples("extra", std::vector<float>(20, 0.1f), 1);
  LocalizationManager::AddSound(a, LocalizationManager::Multilanguage::No);
  LocalizationManager::AddSound(b, LocalizationManager::Multilanguage::No);
  EXPECT_TRUE(Logged("Can't add sound [extra]"));
  EXPECT_EQ(LocalizationManager::GetSound("EXTRA"), a);
  LocalizationManager::AddSound(nullptr, LocalizationManager::Multilanguage::Yes);
  EXPECT_TRUE(Logged("You try to add the NULL AudioClip"));
}

TEST_F(ManagerTest, WithoutCommonClipsAnUnknownSoundIsQuiet) {
  Tables();
  WriteClip("Sounds/MultiLanguage/English/Hello.wav");
  EXPECT_FALSE(LocalizationManager::GetSound("Hello"));
  EXPECT_TRUE(Logged("You try to get the AudioClip [Hello] early."));
  Start(Language::English);
  lumo::Log::Reset();
  EXPECT_FALSE(LocalizationManager::GetSound("Nothing"));
  EXPECT_FALSE(Logged("not found!"));
}

TEST_F(ManagerTest, ForcedLanguageWinsAndIsKeptForTheNextRun) {
  Tables();
  lumo::Application::SetSystemLanguage(lumo::SystemLanguage::English);
  lumo::Prefs::SetInt("CurrentLanguage", 10);
  ASSERT_TRUE(kelo::InitLocalization::SetForcedLanguage("russian"));
  kelo::InitLocalization::Init();
  EXPECT_EQ(kelo::Languages::GetLanguage(), Language::Russian);
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Лумо");
  engine.Step();  // the preferences are written on the next frame

  // The next run, without a forced language, reads the stored choice back from the file.
  lumo::Prefs::Reset();
  LocalizationManager::ResetForTests();
  kelo::InitLocalization::ResetForTests();
  kelo::InitLocalization::Init();
  EXPECT_EQ(kelo::Languages::GetLanguage(), Language::Russian);

  // A forced language the project does not ship is reported and detection decides.
  EXPECT_FALSE(kelo::InitLocalization::SetForcedLanguage("Klingon"));
  LocalizationManager::ResetForTests();
  kelo::InitLocalization::SetForcedLanguage(Language::Japanese);
  kelo::InitLocalization::Init();
  EXPECT_TRUE(Logged("Forced language Japanese is not available"));
  EXPECT_EQ(kelo::Languages::GetLanguage(), Language::Russian);
}

TEST_F(ManagerTest, XmlTablesAndRefusedFormats) {
  settings.locale_text_format = kelo::TextFormat::XmlSeveralRoot;
  ApplySettings();
  WriteResource("LanguageText/TextEnglish.xml",
                "<LocalizationText><data><String key=\"Title\" text=\"Lumo &amp; Co\"/></data></LocalizationText>");
  Start(Language::English);
  EXPECT_EQ(LocalizationManager::GetString("Title"), "Lumo & Co");

  // The comma-separated form is never loaded as a file.
  bool called = false;
  auto loadable = std::make_shared<kelo::LoadableLangText>(
      kelo::PathInfo("LanguageText/Text", ""), kelo::TextFormat::Obsolete, Language::English,
      [&](std::optional<kelo::LocalizationText>, bool, Language) { called = true; });
  EXPECT_TRUE(Logged("LoadableLangText are not supported text format Obsolete"));
  loadable->LoadAsync();
  engine.Step();
  EXPECT_FALSE(called);
  EXPECT_TRUE(loadable->isDone());
}

// The program's start-up with the shipped tables: the forced language's sample line differs per language.
TEST_F(ManagerTest, BootLogsTheSampleLineOfTheForcedLanguage) {
  lumo::Resources::Reset();  // the project's own assets
  std::vector<std::string> lines;
  for (const char* lang : {"Russian", "English"}) {
    lumo::Engine run;
    run.AddScene("InitScene", [] { lumo::GameObject::Create("Boot"); });
    LocalizationManager::ResetForTests();
    ASSERT_TRUE(kelo::InitLocalization::SetForcedLanguage(lang));
    kelo::InitLocalization::Register(run);
    std::size_t since = lumo::Log::NextIndex();
    run.Boot();
    for (const lumo::LogEntry& e : lumo::Log::Since(since))
      if (e.text.starts_with("Localization: language ")) lines.push_back(e.text);
    run.Step();
    EXPECT_EQ(lumo::Prefs::GetInt("CurrentLanguage"), static_cast<int>(*kelo::LanguageFromName(lang)));
  }
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Localization: language Russian, Title = Лумо");
  EXPECT_EQ(lines[1], "Localization: language English, Title = Lumo");
}

// The shipped tables: every language of the project has a table, each table parses, and each has every key
// the English one has, with a non-empty text.
TEST(ShippedTables, EveryLanguageHasEveryKey) {
  lumo::Resources::Reset();
  const char* langs[] = {"English", "Russian", "Ukrainian", "German", "Spanish", "French"};
  auto load = [](const std::string& lang) {
    std::optional<std::string> text = lumo::Resources::LoadText("LanguageText/Text" + lang);
    EXPECT_TRUE(text) << lang;
    kelo::TextParseResult parsed = kelo::LocalizationText::Parse(text.value_or(""), kelo::TextFormat::JsonSingleRoot);
    EXPECT_TRUE(parsed) << lang << ": " << parsed.error;
    return parsed.table.value_or(kelo::LocalizationText{});
  };
  kelo::LocalizationText english = load("english");
  for (const char* key : {"Title", "play_btn", "quit_dialogue", "kelo_rateme_dialogue", "start_over", "keep_progress",
                          "loc_kid_room", "loc_kitchen", "loc_work_room", "loc_tool_house", "loc_garden", "loc_town",
                          "loc_yard", "loc_lighthouse", "lang_English", "lang_Russian"})
    EXPECT_TRUE(english.Find(key)) << key;
  for (const char* lang : langs) {
    kelo::LocalizationText table = load(lang);
    EXPECT_EQ(table.data.size(), english.data.size()) << lang;
    for (const kelo::LocalTextData& entry : english.data) {
      const kelo::LocalTextData* found = table.Find(entry.key);
      EXPECT_TRUE(found && !found->text.empty()) << lang << " lacks " << entry.key;
    }
  }
  EXPECT_NE(load("Russian").Find("Title")->text, english.Find("Title")->text);
}

}  // namespace
}  // namespace localization_test
