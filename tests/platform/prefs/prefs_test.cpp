#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/prefs.h"
#include "support/engine_fixture.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public testing::EngineFixture {};

TEST_F(PrefsTest, ValuesSurviveSaveAndReload) {
  Prefs::SetInt("LEVEL", 3);
  Prefs::SetFloat("KeloMainVolume", 0.1f);
  Prefs::SetString("Name", "Lumo \"the\" lamp ☀");
  Prefs::SetInt("Min", std::numeric_limits<int>::min());
  ASSERT_TRUE(Prefs::Save());

  Prefs::SetFolder(folder());  // forget memory, read the file again
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 3);
  EXPECT_EQ(Prefs::GetFloat("KeloMainVolume"), 0.1f);
  EXPECT_EQ(Prefs::GetString("Name"), "Lumo \"the\" lamp ☀");
  EXPECT_EQ(Prefs::GetInt("Min"), std::numeric_limits<int>::min());
  // Floats are written in their own short form, not as the nearest double's long digits.
  EXPECT_NE(Files::ReadText(Prefs::FilePath())->find("0.1"), std::string::npos);
  EXPECT_EQ(Files::ReadText(Prefs::FilePath())->find("0.100000"), std::string::npos);
}

TEST_F(PrefsTest, TypedReadsAreStrictAndBooleansAreOneOnly) {
  Prefs::SetFloat("f", 2.0f);
  Prefs::SetString("s", "1");
  Prefs::SetInt("i", 7);
  struct Case {
    const char* key;
    int as_int;
    float as_float;
    std::string as_string;
  };
  // A read of another type answers the fallback, as for a missing key.
  for (const Case& c : {Case{"f", -1, 2.0f, "?"}, Case{"s", -1, -1.0f, "1"}, Case{"i", 7, -1.0f, "?"},
                        Case{"missing", -1, -1.0f, "?"}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Prefs::GetInt(c.key, -1), c.as_int);
    EXPECT_EQ(Prefs::GetFloat(c.key, -1.0f), c.as_float);
    EXPECT_EQ(Prefs::GetString(c.key, "?"), c.as_string);
  }
  // Writing another type replaces the key.
  Prefs::SetString("i", "seven");
  EXPECT_EQ(Prefs::GetInt("i", -1), -1);

  for (int stored : {0, 1, 2, -1}) {
    Prefs::SetInt("flag", stored);
    EXPECT_EQ(Prefs::GetBool("flag"), stored == 1) << stored;
  }
  Prefs::SetBool("flag", true);
  EXPECT_EQ(Prefs::GetInt("flag"), 1);
  Prefs::SetBool("flag", false);
  EXPECT_EQ(Prefs::GetInt("flag", -1), 0);
  EXPECT_TRUE(Prefs::GetBool("absent", true));
  EXPECT_FALSE(Prefs::GetBool("s", true));  // present but not the int 1
}

TEST_F(PrefsTest, KeysDeleteAndListing) {
  Prefs::SetInt("b", 1);
  Prefs::SetString("a", "x");
  Prefs::SetFloat("c", 0.5f);
  auto all = Prefs::All();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, "a");
  EXPECT_EQ(all[0].type, PrefType::String);
  EXPECT_EQ(all[1].type, PrefType::Int);
  EXPECT_EQ(all[2].float_value, 0.5f);

  EXPECT_TRUE(Prefs::HasKey("b"));
  Prefs::DeleteKey("b");
  Prefs::DeleteKey("never there");
  EXPECT_FALSE(Prefs::HasKey("b"));
  Prefs::DeleteAll();
  EXPECT_TRUE(Prefs::All().empty());
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetFolder(folder());
  EXPECT_TRUE(Prefs::All().empty());
}

TEST_F(PrefsTest, NonFiniteFloatsKeepTheFileReadable) {
  Prefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  Prefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
  Prefs::SetInt("LEVEL", 5);
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetFolder(folder());
  EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan")));
  EXPECT_EQ(Prefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 5);
  EXPECT_FALSE(Log::Contains("damaged"));
}

