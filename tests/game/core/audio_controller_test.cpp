// The game's sound calls over the framework's groups.
#include <gtest/gtest.h>

#include <map>

#include "framework/audio/audio_runtime.h"
#include "framework/audio/audio_source_component.h"
#include "framework/foundation/kelo_boot.h"
#include "game/core/audio_controller.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "support/engine_fixture.h"

namespace game {
namespace {

// Runs the game's sound calls on a real engine, with clips served from a map instead of asset
// files. The audio runtime and foundation are static, so they are reset on both sides of a test to
// keep sounds and settings from leaking into the next one.
class GameAudioTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    lumo::AudioSystem::Reset();
    kelo::ResetFoundationForTests();
    engine_ = std::make_unique<lumo::Engine>();
    kelo::AudioRuntime::Install(*engine_, {});
    // The hook captures the fixture, so TearDown must reset the services before the fixture goes
    // away. Unknown names answer null.
    kelo::AudioServices::Get().get_clip = [this](const std::string& name) -> lumo::ClipPtr {
      auto it = clips_.find(name);
      return it == clips_.end() ? nullptr : it->second;
    };
  }
  void TearDown() override {
    kelo::AudioControllerBase::ResetForTests();
    // The runtime was installed on this engine, so it is taken off before the engine is destroyed.
    kelo::AudioRuntime::Uninstall();
    kelo::AudioServices::Reset();
    engine_.reset();
    kelo::ResetFoundationForTests();
    EngineFixture::TearDown();
  }
  void AddClip(const std::string& name, double seconds) {
    // One channel of constant samples; 0.5 s gives half of kMixRate samples, so lengths can be
    // checked exactly.
    clips_[name] = lumo::AudioClip::FromSamples(
        name, std::vector<float>(static_cast<std::size_t>(seconds * lumo::kMixRate), 0.1f), 1);
  }

  std::unique_ptr<lumo::Engine> engine_;
  std::map<std::string, lumo::ClipPtr> clips_;
};

TEST_F(GameAudioTest, PlaySoundFormsReachTheirGroup) {
  AddClip("Zvezdi", 1);
  AddClip("a", 0.5);
  AddClip("b", 0.5);
  kelo::PlayingSound fx = AudioController::PlaySound("Zvezdi", StreamGroup::FX, 0.6f, true);
  EXPECT_TRUE(AudioController::IsSoundPlaying("Zvezdi", StreamGroup::FX));
  EXPECT_TRUE(fx.Loop());
  EXPECT_EQ(AudioController::StopSound("Zvezdi", StreamGroup::FX), 1);

  kelo::PlayingSound queue = AudioController::PlaySound(std::vector<std::string>{"a", "b"}, StreamGroup::VOICE, 0.25f);
  ASSERT_TRUE(queue.IsSequence());
  // One pause of 0.25 s before each name.
  EXPECT_NEAR(queue.Length(), 0.1 + 2 * (0.25 + 0.5 + lumo::Time::deltaTime()), 1e-5);

  lumo::GameObject* owner = lumo::GameObject::Create("Owner");
  auto* src = owner->AddComponent<kelo::AudioSourceComponent>();
  bool completed = false;
  // This form plays on the given source and returns seconds rather than a handle: 0.5 s at pitch 2
  // leaves 0.25 s.
  double left = AudioController::PlaySound("a", StreamGroup::FX, 1, false, src, 2.0f, [&] { completed = true; });
  EXPECT_NEAR(left, 0.25, 1e-6) << "the time left at pitch 2";
  // Thirty frames are 0.5 s, twice what the sound needs, so the callback has time to arrive.
  for (int i = 0; i < 30; ++i) engine_->Step(1.0 / 60);
  EXPECT_TRUE(completed);
}

TEST_F(GameAudioTest, EnableMusicIsSavedAndCommonAnswersFollowTheGroups) {
  AudioController::EnableMusic(false);
  // The saved value is a mute flag, so switching music off stores 1; the default of -1 would
  // reveal a key that was never written.
  EXPECT_EQ(lumo::Prefs::GetInt("kelogroupmutedMUSIC", -1), 1);
  EXPECT_TRUE(Audio::Common::IsMusicLikeGroup(StreamGroup::MUSIC));
  EXPECT_TRUE(Audio::Common::IsSoloGroup(StreamGroup::MUSIC));
  EXPECT_FALSE(Audio::Common::IsSoloGroup(StreamGroup::FX));
  EXPECT_TRUE(Audio::Common::IsGroupSettingsMuted(StreamGroup::MUSIC));
  EXPECT_FALSE(Audio::Common::IsGroupSettingsMuted(StreamGroup::VOICE)) << "sound groups answer with the FX flag";
  AudioController::MuteStreams(StreamGroup::FX, true, kelo::SavePrefs::No);
  EXPECT_TRUE(Audio::Common::IsGroupSettingsMuted(StreamGroup::VOICE));
  // The new volume is readable at once but is not written to the preferences.
  AudioController::SetStreamsVolume(0.5f, StreamGroup::VOICE);
  EXPECT_FLOAT_EQ(AudioController::GetStreamVolume(StreamGroup::VOICE), 0.5f);
  EXPECT_FALSE(lumo::Prefs::HasKey("kelogroupvolumeVOICE"));
  // No clip is called "none", yet the handler can still be given a group, which is kept as the
  // numeric id.
  kelo::AudioHandler h = AudioController::Play(std::vector<std::string>{"none"});
  AudioHandlerExtensions::Group(h, StreamGroup::MUSIC);
  EXPECT_EQ(h.stream_group_id, 2);
}

}  // namespace
}  // namespace game
