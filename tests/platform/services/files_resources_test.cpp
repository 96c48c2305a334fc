/*
 * Tests Files and Resources with real files in the fixture's temporary folder. The Files tests
 * cover where the folders are, writes that replace, and failures that come back with a reason. The
 * Resources tests fill two asset roots and look names up without their extension: the first root
 * wins over the second, and the order of extensions decides between files of one name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/resources.h"
#include "services_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ServicesTest {};

TEST_F(FilesTest, DataDirOverridesBothFoldersAndXdgIsTheDefault) {
  EXPECT_EQ(Files::DataPath(), dir());
  EXPECT_EQ(Files::CachePath(), dir() / "cache");

  // Drops the folder set by the fixture, so the paths below come from the environment.
  Files::Reset();
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  // The values are copied because setenv may invalidate what getenv returned; the old pointers
  // serve later only to tell whether a variable was set.
  std::string keep_data = old_data ? old_data : "", keep_cache = old_cache ? old_cache : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(Files::DataPath(), fs::path("/x/data/lumo"));
  // The relative path is passed over in favour of a "lumo" folder inside ".cache". Only these two
  // parts are compared, since what stands before them depends on the machine.
  EXPECT_EQ(Files::CachePath().filename(), "lumo");
  EXPECT_EQ(Files::CachePath().parent_path().filename(), ".cache");
  if (old_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  if (old_cache) setenv("XDG_CACHE_HOME", keep_cache.c_str(), 1); else unsetenv("XDG_CACHE_HOME");
}

TEST_F(FilesTest, ReadWriteDeleteTextAndBytes) {
  // Neither "deep" nor "er" exists yet, so the write has to create the parent folders.
  fs::path text = dir() / "deep/er/note.txt";
  EXPECT_FALSE(Files::Exists(text));
  EXPECT_FALSE(Files::ReadText(text).has_value());
  ASSERT_TRUE(Files::WriteText(text, "one"));
  ASSERT_TRUE(Files::WriteText(text, "two"));  // replaces
  EXPECT_EQ(Files::ReadText(text), "two");

  // Zeros, a line feed and a carriage return must come back as written, which fails if the data is
  // handled as text.
  std::vector<std::uint8_t> bytes = {0, 255, 10, 13, 0};
  ASSERT_TRUE(Files::WriteBytes(dir() / "b.bin", bytes));
  EXPECT_EQ(Files::ReadBytes(dir() / "b.bin"), bytes);
  // An empty file reads as zero bytes, which is a success and not a failure.
  ASSERT_TRUE(Files::WriteBytes(dir() / "empty.bin", {}));
  EXPECT_EQ(Files::ReadBytes(dir() / "empty.bin")->size(), 0u);

  ASSERT_TRUE(Files::Delete(text));
  EXPECT_FALSE(Files::Exists(text));
  EXPECT_TRUE(Files::Delete(text));  // already gone is fine
  // No temporary file stays behind after writes that succeeded.
  for (auto& e : fs::recursive_directory_iterator(dir()))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(FilesTest, FailuresAnswerAReason) {
  ASSERT_TRUE(Files::WriteText(dir() / "file", "x"));
  // The parent of this path is a regular file, so neither a file nor a folder can be made there;
  // the message has to name the path.
  FileResult below_file = Files::WriteText(dir() / "file/inner.txt", "y");
  EXPECT_FALSE(below_file);
  EXPECT_NE(below_file.error().find("file"), std::string::npos);
  EXPECT_FALSE(Files::CreateFolder(dir() / "file"));
  auto folder = Files::ReadText(dir());
  EXPECT_FALSE(folder.has_value());  // a folder is not readable text
  EXPECT_FALSE(folder.error().empty());
  EXPECT_EQ(Files::ReadText(dir() / "file"), "x");  // nothing lost
}

class ResourcesTest : public ServicesTest {
 protected:
  void SetUp() override {
    // Must run first: dir() is empty until the base class has made the folder.
    ServicesTest::SetUp();
    a_ = dir() / "assets";
    b_ = dir() / "generated";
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
    // Set after the files are on disk; a test that adds a file later calls Refresh before it looks
    // for it.
    Resources::SetRoots({a_, b_});
  }
  // A failed ASSERT returns from this helper only, so SetUp carries on with the next file.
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
    EXPECT_EQ(Resources::LoadText(c.path), c.text);
  }
  // The first listed extension that exists wins, so the same name gives Theme.ogg here and
  // Theme.wav with the list reversed.
  std::string_view sounds[] = {".ogg", ".wav"};
  EXPECT_EQ(Resources::FindPath("sounds/music/theme", sounds), a_ / "Sounds/Music/Theme.ogg");
  std::string_view wav_first[] = {".wav", ".ogg"};
  EXPECT_EQ(Resources::FindPath("sounds/music/theme", wav_first), a_ / "Sounds/Music/Theme.wav");
  // ".wav" matches "Other.WAV", and the path comes back in the spelling used on disk.
  EXPECT_EQ(Resources::FindPath("Sounds/Music/Other", sounds), a_ / "Sounds/Music/Other.WAV");
  EXPECT_EQ(Resources::FindPath("pictures/lumo", kPictureExtensions), b_ / "Pictures/Lumo.png");
  EXPECT_FALSE(Resources::FindPath("Sounds/Music/notes", sounds).has_value());
  EXPECT_EQ(Resources::LoadBytes("Pictures/Lumo", kPictureExtensions)->size(), 3u);
}

TEST_F(ResourcesTest, ListingMergesRootsAndFiltersExtensions) {
  std::string_view sounds[] = {".ogg", ".wav"};
  using V = std::vector<std::string>;
  // Names come back sorted, without extension and in their spelling on disk. Theme.ogg and
  // Theme.wav give one "Theme", notes.txt is filtered out, "Generated" comes from the second root,
  // and Deep/Inner appears only in the recursive list.
  EXPECT_EQ(Resources::List("sounds/music", sounds),
            (V{"Sounds/Music/Generated", "Sounds/Music/Other", "Sounds/Music/Theme"}));
  EXPECT_EQ(Resources::List("Sounds/Music", sounds, Resources::RecursiveList::Yes),
            (V{"Sounds/Music/Deep/Inner", "Sounds/Music/Generated", "Sounds/Music/Other", "Sounds/Music/Theme"}));
  EXPECT_TRUE(Resources::List("Nothing/Here", sounds).empty());
}

TEST_F(ResourcesTest, NewFilesAreFoundAfterRefreshAndDefaultsComeFromTheEnvironment) {
  // Looks the name up before the file exists, so the later success also shows that an earlier miss
  // is not remembered past Refresh.
  EXPECT_FALSE(Resources::LoadText("Fresh/File").has_value());
  Put(a_ / "Fresh/File.txt", "new");
  Resources::Refresh();
  EXPECT_EQ(Resources::LoadText("fresh/file"), "new");

  // The variables are in place before Reset, after which the roots are taken from them, with the
  // generated assets second.
  setenv("LUMO_ASSETS", a_.c_str(), 1);
  setenv("LUMO_GENERATED_ASSETS", b_.c_str(), 1);
  Resources::Reset();
  EXPECT_EQ(Resources::Roots(), (std::vector<fs::path>{a_, b_}));
  // With both variables gone, the next Reset falls back to the folders fixed at build time.
  unsetenv("LUMO_ASSETS");
  unsetenv("LUMO_GENERATED_ASSETS");
  Resources::Reset();
  ASSERT_EQ(Resources::Roots().size(), 2u);
  EXPECT_EQ(Resources::Roots()[0], fs::path(LUMO_SOURCE_DIR) / "assets");
  EXPECT_EQ(Resources::Roots()[1], fs::path(LUMO_BINARY_DIR) / "assets");
}

}  // namespace
}  // namespace lumo
