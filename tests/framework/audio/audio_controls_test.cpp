// The small sound controls: settings toggles and the click sound of buttons.
#include "audio_fixture.h"
#include "framework/audio/audio_core_bridge.h"
#include "framework/audio/audio_toggle.h"
#include "framework/audio/button_click_sound.h"
#include "platform/ui.h"

namespace kelo::testing {
namespace {

using AudioControlsTest = AudioFixture;

// Drives settings toggles and a button click through real UI objects and checks what reaches the
// audio groups. MakeToggle builds its object inactive, so the kind is in place when activation
// wakes the component; the tests then flip the toggle or switch its object off and on. An on
// toggle stands for a muted group. That state sits in the static controller and in the
// preferences, and Restart() tells apart what was saved from what lasts for one run.
lumo::Toggle* MakeToggle(AudioToggle::Toggles kind) {
  lumo::GameObject* object = lumo::GameObject::CreateUI("Toggle");
  object->SetActive(false);  // the kind is set before the toggle wakes
  auto* toggle = object->AddComponent<lumo::Toggle>();
  object->AddComponent<AudioToggle>()->ToggleType = kind;
  object->SetActive(true);
  return toggle;
}

TEST_F(AudioControlsTest, GroupTogglesMuteForThisRunOnlyAndSoundsIsRemembered) {
  struct Case {
    AudioToggle::Toggles kind;
    int group;
  };
  for (Case c :
       {Case{AudioToggle::Toggles::Music, AudioGroupIndex::MUSIC}, Case{AudioToggle::Toggles::FX, AudioGroupIndex::FX},
        Case{AudioToggle::Toggles::Voice, AudioGroupIndex::VOICE}}) {
    SCOPED_TRACE(c.group);
    lumo::Toggle* toggle = MakeToggle(c.kind);
    EXPECT_FALSE(toggle->isOn()) << "shows the group as not muted";
    toggle->SetIsOn(true);
    EXPECT_TRUE(AudioControllerBase::GetGroup(c.group).IsMuted());
    // Restart writes pending preferences before reading them back, so a mute that had been saved
    // would return here.
    Restart();
    EXPECT_FALSE(AudioControllerBase::GetGroup(c.group).IsMuted()) << "after a restart the group plays again";
  }
  // This kind acts on the controller's overall mute, not on one group, and must survive the same
  // restart.
  lumo::Toggle* sounds = MakeToggle(AudioToggle::Toggles::Sounds);
  sounds->SetIsOn(true);
  Restart();
  EXPECT_TRUE(AudioControllerBase::IsMuted());
}

TEST_F(AudioControlsTest, ReadingTheStateOnEnableChangesNothing) {
  AudioControllerBase::GetGroup(AudioGroupIndex::MUSIC).Mute(true, SavePrefs::Yes);
  lumo::Toggle* toggle = MakeToggle(AudioToggle::Toggles::Music);
  EXPECT_TRUE(toggle->isOn());
  // Changes the group without telling the toggle, which keeps showing on until it is enabled
  // again.
  AudioControllerBase::GetGroup(AudioGroupIndex::MUSIC).Mute(false, SavePrefs::No);
  toggle->gameObject()->SetActive(false);
  toggle->gameObject()->SetActive(true);  // reads "not muted": the toggle turns off without muting anything
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(AudioControllerBase::GetGroup(AudioGroupIndex::MUSIC).IsMuted());
  // MakeToggle ends by activating the object, so finding it inactive means it switched itself off
  // on waking.
  lumo::Toggle* vibro = MakeToggle(AudioToggle::Toggles::Vibro);
  EXPECT_FALSE(vibro->gameObject()->activeSelf()) << "vibration is an Android switch";
}

TEST_F(AudioControlsTest, ButtonsClickOnFxThroughTheListenerPause) {
  AddClip("Button - Click", 0.1);
  std::vector<int> vibrations;
  AudioServices::Get().vibrate = [&](int ms) { vibrations.push_back(ms); };
  lumo::GameObject* object = lumo::GameObject::CreateUI("Play");
  auto* button = object->AddComponent<lumo::Button>();
  object->AddComponent<ButtonClickSound>();
  // The pause comes before the click, so the sound has to start under it.
  AudioControllerBase::Pause(true);
  button->onClick.Invoke();
  auto playing = AudioControllerBase::GetGroup(AudioGroupIndex::FX).GetPlaying("Button - Click");
  ASSERT_TRUE(playing.has_value());
  EXPECT_TRUE(playing->IgnoreListenerPause());
  EXPECT_EQ(vibrations, std::vector<int>{20});
}

TEST_F(AudioControlsTest, TimeScaleBridgeSwitchesEveryGroup) {
  AudioCoreBridge::ChangeHandleTimeScaleForAudio(true);
  for (auto* g : AudioControllerBase::GetGroups()) EXPECT_TRUE(g->HandleTimeScale()) << g->stream_type_name;
}

}  // namespace
}  // namespace kelo::testing
