// The sounds of the animated location scenes: every phrase in every language, spoken by a known speaker in
// short sentences, and the effects and loops built at their lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
    {"lu-1", "Lumo"},   {"mu-1", "Mama"},   {"lu-2", "Lumo"},
    {"mu-2", "Mama"},   {"lu-3", "Lumo"},   {"lu-4", "Lumo"},
    {"lu-12", "Lumo"},  {"lu-13", "Lumo"},  {"lu-kid-candy-wrapped", "Lumo"},
    {"lu-17", "Lumo"},  {"lu-28", "Lumo"},  {"du-1", "Tato"},
    {"lu-40", "Lumo"},  {"gm-1", "Granny"}, {"lu-72", "Lumo"},
    {"gu-1", "Keeper"}, {"lu-83", "Lumo"},  {"gu-2", "Keeper"},
    {"lu-90", "Lumo"},  {"gu-3", "Keeper"}, {"lu-91", "Lumo"},
    {"gu-4", "Keeper"},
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
  for (const Grown& g :
       {Grown{"Mama", 80, 450}, Grown{"Tato", 80, 450}, Grown{"Granny", 125, 135}, Grown{"Keeper", 125, 135}}) {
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
      EXPECT_TRUE(speakers.count(speaker));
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
  double seconds;  // exact length, or 0: a short effect of at most 1.5 s
  bool loop;
};

const Effect kEffects[] = {
    {"dzi1", 1.0, true},     {"dzi2", 0, false},       {"dzi3", 0, false},        {"dzi4", 0, false},
    {"dzi5", 0, false},      {"dzi6", 0, false},       {"Leo masina", 2.0, true}, {"Polivalka", 1.5, false},
    {"fon les", 40.0, true}, {"fon more", 40.0, true},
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
      EXPECT_GT(clip->Length(), 0.2);
      EXPECT_LE(clip->Length(), 1.5);
    }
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
#endif

}  // namespace
