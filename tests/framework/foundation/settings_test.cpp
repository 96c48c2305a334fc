/*
 * Checks how settings travel from a JSON text into a record and from there into versions, storage
 * paths and store links. Loading tests replace the settings file and then read the active record,
 * expecting bad input to fall back to defaults with a log line. Other tests hand over a finished
 * record with SetForTests and skip the file. The active record, the platform and the data folder
 * are shared state, so they have to be set before the value that depends on them is asked for.
 */
#include "foundation_fixture.h"
#include "framework/foundation/awake_static.h"
#include "framework/foundation/const_settings.h"
#include "framework/foundation/kelo_settings.h"

namespace foundation_test {
namespace {

using kelo::ConstSettings;
using kelo::KeloSettings;
using kelo::KeloSettingsData;
using kelo::PathInfo;

TEST_F(FoundationTest, ProjectSettingsFileLoadsWithEveryFieldAndNoComplaints) {
  const KeloSettingsData& s = KeloSettings::settings();
  EXPECT_EQ(s.first_scene_name, "MainMenu");
  EXPECT_EQ(s.available_languages,
            (std::vector<std::string>{"English", "Russian", "Ukrainian", "German", "Spanish", "French"}));
  EXPECT_TRUE(s.static_awake_initialization);
  EXPECT_FLOAT_EQ(s.transition_duration, 0.5f);
  ASSERT_EQ(s.audio_groups.size(), 3u);
  EXPECT_TRUE(s.audio_groups[2].isSoloGroup);
  // Every field of the record is in the file, and nothing the record does not know.
  EXPECT_EQ(CountLogged("KeloSettings"), 0) << ::testing::PrintToString(LogTexts());
  std::string text = *lumo::Files::ReadText(std::string(LUMO_SOURCE_DIR) + "/assets/ProjectSettings.json");
  auto file = *lumo::ParseJson(text);
  // A default record written to JSON lists the fields the code knows. Finding each of these keys
  // in the file, together with equal sizes, means that the two sets of names are the same, so a
  // new field has to be added to the project file as well.
  lumo::Json fields = KeloSettingsData{}.ToJson();
  for (auto& [key, value] : fields.items()) EXPECT_TRUE(file.contains(key)) << key;
  EXPECT_EQ(file.size(), fields.size());
}

TEST_F(FoundationTest, MissingOrDamagedSettingsGiveTheDefaultsAndAClearLine) {
  const std::string damaged = "{ \"first_scene_name\": ";
  const std::string not_object = "[1, 2]";
  // A null text stands for no file at all. The second text breaks off after a key and cannot be
  // parsed, while the third is valid JSON but an array, so it fails at a later check with its own
  // message.
  struct Case {
    const std::string* text;
    const char* expected_line;
  } cases[] = {{nullptr, "is missing"}, {&damaged, "is damaged"}, {&not_object, "is not a settings record"}};
  for (const Case& c : cases) {
    // Clears the lines of the previous case, so the expected count of 1 belongs to this text
    // alone.
    lumo::Log::Reset();
    UseSettingsFile(c.text);
    const KeloSettingsData& s = KeloSettings::settings();
    EXPECT_EQ(s.first_scene_name, "MainMenu");
    EXPECT_EQ(s.available_languages, (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(s.localized_text_path, PathInfo("LanguageText/Text", ""));
    EXPECT_EQ(CountLogged(c.expected_line), 1) << c.expected_line;
    // Static awake is on by default, so losing the settings file must not switch it off.
    EXPECT_TRUE(kelo::AwakeStatic::enabled());
  }
}

TEST_F(FoundationTest, SettingsFieldOfWrongTypeKeepsItsDefaultOthersStillLoad) {
  // One text mixes a wrong type, good values, an unknown name and a number out of range. The
  // problems must be handled field by field: a bad one keeps its default and gets a log line, and
  // the good ones beside it still load.
  const std::string text =
      R"({"first_scene_name": 5, "transition_duration": 1.25, "static_awake_initialization": false, "mystery": 1,)"
      R"( "text_download_connect_timeout": 3, "text_download_max_bytes": 0})";
  UseSettingsFile(&text);
  const KeloSettingsData& s = KeloSettings::settings();
  EXPECT_EQ(s.first_scene_name, "MainMenu");
  EXPECT_FLOAT_EQ(s.transition_duration, 1.25f);
  // A download cap of zero would refuse every table: it keeps its default.
  EXPECT_FLOAT_EQ(s.text_download_connect_timeout, 3.0f);
  // The default is 2 * 1048576 = 2097152 bytes.
  EXPECT_EQ(s.text_download_max_bytes, 2u << 20);
  EXPECT_EQ(CountLogged("field 'text_download_max_bytes'"), 1);
  EXPECT_FALSE(kelo::AwakeStatic::enabled());
  EXPECT_EQ(CountLogged("field 'first_scene_name'"), 1);
  EXPECT_EQ(CountLogged("unknown field 'mystery'"), 1);
}

TEST_F(FoundationTest, CoveredWaitLimitMustBePositiveAndFinite) {
  // 1e39 is a JSON number but no float: it would read as an endless wait.
  const std::pair<const char*, float> cases[] = {{"0", 10.0f}, {"-2", 10.0f}, {"1e39", 10.0f}, {"2.5", 2.5f}};
  // The value is pasted into the JSON as text, so 1e39 arrives exactly as a file would hold it. An
  // expected 10 is the default and also marks a refused value, which must log one line; 2.5 is
  // accepted and must log none. A valid case of exactly 10 would not fit this scheme.
  for (auto& [value, expected] : cases) {
    lumo::Log::Reset();
    const std::string text = std::string(R"({"covered_wait_time_limit": )") + value + "}";
    UseSettingsFile(&text);
    EXPECT_FLOAT_EQ(KeloSettings::settings().covered_wait_time_limit, expected) << value;
    EXPECT_EQ(CountLogged("field 'covered_wait_time_limit'"), expected == 10.0f ? 1 : 0) << value;
  }
}

TEST_F(FoundationTest, ShortAudioGroupListIsCompletedWithTheDefaults) {
  // Equals what an entry naming only volume_multiplier should load as, with both flags false.
  const kelo::AudioGroupSettings quiet{.isMusicLike = false, .isSoloGroup = false, .volume_multiplier = 0.1f};
  const std::vector<kelo::AudioGroupSettings> defaults = KeloSettingsData{}.audio_groups;
  // Missing entries are filled by position from the default list: one given entry is followed by
  // defaults 1 and 2, with one log line. An entry that is present but empty is not missing, so {}
  // keeps the plain defaults of its own type and logs nothing. A fourth entry is kept, not cut
  // off.
  struct Case {
    const char* groups;
    std::vector<kelo::AudioGroupSettings> expected;
    int lines;
  } cases[] = {
      {"[]", defaults, 1},
      {R"([{"volume_multiplier": 0.1}])", {quiet, defaults[1], defaults[2]}, 1},
      {R"([{"volume_multiplier": 0.1}, {}, {}])", {quiet, {}, {}}, 0},
      {R"([{}, {}, {}, {}])", {{}, {}, {}, {}}, 0},
  };
  for (const Case& c : cases) {
    lumo::Log::Reset();
    const std::string text = std::string(R"({"audio_groups": )") + c.groups + "}";
    UseSettingsFile(&text);
    EXPECT_EQ(KeloSettings::settings().audio_groups, c.expected) << c.groups;
    EXPECT_EQ(CountLogged("the missing ones take their defaults"), c.lines) << c.groups;
  }
}

TEST_F(FoundationTest, SettingsRecordRoundTripsThroughJson) {
  // The changed fields cover text, enums, numbers, a list of paths and a value nested in a list. A
  // field lost on the way back would return to its default and make the two JSON forms differ.
  KeloSettingsData d;
  d.first_scene_name = "GameMenu";
  d.transition_method = kelo::TransitionMethod::None;
  d.locale_text_format = kelo::TextFormat::XmlSeveralRoot;
  d.custom_global_assets_version = 7;
  d.asssetbundle_pathes = {PathInfo("https://x.example/", "a"), PathInfo("main", "b")};
  d.resized_capture_hotkey = lumo::KeyCode::F5;
  d.audio_groups[0].volume_multiplier = 0.25f;
  d.text_download_connect_timeout = 1.5f;
  d.text_download_max_bytes = 4096;
  KeloSettingsData back = KeloSettingsData::FromJson(d.ToJson(), "test");
  EXPECT_EQ(back.ToJson(), d.ToJson());
  EXPECT_EQ(CountLogged("KeloSettings"), 0);
}

TEST_F(FoundationTest, GlobalAssetsVersionAndFolder) {
  lumo::Application::Reset();
  // A null folder means that the folder is the application's own version number written as text.
  struct Case {
    std::uint32_t custom;
    std::uint32_t version;
    const char* folder;
  };
  // Computed from the running application and not written as a constant, so the test holds when
  // the application version changes.
  std::uint32_t app = ConstSettings::GetVersionNumber(lumo::Application::Version());
  // The largest 32-bit value selects version 1 with no folder, 0 selects the application's
  // version, and another number such as 7 is used as it is, for both the version and the folder.
  const Case cases[] = {{4294967295u, 1, ""}, {0, app, nullptr}, {7, 7, "7"}};
  for (const Case& c : cases) {
    KeloSettingsData d;
    d.custom_global_assets_version = c.custom;
    KeloSettings::SetForTests(d);
    EXPECT_EQ(KeloSettings::settings().global_assets_version(), c.version) << c.custom;
    EXPECT_EQ(KeloSettings::settings().global_assets_version_folder(), c.folder ? c.folder : std::to_string(app));
  }
}

TEST_F(FoundationTest, VersionNumberDigits) {
  // The digits are joined and other characters dropped: 1.2.10 becomes 1210 and v7.10.0 becomes
  // 7100. Text without digits gives 1, and so does 99999.99999, because 9999999999 is above the
  // 32-bit limit of 4294967295.
  const std::pair<const char*, std::uint32_t> cases[] = {{"1.2.10", 1210}, {"2.0.5", 205},     {"", 1},
                                                         {"beta", 1},      {"99999.99999", 1}, {"v7.10.0", 7100}};
  for (auto& [text, number] : cases) EXPECT_EQ(ConstSettings::GetVersionNumber(text), number) << text;
}

TEST_F(FoundationTest, PathInfoBuildsStorageAndResourcePaths) {
  KeloSettingsData d;
  // Marks Russian as a language whose content is stored locally; English stays remote. The two are
  // compared throughout this test.
  d.localized_local_storage = {"Russian"};
  KeloSettings::SetForTests(d);
  lumo::Application::SetPlatform(lumo::RuntimePlatform::Android);

  // Global storage with no root: the streaming-assets folder, the platform folder, no version.
  PathInfo p("P", PathInfo::Unique::No);
  // The language is lowercased and joined to the path without a separator, so English and P give
  // englishP.
  EXPECT_EQ(p.Path("English"), lumo::Files::StreamingAssetsPath().string() + "/AndroidBundles/englishP");

  // A remote root: root, platform, version, language, postfix; a local language drops the root.
  PathInfo remote("https://cdn.example/", "t.json");
  const auto no_redirect = PathInfo::EditorRedirect::No;
  const auto allow = PathInfo::LocalLanguages::Allow;
  const auto not_forced = PathInfo::ForceLocal::No;
  EXPECT_EQ(remote.Path("English", "local", "AndroidBundles", "3", no_redirect, allow),
            "https://cdn.example/AndroidBundles/3/englisht.json");
  // Besides the remote root, the version folder 3 is missing from the local path.
  EXPECT_EQ(remote.Path("Russian", "local", "AndroidBundles", "3", no_redirect, allow),
            "local/AndroidBundles/russiant.json");
  EXPECT_TRUE(remote.IsHttps("English", allow));
  EXPECT_TRUE(remote.IsLocal("Russian", allow));

  // A resource path of local content keeps only the root's last folder.
  d.global_bundle_storage_path = "https://cdn.example/Game/";
  // The record was edited after it was first handed over, so it is set again before the paths that
  // depend on it are read.
  KeloSettings::SetForTests(d);
  EXPECT_EQ(p.PathResource("Russian", allow, not_forced), "Game/russianP");
  EXPECT_EQ(p.PathResource("English", allow, not_forced), "https://cdn.example/Game/englishP");
  EXPECT_EQ(PathInfo("", "x").ToString(), "x");

  // The folder is not simply the platform name with a suffix: OSXEditor maps to
  // StandaloneOSXBundles, but LinuxPlayer keeps its name and becomes LinuxPlayerBundles.
  const std::pair<lumo::RuntimePlatform, const char*> folders[] = {
      {lumo::RuntimePlatform::OSXEditor, "StandaloneOSXBundles"},
      {lumo::RuntimePlatform::WindowsPlayer, "StandaloneWindowsBundles"},
      {lumo::RuntimePlatform::IPhonePlayer, "iOSBundles"},
      {lumo::RuntimePlatform::LinuxPlayer, "LinuxPlayerBundles"}};
  for (auto& [platform, folder] : folders) EXPECT_EQ(PathInfo::GetPlatformFolderName(platform), folder);
}

TEST_F(FoundationTest, PathInfoEqualityAndHash) {
  // a and b are separate objects with equal parts, so equality has to compare contents; c differs
  // only in the second part.
  PathInfo a("main", "x"), b("main", "x"), c("main", "y");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_NE(a, c);
  // The documented combination, in 32-bit wrapping arithmetic.
  auto h1 = static_cast<std::uint32_t>(PathInfo::StringHash("main"));
  // Unsigned on purpose: the multiplication overflows 32 bits, which wraps for unsigned types and
  // is undefined for signed ones.
  auto h2 = static_cast<std::uint32_t>(PathInfo::StringHash("x"));
  EXPECT_EQ(static_cast<std::uint32_t>(a.GetHashCode()), h2 - h1 * 1521134295u + 1637367427u);
}

TEST_F(FoundationTest, StoreLinks) {
  lumo::Application::SetPlatform(lumo::RuntimePlatform::Android);
  // The referrer is itself a list of parameters, so its = and & are written as %3D and %26;
  // otherwise the store link would be split at them. The empty campaign is left out instead of
  // appearing without a value.
  EXPECT_EQ(ConstSettings::GetUTMLink("com.kelo.lumo", "OpenSelf", "kelo_referral", "", "com.kelo.lumo"),
            "market://details?id=com.kelo.lumo&referrer=utm_source%3DOpenSelf%26utm_medium%3Dkelo_referral");
  // Without a source the whole referrer is dropped, even though a medium and a campaign are given.
  EXPECT_EQ(ConstSettings::GetUTMLink("com.kelo.lumo", "", "m", "c", ""), "market://details?id=com.kelo.lumo");

  // A one-letter alias is treated like an empty one: the link is empty and the line is logged.
  EXPECT_EQ(ConstSettings::GetMarketURL("a"), "");
  EXPECT_EQ(CountLogged("ConstSettings: GetMarketURL( app_alias ) is empty"), 1);
  // Where there is no store link, a source alone must not produce a link with nothing in front of
  // it.
  EXPECT_EQ(ConstSettings::GetUTMLink("a", "s", "", "", ""), "");

  lumo::Application::SetPlatform(lumo::RuntimePlatform::IPhonePlayer);
  const KeloSettingsData& s = KeloSettings::settings();
  EXPECT_EQ(ConstSettings::GetMarketURL("123"), s.apple_store_url + "/us/app/id123");
  // On this platform the id is used twice, in the campaign address and as isi, and the bundle name
  // goes into ibi. The empty medium is again left out.
  EXPECT_EQ(ConstSettings::GetUTMLink("123", "src", "", "camp", "com.b"),
            s.dynamic_link_url + "/?link=" + s.apple_campaign_url +
                "/app/apple-store/id123&ibi=com.b&isi=123&utm_source=src&utm_campaign=camp&efr=1");

  // A platform without a store link here gives an empty text, even for an alias that works on
  // Android.
  lumo::Application::SetPlatform(lumo::RuntimePlatform::WindowsPlayer);
  EXPECT_EQ(ConstSettings::GetMarketURL("com.kelo.lumo"), "");
}

TEST_F(FoundationTest, StorageIconPath) {
  EXPECT_FALSE(ConstSettings::GetStorageIconPath(""));
  // Only the part before the slash names the icon file, so com.game/extra gives com.game.png.
  auto path = ConstSettings::GetStorageIconPath("com.game/extra");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, lumo::Files::DataPath().string() + "/KeloPromo/com.game.png");
  // Asking for the path also makes the folder, so a caller can write the icon straight away.
  EXPECT_TRUE(std::filesystem::is_directory(lumo::Files::DataPath() / "KeloPromo"));
  // A folder that cannot be made: logged with the prefix, no path.
  ASSERT_TRUE(lumo::Files::WriteText(data_dir / "blocked", "file"));
  // The data folder now points to an ordinary file, and no folder can be made beneath a file. The
  // earlier KeloPromo folder cannot help, since it lies under the previous data folder.
  lumo::Files::SetDataDir(data_dir / "blocked");
  EXPECT_FALSE(ConstSettings::GetStorageIconPath("x"));
  EXPECT_EQ(CountLogged("Create storage icon "), 1);
}

}  // namespace
}  // namespace foundation_test
