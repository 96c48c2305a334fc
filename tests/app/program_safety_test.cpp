// End to end: the real lumo program facing bad command lines, special files, damaged preferences, a second
// copy of itself on the same data folder, quit signals, and a child switching away during start-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;
using lumo_test::RunResult;

// Starts the real program with hostile or awkward surroundings and checks exit codes, error
// output, driver answers and the files left behind. Run covers the cases where the program ends by
// itself; the tests on a shared folder and on signals hold a lumo_test::Process instead, because
// they must act while it is still running. Runs within one test share the same data folder, so a
// later run sees what an earlier one saved, and several checks depend on that order.
class LumoSafety : public lumo_test::FreshFolderTest {
 protected:
  LumoSafety() : FreshFolderTest("lumo-safety") {}

  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return lumo_test::RunLumo(args, input, Err());
  }
  // Each call gives a new name, stderr-0.txt, then stderr-1.txt, so runs in one test keep separate
  // error output. Calling it again does not lead back to an earlier file.
  fs::path Err() { return dir_ / ("stderr-" + std::to_string(runs_++) + ".txt"); }
  fs::path Data() { return dir_ / "data"; }
  std::vector<std::string> Drive() { return lumo_test::DriveArgs(Data()); }
  // Made on first use and then reused, since mkfifo fails on a path that exists. The check inside
  // is an EXPECT because a fatal assertion cannot be used in a function that returns a value.
  fs::path Pipe() {
    fs::path pipe = dir_ / "pipe";
    if (!fs::exists(pipe)) {
      EXPECT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    }
    return pipe;
  }

  int runs_ = 0;
};

TEST_F(LumoSafety, RefusedCommandLinesSayWhatWasExpected) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--fps", "abc"}, "--fps: expected a whole number 1..1000, got \"abc\""},
      {{"--fps", "0"}, "expected a whole number 1..1000"},
      {{"--frames", "-1"}, "--frames: expected a whole number of frames, 0 or more, got \"-1\""},
      {{"--seconds", "soon"}, "--seconds: expected a time in seconds"},
      {{"--seed", "-4"}, "--seed: expected a whole number 0 or more"},
      {{"--lang", "Klingon"}, "expected one of Afrikaans, Arabic"},
      {{"--log-file", (dir_ / "no/such/folder/log.txt").string()}, "--log-file: cannot write"},
      {{"--log-file", dir_.string()}, "--log-file: cannot write"},
      {{"--log-file", Pipe().string()}, "a pipe is there, not a file"},
  };
  // The base arguments limit the run to one frame, so a bad value that is wrongly accepted still
  // ends quickly instead of running on.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--frames", "1", "--data-dir", Data().string()};
    // Takes out "--frames" and "1", the elements at 1 and 2, when the case brings its own limit.
    // For "--frames -1" the line becomes --headless, --data-dir, the folder, --frames, -1.
    if (c.args[0] == "--frames" || c.args[0] == "--seconds") args.erase(args.begin() + 1, args.begin() + 3);
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Run(args);
    EXPECT_EQ(r.exit_code, 2) << c.args[0] << " " << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));

  RunResult version = Run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(version.out.rfind("lumo ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find(" build)"), std::string::npos) << version.out;
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* shown : {"--data-dir DIR", "--log-file FILE", "--audio-out FILE", "--scene NAME", "--lang NAME"})
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown;
}

