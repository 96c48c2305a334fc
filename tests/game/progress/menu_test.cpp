// The main menu, its pulsing play button, the placeholder level and the settings facade.
#include "framework/audio/audio_controller_base.h"
#include "framework/audio/audio_runtime.h"
#include "framework/audio/vibration.h"
#include "game/progress/main_menu_controller.h"
#include "game/progress/map_parts.h"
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

TEST_F(MenuTest, ThePlaceholderNamesTheLocationAndReturnsToTheMap) {
  struct Case {
    const char* what;
    bool by_key;
  };
  for (Case c : {Case{"back key", true}, Case{"tap", false}}) {
    SCOPED_TRACE(c.what);
    progress_services::ResetForTests();
    DataManager::SetLevel(6);
    Open("Sample");
    auto text = lumo::TextOf(engine->FindObject("LocationName"));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "Yard");
    if (c.by_key)
      PressKey(lumo::KeyCode::Escape);
    else
      engine->FindObject("TapArea")->GetComponent<lumo::Button>()->Press();
    Run(0.5);
    EXPECT_EQ(ActiveScene(), "GameMenu");
  }
  // A damaged choice still gives a scene to leave.
  DataManager::ResetForTests();
  DataManager::SetLevel(77);
  Open("Sample");
  EXPECT_EQ(lumo::TextOf(engine->FindObject("LocationName")).value_or(""), "Lumo");
}

TEST_F(MenuTest, SettingsFacadeForwardsToVibrationAndTheSoundGroups) {
  kelo::Vibration::ResetForTests();
  std::vector<bool> vibro;
  int id = GameSettings::AddVibroEnabled([&](bool on) { vibro.push_back(on); });
  GameSettings::EnableVibro(false);
  EXPECT_FALSE(GameSettings::IsVibroEnabled());
  EXPECT_EQ(lumo::Prefs::GetInt("vibroEnabled", -1), 0);
  GameSettings::RemoveVibroEnabled(id);
  GameSettings::EnableVibro(true);
  EXPECT_EQ(vibro, std::vector<bool>{false});

  std::vector<float> volumes;
  GameSettings::AddMusicVolumeChanged([&](float v) { volumes.push_back(v); });
  GameSettings::SetMusicVol(0.25f);
  GameSettings::EnableSounds(false);
  EXPECT_FALSE(GameSettings::IsMusicEnabled());
  EXPECT_FLOAT_EQ(GameSettings::GetMusicVol(), 0.25f);  // muting keeps the chosen volume
  GameSettings::EnableMusic(true);
  EXPECT_TRUE(GameSettings::IsSoundsEnabled());
  EXPECT_FLOAT_EQ(GameSettings::GetMusicVol(), 0.25f);
  EXPECT_EQ(volumes, std::vector<float>{0.25f});
  kelo::Vibration::ResetForTests();
}

}  // namespace
}  // namespace game::testing
