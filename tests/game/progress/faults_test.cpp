// Injected faults through the real program, the way a child meets them: every fault ends with the screen
// uncovered, the expected log line, the game still answering a tap and the progress still there. Also a
// full disk on a save, and a seeded soak of many scene changes with a fault every tenth.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;

constexpr double kCoveredWaitLimit = 10.0;  // covered_wait_time_limit of the project settings
constexpr double kFadeOut = 0.5;            // transition_duration: the cover lifts after the loader is free

Json Cmd(const char* cmd) { return {{"cmd", cmd}}; }
Json WaitScene(const char* scene) { return {{"cmd", "wait_until"}, {"scene", scene}, {"timeout", 5}}; }
Json WaitInteractive(double timeout) { return {{"cmd", "wait_until"}, {"interactive", true}, {"timeout", timeout}}; }
Json Tap(const char* path) { return {{"cmd", "tap"}, {"path", path}}; }
Json Fault(const std::string& kind) { return {{"cmd", "fault"}, {"kind", kind}}; }
Json Focus(bool focused) { return {{"cmd", "app"}, {"focus", focused}}; }
Json SetLevel(int level) { return {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", level}}; }

// An advert that never closes counts as closed 3 s after the app is back in focus.
std::vector<Json> LeaveAndComeBack() {
  return {{{"cmd", "wait"}, {"seconds", 1}}, Focus(false), {{"cmd", "wait"}, {"seconds", 2}}, Focus(true)};
}

class Faults : public lumo_test::FreshFolderTest {
 protected:
  Faults() : FreshFolderTest("lumo-faults") {}
};

TEST_F(Faults, EveryInjectedFaultEndsUncoveredAndTheGameGoesOn) {
  struct Case {
    const char* kind;
    std::vector<Json> after_tap;  // what happens while the fault holds the play button's switch
    const char* line;             // in the log once it is over
    const char* lands;            // the scene the switch ends in
  };
  const Case cases[] = {
      {"loadable_never_finishes",
       {},
       "Loadable FaultLoadableNeverFinishes did not finish within 10 seconds",
       "GameMenu"},
      {"loadable_throws", {}, "Loadable runtime_error - injected fault: the loadable fails", "GameMenu"},
      {"fade_callback_throws",
       {},
       "Service Fade Callback runtime_error - injected fault: the fade callback fails",
       "GameMenu"},
      {"scene_missing", {}, "First scene MainMenu are not found.", "MainMenu"},
      {"ad_stays_visible", LeaveAndComeBack(), "it counts as closed.", "GameMenu"},
      {"prefs_write_fails", {}, "Prefs: the preferences were not saved", "GameMenu"},
      {"prefs_read_fails_once", {}, "trying again", "GameMenu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::path folder = dir_ / c.kind;
    fs::create_directories(folder);
    std::vector<Json> requests = {SetLevel(2), WaitScene("MainMenu"), WaitInteractive(2), Fault(c.kind)};
    if (std::string(c.kind) == "prefs_write_fails")
      requests.push_back({{"cmd", "set_pref"}, {"key", "PROBE"}, {"int", 1}});
    requests.push_back(Tap("PlayButton"));
    std::size_t tap = requests.size() - 1;
    requests.insert(requests.end(), c.after_tap.begin(), c.after_tap.end());
    std::size_t over = requests.size();
    requests.push_back(WaitInteractive(kCoveredWaitLimit + 1 + kFadeOut));
    requests.push_back(Cmd("state"));
    requests.push_back({{"cmd", "wait_until"}, {"log", c.line}, {"timeout", 0}});
    // Still answering: the menu's play button, or a location on the map.
    bool on_menu = std::string(c.lands) == "MainMenu";
    requests.push_back(Tap(on_menu ? "PlayButton" : "house1Image"));
    requests.push_back(WaitScene(on_menu ? "GameMenu" : "Sample"));
    requests.push_back(Cmd("prefs"));
    std::vector<Json> a = lumo_test::DriveSession(folder, requests);

    EXPECT_EQ(a[3]["ok"], true) << a[3];
    EXPECT_EQ(a[tap]["hit"], "Canvas/Stage/PlayButton") << a[tap];
    EXPECT_EQ(a[over]["ok"], true) << a[over];
    EXPECT_LE(a[over]["waited"].get<double>(), kCoveredWaitLimit + 1 + kFadeOut) << a[over];
    EXPECT_EQ(a[over + 1]["transition"], false) << a[over + 1];
    EXPECT_EQ(a[over + 1]["scene"], c.lands) << a[over + 1];
    EXPECT_EQ(a[over + 2]["ok"], true) << c.line;
    EXPECT_NE(a[over + 3]["hit"], nullptr) << a[over + 3];
    EXPECT_EQ(a[over + 4]["ok"], true) << a[over + 4];
    EXPECT_EQ(a[over + 5]["prefs"]["LEVEL"]["int"], 2) << a[over + 5];
  }
}

// A full disk on a save: the error is answered and logged, the file on disk stays as it was, and the next
// save writes it.
TEST_F(Faults, AFailedSaveKeepsTheOldFileAndTheNextSaveWorks) {
  lumo_test::Process lumo;
  ASSERT_TRUE(lumo.Start(LUMO_EXECUTABLE, lumo_test::DriveArgs(dir_ / "data"), dir_ / "stderr.txt"));
  auto ask = [&](const Json& request) {
    EXPECT_TRUE(lumo.Write(lumo::DumpJson(request) + "\n"));
    auto answer = lumo::ParseJson(lumo.ReadLine(30));
    return answer ? *answer : Json();
  };
  ASSERT_EQ(ask(SetLevel(4))["ok"], true);
  std::string before = lumo_test::ReadFile(dir_ / "data" / "prefs.json");
  ASSERT_NE(before.find("\"LEVEL\""), std::string::npos) << before;
  ASSERT_EQ(ask(Fault("prefs_write_fails"))["ok"], true);
  Json failed = ask(SetLevel(5));
  EXPECT_EQ(failed["ok"], false) << failed;
  EXPECT_EQ(lumo_test::ReadFile(dir_ / "data" / "prefs.json"), before);
  EXPECT_FALSE(fs::exists(dir_ / "data" / "prefs.json.tmp"));
  EXPECT_EQ(ask({{"cmd", "wait_until"}, {"log", "Prefs: the preferences were not saved"}, {"timeout", 0}})["ok"], true);
  EXPECT_EQ(ask(SetLevel(6))["ok"], true);
  auto after = lumo::ParseJson(lumo_test::ReadFile(dir_ / "data" / "prefs.json"));
  ASSERT_TRUE(after) << lumo_test::ReadFile(dir_ / "data" / "prefs.json");
  EXPECT_EQ((*after)["prefs"]["LEVEL"]["int"], 6) << lumo::DumpJson(*after);
  EXPECT_EQ(ask(Cmd("quit"))["ok"], true);
  EXPECT_EQ(lumo.WaitFor(30), 0);
}

// Many scene changes, menu -> map <-> "Sample", with a seeded random fault before every tenth: none may
// crash the program or leave the screen covered, and the preferences file parses after every save. The
// map has no way back to the menu, so the run starts the program anew every thirty changes (on the same
// data folder), which is also how the menu comes round again.
TEST_F(Faults, SoakOfSceneChangesWithAFaultEveryTenth) {
  const std::vector<std::string> kinds = {"loadable_never_finishes", "loadable_throws",  "fade_callback_throws",
                                          "scene_missing",           "ad_stays_visible", "prefs_write_fails",
                                          "prefs_read_fails_once"};
  std::mt19937 random(20261224);
  const fs::path prefs = dir_ / "data" / "prefs.json";
  int switches = 0;
  for (int run = 0; run < 10 && !HasFailure(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    lumo_test::Process lumo;
    ASSERT_TRUE(lumo.Start(LUMO_EXECUTABLE, lumo_test::DriveArgs(dir_ / "data"), dir_ / "stderr.txt"));
    auto ask = [&](const Json& request) {
      if (!lumo.Write(lumo::DumpJson(request) + "\n")) return Json();
      auto answer = lumo::ParseJson(lumo.ReadLine(120));
      return answer ? *answer : Json();
    };
    // The introduction has been seen: the kid room opens as a toy search that stays until the home button.
    ASSERT_EQ(ask({{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}})["ok"], true);
    ASSERT_EQ(ask(WaitScene("MainMenu"))["ok"], true) << lumo.Stderr();
    ASSERT_EQ(ask(WaitInteractive(2))["ok"], true);
    std::string scene = "MainMenu";
    for (int i = 0; i < 30 && !HasFailure(); ++i, ++switches) {
      SCOPED_TRACE("switch " + std::to_string(switches) + " from " + scene);
      std::string kind;
      if (switches % 10 == 9) {
        kind = kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random)];
        ASSERT_EQ(ask(Fault(kind))["ok"], true) << kind;
      }
      // A save on every change; an injected full disk refuses exactly this one.
      Json saved = ask({{"cmd", "set_pref"}, {"key", "SOAK"}, {"int", switches}});
      EXPECT_EQ(saved["ok"], kind != "prefs_write_fails") << saved;
      EXPECT_TRUE(lumo::ParseJson(lumo_test::ReadFile(prefs))) << lumo_test::ReadFile(prefs);
      const char* button = scene == "MainMenu" ? "PlayButton" : scene == "GameMenu" ? "house1Image" : "MenuObj";
      std::string next = scene == "GameMenu" ? "Sample" : "GameMenu";
      Json tapped = ask(Tap(button));
      ASSERT_EQ(tapped["ok"], true) << tapped;
      if (kind == "ad_stays_visible")
        for (const Json& r : LeaveAndComeBack()) ask(r);
      Json over = ask(WaitInteractive(kCoveredWaitLimit + 1 + kFadeOut + 4));  // + the try-later message
      ASSERT_EQ(over["ok"], true) << kind << " " << over;
      Json state = ask(Cmd("state"));
      EXPECT_EQ(state["transition"], false) << state;
      if (kind == "scene_missing") next = scene;
      ASSERT_EQ(state["scene"], next) << kind << " " << state;
      scene = next;
      EXPECT_TRUE(lumo::ParseJson(lumo_test::ReadFile(prefs))) << lumo_test::ReadFile(prefs);
    }
    EXPECT_EQ(ask(Cmd("quit"))["ok"], true);
    EXPECT_EQ(lumo.WaitFor(30), 0) << lumo.Stderr();
    std::string err = lumo.Stderr();
    EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
  }
  EXPECT_EQ(switches, 300);
}

}  // namespace
