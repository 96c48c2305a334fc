// The sounds of the animated location scenes: every phrase in every language, spoken by a known speaker in
// short sentences, and the effects and loops built at their lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    {"lu-1", "Lumo"},   {"mu-1", "Mama"},   {"lu-2", "Lumo"},   {"mu-2", "Mama"},
    {"lu-3", "Lumo"},   {"lu-4", "Lumo"},   {"lu-12", "Lumo"},  {"lu-13", "Lumo"},
    {"lu-kid-candy-wrapped", "Lumo"},       {"lu-17", "Lumo"},  {"lu-28", "Lumo"},
    {"du-1", "Tato"},   {"lu-40", "Lumo"},  {"gm-1", "Granny"}, {"lu-72", "Lumo"},
    {"gu-1", "Keeper"}, {"lu-83", "Lumo"},  {"gu-2", "Keeper"}, {"lu-90", "Lumo"},
    {"gu-3", "Keeper"}, {"lu-91", "Lumo"},  {"gu-4", "Keeper"},
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The speakers' table: the first word of every line that is not a comment.
std::set<std::string> Speakers() {
  std::set<std::string> names;
  std::istringstream lines(ReadAll(kVoice / "speakers.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    if (words >> name && name[0] != '#') names.insert(name);
  }
  return names;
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

TEST(SoundsTest, WordCountingSeesSentencesAndWords) {
  EXPECT_EQ(WordsPerSentence("Hi! I'm Lumo. Is this yours?"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(WordsPerSentence("¡Hola, cariño! Ohé , Lumo … et toi"), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(WordsPerSentence("buzz-buzz - ok"), (std::vector<int>{2}));
}

TEST(SoundsTest, EveryPhraseInEveryLanguageWithAKnownSpeakerAndShortSentences) {
  const std::set<std::string> speakers = Speakers();
  for (const char* name : {"Lumo", "Mama", "Tato", "Granny", "Keeper"}) EXPECT_TRUE(speakers.count(name)) << name;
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
    {"dzi1", 1.0, true},        {"dzi2", 0, false},      {"dzi3", 0, false},     {"dzi4", 0, false},
    {"dzi5", 0, false},         {"dzi6", 0, false},      {"Leo masina", 2.0, true},
    {"Polivalka", 1.5, false},  {"fon les", 40.0, true}, {"fon more", 40.0, true},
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
#endif

}  // namespace
