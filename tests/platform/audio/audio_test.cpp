#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>

#include "platform/app.h"
#include "platform/audio.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / kMixRate;

// A mono clip of `frames` frames of one constant value: the easiest signal to read levels and jumps from.
ClipPtr Constant(float value, std::int64_t frames, const std::string& name = "dc") {
  return AudioClip::FromSamples(name, std::vector<float>(static_cast<std::size_t>(frames), value), 1);
}

ClipPtr Sine(double hz, double seconds, float amplitude = 1.0f, int rate = kMixRate) {
  std::vector<float> s(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return AudioClip::FromSamples("sine", std::move(s), 1, rate);
}

// Mixes `frames` frames on the test's thread (headless: it owns the mix) and returns the left channel.
std::vector<float> MixLeft(int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * kMixChannels);
  AudioSystem::MixInto(out.data(), frames);
  std::vector<float> left(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) left[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(2 * i)];
  return left;
}

float Peak(const std::vector<float>& s, std::size_t from = 0) {
  float p = 0.0f;
  for (std::size_t i = from; i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
  return p;
}

float MaxJump(const std::vector<float>& s, float before = 0.0f) {
  float j = s.empty() ? 0.0f : std::fabs(s[0] - before);
  for (std::size_t i = 1; i < s.size(); ++i) j = std::max(j, std::fabs(s[i] - s[i - 1]));
  return j;
}

fs::path TempFile(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("lumo_audio_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir / name;
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit PCM WAV file of the given samples.
std::vector<std::uint8_t> Wav16(const std::vector<std::int16_t>& samples, int channels, int rate) {
  std::vector<std::uint8_t> b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  tag("RIFF");
  u32(36 + data + 12);
  tag("WAVE");
  tag("LIST");
  u32(4);
  tag("INFO");  // an unknown chunk the reader must step over
  tag("fmt ");
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * 2));
  u16(static_cast<std::uint16_t>(channels * 2));
  u16(16);
  tag("data");
  u32(data);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return b;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::Reset();
    AudioSystem::Reset();
    ASSERT_EQ(AudioSystem::Start(AudioOutput::Headless), AudioOutput::Headless);
  }
  void TearDown() override { AudioSystem::Reset(); }
};

// ---------------------------------------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------------------------------------

TEST_F(AudioTest, SourceGroupAndListenerVolumesMultiply) {
  struct Case {
    float source, group, listener, peak;
    bool mute;
  };
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 1.0f, false},   {0.5f, 1.0f, 1.0f, 0.5f, false}, {1.0f, 0.5f, 1.0f, 0.5f, false},
      {0.5f, 0.5f, 0.5f, 0.125f, false}, {1.0f, 1.0f, 0.0f, 0.0f, false}, {1.0f, 1.0f, 1.0f, 0.0f, true},
      {2.0f, 1.0f, 1.0f, 1.0f, false},  // clamped to 1
  };
  ClipPtr sine = Sine(440.0, 0.5);
  AudioGroup fx = AudioGroup::Named("FX");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.group << " " << c.listener << " mute " << c.mute);
    fx.SetVolume(c.group);
    AudioListener::SetVolume(c.listener);
    AudioSource src;
    src.SetClip(sine);
    src.SetGroup(fx);
    src.SetVolume(c.source);
    src.SetMute(c.mute);
    src.Play();
    const auto out = MixLeft(9600);
    EXPECT_NEAR(Peak(out, 480), c.peak, 0.002f);  // past the 5 ms start ramp
    if (c.mute) {
      EXPECT_EQ(src.TimeSamples(), 9600);  // a muted source still moves
    }
  }
  EXPECT_EQ(fx.Name(), "FX");
  EXPECT_EQ(AudioGroup::Named("FX"), fx);
}

