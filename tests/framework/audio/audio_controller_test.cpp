// The controller's requests, play permission around scene transitions, main volume, and the driver seam.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "audio_fixture.h"
#include "framework/audio/audio_source_component.h"

namespace kelo::testing {
namespace {

using Names = std::vector<std::string>;
constexpr int FX = AudioGroupIndex::FX;
constexpr int VOICE = AudioGroupIndex::VOICE;
constexpr int MUSIC = AudioGroupIndex::MUSIC;

using AudioControllerTest = AudioFixture;

// Two effects with the same clip are two sounds. A music request that allows no duplicate returns
// the copy already playing and gives it the new volume, loop flag and stop callback.
TEST_F(AudioControllerTest, EffectsMayOverlapMusicOfTheSameNameIsKeptAndAdjusted) {
  AddClip("Zvezdi", 2);
  AddClip("Theme", 10);
  PlayingSound a = AudioControllerBase::Play(Names{"Zvezdi"}).Group(FX).Start();
  PlayingSound b = AudioControllerBase::Play(Names{"Zvezdi"}).Group(FX).Start();
  EXPECT_TRUE(a.IsPlaying() && b.IsPlaying());
  EXPECT_FALSE(a == b);

  PlayingSound m1 = AudioControllerBase::PlayMusic("Theme", 1.0f, true);
  // Lets the music get half a second in, so that a restart would show below as a time near 0.
  Run(0.5);
  bool second_done = false;
  PlayingSound m2 = AudioControllerBase::Play(Names{"Theme"})
                        .Group(MUSIC)
                        .AllowDuplicate(false)
                        .Volume(0.5f)
                        .OnStop([&] { second_done = true; })
                        .Start();
  EXPECT_TRUE(m1 == m2) << "the playing copy is handed back";
  EXPECT_EQ(AudioControllerBase::GetGroup(MUSIC).GetAllPlaying().size(), 1u);
  EXPECT_FLOAT_EQ(m1.Volume(), 0.5f);
  Frames(1);  // a source reports its position from the mixer once the mixer has taken the changes
  EXPECT_GT(m1.Time(), 0.4) << "it goes on, not from the start";
  EXPECT_FALSE(m1.Loop()) << "the new request's loop flag applies";
  // Releasing the controller stops the music, and that must fire the callback added by the second
  // request.
  AudioControllerBase::Release(false);
  EXPECT_TRUE(second_done) << "the stop callback of the second request joined the sound";
}

// A request that finds no clip still completes and stops, one frame later, so code that waits on
// its callbacks does not hang.
TEST_F(AudioControllerTest, UnknownNamesPlayNothingButCallbacksStillCome) {
  int completed = 0, stopped = 0;
  PlayingSound s =
      AudioControllerBase::Play(Names{"Nowhere"}).OnComplete([&] { ++completed; }).OnStop([&] { ++stopped; }).Start();
  EXPECT_TRUE(s == PlayingSound::Empty);
  EXPECT_EQ(completed, 0) << "not inside the call";
  Frames(1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(stopped, 1);

  // A list of several names, an empty list and a null clip each have their own log text, and none
  // of the three throws.
  AudioControllerBase::Play(Names{"x", "||1", "y"}).Start();
  EXPECT_TRUE(Logged("No sound was found for a queue! Sound Names: x, ||1, y"));
  AudioControllerBase::Play(Names{}).Start();
  EXPECT_TRUE(Logged("ArgumentNull - Audio clip names can not be empty!"));
  AudioControllerBase::Play(std::vector<lumo::ClipPtr>{nullptr}).Start();
  EXPECT_TRUE(Logged("You're trying to play a NULL AudioClip! Check it."));
  // After all these failures the group must hold no leftover elements.
  EXPECT_TRUE(AudioControllerBase::GetGroup(FX).Elements().empty());
}

// An entry that starts with "||" is a pause in seconds. Interval i is the silence before clip i,
// and a pause after the last clip adds one more entry: A, 0.5, B, 1 gives 0, 0.5, 1 for two clips.
// In the second row 0.25 and 0.5 add up to 0.75 before A, as the missing name between them takes
// no place.
TEST_F(AudioControllerTest, QueuesTurnPauseEntriesIntoIntervals) {
  AddClip("A", 0.2);
  AddClip("B", 0.2);
  struct Case {
    Names names;
    std::vector<float> intervals;
    std::size_t clips;
  };
  const Case cases[] = {
      {{"A", "||0.5", "B", "||1"}, {0, 0.5f, 1}, 2},
      {{"||0.25", "missing", "||0.5", "A"}, {0.75f}, 1},  // a missing name's pause carries over
      {{"A", "||abc", "B"}, {0, 0}, 2},                   // text that is not a number adds nothing
      {{"A", "||0,5", "B"}, {0, 0}, 2},                   // one number format: a point, whatever the locale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names[1]);
    AudioHandler h = AudioControllerBase::Play(c.names);
    // This handler is only inspected and never started, which would otherwise be logged when it
    // goes away.
    h.DisableWarning();
    EXPECT_EQ(h.audio_clips.size(), c.clips);
    ASSERT_TRUE(h.intervals.has_value());
    EXPECT_EQ(*h.intervals, c.intervals);
  }
}

// After Start the group and the start time are fixed and a change is only logged, while the volume
// still reaches the sound that plays.
TEST_F(AudioControllerTest, OptionsAfterStartAreRefusedByName) {
  AddClip("one", 2);
  AudioHandler h = AudioControllerBase::Play(Names{"one"});
  PlayingSound s = h.Start();
  h.Group(VOICE);
  EXPECT_TRUE(Logged("Can't be changed Group after start"));
  // The refused call must leave the handler's own field alone too, not just the sound.
  EXPECT_EQ(h.stream_group_id, FX);
  EXPECT_EQ(AudioControllerBase::GetGroup(FX).GetAllPlaying().size(), 1u);
  h.StartTime(1);
  EXPECT_TRUE(Logged("Can't be changed StartTime after start"));
  h.Volume(0.3f);  // applies to the playing sound
  EXPECT_FLOAT_EQ(s.Volume(), 0.3f);

  int stopped = 0;
  // The settings have no group 7. The request gives the empty sound, and its stop callback still
  // comes on the next frame.
  PlayingSound nowhere = AudioControllerBase::Play(Names{"one"}).Group(7).OnStop([&] { ++stopped; }).Start();
  EXPECT_TRUE(nowhere == PlayingSound::Empty) << "a group the settings lack is logged, not thrown";
  EXPECT_TRUE(Logged("There is no audio group 7"));
  Frames(1);
  EXPECT_EQ(stopped, 1);
}

TEST_F(AudioControllerTest, ForgottenStartIsReportedInDevelopment) {
  AddClip("one", 1);
  { AudioHandler h = AudioControllerBase::Play(Names{"one"}); }
  EXPECT_TRUE(Logged("Sound won't be played because you did not call Start()\n"));
  // Only entries logged from here on are searched, as the report just provoked is still in the
  // log.
  std::size_t mark = lumo::Log::NextIndex();
  AudioControllerBase::Play(Names{"one"}).DisableWarning();
  {
    AudioHandler started = AudioControllerBase::Play(Names{"one"});
    started.Start();
  }
  for (auto& e : lumo::Log::Since(mark)) EXPECT_EQ(e.text.find("did not call Start"), std::string::npos);
}

// Follows one transition: covering the screen cuts effects and voice but not music, new sounds are
// refused until progress passes one half, and the end of loading allows them again.
TEST_F(AudioControllerTest, TransitionCutsSoundsAndRefusesNewOnesUntilHalfLoaded) {
  AddClip("fx", 10);
  AddClip("Theme", 10);
  PlayingSound effect = AudioControllerBase::Play(Names{"fx"}).Start();
  PlayingSound voice = AudioControllerBase::Play(Names{"fx"}).LikeVoice().Start();
  PlayingSound music = AudioControllerBase::PlayMusic("Theme", 1, true);
  // The fixture's flag stands for a scene load in progress; it is set before the screen is
  // covered.
  loading_ = true;
  AudioControllerBase::ScreenObscured();
  EXPECT_FALSE(effect.IsPlaying());
  EXPECT_FALSE(voice.IsPlaying());
  EXPECT_TRUE(music.IsPlaying()) << "music-like groups go on behind the cover";

  int stopped = 0, completed = 0;
  PlayingSound refused =
      AudioControllerBase::Play(Names{"fx"}).OnStop([&] { ++stopped; }).OnComplete([&] { ++completed; }).Start();
  EXPECT_TRUE(refused == PlayingSound::Empty);
  // The two runs bracket the one-second delay: nothing at 0.9 s, the callback by 1.1 s.
  Run(0.9);
  EXPECT_EQ(stopped, 0);
  Run(0.2);
  EXPECT_EQ(stopped, 1) << "the stop callback comes 1 s later";
  EXPECT_EQ(completed, 0) << "a refused sound never completes";

  // 0.4 lies below the half and 0.6 above it; the exact boundary is not tested.
  AudioControllerBase::LoadProgressChanged(0.4f);
  EXPECT_FALSE(AudioControllerBase::IsValidPlay());
  AudioControllerBase::LoadProgressChanged(0.6f);
  EXPECT_TRUE(AudioControllerBase::Play(Names{"fx"}).Start().IsPlaying());

  // Covering the screen again takes back the permission that the progress had given. This time no
  // progress is reported: clearing the loading flag alone restores it.
  AudioControllerBase::ScreenObscured();
  EXPECT_FALSE(AudioControllerBase::IsValidPlay());
  loading_ = false;
  EXPECT_TRUE(AudioControllerBase::IsValidPlay()) << "loading has ended: sounds are allowed again";
}

// The delayed stop callback belongs to the scene that made the request. It must not run once that
// scene is gone, when what it refers to may be gone as well.
TEST_F(AudioControllerTest, RefusedRequestsStopCallbackDiesWithItsScene) {
  AddClip("fx", 1);
  loading_ = true;
  AudioControllerBase::ScreenObscured();
  int stopped = 0;
  AudioControllerBase::Play(Names{"fx"}).OnStop([&] { ++stopped; }).Start();
  lumo::SceneManager::LoadScene("InitScene");  // the scene that asked goes away
  // Runs well past the one second after which the callback would have come.
  Run(1.5);
  EXPECT_EQ(stopped, 0);
}

TEST_F(AudioControllerTest, MainVolumeIsSavedAndQuietVolumesMuteTheAds) {
  struct Case {
    float volume;
    bool ads_muted;
  };
  // The two values sit around the limit: 0.005 mutes the ads, while 0.01 itself does not.
  for (Case c : {Case{0.005f, true}, Case{0.01f, false}}) {
    SCOPED_TRACE(c.volume);
    AudioControllerBase::SetVolume(c.volume, SavePrefs::Yes);
    // Cleared before the restart, so what is read below was sent by the start-up with the saved
    // volume.
    ads_muted_.clear();
    Restart();
    EXPECT_FLOAT_EQ(AudioControllerBase::GetVolume(), c.volume);
    EXPECT_FLOAT_EQ(lumo::AudioListener::Volume(), c.volume);
    // The last value sent counts. No message at all is taken as not muted.
    EXPECT_EQ(!ads_muted_.empty() && ads_muted_.back(), c.ads_muted);
  }
  AudioControllerBase::Mute(true, SavePrefs::No);
  EXPECT_TRUE(AudioControllerBase::IsMuted());
  EXPECT_FALSE(AudioControllerBase::IsEnabledSounds());
}

// StartPhrase plays in the voice group without a call to Group and tells its callback true at the
// start and false at the end. With the group muted the callback stays silent, but completion still
// comes, so a chain of phrases does not stall.
TEST_F(AudioControllerTest, PhrasesGoToVoiceAndAMutedVoiceKeepsTheChainGoing) {
  AddClip("hello", 0.3);
  std::vector<bool> talking;
  auto phrase = AudioControllerBase::Play(Names{"hello"}).StartPhrase([&](bool on) { talking.push_back(on); });
  ASSERT_TRUE(phrase.has_value());
  EXPECT_TRUE(AudioControllerBase::GetGroup(VOICE).IsSoundPlaying("hello", false));
  // The clip lasts 0.3 s, so half a second covers its end.
  Run(0.5);
  EXPECT_EQ(talking, (std::vector<bool>{true, false}));

  // Muted: nothing is said, but the phrase after this one is asked for next frame, and so on.
  AudioControllerBase::GetGroup(VOICE).Mute(true, SavePrefs::No);
  talking.clear();
  int said = 0, stopped = 0;
  // Each completion asks for the next phrase until three have completed. The lambda refers to
  // itself and to the counters, so all of them must outlive the frames run below.
  std::function<void()> say_next = [&] {
    if (++said < 3)
      AudioControllerBase::Play(Names{"hello"}).OnComplete(say_next).OnStop([&] { ++stopped; }).StartPhrase();
  };
  auto muted = AudioControllerBase::Play(Names{"hello"})
                   .OnComplete(say_next)
                   .OnStop([&] { ++stopped; })
                   .StartPhrase([&](bool on) { talking.push_back(on); });
  ASSERT_TRUE(muted.has_value());
  EXPECT_FALSE(muted->HasStream());
  // Completion must not come inside StartPhrase; otherwise a muted chain would call itself ever
  // deeper instead of moving on frame by frame.
  EXPECT_EQ(said, 0);
  // The first phrase and the two it leads to complete one per frame, so four frames are enough for
  // all three.
  Frames(4);
  EXPECT_EQ(said, 3);
  EXPECT_EQ(stopped, 3);
  EXPECT_TRUE(talking.empty());
  EXPECT_FALSE(AudioControllerBase::GetGroup(VOICE).IsSoundPlayingAny());
  EXPECT_FALSE(Logged("did not call Start()"));
}

TEST_F(AudioControllerTest, WithoutAVoiceGroupAPhraseIsLoggedNotThrown) {
  // The fixture has already set up the controller with its usual groups, so it is reset before
  // Init reads the new settings. With only one group, index 0, the voice group at index 1 does not
  // exist.
  AudioControllerBase::ResetForTests();
  AudioServices::Get().group_settings = [] { return std::vector<AudioGroupSettings>{{false, false, 1.0f}}; };
  AudioControllerBase::Init();
  AddClip("hello", 0.3);
  int stopped = 0;
  std::optional<PlayingSound> phrase;
  EXPECT_NO_THROW(phrase = AudioControllerBase::Play(Names{"hello"}).OnStop([&] { ++stopped; }).StartPhrase());
  ASSERT_TRUE(phrase.has_value());
  EXPECT_FALSE(phrase->HasStream());
  EXPECT_TRUE(Logged("There is no audio group 1"));
  Frames(1);
  EXPECT_EQ(stopped, 1);
}

TEST_F(AudioControllerTest, EndlessPausesInAQueueCountAsNone) {
  AddClip("a", 0.5);
  AddClip("b", 0.5);
  // These texts do parse as numbers, unlike "abc", but a pause of that length could never be
  // waited out. Each counts as 0 and is logged, and the 0.25 after it still applies, which leaves
  // 0 before a and 0.25 before b.
  for (const char* pause : {"||inf", "||nan", "||-inf", "||INF"}) {
    SCOPED_TRACE(pause);
    AudioHandler h = AudioControllerBase::Play(Names{"a", pause, "||0.25", "b"});
    h.DisableWarning();
    ASSERT_TRUE(h.intervals.has_value());
    EXPECT_EQ(*h.intervals, (std::vector<float>{0.0f, 0.25f}));
    EXPECT_TRUE(Logged(std::string("\"") + pause + "\" counts as 0"));
  }
}

// Converting a handler to a number starts it if needed and gives the seconds left, so a caller can
// wait for that long.
TEST_F(AudioControllerTest, HandlerAsANumberIsTheTimeLeft) {
  AddClip("one", 1.5);
  AudioHandler h = AudioControllerBase::Play(Names{"one"});
  EXPECT_NEAR(static_cast<double>(h), 1.5, 1e-6) << "starts itself: the full length";
  EXPECT_TRUE(h.isSoundStarted());
  AudioHandler nothing = AudioControllerBase::Play(Names{"none"});
  // With nothing to play the answer is a short 0.1 s and not 0.
  EXPECT_DOUBLE_EQ(static_cast<double>(nothing), 0.1);
  AddClip("two", 0.5);
  AudioHandler seq = AudioControllerBase::Play(Names{"one", "||1", "two"});
  seq.DisableWarning();
  // The queue's length is a base of 0.1, the clips of 1.5 and 0.5, and the pause of 1, which makes
  // 3.1 s, plus two frame times.
  EXPECT_NEAR(seq.CalculateFullLength(), 0.1 + 1.5 + 1 + 0.5 + 2 * lumo::Time::deltaTime(), 1e-5);
}

// Calls the driver's "sounds" command directly, as a function found by name, without a driver
// running.
TEST_F(AudioControllerTest, DriverListsWhatPlaysWithItsGroup) {
  AddClip("GameBackground", 5);
  AudioControllerBase::PlayMusic("GameBackground", 1, true);
  Frames(3);
  lumo::DriverCommand sounds = lumo::DriverProbes::FindCommand("sounds");
  ASSERT_TRUE(sounds);
  nlohmann::json answer = sounds(nlohmann::json{{"cmd", "sounds"}});
  ASSERT_EQ(answer["sounds"].size(), 1u);
  const auto& entry = answer["sounds"][0];
  EXPECT_EQ(entry["group"], "MUSIC");
  EXPECT_EQ(entry["clip"], "GameBackground");
  EXPECT_EQ(entry["loop"], true);
  EXPECT_NEAR(entry["volume"].get<double>(), AudioControllerBase::GetGroup(MUSIC).group_settings.volume_multiplier,
              1e-6);  // the MUSIC multiplier
  // Three frames of a sixtieth of a second have passed since the music began.
  EXPECT_NEAR(entry["time"].get<double>(), 3.0 / 60.0, 1e-3);
}

// Installs the audio runtime again with a file as its output, plays half a second of music and
// then reads the file back.
TEST_F(AudioControllerTest, OutputFileHoldsTheMixOfTheRun) {
  const std::filesystem::path wav = folder() / "out.wav";
  AudioRuntime::Install(*engine_, {lumo::AudioOutput::Headless, wav.string()});
  AddClip("GameBackground", 5);
  AudioControllerBase::PlayMusic("GameBackground", 1, true);
  Run(0.5);
  // The file is read only after the runtime is gone, when nothing writes to it any more.
  AudioRuntime::Uninstall();
  // 32-bit float stereo: about half a second of frames after the header, and not silence.
  ASSERT_TRUE(std::filesystem::exists(wav));
  // A frame is two 4-byte floats, 8 bytes. The margin of 4000 bytes is 500 frames and also takes
  // in the header.
  EXPECT_NEAR(static_cast<double>(std::filesystem::file_size(wav)), 0.5 * lumo::kMixRate * 8, 4000);
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double sum = 0;
  std::size_t count = 0;
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t data = text.find("data");
  ASSERT_NE(data, std::string::npos);
  // Skips the "data" tag and its 4-byte size, then half of what is left, rounded down to whole
  // 8-byte frames so that reading starts on a sample. With 1000 bytes from the tag on, half is 500
  // and the offset is 62 frames, 496 bytes. Reading from the middle leaves out the start of the
  // music.
  for (std::size_t at = data + 8 + (bytes.size() - data) / 2 / 8 * 8; at + 4 <= bytes.size(); at += 4, ++count) {
    float v;
    // The bytes are copied into the float because a position in a char buffer need not be aligned
    // for one.
    std::memcpy(&v, &bytes[at], 4);
    sum += static_cast<double>(v) * v;
  }
  ASSERT_GT(count, 0u);
  // The root mean square of the samples is compared, so a few stray non-zero samples would not
  // pass as music.
  EXPECT_GT(std::sqrt(sum / static_cast<double>(count)), 0.01) << "the music is in the file";
}

}  // namespace
}  // namespace kelo::testing