TEST_F(PrefsTest, DamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  // Only a file that is not a JSON object at all counts as damaged; it is moved aside whole.
  const char* damaged[] = {
      "{\"version\":1,\"prefs\":{\"LEVEL\":{\"int\":3}",  // torn
      "\x89PNG\r\n",                                      // not text at all
      "[1,2,3]",
      "\"prefs\"",
      "",
  };
  int n = 0;
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    ++n;
    ASSERT_TRUE(Files::WriteText(Prefs::FilePath(), text));
    Prefs::SetFolder(folder());
    std::size_t since = Log::NextIndex();
    EXPECT_FALSE(Prefs::HasKey("LEVEL"));
    auto entries = Log::Since(since);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_NE(entries[0].text.find("damaged"), std::string::npos);
    // The damaged bytes are still there, under a new name.
    fs::path aside = Prefs::FilePath();
    aside += ".damaged-" + std::to_string(n);
    ASSERT_EQ(Files::ReadText(aside), std::string(text));
    EXPECT_FALSE(Files::Exists(Prefs::FilePath()));
  }
  // The store works on: a save writes a fresh file next to the kept ones.
  Prefs::SetInt("LEVEL", 1);
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 1);
}

TEST_F(PrefsTest, OneBadEntryCostsOnlyItself) {
  const char* bad_entries[] = {
      R"({"int":"x"})",
      R"({"int":99999999999})",
      R"({"int":18446744073709551615})",
      R"({"int":3.7})",
      R"({"int":1,"float":2})",
      R"({"float":1e300})",
      R"({"float":"abc"})",
      R"({"string":5})",
      R"({"bool":true})",
      R"({})",
      R"("plain")",
      R"(null)",
  };
  int n = 0;
  for (const char* entry : bad_entries) {
    SCOPED_TRACE(entry);
    ++n;
    std::string text = std::string(R"({"version":1,"prefs":{"LEVEL":{"int":5},"Junk":)") + entry +
                       R"(,"Volume":{"float":0.5},"Name":{"string":"Lumo"}}})";
    ASSERT_TRUE(Files::WriteText(Prefs::FilePath(), text));
    Prefs::SetFolder(folder());
    std::size_t since = Log::NextIndex();
    EXPECT_EQ(Prefs::GetInt("LEVEL"), 5);
    EXPECT_EQ(Prefs::GetFloat("Volume"), 0.5f);
    EXPECT_EQ(Prefs::GetString("Name"), "Lumo");
    EXPECT_FALSE(Prefs::HasKey("Junk"));
    auto entries = Log::Since(since);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_NE(entries[0].text.find("\"Junk\""), std::string::npos) << entries[0].text;
    // The file as it was is copied aside once, and stays in place until the next save.
    fs::path aside = Prefs::FilePath();
    aside += ".damaged-" + std::to_string(n);
    EXPECT_EQ(Files::ReadText(aside), text);
    EXPECT_EQ(Files::ReadText(Prefs::FilePath()), text);
    Prefs::SetFolder(folder());
    EXPECT_EQ(Prefs::GetInt("LEVEL"), 5);
    fs::path next = Prefs::FilePath();
    next += ".damaged-" + std::to_string(n + 1);
    EXPECT_FALSE(Files::Exists(next));
  }
  // A save writes only the good entries; the next load is clean.
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetFolder(folder());
  std::size_t since = Log::NextIndex();
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 5);
  EXPECT_TRUE(Log::Since(since).empty());

  // The int limits themselves still fit.
  ASSERT_TRUE(
      Files::WriteText(Prefs::FilePath(), R"({"version":1,"prefs":{"a":{"int":2147483647},"b":{"int":-2147483648}}})"));
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("a"), 2147483647);
  EXPECT_EQ(Prefs::GetInt("b"), std::numeric_limits<int>::min());
}

TEST_F(PrefsTest, SomethingElseInTheFilesPlaceIsKeptAside) {
  fs::create_directories(Prefs::FilePath());  // a folder where the file should be cannot be read
  EXPECT_FALSE(Prefs::HasKey("x"));
  EXPECT_TRUE(Log::Contains("damaged"));
  fs::path aside = Prefs::FilePath();
  aside += ".damaged-1";
  EXPECT_TRUE(fs::is_directory(aside));

  // A pipe is not waited on: the load goes on at once.
  ASSERT_EQ(mkfifo(Prefs::FilePath().c_str(), 0644), 0);
  Prefs::SetFolder(folder());
  EXPECT_FALSE(Prefs::HasKey("x"));
  aside.replace_extension(".damaged-2");
  EXPECT_TRUE(fs::is_fifo(aside));
  Prefs::SetInt("LEVEL", 1);
  EXPECT_TRUE(Prefs::Save());
}