TEST_F(AudioTest, StartsStopsAndJumpsFollowAShortRamp) {
  // A full-scale constant is the worst case: any jump in what is heard shows as a step in the output.
  enum class Action { Stop, Pause, Seek, Destroy, OtherClip, ListenerPause, Restart };
  const std::pair<Action, const char*> actions[] = {
      {Action::Stop, "stop"},       {Action::Pause, "pause"},          {Action::Seek, "seek"},
      {Action::Destroy, "destroy"}, {Action::OtherClip, "other clip"}, {Action::ListenerPause, "listener pause"},
      {Action::Restart, "restart"}};
  ClipPtr loud = Constant(1.0f, kMixRate);
  ClipPtr quiet = Constant(-1.0f, kMixRate);
  for (auto [action, name] : actions) {
    SCOPED_TRACE(name);
    AudioListener::SetPause(false);
    auto src = std::make_unique<AudioSource>();
    src->SetClip(loud);
    src->Play();
    auto start = MixLeft(960);
    EXPECT_LT(MaxJump(start), 0.01f);
    EXPECT_FLOAT_EQ(start.back(), 1.0f);
    switch (action) {
      case Action::Stop: src->Stop(); break;
      case Action::Pause: src->Pause(); break;
      case Action::Seek: src->SetTime(0.5); break;
      case Action::Destroy: src.reset(); break;
      case Action::OtherClip:
        src->SetClip(quiet);
        src->Play();
        break;
      case Action::ListenerPause: AudioListener::SetPause(true); break;
      case Action::Restart: src->Play(); break;
    }
    auto after = MixLeft(960);
    EXPECT_LT(MaxJump(after, 1.0f), 0.01f);
    const bool silentAfter = action != Action::Seek && action != Action::OtherClip && action != Action::Restart;
    if (silentAfter) {
      EXPECT_EQ(Peak(after, 480), 0.0f);
    }
    // Whatever still sounds fades out when the source goes away.
    src.reset();
    AudioListener::SetPause(false);
    const auto end = MixLeft(960);
    EXPECT_LT(MaxJump(end, after.back()), 0.01f);
    EXPECT_EQ(Peak(end, 480), 0.0f);
  }
  AudioListener::SetPause(false);
}

// ---------------------------------------------------------------------------------------------------------
// Positions and play state
// ---------------------------------------------------------------------------------------------------------

TEST_F(AudioTest, PositionIsExactOnTheSimulatedClock) {
  AudioSource src;
  src.SetClip(Constant(0.1f, 2 * kMixRate));
  src.Play();
  EXPECT_TRUE(src.IsPlaying());  // at once, before the mixer has seen it
  for (int i = 0; i < 60; ++i) AudioSystem::Advance(1.0 / 60.0);
  EXPECT_EQ(src.TimeSamples(), kMixRate);
  EXPECT_DOUBLE_EQ(src.Time(), 1.0);
  AudioSystem::Advance(0.25);
  EXPECT_EQ(src.TimeSamples(), 60000);

  src.Pause();
  AudioSystem::Advance(0.5);
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_TRUE(src.IsPaused());
  EXPECT_EQ(src.TimeSamples(), 60000);
  src.UnPause();
  AudioSystem::Advance(0.25);
  EXPECT_EQ(src.TimeSamples(), 72000);

  src.Stop();
  EXPECT_FALSE(src.IsPlaying());
  EXPECT_EQ(src.TimeSamples(), 0);
  src.SetTime(1.5);  // the start point of the next Play
  src.Play();
  AudioSystem::Advance(0.25);
  EXPECT_DOUBLE_EQ(src.Time(), 1.75);
  src.SetTime(0.5);  // a jump while playing
  AudioSystem::Advance(0.1);
  EXPECT_DOUBLE_EQ(src.Time(), 0.6);
  src.Play();  // restarts from the start
  AudioSystem::Advance(0.1);
  EXPECT_DOUBLE_EQ(src.Time(), 0.1);
}

