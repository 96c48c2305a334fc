// Groups, streams, handles and sequences on the real engine and the headless mixer.
#include <cmath>

#include "audio_fixture.h"
#include "framework/audio/audio_source_component.h"

namespace kelo::testing {
namespace {

using Names = std::vector<std::string>;
// Plays in-memory clips through the controller and checks volumes, pooling, solo groups,
// sequences, fades and pitch. Start() returns a handle that leads to the stream, its source and
// its callbacks, while the group shows which streams exist. Time advances only in Run and Frames,
// at 1/60 s a frame, so each expectation depends on the frames stepped before it. Tests that
// change the global time scale put it back at their end.
constexpr int FX = AudioGroupIndex::FX;
constexpr int VOICE = AudioGroupIndex::VOICE;
constexpr int MUSIC = AudioGroupIndex::MUSIC;

using AudioStreamTest = AudioFixture;

TEST_F(AudioStreamTest, VolumesAndMutesStartClearAndSurviveARestart) {
  for (auto* g : AudioControllerBase::GetGroups()) {
    EXPECT_FLOAT_EQ(g->Volume(), 1.0f) << g->stream_type_name;
    EXPECT_FALSE(g->IsMuted()) << g->stream_type_name;
  }
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  fx.Mute(true, SavePrefs::Yes);
  // The -1 default tells a missing key from a stored 0.
  EXPECT_EQ(lumo::Prefs::GetInt("kelogroupmutedFX", -1), 1);
  AudioControllerBase::GetGroup(MUSIC).SetVolume(0.4f, SavePrefs::Yes);
  AudioControllerBase::GetGroup(VOICE).Mute(true, SavePrefs::No);  // not saved: this run only
  Frames(1);                                                       // the save asked for happens on the next frame
  EXPECT_TRUE(std::filesystem::exists(lumo::Prefs::FilePath()));

  Restart();
  EXPECT_TRUE(AudioControllerBase::GetGroup(FX).IsMuted());
  EXPECT_FLOAT_EQ(AudioControllerBase::GetGroup(MUSIC).Volume(), 0.4f);
  EXPECT_FALSE(AudioControllerBase::GetGroup(VOICE).IsMuted());
}

TEST_F(AudioStreamTest, SourceVolumeIsGroupTimesMultiplierTimesOwnAndMuteIsEither) {
  AddClip("a", 1.0);
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  // Read from the settings so that the test holds for whatever multiplier is configured; the
  // source should end at 0.5 * k * 0.5, a quarter of k.
  const float k = fx.group_settings.volume_multiplier;  // the project's own
  fx.SetVolume(0.5f, SavePrefs::No);
  PlayingSound s = AudioControllerBase::Play(Names{"a"}).Volume(0.5f).Start();
  AudioSourceComponent* src = nullptr;
  ASSERT_TRUE(s.TryGetSource(src));
  EXPECT_FLOAT_EQ(src->source().Volume(), 0.5f * k * 0.5f);
  fx.Mute(true, SavePrefs::No);
  EXPECT_TRUE(src->source().Mute());
  // The sound's own mute is set while the group is muted, then the group's is lifted. Were the two
  // kept as one flag, lifting the group's would let the sound through.
  s.Mute(true);
  fx.Mute(false, SavePrefs::No);
  EXPECT_TRUE(src->source().Mute()) << "a stream muted by its caller stays muted";
  s.Mute(false);
  EXPECT_FALSE(src->source().Mute());
}

TEST_F(AudioStreamTest, PoolReusesIdleStreamsAndOldHandlesGoEmpty) {
  AddClip("short", 0.1);
  std::vector<int> completed;
  PlayingSound first = AudioControllerBase::Play(Names{"short"}).OnComplete([&] { completed.push_back(1); }).Start();
  // The copy is left untouched until the stream has a new sound, so it tests an old handle against
  // a reused stream, not merely an idle one.
  PlayingSound copy = first;
  ASSERT_TRUE(first.IsPlaying());
  Run(0.3);
  EXPECT_EQ(completed, std::vector<int>{1});
  EXPECT_FALSE(first.IsPlaying());
  EXPECT_DOUBLE_EQ(first.TimeLeft(), 0.1);
  EXPECT_TRUE(Logged("Can not access the stream because it is already completed!"));

  PlayingSound second = AudioControllerBase::Play(Names{"short"}).Start();
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  EXPECT_EQ(fx.Elements().size(), 1u) << "the idle stream is reused";
  EXPECT_TRUE(second.IsPlaying());
  EXPECT_FALSE(copy.HasStream()) << "a handle of the earlier sound never reaches the reused stream";
  EXPECT_FALSE(first == second);
  copy.Stop();  // must not stop the new sound
  EXPECT_TRUE(second.IsPlaying());

  // No frame has run since the second sound started, so the one stream is still busy and the pool
  // must grow from 1 to 2.
  PlayingSound third = AudioControllerBase::Play(Names{"short"}).Start();
  EXPECT_EQ(fx.Elements().size(), 2u) << "a busy pool grows by one";
  EXPECT_FALSE(second == third);
}

TEST_F(AudioStreamTest, SoloStopsOthersExceptThoseWaitingForCompletion) {
  AddClip("m1", 5);
  AddClip("m2", 5);
  AddClip("m3", 5);
  PlayingSound a = AudioControllerBase::Play(Names{"m1"}).Group(MUSIC).Start();
  // Starting b ends a, which has no completion listener. The empty listener on b is enough to
  // spare it when c starts.
  PlayingSound b = AudioControllerBase::Play(Names{"m2"}).Group(MUSIC).OnComplete([] {}).Start();
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_TRUE(b.IsPlaying());
  // Stays -1 if no nameless stop is reported. The expected 0 means c's start stopped nothing: b
  // was spared, and a had ended before this listener was added.
  int stopped_reported = -1;
  AudioControllerBase::GetGroup(MUSIC).OnStopSound.Add([&](const std::optional<std::string>& name, int& count) {
    if (!name) stopped_reported = count;
  });
  PlayingSound c = AudioControllerBase::Play(Names{"m3"}).Group(MUSIC).Start();
  EXPECT_TRUE(b.IsPlaying());
  EXPECT_TRUE(c.IsPlaying());
  EXPECT_EQ(stopped_reported, 0);
  EXPECT_TRUE(Logged("[MUSIC] Sound m2 cannot be stopped due to SOLO playback, as it has listeners for OnComplete."));
  // FX has no SOLO rule.
  PlayingSound f1 = AudioControllerBase::Play(Names{"m1"}).Start();
  PlayingSound f2 = AudioControllerBase::Play(Names{"m1"}).Start();
  EXPECT_TRUE(f1.IsPlaying() && f2.IsPlaying());
}

// The queue a, pause 1.5, b, pause 2: a plays, 1.5 s pass, b plays, 2 s pass, then it completes; with 3
// repetitions the whole queue runs three times.
TEST_F(AudioStreamTest, SequencePlaysClipsWithPausesAndRepeats) {
  AddClip("a", 0.5);
  AddClip("b", 0.5);
  struct Case {
    int repeats;
    double pass;  // one run of the queue
    int passes;
  };
  // One pass is 0.5 + 1.5 + 0.5 + 2 = 4.5 s. Zero repeats still plays the queue once, and 3 means
  // three passes in all, 13.5 s, not three extra ones.
  for (Case c : {Case{0, 4.5, 1}, Case{3, 4.5, 3}}) {
    SCOPED_TRACE(c.repeats);
    double start = Now();
    double completed_at = -1;
    bool stopped = false;
    PlayingSound s = AudioControllerBase::Play(Names{"a", "||1.5", "b", "||2"})
                         .Loops(c.repeats)
                         .OnComplete([&] { completed_at = Now(); })
                         .OnStop([&] { stopped = true; })
                         .Start();
    ASSERT_TRUE(s.IsSequence());
    AudioStream* stream = s.stream();
    ASSERT_NE(stream, nullptr);
    Run(0.25);
    EXPECT_EQ(stream->GetClipName(), "a");
    // In the first pass a ends at 0.5 s, the pause lasts until 2.0 s and b plays until 2.5 s, so
    // the checks at 1.25 s and 2.25 s fall well inside their phases.
    Run(1.0);  // 1.25 s: a has ended, the pause runs
    EXPECT_FALSE(stream->Source()->IsPlaying());
    Run(1.0);  // 2.25 s: b plays
    EXPECT_EQ(stream->GetClipName(), "b");
    // The clip is named "b"; the upper-case name must still find it with the second argument true.
    EXPECT_TRUE(AudioControllerBase::GetGroup(FX).IsSoundPlaying("B", true));
    // Stops 0.2 s short of the end: at 4.3 s for one pass, 13.3 s for three. The next 0.4 s step
    // crosses the end, and the 0.15 s tolerance leaves room for frame-sized steps at each clip and
    // pause.
    Run(c.pass * c.passes - 2.25 - 0.2);
    EXPECT_LT(completed_at, 0) << "not before the last pause is over";
    Run(0.4);
    EXPECT_NEAR(completed_at - start, c.pass * c.passes, 0.15);
    EXPECT_TRUE(stopped) << "a completion is also a stop";
    EXPECT_FALSE(s.HasStream());
  }
}

TEST_F(AudioStreamTest, StopWithFadeIsShortenedToTheTimeLeft) {
  AddClip("one", 1.0);
  PlayingSound s = AudioControllerBase::Play(Names{"one"}).Start();
  Run(0.5);
  bool stopped = false, completed = false;
  s.OnStop([&] { stopped = true; });
  s.OnComplete([&] { completed = true; });
  s.Stop(2.0f);
  Run(0.3);
  EXPECT_TRUE(s.IsPlaying());
  // After 0.3 s of a fade cut to 0.5 s an even fall gives about 0.4. Over the full 2 s it would
  // still be near 0.85, so the 0.6 limit separates the two.
  EXPECT_LT(s.Volume(), 0.6f);
  Run(0.3);
  EXPECT_TRUE(stopped) << "the fade takes the 0.5 s left, not 2 s";
  EXPECT_FALSE(completed) << "a stopped sound never completes";
}

TEST_F(AudioStreamTest, RepetitionsOnAStartedSingleClip) {
  AddClip("one", 0.3);
  int completions = 0;
  PlayingSound s = AudioControllerBase::Play(Names{"one"}).OnComplete([&] { ++completions; }).Start();
  s.Loops(2);
  EXPECT_TRUE(Logged("Set repetitions not supported for started single play."));
  // One second would hold three runs of the 0.3 s clip, so a single completion shows that the late
  // Loops(2) had no effect.
  Run(1.0);
  EXPECT_EQ(completions, 1) << "the clip plays once";

  PlayingSound endless = AudioControllerBase::Play(Names{"one"}).Loop(true).Start();
  endless.OnComplete([] {});
  EXPECT_TRUE(Logged("You are trying to add a listener to the OnComplete event, while the sound is in the loop."));
  Run(1.0);
  EXPECT_TRUE(endless.IsPlaying()) << "a looping sound never completes";
  // After 1.0 s the 0.3 s clip is about 0.1 s into its fourth round, so some 0.2 s remain and the
  // 0.5 s run is enough to end it.
  endless.Loop(false);  // back to a single play: the watcher ends it at the clip's end
  Run(0.5);
  EXPECT_FALSE(endless.IsPlaying());
}

TEST_F(AudioStreamTest, GroupFadeStepsEveryFifthOfASecondOfRealTime) {
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  std::vector<float> raised;
  fx.OnGroupVolumeChanged.Add([&](float v) { raised.push_back(v); });
  lumo::Time::SetTimeScale(0.0);  // real time: game time standing still does not hold the fade
  fx.SetVolume(0.0f, 1.0f, SavePrefs::Yes);
  // The target is stored when the fade begins, before the first step has changed the group's
  // volume.
  EXPECT_FLOAT_EQ(lumo::Prefs::GetFloat("kelogroupvolumeFX", -1), 0.0f) << "saved at once";
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    Run(0.2);
    seen.push_back(fx.Volume());
  }
  // A fall of 1.0 over 1.0 s in 0.2 s steps makes five steps of 0.2 each.
  const std::vector<float> want{0.8f, 0.6f, 0.4f, 0.2f, 0.0f};
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 1e-5) << i;
  // One event per step: the call that starts the fade raises none of its own.
  ASSERT_EQ(raised.size(), 5u);
  EXPECT_NEAR(raised[0], 0.8f * fx.group_settings.volume_multiplier, 1e-5) << "raised with the effective volume";
  lumo::Time::SetTimeScale(1.0);
}

