// The main menu, its pulsing play button, the placeholder level and the settings facade.
#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_runtime.h"
#include "framework/audio/vibration.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_manager.h"
#include "framework/localization/localization_text.h"
#include "game/core/audio_controller.h"
#include "game/progress/game_settings.h"
#include "game/progress/locations.h"
#include "game/progress/main_menu_controller.h"
#include "game/progress/play_button_pulsation.h"
#include "progress_fixture.h"

namespace game::testing {
namespace {

using MenuTest = ProgressTest;

TEST_F(MenuTest, TheMainMenuLoadsProgressStartsTheMusicAndPlayLeadsToTheMap) {
  MakeEngine();
  kelo::AudioRuntime::Install(*engine, {});
  lumo::Prefs::SetInt("LEVEL", 3);
  Open("MainMenu");
  EXPECT_EQ(DataManager::Level(), 3);
  EXPECT_TRUE(lumo::Log::Contains("PlayerPrefs.GetInt (\"FIRSTRUN\") == 0"));
  EXPECT_EQ(progress_services::PlayingMusic(), "GameBackground");
  EXPECT_FLOAT_EQ(kelo::AudioControllerBase::GetGroup(2).Volume(), 0.5f);

  lumo::GameObject* play = engine->FindObject("PlayButton");
  ASSERT_NE(play, nullptr);
  play->GetComponent<lumo::Button>()->Press();
  Run(1.5);  // the cover fades in and out around the scene change
  EXPECT_EQ(ActiveScene(), "GameMenu");
  EXPECT_EQ(progress_services::PlayingMusic(), "GameBackground");  // the map starts it again
  kelo::AudioRuntime::Uninstall();
}

TEST_F(MenuTest, ThePlayButtonSwellsFourTimesThenRests) {
  MakeEngine();
  lumo::GameObject* button = lumo::GameObject::Create("PlayButton");
  button->transform()->SetLocalScale({2, 2, 1});
  button->AddComponent<PlayButtonPulsation>();
  auto scale = [&] { return button->transform()->localScale().x; };
  // Swell peaks at 0.25 s, 0.75 s (yoyo: up, down, up, down), back at rest after 1 s, rest until 3 s.
  struct Sample {
    double at;
    float expected;
  };
  double now = 0;
  for (Sample s : {Sample{0.25, 2.8f}, Sample{0.5, 2.0f}, Sample{0.75, 2.8f}, Sample{1.0, 2.0f}, Sample{2.5, 2.0f},
                   Sample{3.25, 2.8f}, Sample{4.0, 2.0f}}) {
    Run(s.at - now);
    now = s.at;
    EXPECT_NEAR(scale(), s.expected, 0.12f) << "at " << s.at << " s";
  }
}

TEST_F(MenuTest, LocationNamesComeInTheCurrentLanguage) {
  MakeEngine();
  auto german = lumo::Resources::LoadText("LanguageText/TextGerman");
  ASSERT_TRUE(german);
  kelo::TextParseResult parsed = kelo::LocalizationText::Parse(*german, kelo::TextFormat::JsonSingleRoot);
  ASSERT_TRUE(parsed) << parsed.error;
  kelo::LocalizationManager::InitLanguageText(kelo::Language::German);
  kelo::LocalizationManager::ResultLoadTextHandler(parsed.table, true, kelo::Language::German);
  EXPECT_EQ(LocationTitle(6), "Hof");
  EXPECT_EQ(LocationTextKey(7), "loc_lighthouse");
  EXPECT_EQ(LocationTitle(8), "");
  kelo::LocalizationManager::ResetForTests();
}

TEST_F(MenuTest, SettingsFacadeForwardsToVibrationAndTheSoundGroups) {
  MakeEngine();
  std::vector<bool> vibro;
  auto id = GameSettings::AddVibroEnabled([&](bool on) { vibro.push_back(on); });
  GameSettings::EnableVibro(false);
  EXPECT_FALSE(GameSettings::IsVibroEnabled());
  EXPECT_FALSE(kelo::Vibration::IsEnabled());
  EXPECT_EQ(lumo::Prefs::GetInt("vibroEnabled", -1), 0);
  GameSettings::RemoveVibroEnabled(id);
  GameSettings::EnableVibro(true);
  kelo::Vibration::SetEnabled(false, kelo::SavePrefs::No);  // not through the facade
  EXPECT_EQ(vibro, std::vector<bool>{false});

  // Volumes are the groups' own, saved, and their events reach the facade's subscribers whoever changes them.
  std::vector<float> music, sounds;
  auto music_id = GameSettings::AddMusicVolumeChanged([&](float v) { music.push_back(v); });
  GameSettings::AddSoundsVolumeChanged([&](float v) { sounds.push_back(v); });
  GameSettings::SetMusicVol(0.25f);
  GameSettings::SetSoundsVol(0.75f);
  AudioController::GetGroup(StreamGroup::MUSIC).SetVolume(0.4f, kelo::SavePrefs::No);
  EXPECT_FLOAT_EQ(GameSettings::GetMusicVol(), 0.4f);
  EXPECT_FLOAT_EQ(GameSettings::GetSoundsVol(), 0.75f);
  EXPECT_FLOAT_EQ(lumo::Prefs::GetFloat("kelogroupvolumeMUSIC", -1), 0.25f);
  EXPECT_FLOAT_EQ(lumo::Prefs::GetFloat("kelogroupvolumeFX", -1), 0.75f);
  GameSettings::RemoveMusicVolumeChanged(music_id);
  GameSettings::SetMusicVol(0.9f);
  // The groups report the volume their streams get (with the group's multiplier).
  float music_k = AudioController::GetGroup(StreamGroup::MUSIC).group_settings.volume_multiplier;
  float fx_k = AudioController::GetGroup(StreamGroup::FX).group_settings.volume_multiplier;
  EXPECT_EQ(music, (std::vector<float>{0.25f * music_k, 0.4f * music_k}));
  EXPECT_EQ(sounds, std::vector<float>{0.75f * fx_k});

  // Sounds and music are one switch over every group; muting keeps the chosen volumes.
  GameSettings::EnableSounds(false);
  EXPECT_FALSE(GameSettings::IsMusicEnabled());
  EXPECT_FALSE(GameSettings::IsSoundsEnabled());
  for (StreamGroup g : {StreamGroup::FX, StreamGroup::VOICE, StreamGroup::MUSIC})
    EXPECT_TRUE(AudioController::GetGroup(g).IsMuted());
  EXPECT_EQ(lumo::Prefs::GetInt("kelogroupmutedFX", -1), 1);
  EXPECT_FLOAT_EQ(GameSettings::GetMusicVol(), 0.9f);
  GameSettings::EnableMusic(true);
  EXPECT_TRUE(GameSettings::IsSoundsEnabled());
  EXPECT_FALSE(AudioController::GetGroup(StreamGroup::MUSIC).IsMuted());
  AudioController::GetGroup(StreamGroup::FX).Mute(true, kelo::SavePrefs::No);  // the answer follows the FX group itself
  EXPECT_FALSE(GameSettings::IsMusicEnabled());

  EXPECT_EQ(GameSettings::GetCurrentLang(), kelo::LanguageName(kelo::LocalizationManager::GetLanguage()));
}

// A change the loader turns down is answered as refused, and the scene stays.
TEST_F(MenuTest, ASceneChangeTheLoaderRefusesIsNotReportedAsStarted) {
  Open("MainMenu");
  for (const char* name : {"", "None"}) {
    SCOPED_TRACE(std::string("scene \"") + name + "\"");
    EXPECT_FALSE(progress_services::SwitchToScene(name));
    EXPECT_FALSE(progress_services::IsSwitching());
  }
  EXPECT_TRUE(progress_services::SwitchToScene("GameMenu"));
  EXPECT_FALSE(progress_services::SwitchToScene("Sample"));  // one change at a time
  Run(1.5);
  EXPECT_EQ(ActiveScene(), "GameMenu");
}
}  // namespace
}  // namespace game::testing