TEST_F(LumoSafety, SpecialFilesAreNeverReplaced) {
  fs::path pipe = Pipe();
  RunResult shot = Run(Drive(), "{\"cmd\":\"screenshot\",\"file\":\"" + pipe.string() + "\"}\n");
  ASSERT_EQ(shot.answers.size(), 1u) << shot.out;
  EXPECT_EQ(shot.answers[0]["ok"], false);
  EXPECT_NE(shot.answers[0]["error"].get<std::string>().find("not a file"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(pipe));

  // The sound file: refused once, and the game plays on.
  RunResult sound = Run({"--headless", "--seconds", "1", "--data-dir", Data().string(), "--audio-out", pipe.string()});
  EXPECT_EQ(sound.exit_code, 0) << sound.err;
  std::size_t said = 0;
  // Stepping one past each hit counts every message once: with hits at 0 and 80, the search
  // resumes at 1 and then at 81.
  for (std::size_t at = 0; (at = sound.err.find("Audio output file", at)) != std::string::npos; ++at) ++said;
  EXPECT_EQ(said, 1u) << sound.err;
  EXPECT_TRUE(fs::is_fifo(pipe));

  // A pipe in the place of the preferences does not hang the start; it is moved aside.
  fs::remove(Data() / "prefs.json");
  // Needs the data folder that the runs above used, and the name must be free, hence the removal
  // just before.
  ASSERT_EQ(mkfifo((Data() / "prefs.json").c_str(), 0644), 0);
  RunResult prefs = Run(Drive(), "{\"cmd\":\"set_pref\",\"key\":\"LEVEL\",\"int\":2}\n");
  EXPECT_EQ(prefs.exit_code, 0) << prefs.err;
  ASSERT_EQ(prefs.answers.size(), 1u);
  EXPECT_EQ(prefs.answers[0]["ok"], true);
  // Still a pipe under its new name, so it was renamed and not copied or deleted, while a regular
  // file took its old place.
  EXPECT_TRUE(fs::is_fifo(Data() / "prefs.json.damaged-1"));
  EXPECT_TRUE(fs::is_regular_file(Data() / "prefs.json"));
}

TEST_F(LumoSafety, OneBadEntryKeepsTheProgress) {
  fs::create_directories(Data());
  // Each bad entry is wrong in its own way: text for a number, 2^32, which does not fit 32 bits, a
  // fraction, and two types at once. Good entries stand first and last, so reading must carry on
  // past the bad ones.
  const std::string text = R"({"version":1,"prefs":{"LEVEL":{"int":5},"Junk":{"int":"x"},"Big":{"int":4294967296},)"
                           R"("Half":{"int":3.7},"Both":{"int":1,"string":"1"},"WIN":{"int":1}}})";
  { std::ofstream(Data() / "prefs.json") << text; }
  RunResult r = Run(Drive(), "{\"cmd\":\"prefs\"}\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.answers.size(), 1u);
  const Json& prefs = r.answers[0]["prefs"];
  EXPECT_EQ(prefs["LEVEL"]["int"], 5);
  EXPECT_EQ(prefs["WIN"]["int"], 1);
  for (const char* key : {"Junk", "Big", "Half", "Both"}) {
    EXPECT_FALSE(prefs.contains(key)) << key;
    EXPECT_NE(r.err.find(std::string("\"") + key + "\""), std::string::npos) << key;
  }
  // The whole original text is kept aside, including the entries that were dropped.
  EXPECT_EQ(lumo_test::ReadFile(Data() / "prefs.json.damaged-1"), text);
}

TEST_F(LumoSafety, ASecondCopyOnTheSameFolderSavesNothing) {
  lumo_test::Process first;
  ASSERT_TRUE(first.Start(LUMO_EXECUTABLE, Drive(), Err()));
  ASSERT_TRUE(first.Write("{\"cmd\":\"set_pref\",\"key\":\"LEVEL\",\"int\":3}\n"));
  // Waiting for the answer makes sure the first copy is up and has taken the value before the
  // second one starts.
  ASSERT_NE(first.ReadLine(30), "");

  RunResult second = Run(Drive(), "{\"cmd\":\"prefs\"}\n{\"cmd\":\"set_pref\",\"key\":\"LEVEL\",\"int\":0}\n");
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_NE(second.err.find("is in use by another lumo; this one runs without saving"), std::string::npos)
      << second.err;
  ASSERT_EQ(second.answers.size(), 2u);
  EXPECT_EQ(second.answers[0]["prefs"]["LEVEL"]["int"], 3);  // read as usual
  EXPECT_EQ(second.answers[1]["ok"], false);

  // The first copy has to be gone before the next run, which would otherwise be a second copy
  // again. That run must find 3, not the 0 the second copy tried to store.
  ASSERT_TRUE(first.Write("{\"cmd\":\"quit\"}\n"));
  EXPECT_EQ(first.WaitFor(30), 0);
  RunResult after = Run(Drive(), "{\"cmd\":\"prefs\"}\n");
  ASSERT_EQ(after.answers.size(), 1u);
  EXPECT_EQ(after.answers[0]["prefs"]["LEVEL"]["int"], 3);
  EXPECT_EQ(after.err.find("in use"), std::string::npos);
}

TEST_F(LumoSafety, QuitSignalsEndEveryModeAsTheAppWould) {
  struct Case {
    std::vector<std::string> args;
    int signal;
  };
  const std::string data = Data().string();
  // The last case would run for 1,000,000 seconds, over eleven days, so only the signal can end it
  // in time.
  const Case cases[] = {
      {{"--headless", "--drive", "--data-dir", data}, SIGTERM},
      {{"--headless", "--drive", "--data-dir", data}, SIGINT},
      {{"--headless", "--seconds", "1000000", "--data-dir", data}, SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.signal));
    // Removed for each case, so that the file found at the end was written by this run.
    fs::remove(Data() / "prefs.json");
    lumo_test::Process child;
    ASSERT_TRUE(child.Start(LUMO_EXECUTABLE, c.args, Err()));
    // A signal that arrives before the program catches it would kill it by default, so both
    // branches wait for a sign that it is running. The second polls for at most 3000 times 10 ms,
    // about 30 s.
    if (c.args[1] == "--drive") {
      // Answered: the driver now waits for the next line, its input still open.
      ASSERT_TRUE(child.Write("{\"cmd\":\"step\",\"frames\":2}\n"));
      ASSERT_NE(child.ReadLine(30), "");
    } else {
      // Running: the start line is logged once the signals are caught.
      for (int i = 0; i < 3000 && child.Stderr().find(" fps, seed ") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(child.pid(), c.signal), 0);
    // Waits up to 20 s although 5 s is the limit, so a slow exit is told apart from one that does
    // not come.
    EXPECT_EQ(child.WaitFor(20), 0) << child.Stderr();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_TRUE(fs::exists(Data() / "prefs.json"));  // written at quit
  }
}

TEST_F(LumoSafety, AnAppPauseBeforeTheFirstSoundHoldsTheMusic) {
  // Gives -1 when no sound is in the MUSIC group, which keeps missing music apart from music held
  // at 0.
  auto music_time = [](const Json& sounds) {
    for (const Json& s : sounds["sounds"])
      if (s["group"] == "MUSIC") return s["time"].get<double>();
    return -1.0;
  };
  auto a = lumo_test::DriveSession(
      dir_, {Json{{"cmd", "app"}, {"pause", true}}, Json{{"cmd", "wait_until"}, {"scene", "MainMenu"}},
             Json{{"cmd", "wait"}, {"seconds", 1}}, Json{{"cmd", "sounds"}}, Json{{"cmd", "app"}, {"pause", false}},
             Json{{"cmd", "wait"}, {"seconds", 1}}, Json{{"cmd", "sounds"}}});
  EXPECT_EQ(a[2]["paused"], true);
  ASSERT_GE(music_time(a[3]), 0.0) << a[3];  // the menu music is there, held
  // Exactly zero after a full second of waiting: the music has not moved at all while paused.
  EXPECT_EQ(music_time(a[3]), 0.0);
  EXPECT_NEAR(music_time(a[6]), 1.0, 0.05) << "back in the foreground it plays";
}

}  // namespace