TEST_F(AudioTest, PitchScalesTheDurationAndTheEndRewinds) {
  const std::int64_t frames = 4800;
  const std::pair<float, std::int64_t> cases[] = {{1.0f, 4800}, {2.0f, 2400}, {0.5f, 9600}, {-1.0f, 4800}};
  for (auto [pitch, duration] : cases) {
    SCOPED_TRACE(pitch);
    AudioSource src;
    src.SetClip(Constant(0.5f, frames));
    src.SetPitch(pitch);
    src.Play();
    AudioSystem::Advance(static_cast<double>(duration - 1) * kFrame);
    EXPECT_TRUE(src.IsPlaying());
    AudioSystem::Advance(kFrame);
    EXPECT_FALSE(src.IsPlaying());
    EXPECT_EQ(src.TimeSamples(), 0);  // a finished sound is back at the start
  }
}

TEST_F(AudioTest, LoopWrapsAndGoesOn) {
  AudioSource src;
  src.SetClip(Constant(0.5f, kMixRate));
  src.SetLoop(true);
  src.Play();
  AudioSystem::Advance(2.25);
  EXPECT_TRUE(src.IsPlaying());
  EXPECT_DOUBLE_EQ(src.Time(), 0.25);
  // Output is continuous across the wrap point.
  src.SetTime(1.0 - 100 * kFrame);
  MixLeft(480);
  const auto across = MixLeft(480);
  EXPECT_EQ(Peak(across), 0.5f);
  EXPECT_LT(MaxJump(across, 0.5f), 1e-6f);
  src.SetLoop(false);
  AudioSystem::Advance(1.0);
  EXPECT_FALSE(src.IsPlaying());
}

TEST_F(AudioTest, ListenerPauseHoldsOnlySourcesThatObeyIt) {
  AudioSource game, ui;
  game.SetClip(Constant(0.25f, 2 * kMixRate, "game"));
  ui.SetClip(Constant(0.5f, 2 * kMixRate, "ui"));
  ui.SetListenerPause(ListenerPause::Ignore);
  game.Play();
  ui.Play();
  AudioSystem::Advance(0.5);
  AudioListener::SetPause(true);
  AudioSystem::Advance(0.5);
  EXPECT_TRUE(game.IsPlaying());  // held, not stopped
  EXPECT_DOUBLE_EQ(game.Time(), 0.5);
  EXPECT_DOUBLE_EQ(ui.Time(), 1.0);
  EXPECT_NEAR(Peak(MixLeft(480), 300), 0.5f, 1e-6f);  // only the interface sound is heard
  AudioListener::SetPause(false);
  AudioSystem::Advance(0.25);
  EXPECT_DOUBLE_EQ(game.Time(), 0.75);
}

TEST_F(AudioTest, ListsPlayingSourcesAndRecyclesSlots) {
  AudioSource music, click;
  music.SetClip(Constant(0.1f, kMixRate * 4, "GameBackground"));
  music.SetGroup(AudioGroup::Named("Music"));
  music.SetLoop(true);
  music.SetVolume(0.75f);
  click.SetClip(Constant(0.1f, 100, "Button - Click"));
  music.Play();
  click.Play();
  AudioSystem::Advance(0.5);
  const auto list = AudioSystem::PlayingSounds();
  ASSERT_EQ(list.size(), 1u);  // the click has ended
  EXPECT_EQ(list[0].group, "Music");
  EXPECT_EQ(list[0].clip, "GameBackground");
  EXPECT_FLOAT_EQ(list[0].volume, 0.75f);
  EXPECT_TRUE(list[0].loop);
  EXPECT_DOUBLE_EQ(list[0].time, 0.5);

  // Far more short-lived sources than the mixer has voices: destroyed ones give their slots back.
  for (int i = 0; i < 2000; ++i) {
    AudioSource s;
    s.SetClip(click.Clip());
    s.Play();
    ASSERT_TRUE(s.IsPlaying()) << i;
    AudioSystem::Advance(0.01);
  }
  EXPECT_FALSE(Log::Contains("voices are in use"));

  // Shutting down leaves sources stopped but usable after the next start.
  AudioSystem::Shutdown();
  EXPECT_FALSE(music.IsPlaying());
  AudioSystem::Start(AudioOutput::Headless);
  music.Play();
  AudioSystem::Advance(0.1);
  EXPECT_DOUBLE_EQ(music.Time(), 0.1);
}