TEST_F(PrefsTest, WriteFailureIsLoggedAndValuesStay) {
  // The data folder is a plain file: nothing can be written below it, even as root.
  fs::path blocker = folder() / "blocker";
  ASSERT_TRUE(Files::WriteText(blocker, "not a folder"));
  Prefs::SetFolder(blocker);
  Prefs::SetInt("LEVEL", 4);
  EXPECT_FALSE(Prefs::Save());
  EXPECT_TRUE(Log::Contains("Prefs: the preferences were not saved"));
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 4);
}

TEST_F(PrefsTest, InjectedFaultsLoseNothing) {
  Prefs::SetInt("LEVEL", 2);
  ASSERT_TRUE(Prefs::Save());

  // A full disk: the save fails loudly, the file keeps the old value, memory the new, the next save works.
  Prefs::SetInt("LEVEL", 3);
  Prefs::InjectFault(Prefs::Fault::WriteFails);
  EXPECT_FALSE(Prefs::Save());
  EXPECT_TRUE(Log::Contains("Prefs: the preferences were not saved"));
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 3);
  EXPECT_NE(Files::ReadText(Prefs::FilePath())->find("\"int\": 2"), std::string::npos);
  EXPECT_TRUE(Prefs::Save());
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 3);

  // A passing read error is retried: the progress is read, nothing is moved aside.
  Prefs::InjectFault(Prefs::Fault::ReadFailsOnce);
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 3);
  EXPECT_TRUE(Log::Contains("trying again"));
  EXPECT_FALSE(Log::Contains("damaged"));
  EXPECT_FALSE(Log::Contains("cannot be read"));
}

TEST_F(PrefsTest, AFolderInUseIsReadButNeverWritten) {
  Prefs::SetInt("LEVEL", 4);
  ASSERT_TRUE(Prefs::Save());
  ASSERT_TRUE(Prefs::LockFolder());
  ASSERT_TRUE(Prefs::LockFolder());  // held already
  // Another program's lock (another open file holds it just the same).
  Prefs::Reset();
  Prefs::SetFolder(folder());
  int other = open((folder() / "lumo.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(Prefs::LockFolder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 4);
  Prefs::SetInt("LEVEL", 0);
  EXPECT_FALSE(Prefs::Save());
  EXPECT_FALSE(Prefs::Save());
  EXPECT_TRUE(Log::Contains("in use by another lumo"));
  close(other);
  Prefs::Reset();
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 4);
  EXPECT_TRUE(Prefs::LockFolder());
  EXPECT_TRUE(Prefs::Save());
}

TEST_F(PrefsTest, StrayTemporaryFileNeverHidesTheRealOne) {
  Prefs::SetInt("LEVEL", 2);
  ASSERT_TRUE(Prefs::Save());
  // What a save killed after writing half its temporary file leaves behind.
  fs::path stray = Prefs::FilePath();
  stray += ".tmp-99999-0";
  ASSERT_TRUE(Files::WriteText(stray, "{\"version\":1,\"prefs\":{\"LEVEL\":{\"in"));
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 2);
  Prefs::SetInt("LEVEL", 3);
  ASSERT_TRUE(Prefs::Save());
  Prefs::SetFolder(folder());
  EXPECT_EQ(Prefs::GetInt("LEVEL"), 3);
}

// A child saves big stores over and over and is killed at some point of a save. Whenever that happens,
// the file left is one whole version: the old or the new, never a mix or a torn one.
TEST_F(PrefsTest, KilledSaverLeavesOldOrNewFile) {
  const std::string filler(200 * 1024, 'x');
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    for (int version = 1;; ++version) {
      Prefs::SetInt("version", version);
      Prefs::SetString("filler", filler + std::to_string(version));
      if (!Prefs::Save()) _exit(2);
      if (version == 2) {
        char c = 'r';
        if (write(ready[1], &c, 1) != 1) _exit(3);
      }
    }
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);  // two whole saves are done; the child is somewhere in a later one
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  Prefs::SetFolder(folder());
  int version = Prefs::GetInt("version", -1);
  EXPECT_GE(version, 2);
  EXPECT_EQ(Prefs::GetString("filler"), filler + std::to_string(version));
  EXPECT_FALSE(Log::Contains("damaged"));
}

}  // namespace
}  // namespace lumo