TEST_F(AudioStreamTest, TooManyStreamsAreReportedWithTheirCount) {
  AddClip("long", 10);
  // No frames run between the starts, so no stream falls idle and each sound needs a new one.
  for (int i = 0; i < 16; ++i) AudioControllerBase::Play(Names{"long"}).Start();
  EXPECT_FALSE(Logged("Too many ["));
  // The 17th start finds 16 streams and reports that number, the 18th reports 17. The report does
  // not refuse the sound, hence 18 streams at the end.
  AudioControllerBase::Play(Names{"long"}).Start();
  EXPECT_TRUE(Logged("Too many [16] sound streams are created for FX group."));
  AudioControllerBase::Play(Names{"long"}).Start();
  EXPECT_TRUE(Logged("Too many [17] sound streams"));
  EXPECT_EQ(AudioControllerBase::GetGroup(FX).Elements().size(), 18u);
}

TEST_F(AudioStreamTest, PitchFollowsTheTimeScaleWhenTheGroupAsks) {
  AddClip("one", 2);
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  fx.HandleTimeScale(true);
  PlayingSound s = AudioControllerBase::Play(Names{"one"}).Pitch(1.5f).Start();
  PlayingSound ui = AudioControllerBase::Play(Names{"one"}).IgnorePause(true).Start();
  lumo::Time::SetTimeScale(0.5);
  Frames(2);  // the end watcher applies it every frame
  AudioSourceComponent* src = nullptr;
  ASSERT_TRUE(s.TryGetSource(src));
  // The sound's own 1.5 times the time scale 0.5 gives 0.75.
  EXPECT_FLOAT_EQ(src->source().Pitch(), 0.75f);
  ASSERT_TRUE(ui.TryGetSource(src));
  EXPECT_FLOAT_EQ(src->source().Pitch(), 1.0f) << "sources ignoring the pause keep real time";
  // Takes effect at once: no frame is stepped before the sound's own pitch of 1.5 is expected
  // back.
  fx.HandleTimeScale(false);
  ASSERT_TRUE(s.TryGetSource(src));
  EXPECT_FLOAT_EQ(src->source().Pitch(), 1.5f);
  lumo::Time::SetTimeScale(1.0);
}