// ---------------------------------------------------------------------------------------------------------
// Clips: decoding, output capture, failures
// ---------------------------------------------------------------------------------------------------------

TEST_F(AudioTest, WavRoundTripAndResampling) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 480; ++i) samples.push_back(static_cast<std::int16_t>(i * 64 - 16000));
  const fs::path at48 = TempFile("mono48.wav");
  WriteBytes(at48, Wav16(samples, 1, kMixRate));
  ClipPtr clip = AudioClip::Load(at48.string());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), "mono48");
  EXPECT_EQ(clip->Channels(), 1);
  ASSERT_EQ(clip->Samples(), 480);
  for (int i = 0; i < 480; ++i) EXPECT_FLOAT_EQ(clip->Data()[i], samples[i] / 32768.0f);

  // 22050 Hz stereo becomes 48 kHz stereo of the same length in seconds.
  std::vector<std::int16_t> stereo(2 * 22050, 8192);
  const fs::path at22 = TempFile("stereo22.wav");
  WriteBytes(at22, Wav16(stereo, 2, 22050));
  ClipPtr up = AudioClip::Load(at22.string(), "Voice");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Name(), "Voice");
  EXPECT_EQ(up->Channels(), 2);
  EXPECT_EQ(up->Samples(), kMixRate);
  EXPECT_DOUBLE_EQ(up->Length(), 1.0);
  EXPECT_NEAR(Peak(up->Data()), 0.25f, 1e-6f);
}

TEST_F(AudioTest, OutputFileHoldsWhatWasMixed) {
  const fs::path out = TempFile("mix.wav");
  ASSERT_TRUE(AudioSystem::SetOutputFile(out.string()));
  AudioSource src;
  src.SetClip(Sine(220.0, 2.0));
  src.SetVolume(0.5f);
  src.Play();
  for (int i = 0; i < 30; ++i) AudioSystem::Advance(1.0 / 60.0);
  // Complete on disk after every Advance, without closing.
  ClipPtr mixed = AudioClip::Load(out.string());
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->Channels(), 2);
  EXPECT_EQ(mixed->Samples(), kMixRate / 2);
  EXPECT_NEAR(Peak(mixed->Data(), 2000), 0.5f, 0.002f);
  EXPECT_FALSE(AudioSystem::SetOutputFile("/nonexistent-folder/x.wav"));
  EXPECT_TRUE(Log::Contains("/nonexistent-folder/x.wav"));
}

