// The sounds of the game's places, album, props and last scene: every phrase in every language, spoken by a
// known speaker (or a chorus of them) in short sentences, the effects and loops built at their lengths, and
// the synthesiser's filtered noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio.h"

namespace {

namespace fs = std::filesystem;

const fs::path kVoice = fs::path(LUMO_SOURCE_DIR) / "assets/src/sounds/voice";
const fs::path kBuilt = fs::path(LUMO_BINARY_DIR) / "assets/Sounds";
const char* const kLanguages[] = {"English", "Russian", "Ukrainian", "German", "Spanish", "French"};

struct Phrase {
  const char* id;
  const char* speaker;
};

// Who says each line of the introductions.
const Phrase kPhrases[] = {
    {"lu-1", "Lumo"},    {"mu-1", "Mama"},    {"lu-2", "Lumo"},
    {"mu-2", "Mama"},    {"lu-3", "Lumo"},    {"lu-4", "Lumo"},
    {"lu-12", "Lumo"},   {"lu-13", "Lumo"},   {"lu-kid-candy-wrapped", "Lumo"},
    {"lu-17", "Lumo"},   {"lu-28", "Lumo"},   {"du-1", "Tato"},
    {"lu-40", "Lumo"},   {"gm-1", "Granny"},  {"lu-72", "Lumo"},
    {"gu-1", "Keeper"},  {"lu-83", "Lumo"},   {"gu-2", "Keeper"},
    {"lu-90", "Lumo"},   {"gu-3", "Keeper"},  {"lu-91", "Lumo"},
    {"gu-4", "Keeper"},  {"lu-73", "Lumo"},   {"lu-93", "Lumo"},
    {"tc-1", "Teacher"}, {"tc-2", "Teacher"}, {"kf-2", "Lumo+Cat+Dog+Panda+Teacher"},
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Words of each sentence: a sentence ends at '.', '!', '?' or '…'; a word is a run without spaces that holds
// a letter or digit (so "-" or "¡" alone is none). Non-ASCII bytes count as letters.
std::vector<int> WordsPerSentence(const std::string& text) {
  std::vector<int> counts;
  int words = 0;
  bool inWord = false, wordHasLetter = false;
  auto endWord = [&] {
    if (inWord && wordHasLetter) ++words;
    inWord = wordHasLetter = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool ellipsis = text.compare(i, 3, "\xE2\x80\xA6") == 0;
    if (c == '.' || c == '!' || c == '?' || ellipsis) {
      endWord();
      if (words > 0) counts.push_back(words);
      words = 0;
      if (ellipsis) i += 2;
    } else if (std::isspace(c)) {
      endWord();
    } else {
      inWord = true;
      if (std::isalnum(c) || c >= 0x80) wordHasLetter = true;
    }
  }
  endWord();
  if (words > 0) counts.push_back(words);
  return counts;
}

// The speakers' table: name, espeak-ng variant, speed, pitch; comments skipped.
struct SpeakerRow {
  std::string variant;
  int speed = 0, pitch = 0;
};

std::map<std::string, SpeakerRow> SpeakerRows() {
  std::map<std::string, SpeakerRow> rows;
  std::istringstream lines(ReadAll(kVoice / "speakers.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    SpeakerRow row;
    if (words >> name && name[0] != '#' && words >> row.variant >> row.speed >> row.pitch) rows[name] = row;
  }
  return rows;
}

// Every grown-up has a voice of their own, lower than Lumo's; the old ones speak slowly.
TEST(SoundsTest, EachSpeakerHasAVoiceOfTheirOwn) {
  const auto rows = SpeakerRows();
  ASSERT_TRUE(rows.count("Lumo"));
  std::set<std::string> variants;
  for (const auto& [name, row] : rows) EXPECT_TRUE(variants.insert(row.variant).second) << name << " shares a voice";
  struct Grown {
    const char* name;
    int slowest, fastest;
  };
  for (const Grown& g : {Grown{"Mama", 80, 450}, Grown{"Tato", 80, 450}, Grown{"Granny", 125, 135},
                         Grown{"Keeper", 125, 135}, Grown{"Teacher", 80, 450}}) {
    SCOPED_TRACE(g.name);
    ASSERT_TRUE(rows.count(g.name));
    const SpeakerRow& row = rows.at(g.name);
    EXPECT_LT(row.pitch, rows.at("Lumo").pitch);
    EXPECT_GE(row.speed, g.slowest);
    EXPECT_LE(row.speed, g.fastest);
  }
}

TEST(SoundsTest, WordCountingSeesSentencesAndWords) {
  EXPECT_EQ(WordsPerSentence("Hi! I'm Lumo. Is this yours?"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(WordsPerSentence("¡Hola, cariño! Ohé , Lumo … et toi"), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(WordsPerSentence("buzz-buzz - ok"), (std::vector<int>{2}));
}

TEST(SoundsTest, EveryPhraseInEveryLanguageWithAKnownSpeakerAndShortSentences) {
  const auto speakers = SpeakerRows();
  for (const Phrase& phrase : kPhrases) {
    for (const char* language : kLanguages) {
      const fs::path file = kVoice / language / (std::string(phrase.id) + ".txt");
      SCOPED_TRACE(file.string());
      ASSERT_TRUE(fs::exists(file));
      std::string text = ReadAll(file);
      std::string speaker = "Lumo";
      if (text.rfind("speaker:", 0) == 0) {
        const auto end = text.find('\n');
        std::istringstream head(text.substr(8, end - 8));
        head >> speaker;
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
      }
      EXPECT_EQ(speaker, phrase.speaker);
      // A chorus names its speakers joined by '+'; each one must be known.
      std::istringstream names(speaker);
      for (std::string one; std::getline(names, one, '+');) EXPECT_TRUE(speakers.count(one)) << one;
      const std::vector<int> sentences = WordsPerSentence(text);
      EXPECT_FALSE(sentences.empty());
      for (int words : sentences) EXPECT_LE(words, 10) << text;
    }
  }
}

#ifdef LUMO_SOUNDS_BUILT
TEST(SoundsTest, EveryPhraseIsSpokenInEveryLanguage) {
  for (const Phrase& phrase : kPhrases) {
    for (const char* language : kLanguages) {
      const fs::path file = kBuilt / "MultiLanguage" / language / (std::string(phrase.id) + ".ogg");
      SCOPED_TRACE(file.string());
      const lumo::ClipPtr clip = lumo::AudioClip::Load(file.string());
      ASSERT_TRUE(clip);
      EXPECT_GT(clip->Length(), 0.5);
      EXPECT_LT(clip->Length(), 12.0);
    }
  }
}

struct Effect {
  const char* name;
  double seconds;  // exact length, or 0: a short effect of at most `longest` seconds
  bool loop;
  double longest = 1.5;
};

const Effect kEffects[] = {
    {"dzi1", 1.0, true},
    {"dzi2", 0, false},
    {"dzi3", 0, false},
    {"dzi4", 0, false},
    {"dzi5", 0, false},
    {"dzi6", 0, false},
    {"Leo masina", 2.0, true},
    {"Polivalka", 1.5, false},
    {"fon les", 40.0, true},
    {"fon more", 40.0, true},
    {"GameBackground", 172.8, true},
    // The album's, the props' and the last scene's: the ones that go with a motion no longer than it.
    {"padaet", 0, false, 0.45},
    {"kapystaShpenatLustok", 0.5, false},
    {"Star", 0, false, 0.5},  // the win table's stars fill half a second apart
    {"applause_1s", 1.0, false},
    {"ovation_1_4s", 1.4, false},
    {"PropOpen", 0, false, 0.6},
    {"PropClose", 0, false, 0.6},
    {"PropTap", 0, false, 0.6},
};

TEST(SoundsTest, EffectsAndLoopsHaveTheirLengthsAndLoopsJoinWithoutAClick) {
  for (const Effect& effect : kEffects) {
    fs::path file = kBuilt / "NonLanguage" / (std::string(effect.name) + ".ogg");
    if (!fs::exists(file)) file.replace_extension(".wav");
    SCOPED_TRACE(file.string());
    const lumo::ClipPtr clip = lumo::AudioClip::Load(file.string());
    ASSERT_TRUE(clip);
    if (effect.seconds > 0) {
      EXPECT_EQ(clip->Samples(), std::llround(effect.seconds * lumo::kMixRate));
    } else {
      EXPECT_GT(clip->Length(), 0.15);
      EXPECT_LE(clip->Length(), effect.longest);
    }
    // Made at most 1 dB under full scale; the codec's error never takes a sample to clipping.
    float peak = 0;
    for (float x : clip->Data()) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.99f);
    if (!effect.loop) continue;
    // Across the join the wave bends no more sharply than anywhere inside the loop (the second difference:
    // how far a sample lies off the line through the two before it; the codec's own noise is in both).
    const std::vector<float>& data = clip->Data();
    const int channels = clip->Channels();
    const std::size_t frames = static_cast<std::size_t>(clip->Samples());
    auto at = [&](std::size_t f, int ch) { return data[(f % frames) * channels + ch]; };
    for (int ch = 0; ch < channels; ++ch) {
      float inside = 0, join = 0;
      for (std::size_t f = 2; f < frames + 2; ++f) {
        const float bend = std::fabs(at(f, ch) - 2 * at(f - 1, ch) + at(f - 2, ch));
        (f < frames ? inside : join) = std::max(f < frames ? inside : join, bend);
      }
      EXPECT_LE(join, inside) << "channel " << ch;
    }
  }
}

// A description the synthesiser cannot play is refused with the line and the reason, and writes nothing.
TEST(SoundsTest, TheSynthesiserRefusesBadDescriptionsByLine) {
  struct Bad {
    const char* text;
    const char* says;
  };
  const Bad kBad[] = {
      {"voice a noise\npart a: 0hz", "line 2: frequency out of range"},
      {"voice a buzz tremolo=fast\npart a: C4", "line 1: bad number for tremolo"},
      {"voice a buzz wobble=1 colour=2\npart a: C4", "line 1: unknown voice key \"colour\""},
      {"voice a whistle\npart a: C4", "line 1: voice needs a name and a known instrument"},
      {"loop\nvoice a hum\npart a: 440hz", "a loop needs `beats`"},
      {"voice a fnoise q=0\npart a: C4", "line 1: q out of range"},
      {"voice a fnoise centre=30000\npart a: C4", "line 1: centre out of range"},
      {"voice a marimba q=2\npart a: C4", "line 1: \"q\" is a key of the fnoise instrument only"},
      {"voice a fnoise centre=800 cutoff=300\npart a: C4", "line 1: fnoise takes a centre or a cutoff, not both"},
  };
  const fs::path dir = fs::temp_directory_path() / ("lumo-synth-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Bad& bad : kBad) {
    SCOPED_TRACE(bad.text);
    std::ofstream(dir / "in.notes") << bad.text << "\n";
    fs::remove(dir / "out.wav");
    const std::string cmd = std::string("'") + LUMO_SYNTH + "' '" + (dir / "in.notes").string() + "' '" +
                            (dir / "out.wav").string() + "' 2>'" + (dir / "err.txt").string() + "' >/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_NE(ReadAll(dir / "err.txt").find(bad.says), std::string::npos) << ReadAll(dir / "err.txt");
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
  }
  fs::remove_all(dir);
}

// Runs the synthesiser on a description and loads what it wrote (none when it refused).
lumo::ClipPtr Synthesise(const std::string& text) {
  const fs::path dir = fs::temp_directory_path() / ("lumo-fnoise-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in.notes") << text << "\n";
  const std::string cmd = std::string("'") + LUMO_SYNTH + "' '" + (dir / "in.notes").string() + "' '" +
                          (dir / "out.wav").string() + "' >/dev/null";
  lumo::ClipPtr clip = std::system(cmd.c_str()) == 0 ? lumo::AudioClip::Load((dir / "out.wav").string()) : nullptr;
  fs::remove_all(dir);
  return clip;
}

// Mean power of the first channel near `hz` (nine Goertzel bins within 4 % of it) over 2048-frame blocks from
// `from` to `to` seconds: noise needs many looks before its spectrum settles.
double PowerNear(const lumo::AudioClip& clip, double hz, double from, double to) {
  const std::size_t block = 2048;
  const auto first = static_cast<std::size_t>(from * lumo::kMixRate);
  const auto last = std::min(static_cast<std::size_t>(to * lumo::kMixRate), static_cast<std::size_t>(clip.Samples()));
  double sum = 0;
  int looks = 0;
  for (std::size_t at = first; at + block <= last; at += block / 2) {
    for (int k = -4; k <= 4; ++k) {
      const double w = 2 * std::numbers::pi * hz * (1 + 0.01 * k) / lumo::kMixRate;
      double s1 = 0, s2 = 0;
      for (std::size_t i = 0; i < block; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / block);
        const double s0 = clip.Data()[(at + i) * clip.Channels()] * hann + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      sum += s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
      ++looks;
    }
  }
  return looks ? sum / looks : 0.0;
}

double Decibels(double ratio) { return 10 * std::log10(ratio); }

// Mean square of the first channel from `from` to `to` seconds.
double Energy(const lumo::AudioClip& clip, double from, double to) {
  double sum = 0;
  const auto a = static_cast<std::size_t>(from * lumo::kMixRate), b = static_cast<std::size_t>(to * lumo::kMixRate);
  for (std::size_t f = a; f < b; ++f) sum += std::pow(clip.Data()[f * clip.Channels()], 2);
  return sum / static_cast<double>(b - a);
}

// The filtered noise: a band-pass passes its band (set by `centre` or the note), a low-pass its lows, a glide
// moves the band over the note, and the envelope shapes the noise like any other instrument's.
TEST(SoundsTest, FilteredNoiseKeepsItsBandAndFollowsItsEnvelope) {
  struct Band {
    const char* voice;
    const char* note;
    double from, to;  // seconds looked at
    double in;        // Hz that must be strong
    double out[2];    // Hz that must be at least `below` dB weaker
    double below;
  };
  const Band kBands[] = {
      {"centre=1000 q=8", "C4", 0.1, 0.9, 1000, {250, 4000}, 20},
      {"q=8", "2000hz", 0.1, 0.9, 2000, {500, 8000}, 20},
      {"cutoff=500 q=0.7", "C4", 0.1, 0.9, 200, {4000, 8000}, 25},
      {"centre=500 q=8 glide=24", "C4", 0.0, 0.15, 520, {1900, 4000}, 12},
      {"centre=500 q=8 glide=24", "C4", 0.88, 1.0, 1900, {500, 6000}, 12},
  };
  for (const Band& band : kBands) {
    SCOPED_TRACE(std::string(band.voice) + " " + band.note + " at " + std::to_string(band.from));
    const lumo::ClipPtr clip = Synthesise(std::string("tempo 60\nvoice a fnoise decay=0 attack=0.01 ") + band.voice +
                                          "\npart a: " + band.note + ":1");
    ASSERT_TRUE(clip);
    const double strong = PowerNear(*clip, band.in, band.from, band.to);
    for (double weak : band.out)
      EXPECT_GT(Decibels(strong / PowerNear(*clip, weak, band.from, band.to)), band.below) << weak;
  }

  // A clap: up at once, then falling about 8.7 dB every tenth of its decay.
  const lumo::ClipPtr clap = Synthesise("tempo 60\nvoice a fnoise centre=1500 q=1.5 decay=0.05\npart a: C4:1");
  ASSERT_TRUE(clap);
  EXPECT_GT(Decibels(Energy(*clap, 0.002, 0.03) / Energy(*clap, 0.2, 0.23)), 30);
  // A slow swell: quiet at first, full after its attack.
  const lumo::ClipPtr swell = Synthesise("tempo 60\nvoice a fnoise centre=1500 q=1.5 decay=0 attack=0.3\npart a: C4:1");
  ASSERT_TRUE(swell);
  EXPECT_GT(Decibels(Energy(*swell, 0.4, 0.6) / Energy(*swell, 0.0, 0.03)), 20);
  // The same description always gives the same samples.
  const lumo::ClipPtr again = Synthesise("tempo 60\nvoice a fnoise centre=1500 q=1.5 decay=0.05\npart a: C4:1");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Data(), clap->Data());
}
#endif

}  // namespace