TEST_F(AudioStreamTest, TimeLeftIsWhatRemainsOfTheClipAtThePitchsSpeed) {
  AddClip("two", 2.0);
  struct Case {
    float pitch;
    double left;  // after half a second of the clip
  };
  // The 1.5 s of clip left is divided by the size of the pitch: 1.5 / 2 = 0.75 for both 2 and -2,
  // and 1.5 / 0.5 = 3.0. Pitch 0 cannot divide, so the plain 1.5 s is expected.
  for (const Case& c : {Case{1, 1.5}, Case{2, 0.75}, Case{-2, 0.75}, Case{0.5f, 3.0}, Case{0, 1.5}}) {
    SCOPED_TRACE(c.pitch);
    PlayingSound s = AudioControllerBase::Play(Names{"two"}).Pitch(c.pitch).Start();
    // Moves the position directly; with no frame stepped it is still 0.5 s when the time left is
    // read.
    s.Time(0.5f);
    EXPECT_NEAR(s.TimeLeft(), c.left, 1e-4);
    s.Stop();
  }
}

TEST_F(AudioStreamTest, CustomSourceBelongsToTheGroupOnlyWhilePlaying) {
  AddClip("one", 0.2);
  lumo::GameObject* owner = lumo::GameObject::Create("Speaker");
  auto* custom = owner->AddComponent<AudioSourceComponent>();
  PlayingSound s = AudioControllerBase::Play(Names{"one"}).Start(custom);
  AudioStreamContainer& fx = AudioControllerBase::GetGroup(FX);
  // The caller's source counts as one of the group's elements while its sound plays.
  EXPECT_EQ(fx.Elements().size(), 1u);
  AudioSourceComponent* got = nullptr;
  EXPECT_FALSE(s.TryGetSource(got)) << "only sources of the group's holder are handed out";
  EXPECT_TRUE(custom->source().IsPlaying());
  Run(0.4);
  // Unlike the group's own streams, which stay in the pool when idle, this one is dropped once its
  // 0.2 s clip has ended.
  EXPECT_TRUE(fx.Elements().empty());
}

}  // namespace
}  // namespace kelo::testing