// Without an output file nobody hears a headless run, and the mixer only moves the voices on. A script of
// plays, pitches, loops, seeks, pauses, mutes, stops and natural ends gives the same source states in every
// frame either way (frames of 1/60 s and odd lengths, so blocks end mid-clip and mid-fade).
TEST_F(AudioTest, UnheardRunsKeepTheSameSourceStatesAsMixedOnes) {
  struct Seen {
    bool playing = false;
    bool paused = false;
    std::int64_t samples = 0;
    double time = 0;
    bool operator==(const Seen&) const = default;
  };
  auto run = [](bool heard) {
    AudioSystem::Reset();
    EXPECT_EQ(AudioSystem::Start(AudioOutput::Headless), AudioOutput::Headless);
    if (heard) {
      EXPECT_TRUE(AudioSystem::SetOutputFile(TempFile("heard.wav").string()));
    }
    ClipPtr shortClip = Constant(0.2f, 3001, "short");
    ClipPtr tone = Sine(330.0, 0.37);
    ClipPtr stereo = AudioClip::FromSamples("stereo", std::vector<float>(2 * 20011, 0.1f), 2);
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < 6; ++i) sources.push_back(std::make_unique<AudioSource>());
    sources[0]->SetClip(shortClip);  // ends on its own, mid-block
    sources[1]->SetClip(tone);       // loops at pitch 1
    sources[1]->SetLoop(true);
    sources[2]->SetClip(tone);  // loops at an odd pitch
    sources[2]->SetLoop(true);
    sources[2]->SetPitch(1.37f);
    sources[3]->SetClip(stereo);  // slowed down, ends late
    sources[3]->SetPitch(0.61f);
    sources[4]->SetClip(shortClip);  // backwards
    sources[4]->SetLoop(true);
    sources[4]->SetPitch(-0.5f);
    sources[5]->SetClip(stereo);
    for (auto& src : sources) src->Play();
    std::vector<std::vector<Seen>> frames;
    for (int frame = 0; frame < 150; ++frame) {
      if (frame == 20) sources[5]->SetTime(0.1234567);  // a seek to a fractional frame
      if (frame == 30) sources[1]->Pause();
      if (frame == 45) sources[1]->UnPause();
      if (frame == 50) sources[5]->SetMute(true);
      if (frame == 60) sources[0]->Play();  // again after its natural end
      if (frame == 70) AudioListener::SetPause(true);
      if (frame == 80) AudioListener::SetPause(false);
      if (frame == 90) sources[2]->Stop();
      if (frame == 95) sources[3]->SetClip(tone);  // a clip change while playing
      if (frame == 100) sources[1]->SetPitch(1.0f / 3.0f);
      AudioSystem::Advance(frame % 7 == 3 ? 0.0171 : 1.0 / 60.0);
      std::vector<Seen> now;
      for (auto& src : sources) now.push_back({src->IsPlaying(), src->IsPaused(), src->TimeSamples(), src->Time()});
      frames.push_back(now);
    }
    sources.clear();
    AudioListener::SetPause(false);
    return frames;
  };
  const auto heard = run(true);
  const auto unheard = run(false);
  ASSERT_EQ(heard.size(), unheard.size());
  bool sawEnd = false;
  for (std::size_t f = 0; f < heard.size(); ++f) {
    for (std::size_t i = 0; i < heard[f].size(); ++i) {
      EXPECT_EQ(heard[f][i].playing, unheard[f][i].playing) << "frame " << f << " source " << i;
      EXPECT_EQ(heard[f][i].paused, unheard[f][i].paused) << "frame " << f << " source " << i;
      EXPECT_EQ(heard[f][i].samples, unheard[f][i].samples) << "frame " << f << " source " << i;
      EXPECT_EQ(heard[f][i].time, unheard[f][i].time) << "frame " << f << " source " << i;
    }
    if (f > 0 && heard[f - 1][0].playing && !heard[f][0].playing) sawEnd = true;
  }
  EXPECT_TRUE(sawEnd);  // the script does reach a natural end
}

TEST_F(AudioTest, OggDecodesWhenSoxCanMakeOne) {
  const fs::path ogg = TempFile("tone.ogg");
  const std::string cmd = "sox -n -r 48000 -c 1 '" + ogg.string() + "' synth 0.5 sine 440 vol 0.5 2>/dev/null";
  if (std::system("command -v sox >/dev/null 2>&1") != 0 || std::system(cmd.c_str()) != 0)
    GTEST_SKIP() << "sox with OGG Vorbis output is not installed";
  ClipPtr clip = AudioClip::Load(ogg.string());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Channels(), 1);
  EXPECT_EQ(clip->Samples(), 24000);
  EXPECT_NEAR(Peak(clip->Data()), 0.5f, 0.05f);  // lossy, but the level holds
}

