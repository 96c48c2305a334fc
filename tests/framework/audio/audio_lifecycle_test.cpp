// Streams reused and re-entered: pauses, chained sounds, fades that outlive their sound, late volume calls.
#include "audio_fixture.h"
#include "framework/audio/audio_source_component.h"

namespace kelo::testing {
namespace {

using Names = std::vector<std::string>;
constexpr int FX = AudioGroupIndex::FX;
constexpr int MUSIC = AudioGroupIndex::MUSIC;

using AudioLifecycleTest = AudioFixture;

// A sound paused before the mixer has moved it stands at position 0; it is held, not finished.
TEST_F(AudioLifecycleTest, ASoundPausedAtItsStartIsHeldNotCompleted) {
  AddClip("one", 0.3);
  int completed = 0;
  PlayingSound s = AudioControllerBase::Play(Names{"one"}).OnComplete([&] { ++completed; }).Start();
  s.Pause(true);
  Run(1.0);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_TRUE(s.IsPaused());
  s.Pause(false);
  Run(0.6);
  EXPECT_EQ(completed, 1);
}

// A queue paused during one of its pauses holds there: the next clip waits for the resume.
TEST_F(AudioLifecycleTest, AQueuePausedBetweenClipsWaitsForTheResume) {
  AddClip("a", 0.2);
  AddClip("b", 0.2);
  PlayingSound s = AudioControllerBase::Play(Names{"a", "||0.5", "b"}).Start();
  AudioStream* stream = s.stream();
  ASSERT_NE(stream, nullptr);
  Run(0.4);  // a is over, the pause runs
  s.Pause(true);
  Run(1.0);
  EXPECT_FALSE(stream->Source()->IsPlaying()) << "b must not start while paused";
  EXPECT_TRUE(s.IsPlaying());
  s.Pause(false);
  Run(0.1);
  EXPECT_EQ(stream->GetClipName(), "b");
  EXPECT_TRUE(stream->Source()->IsPlaying());
  Run(0.5);
  EXPECT_FALSE(s.HasStream());
}

// Stopping a group with a fade must not leave a fade on its idle streams that later ends another sound.
TEST_F(AudioLifecycleTest, AGroupFadeOutDoesNotStopTheNextSoundOnAnIdleStream) {
  AddClip("short", 0.1);
  AddClip("long", 5);
  AudioControllerBase::Play(Names{"short"}).Start();
  Run(0.3);  // its stream is idle now
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  ASSERT_EQ(fx.Elements().size(), 1u);
  fx.StopSounds(1.0f);
  PlayingSound next = AudioControllerBase::Play(Names{"long"}).Start();
  EXPECT_EQ(fx.Elements().size(), 1u) << "the idle stream is reused";
  Run(1.5);
  EXPECT_TRUE(next.IsPlaying());
  EXPECT_FLOAT_EQ(next.Volume(), 1.0f);
}

// A completion that starts the next sound gets the very stream that just finished; both must go on.
TEST_F(AudioLifecycleTest, ChainedSoundsOnCompletionReuseTheStreamSafely) {
  AddClip("a", 0.2);
  AddClip("b", 0.2);
  std::vector<std::string> order;
  std::function<void()> chain_single = [&] {
    order.push_back("a");
    AudioControllerBase::Play(Names{"b"}).OnComplete([&] { order.push_back("b"); }).Start();
  };
  AudioControllerBase::Play(Names{"a"}).OnComplete(chain_single).Start();
  Run(1.0);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));

  order.clear();
  AudioControllerBase::Play(Names{"a", "||0.1", "b"})
      .OnComplete([&] {
        order.push_back("seq1");
        AudioControllerBase::Play(Names{"b", "||0.1", "a"}).OnComplete([&] { order.push_back("seq2"); }).Start();
      })
      .Start();
  Run(2.0);
  EXPECT_EQ(order, (std::vector<std::string>{"seq1", "seq2"}));
  EXPECT_FALSE(AudioControllerBase::GetGroup(FX).IsSoundPlayingAny());
}

// The last word on a group's volume is the last call: a set made after a fade began is not undone by it.
TEST_F(AudioLifecycleTest, ASetVolumeEndsARunningGroupFade) {
  AudioStreamContainer& music = AudioControllerBase::GetGroup(MUSIC);
  music.SetVolume(0.0f, 1.0f, SavePrefs::No);
  Run(0.4);
  music.SetVolume(0.5f, SavePrefs::No);
  Run(1.5);
  EXPECT_FLOAT_EQ(music.Volume(), 0.5f);
}

// Asking again for music that is fading out to a stop keeps it: the request wins over the fade.
TEST_F(AudioLifecycleTest, MusicAskedForAgainWhileFadingOutKeepsPlaying) {
  AddClip("Theme", 10);
  PlayingSound m = AudioControllerBase::PlayMusic("Theme", 1, true);
  AudioControllerBase::StopSound("Theme", 1.0f);
  Run(0.3);
  PlayingSound again = AudioControllerBase::PlayMusic("Theme", 1, true);
  Run(1.5);
  EXPECT_TRUE(again.IsPlaying());
  EXPECT_FLOAT_EQ(again.Volume(), 1.0f);
}

// A stop callback that asks for the next sound while a transition covers the screen is refused like any
// other request behind the cover: nothing new plays on into the next scene.
TEST_F(AudioLifecycleTest, StopCallbacksOfTheReleaseCannotStartSoundsBehindTheCover) {
  AddClip("fx", 10);
  PlayingSound next;
  AudioControllerBase::Play(Names{"fx"}).OnStop([&] { next = AudioControllerBase::Play(Names{"fx"}).Start(); }).Start();
  loading_ = true;
  AudioControllerBase::ScreenObscured();
  EXPECT_TRUE(next == PlayingSound::Empty);
  EXPECT_FALSE(AudioControllerBase::GetGroup(FX).IsSoundPlayingAny());
}

// A caller's own source that goes away with its object ends the sound on it, whatever kind of sound it
// was: the group lets go of the stream instead of counting it as playing for ever.
TEST_F(AudioLifecycleTest, ASoundOnACallersSourceEndsWhenTheSourceGoesAway) {
  AddClip("a", 0.2);
  AddClip("b", 0.2);
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  struct Case {
    const char* what;
    Names names;
    bool loop;
  };
  for (const Case& c : {Case{"sequence", Names{"a", "||0.1", "b"}, false}, Case{"looping clip", Names{"a"}, true}}) {
    SCOPED_TRACE(c.what);
    lumo::GameObject* owner = lumo::GameObject::Create("Speaker");
    auto* custom = owner->AddComponent<AudioSourceComponent>();
    int stopped = 0;
    PlayingSound s = AudioControllerBase::Play(c.names).Loop(c.loop).OnStop([&] { ++stopped; }).Start(custom);
    ASSERT_TRUE(s.IsPlaying());
    Run(0.1);
    lumo::Object::Destroy(owner);
    Run(0.5);
    EXPECT_FALSE(s.HasStream());
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(fx.IsSoundPlayingAny());
    EXPECT_TRUE(fx.Elements().empty());
  }
}

}  // namespace
}  // namespace kelo::testing
