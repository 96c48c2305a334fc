// Resource lookup by path over several roots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/files.h"
#include "platform/resources.h"
#include "support/engine_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Two roots with overlapping content: assets is searched before generated, so a file present in
// both comes from assets.
class ResourcesTest : public testing::EngineFixture {
 protected:
  void SetUp() override {
    // The base setup runs first, before folder() is asked for the directory both roots live in.
    EngineFixture::SetUp();
    a_ = folder() / "assets";
    b_ = folder() / "generated";
    Put(a_ / "LanguageText/TextEnglish.json", "{\"en\":1}");
    Put(a_ / "LanguageText/TextEnglish.txt", "txt loses to json");
    Put(a_ / "Sounds/Music/Theme.ogg", "ogg");
    Put(a_ / "Sounds/Music/Theme.wav", "wav");
    Put(a_ / "Sounds/Music/Other.WAV", "upper-case extension");
    Put(a_ / "Sounds/Music/notes.txt", "not a sound");
    Put(a_ / "Sounds/Music/Deep/Inner.ogg", "nested");
    Put(b_ / "Pictures/Lumo.png", "png");
    Put(b_ / "LanguageText/TextEnglish.json", "shadowed by the first root");
    Put(b_ / "Sounds/Music/Generated.ogg", "from the build");
    // Set after the files are written, so the lookup starts with all of them on disk. The order of
    // the list is the priority.
    Resources::SetRoots({a_, b_});
  }
  // The fatal assertion needs a function returning void, and it ends only this helper, not the
  // calling setup.
  static void Put(const fs::path& p, std::string_view text) { ASSERT_TRUE(Files::WriteText(p, text)); }
  fs::path a_, b_;
};

TEST_F(ResourcesTest, LookupIsCaseInsensitiveOrderedAndMissingIsNone) {
  struct Case {
    const char* path;
    std::optional<std::string> text;
  };
  for (const Case& c : {
           Case{"LanguageText/TextEnglish", "{\"en\":1}"},
           Case{"languagetext/TEXTENGLISH", "{\"en\":1}"},
           Case{"LanguageText\\TextEnglish", "{\"en\":1}"},
           Case{"LanguageText/TextEnglish.txt", "txt loses to json"},  // an explicit extension
           Case{"LanguageText/TextGerman", std::nullopt},
           Case{"", std::nullopt},
           Case{"../assets/LanguageText/TextEnglish", std::nullopt},  // never out of a root
           Case{"/etc/passwd", std::nullopt},
       }) {
    SCOPED_TRACE(c.path);
    // Without an extension json is preferred to txt. Letter case is ignored and a backslash counts
    // as a separator, while empty, absolute and parent paths find nothing.
    EXPECT_EQ(Resources::LoadText(c.path), c.text);
  }
  std::string_view sounds[] = {".ogg", ".wav"};
  // The order of the extension list decides between Theme.ogg and Theme.wav; the next lookup
  // reverses it and gets the other file.
  EXPECT_EQ(Resources::FindPath("sounds/music/theme", sounds), a_ / "Sounds/Music/Theme.ogg");
  std::string_view wav_first[] = {".wav", ".ogg"};
  EXPECT_EQ(Resources::FindPath("sounds/music/theme", wav_first), a_ / "Sounds/Music/Theme.wav");
  // The extension also matches regardless of case, and the result keeps the spelling on disk.
  EXPECT_EQ(Resources::FindPath("Sounds/Music/Other", sounds), a_ / "Sounds/Music/Other.WAV");
  EXPECT_EQ(Resources::FindPath("pictures/lumo", kPictureExtensions), b_ / "Pictures/Lumo.png");
  // The file exists, but only as .txt, which is not in the list.
  EXPECT_FALSE(Resources::FindPath("Sounds/Music/notes", sounds).has_value());
  EXPECT_EQ(Resources::LoadBytes("Pictures/Lumo", kPictureExtensions)->size(), 3u);
}

TEST_F(ResourcesTest, ListingMergesRootsAndFiltersExtensions) {
  std::string_view sounds[] = {".ogg", ".wav"};
  using V = std::vector<std::string>;
  // Names come sorted, without extension and in their spelling on disk. Theme has two files but
  // appears once, Generated comes from the second root, and notes is filtered out.
  EXPECT_EQ(Resources::List("sounds/music", sounds),
            (V{"Sounds/Music/Generated", "Sounds/Music/Other", "Sounds/Music/Theme"}));
  EXPECT_EQ(Resources::List("Sounds/Music", sounds, Resources::RecursiveList::Yes),
            (V{"Sounds/Music/Deep/Inner", "Sounds/Music/Generated", "Sounds/Music/Other", "Sounds/Music/Theme"}));
  EXPECT_TRUE(Resources::List("Nothing/Here", sounds).empty());
}

TEST_F(ResourcesTest, NewFilesAreFoundAfterRefreshAndDefaultsComeFromTheEnvironment) {
  // Asked before the file exists, so a lookup that remembers misses or listings has to forget them
  // on Refresh.
  EXPECT_FALSE(Resources::LoadText("Fresh/File").has_value());
  Put(a_ / "Fresh/File.txt", "new");
  Resources::Refresh();
  EXPECT_EQ(Resources::LoadText("fresh/file"), "new");

  setenv("LUMO_ASSETS", a_.c_str(), 1);
  setenv("LUMO_GENERATED_ASSETS", b_.c_str(), 1);
  // The variables are read on Reset, so each change to them needs another call before Roots shows
  // it.
  Resources::Reset();
  EXPECT_EQ(Resources::Roots(), (std::vector<fs::path>{a_, b_}));
  unsetenv("LUMO_ASSETS");
  unsetenv("LUMO_GENERATED_ASSETS");
  // With both variables gone, the roots fall back to the directories compiled in through the two
  // macros.
  Resources::Reset();
  ASSERT_EQ(Resources::Roots().size(), 2u);
  EXPECT_EQ(Resources::Roots()[0], fs::path(LUMO_SOURCE_DIR) / "assets");
  EXPECT_EQ(Resources::Roots()[1], fs::path(LUMO_BINARY_DIR) / "assets");
}

}  // namespace
}  // namespace lumo