// An OGG Vorbis file made by sox (none when sox cannot make one): a chord that changes, so every piece differs.
std::optional<fs::path> MakeOgg(const std::string& name, int channels, double seconds) {
  const fs::path ogg = TempFile(name);
  const std::string cmd = "sox -n -r 48000 -c " + std::to_string(channels) + " '" + ogg.string() + "' synth " +
                          std::to_string(seconds) + " sine 220-880 sine 330 vol 0.4 2>/dev/null";
  if (std::system("command -v sox >/dev/null 2>&1") != 0 || std::system(cmd.c_str()) != 0) return std::nullopt;
  return ogg;
}

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A streamed clip's pieces, read in any order (each jump seeks the decoder), are the samples of a decode of
// the whole file, bit for bit: a short clip that keeps every piece and a long one that keeps only a few.
TEST_F(AudioTest, StreamedOggHoldsTheSamplesOfAWholeDecode) {
  const std::pair<int, double> cases[] = {{1, 2.5}, {2, 31.0}};
  for (const auto& [channels, seconds] : cases) {
    SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(seconds) + " s");
    const auto ogg = MakeOgg("stream" + std::to_string(channels) + ".ogg", channels, seconds);
    if (!ogg) GTEST_SKIP() << "sox with OGG Vorbis output is not installed";
    const ClipPtr whole = AudioClip::Decode(ReadAll(*ogg), "whole");
    const ClipPtr streamed = AudioClip::Load(ogg->string());
    ASSERT_TRUE(whole && streamed);
    EXPECT_FALSE(whole->Streamed());
    EXPECT_TRUE(streamed->Streamed());
    ASSERT_EQ(streamed->Samples(), whole->Samples());
    EXPECT_EQ(streamed->Channels(), whole->Channels());
    const std::vector<float>& expected = whole->Data();
    const std::int64_t frames = whole->Samples();
    // Backwards from the end, then from the middle on, then a few jumps about.
    std::vector<std::int64_t> probes;
    for (std::int64_t f = frames - 1; f >= 0; f -= 16384) probes.push_back(f);
    for (std::int64_t f = frames / 2; f < frames; f += 9001) probes.push_back(f);
    for (std::int64_t f : {std::int64_t{0}, frames - 1, frames / 3, std::int64_t{1}}) probes.push_back(f);
    for (std::int64_t f : probes) {
      const AudioClip::Piece piece = streamed->PieceAt(f);
      ASSERT_TRUE(piece.samples);
      ASSERT_LE(piece.first, f);
      ASSERT_GT(piece.first + piece.frames, f);
      for (std::int64_t i = 0; i < piece.frames * channels; ++i)
        ASSERT_EQ((*piece.samples)[static_cast<std::size_t>(i)],
                  expected[static_cast<std::size_t>(piece.first * channels + i)])
            << "frame " << piece.first + i / channels;
    }
    EXPECT_EQ(streamed->Data(), expected);
  }
}

// What a listener hears from a streamed clip is what the whole clip gives: loops across the seam, seeks,
// pitch, pause, mixed into a file, sample for sample.
TEST_F(AudioTest, StreamedClipsMixExactlyAsWholeOnes) {
  const auto ogg = MakeOgg("mixed.ogg", 2, 22.0);
  if (!ogg) GTEST_SKIP() << "sox with OGG Vorbis output is not installed";
  auto run = [&](ClipPtr clip) {
    AudioSystem::Reset();
    EXPECT_EQ(AudioSystem::Start(AudioOutput::Headless), AudioOutput::Headless);
    AudioSource music, second;
    music.SetClip(clip);
    music.SetLoop(true);
    music.Play();
    second.SetClip(clip);
    second.SetPitch(-1.3f);  // backwards, through the pieces the other one left
    second.Play();
    std::vector<float> heard;
    std::vector<float> block(2048 * kMixChannels);
    for (int step = 0; step < 120; ++step) {
      if (step == 10) music.SetTime(clip->Length() - 0.05);  // just before the seam
      if (step == 30) music.Pause();
      if (step == 35) music.UnPause();
      if (step == 50) music.SetPitch(1.7f);
      if (step == 70) music.SetTime(9.87);
      if (step == 90) second.SetTime(0.3);
      AudioSystem::MixInto(block.data(), 2048);
      heard.insert(heard.end(), block.begin(), block.end());
    }
    return heard;
  };
  const ClipPtr streamed = AudioClip::Load(ogg->string());
  ASSERT_TRUE(streamed && streamed->Streamed());
  const auto fromStream = run(streamed);
  const auto fromWhole = run(AudioClip::Decode(ReadAll(*ogg), "whole"));
  ASSERT_EQ(fromStream.size(), fromWhole.size());
  for (std::size_t i = 0; i < fromStream.size(); ++i) ASSERT_EQ(fromStream[i], fromWhole[i]) << "sample " << i;
  EXPECT_GT(Peak(fromStream), 0.1f);
}

