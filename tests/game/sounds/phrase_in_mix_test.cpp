// What a child hears: a place's introduction played headless with the mixed sound written to a file, and the
// spoken phrase found in that sound where the driver says it started, under the music still playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/json.h"
#include "support/lumo_process.h"

#if defined(LUMO_EXECUTABLE) && defined(LUMO_SOUNDS_BUILT)
namespace {

namespace fs = std::filesystem;
using lumo::Json;

class PhraseInMix : public lumo_test::FreshFolderTest {
 protected:
  PhraseInMix() : FreshFolderTest("lumo-phrase-mix") {}
};

// The mix as one channel (the voice sits in the middle, so left and right both hold it).
std::vector<float> Mono(const lumo::AudioClip& clip) {
  std::vector<float> out(static_cast<std::size_t>(clip.Samples()));
  const int ch = clip.Channels();
  for (std::size_t f = 0; f < out.size(); ++f) {
    float sum = 0;
    for (int c = 0; c < ch; ++c) sum += clip.Data()[f * ch + c];
    out[f] = sum / static_cast<float>(ch);
  }
  return out;
}

// How much of `mix` from frame `at` on is the clip's first `frames` samples: the normalised correlation,
// 1 for the clip alone at any loudness, lower the more other sound lies under it, near 0 elsewhere.
double Likeness(const std::vector<float>& clip, const std::vector<float>& mix, std::ptrdiff_t at, std::size_t frames) {
  if (at < 0 || static_cast<std::size_t>(at) + frames > mix.size() || frames > clip.size()) return 0;
  double cross = 0, clipEnergy = 0, mixEnergy = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double c = clip[i], m = mix[static_cast<std::size_t>(at) + i];
    cross += c * m;
    clipEnergy += c * c;
    mixEnergy += m * m;
  }
  return clipEnergy > 0 && mixEnergy > 0 ? cross / std::sqrt(clipEnergy * mixEnergy) : 0;
}

TEST_F(PhraseInMix, TheKidRoomsOpeningPhraseIsInTheWrittenSoundWhenTheDriverSaysItStarted) {
  const fs::path mixFile = dir_ / "mix.wav";
  const std::vector<Json> requests = {
      {{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}},  // met Lumo already: the map opens the kid room
      {{"cmd", "wait_until"}, {"scene", "MainMenu"}},
      {{"cmd", "wait"}, {"seconds", 1}},
      {{"cmd", "tap"}, {"at", Json::array({960, 640})}},  // the play button
      {{"cmd", "wait_until"}, {"scene", "GameMenu"}},
      {{"cmd", "wait"}, {"seconds", 1}},
      {{"cmd", "tap"}, {"path", "house1Image"}},
      {{"cmd", "wait_until"}, {"scene", "Sample"}},
      {{"cmd", "wait"}, {"seconds", 5}},  // Lumo has walked in and speaks
      {{"cmd", "location"}},              // 9
      {{"cmd", "sounds"}},                // 10
      {{"cmd", "state"}},                 // 11
      {{"cmd", "wait"}, {"seconds", 2}},  // more of the phrase into the file
  };
  std::vector<std::string> args = lumo_test::DriveArgs(dir_ / "data");
  for (const char* more : {"--lang", "English", "--audio-out", mixFile.c_str()}) args.push_back(more);
  const lumo_test::RunResult run = lumo_test::RunLumo(args, lumo_test::DriverInput(requests), dir_ / "stderr.txt");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_EQ(run.answers.size(), requests.size() + 1) << run.out;

  const Json& location = run.answers[9];
  ASSERT_EQ(location["phrase"]["clip"], "lu-3") << location;
  ASSERT_EQ(location["phrase"]["playing"], true) << location;
  double played = -1;
  bool music = false;
  for (const Json& s : run.answers[10]["sounds"]) {
    if (s["clip"] == "lu-3") played = s["time"].get<double>();
    if (s["group"] == "MUSIC") music = true;
  }
  ASSERT_GE(played, 0.3) << run.answers[10];
  EXPECT_TRUE(music) << "the phrase is meant to be found under the music: " << run.answers[10];
  const double started = run.answers[11]["realtime"].get<double>() - played;

  const lumo::ClipPtr voice =
      lumo::AudioClip::Load((fs::path(LUMO_BINARY_DIR) / "assets/Sounds/MultiLanguage/English/lu-3.ogg").string());
  const lumo::ClipPtr written = lumo::AudioClip::Load(mixFile.string());
  ASSERT_TRUE(voice);
  ASSERT_TRUE(written);
  const std::vector<float> clip = Mono(*voice), mix = Mono(*written);
  const std::size_t span = std::min<std::size_t>(clip.size(), 2 * lumo::kMixRate);  // the first two seconds
  ASSERT_GE(played + 2.0, span / static_cast<double>(lumo::kMixRate)) << "the file ends before the span";

  // The best match within 40 ms of the driver's start: there, and sounding mostly like the clip itself.
  const auto expected = static_cast<std::ptrdiff_t>(std::llround(started * lumo::kMixRate));
  const std::ptrdiff_t reach = lumo::kMixRate / 25;
  std::ptrdiff_t best = expected;
  double bestLikeness = -1;
  for (std::ptrdiff_t at = expected - reach; at <= expected + reach; ++at) {
    const double l = Likeness(clip, mix, at, span);
    if (l > bestLikeness) bestLikeness = l, best = at;
  }
  EXPECT_GT(bestLikeness, 0.8) << "at " << best / static_cast<double>(lumo::kMixRate) << " s";
  EXPECT_LE(std::abs(best - expected), lumo::kMixRate / 60) << "more than a frame from where the driver said";
  // A quarter of a second off, the same samples do not line up: the match above is the phrase, not chance.
  EXPECT_LT(std::fabs(Likeness(clip, mix, best + lumo::kMixRate / 4, span)), 0.3);
}

}  // namespace
#endif
