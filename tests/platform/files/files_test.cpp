// Data and cache folders, and reading and writing files with a reason for every failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/app.h"
#include "platform/files.h"
#include "support/engine_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::EngineFixture {};

// The fixture starts with a data folder override, under which the cache is a subfolder. Reset
// drops the override, and the variables set after it still count, so the paths are worked out
// later than Reset.
TEST_F(FilesTest, DataDirOverridesBothFoldersAndXdgIsTheDefault) {
  EXPECT_EQ(Files::DataPath(), folder());
  EXPECT_EQ(Files::CachePath(), folder() / "cache");

  Files::Reset();
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  // The values are copied because setenv may invalidate what getenv returned. The old pointers are
  // used afterwards only to tell a variable that was set from one that was not.
  std::string keep_data = old_data ? old_data : "", keep_cache = old_cache ? old_cache : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  // The XDG rules accept absolute paths only, so this value is passed over and the path falls back
  // to a .cache folder.
  setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(Files::DataPath(), fs::path("/x/data/lumo"));
  EXPECT_EQ(Files::CachePath().filename(), "lumo");
  EXPECT_EQ(Files::CachePath().parent_path().filename(), ".cache");
  // The environment belongs to the whole process, so later tests would see these values if they
  // were not put back.
  if (old_data)
    setenv("XDG_DATA_HOME", keep_data.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  if (old_cache)
    setenv("XDG_CACHE_HOME", keep_cache.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

TEST_F(FilesTest, ReadWriteDeleteTextAndBytes) {
  fs::path text = folder() / "deep/er/note.txt";
  EXPECT_FALSE(Files::Exists(text));
  EXPECT_FALSE(Files::ReadText(text).has_value());
  // The folders deep and er don't exist yet, so the write has to create them first.
  ASSERT_TRUE(Files::WriteText(text, "one"));
  ASSERT_TRUE(Files::WriteText(text, "two"));  // replaces
  EXPECT_EQ(Files::ReadText(text), "two");

  // The zeros and the 13 and 10 would expose code that stops at a null byte or translates line
  // ends.
  std::vector<std::uint8_t> bytes = {0, 255, 10, 13, 0};
  ASSERT_TRUE(Files::WriteBytes(folder() / "b.bin", bytes));
  EXPECT_EQ(Files::ReadBytes(folder() / "b.bin"), bytes);
  ASSERT_TRUE(Files::WriteBytes(folder() / "empty.bin", {}));
  // An empty file is a successful read of zero bytes, distinct from the failed read of a missing
  // file.
  EXPECT_EQ(Files::ReadBytes(folder() / "empty.bin")->size(), 0u);

  ASSERT_TRUE(Files::Delete(text));
  EXPECT_FALSE(Files::Exists(text));
  EXPECT_TRUE(Files::Delete(text));  // already gone is fine
  // No temporary file stays behind after writes that succeeded.
  for (auto& e : fs::recursive_directory_iterator(folder()))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(FilesTest, FailuresAnswerAReason) {
  ASSERT_TRUE(Files::WriteText(folder() / "file", "x"));
  // The parent of the target is a plain file, so no folder can be made there. The result converts
  // to false and its reason names the path.
  FileResult below_file = Files::WriteText(folder() / "file/inner.txt", "y");
  EXPECT_FALSE(below_file);
  EXPECT_NE(below_file.error().find("file"), std::string::npos);
  EXPECT_FALSE(Files::CreateFolder(folder() / "file"));
  auto folder_text = Files::ReadText(folder());
  EXPECT_FALSE(folder_text.has_value());  // a folder is not readable text
  EXPECT_FALSE(folder_text.error().empty());
  EXPECT_EQ(Files::ReadText(folder() / "file").value_or(""), "x");  // nothing lost
}

TEST_F(FilesTest, WritersNeverReplaceWhatIsNotAFile) {
  fs::path pipe = folder() / "pipe", sub = folder() / "folder";
  // Opening a pipe that has no other end would block, so the kind of target must be checked before
  // a normal open.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  ASSERT_TRUE(Files::CreateFolder(sub));
  for (const fs::path& target : {pipe, sub}) {
    SCOPED_TRACE(target);
    FileResult written = Files::WriteText(target, "picture");
    EXPECT_FALSE(written);
    EXPECT_NE(written.error().find("not a file"), std::string::npos) << written.error();
    std::string why;
    // The log file obeys the same rule as the writers and hands out its reason through the second
    // argument.
    EXPECT_FALSE(Log::SetFile(target.string(), &why));
    EXPECT_NE(why.find("not a file"), std::string::npos) << why;
    // Reading one answers at once (a pipe is not waited on) with a reason.
    int err = 0;
    auto read = Files::ReadText(target, &err);
    EXPECT_FALSE(read);
    EXPECT_FALSE(read.error().empty());
    // The error number tells the two cases apart: EISDIR for the folder and EINVAL for the pipe.
    EXPECT_EQ(err, target == sub ? EISDIR : EINVAL);
  }
  // Renaming a finished temporary file onto a pipe would succeed and replace it, so a refusal
  // alone is not enough; the pipe must still be there.
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_directory(sub));
  // A link to a file is followed; a plain file is replaced as always.
  ASSERT_TRUE(Files::WriteText(folder() / "real", "a"));
  fs::create_symlink(folder() / "real", folder() / "link");
  // The check accepts a link that leads to a plain file and also a path where nothing exists yet.
  EXPECT_TRUE(Files::CheckWriteTarget(folder() / "link"));
  EXPECT_TRUE(Files::CheckWriteTarget(folder() / "missing"));
  EXPECT_TRUE(Log::SetFile((folder() / "real").string()));
  Log::SetFile("");
}

}  // namespace
}  // namespace lumo