// A stream damaged after its headers loads (only the headers are read) and plays: what cannot be decoded
// is silence, with one error line naming the clip.
TEST_F(AudioTest, DamagedStreamPlaysOnAsSilenceWithOneLogLine) {
  const auto ogg = MakeOgg("damaged.ogg", 2, 3.0);
  if (!ogg) GTEST_SKIP() << "sox with OGG Vorbis output is not installed";
  std::vector<std::uint8_t> bytes = ReadAll(*ogg);
  for (std::size_t i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  const fs::path path = TempFile("Damaged.ogg");
  WriteBytes(path, bytes);
  const ClipPtr clip = AudioClip::Load(path.string());
  if (!clip) {
    EXPECT_TRUE(Log::Contains("Damaged"));  // refused when its length cannot be read: also sound
    return;
  }
  const std::size_t mark = Log::NextIndex();
  for (std::int64_t f = 0; f < clip->Samples(); f += 16384) ASSERT_TRUE(clip->PieceAt(f).samples);
  EXPECT_EQ(clip->Data().size(), static_cast<std::size_t>(clip->Samples() * clip->Channels()));
  int errors = 0;
  for (const auto& entry : Log::Since(mark)) errors += entry.type == LogType::Error;
  EXPECT_LE(errors, 1);
}

TEST_F(AudioTest, BadFilesGiveNoneAndALogLine) {
  std::vector<std::uint8_t> noData = Wav16({}, 1, kMixRate);
  noData.resize(noData.size() - 8);  // the data chunk header is gone
  std::vector<std::uint8_t> cutFmt(noData.begin(), noData.begin() + 30);
  std::vector<std::uint8_t> badOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0};
  std::vector<std::uint8_t> odd = Wav16({1, 2, 3}, 1, kMixRate);
  odd[46] = 12;  // 12-bit samples (after RIFF, the LIST chunk and 14 bytes into "fmt ")
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {{"text", {'h', 'e', 'l', 'l', 'o'}},
                                                                     {"nodata", noData},
                                                                     {"cutfmt", cutFmt},
                                                                     {"badogg", badOgg},
                                                                     {"bits", odd},
                                                                     {"empty", {}}};
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const fs::path path = TempFile(std::string(name) + ".wav");
    WriteBytes(path, bytes);
    const std::size_t mark = Log::NextIndex();
    EXPECT_EQ(AudioClip::Load(path.string()), nullptr);
    const auto entries = Log::Since(mark);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_NE(entries[0].text.find(name), std::string::npos);
  }
  const std::size_t mark = Log::NextIndex();
  EXPECT_EQ(AudioClip::Load("/no/such/Sound.ogg"), nullptr);
  ASSERT_EQ(Log::Since(mark).size(), 1u);
  EXPECT_NE(Log::Since(mark)[0].text.find("/no/such/Sound.ogg"), std::string::npos);
  EXPECT_THROW(AudioClip::FromSamples("x", {0.0f}, 0), std::invalid_argument);
  EXPECT_THROW(AudioSystem::Advance(-1.0), std::invalid_argument);
}

TEST_F(AudioTest, DeviceModeStartsOrFallsBack) {
  // The test environment selects SDL's dummy driver, whose callback runs on its own thread.
  AudioSystem::Shutdown();
  const AudioOutput out = AudioSystem::Start(AudioOutput::Device);
  EXPECT_EQ(AudioSystem::Output(), out);
  {
    AudioSource src;
    src.SetClip(Constant(0.1f, kMixRate));
    src.Play();
    EXPECT_TRUE(src.IsPlaying());
    for (int i = 0; i < 10; ++i) {
      src.SetVolume(0.1f * static_cast<float>(i));
      AudioSystem::Advance(0.0);
    }
  }
  AudioSystem::Shutdown();
  EXPECT_FALSE(AudioSystem::Running());
}

}  // namespace
}  // namespace lumo
