// Every scene of the game on every screen shape, through the real program and its driver: nothing drawn
// off its aspect, nothing pressable under a notch, no screen edge without a picture; a window resized
// through the shapes; and a child's trip to a location and back with an advert due.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;

class ScreenShapes : public lumo_test::FreshFolderTest {
 protected:
  ScreenShapes() : FreshFolderTest("lumo-shapes") {}

  // Runs the program headless on a fresh data folder with `extra` arguments and these requests.
  std::vector<Json> Drive(const std::vector<std::string>& extra, const std::vector<Json>& requests) {
    std::vector<std::string> args = lumo_test::DriveArgs(dir_ / ("data" + std::to_string(++runs_)));
    args.insert(args.end(), extra.begin(), extra.end());
    lumo_test::RunResult r = lumo_test::RunLumo(args, lumo_test::DriverInput(requests), dir_ / "stderr.txt");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.answers.size(), requests.size() + 1) << r.out;
    r.answers.resize(requests.size() + 1);
    return r.answers;
  }
  int runs_ = 0;
};

Json WaitScene(const char* scene, double timeout = 5) {
  return {{"cmd", "wait_until"}, {"scene", scene}, {"timeout", timeout}};
}
Json Wait(double seconds) { return {{"cmd", "wait"}, {"seconds", seconds}}; }
Json Tap(const char* path) { return {{"cmd", "tap"}, {"path", path}}; }
const Json kFit = {{"cmd", "fit"}};

// The audit of a composed scene.
void ExpectComposed(const Json& fit, const std::string& where) {
  ASSERT_EQ(fit["ok"], true) << where << ": " << fit;
  EXPECT_EQ(fit["stretched"], Json::array()) << where;
  EXPECT_EQ(fit["outside_safe"], Json::array()) << where;
  EXPECT_EQ(fit["uncovered"], false) << where;
}

// Menu, map at level 5 and the location placeholder, as a child reaches them.
std::vector<Json> VisitEveryScene() {
  return {
      {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 5}},
      WaitScene("MainMenu"),
      Wait(1),
      kFit,  // 3
      Tap("PlayButton"),
      WaitScene("GameMenu"),
      Wait(1),
      kFit,  // 7
      Tap("sad3Image"),
      WaitScene("Sample"),
      Wait(1),
      kFit,  // 11
  };
}

TEST_F(ScreenShapes, EverySceneIsComposedOnEveryShape) {
  struct Shape {
    std::vector<std::string> args;
    const char* shape;  // the fit's shape answer ("" for none)
  };
  const Shape shapes[] = {
      {{"--size", "1280x960"}, "4:3"},
      {{"--size", "1920x1080"}, "16:9"},
      {{"--size", "2560x1080"}, ""},
      {{"--size", "2400x1080", "--safe-area", "110,0,0,50"}, ""},
  };
  for (const Shape& s : shapes) {
    std::vector<Json> answers = Drive(s.args, VisitEveryScene());
    const std::string name = s.args[1];
    for (int i : {3, 7, 11}) ExpectComposed(answers[i], name + " #" + std::to_string(i));
    if (*s.shape)
      EXPECT_EQ(answers[3]["shape"], s.shape) << name;
    else
      EXPECT_TRUE(answers[3]["shape"].is_null()) << name;
  }
  // The notch is where the command line put it.
  std::vector<Json> notch = Drive({"--size", "2400x1080", "--safe-area", "110,0,0,50"}, {kFit});
  EXPECT_EQ(notch[0]["safe_area"], Json::array({110, 0, 2290, 1030}));
}

TEST_F(ScreenShapes, OneWindowResizedThroughEveryShapeStaysComposed) {
  std::vector<Json> requests = VisitEveryScene();
  requests.resize(8);  // the map
  std::vector<Json> sizes = {Json::array({1280, 960}), Json::array({2560, 1080}), Json::array({2400, 1080}),
                             Json::array({1920, 1080})};
  requests.push_back({{"cmd", "safe_area"}, {"insets", Json::array({110, 0, 0, 50})}});
  for (const Json& size : sizes) {
    requests.push_back({{"cmd", "window"}, {"size", size}});
    requests.push_back({{"cmd", "step"}, {"frames", 2}});
    requests.push_back(kFit);
  }
  std::vector<Json> answers = Drive({}, requests);
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const Json& window = answers[9 + 3 * k];
    const Json& fit = answers[11 + 3 * k];
    EXPECT_EQ(window["width"], sizes[k][0]);
    // The notch stays an inset of the new size.
    EXPECT_EQ(window["safe_area"], Json::array({110, 0, sizes[k][0].get<int>() - 110, sizes[k][1].get<int>() - 50}));
    EXPECT_EQ(fit["size"], sizes[k]);
    ExpectComposed(fit, "resized to " + sizes[k].dump());
  }
}

// The audit is no formality: with the painted pictures gone (every picture the missing-picture checker)
// the menu reads as stretched and its edges as bare.
TEST_F(ScreenShapes, TheAuditSeesAPictureOffItsAspectAndABareEdge) {
  fs::create_directories(dir_ / "no-pictures");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("LUMO_GENERATED_ASSETS=" + (dir_ / "no-pictures").string());
  lumo_test::Process child;
  ASSERT_TRUE(child.Start(LUMO_EXECUTABLE, lumo_test::DriveArgs(dir_ / "data"), dir_ / "stderr.txt", env));
  child.Write(lumo_test::DriverInput({WaitScene("MainMenu"), Wait(1), kFit}));
  child.CloseInput();
  std::string out = child.ReadAll();
  EXPECT_EQ(child.Wait(), 0);
  std::vector<Json> answers;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (auto j = lumo::ParseJson(line)) answers.push_back(*j);
  ASSERT_EQ(answers.size(), 4u) << out;
  const Json& fit = answers[2];
  EXPECT_NE(fit["stretched"], Json::array()) << fit;
  EXPECT_EQ(fit["uncovered"], true) << fit;
}

TEST_F(ScreenShapes, BadSafeAreasAreRefused) {
  // At start: the program says what it expects and does not run.
  for (const char* bad : {"110,0,0", "a,b,c,d", "-1,0,0,0", "1000,0,1000,0", "0,600,0,600"}) {
    lumo_test::RunResult r = lumo_test::RunLumo(
        {"--headless", "--frames", "1", "--size", "1920x1080", "--safe-area", bad, "--data-dir", (dir_ / "d").string()},
        "", dir_ / "stderr.txt");
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("--safe-area: expected L,T,R,B"), std::string::npos) << bad << ": " << r.err;
  }
  // Through the driver: an error, and the safe area in force stays.
  std::vector<Json> answers =
      Drive({"--safe-area", "110,0,0,50"}, {{{"cmd", "safe_area"}, {"insets", Json::array({1, 2, 3})}},
                                            {{"cmd", "safe_area"}, {"insets", Json::array({-5, 0, 0, 0})}},
                                            {{"cmd", "safe_area"}, {"insets", Json::array({1000, 0, 1000, 0})}},
                                            {{"cmd", "window"}, {"size", Json::array({0, 1080})}},
                                            kFit,
                                            {{"cmd", "safe_area"}, {"insets", nullptr}},
                                            kFit});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(answers[i]["ok"], false) << i << ": " << answers[i];
  EXPECT_EQ(answers[4]["safe_area"], Json::array({110, 0, 1810, 1030}));
  EXPECT_EQ(answers[6]["safe_area"], Json::array({0, 0, 1920, 1080}));
}

// A child on a wide phone with a notch: menu, map, a location, back to the map with an advert due. The
// cover fills over the level, the map comes, and the cover empties again; every tap lands in the safe area.
TEST_F(ScreenShapes, AChildsTripWithAnAdvertDue) {
  std::vector<Json> answers = Drive({"--size", "2400x1080", "--safe-area", "110,0,0,50"},
                                    {
                                        {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 5}},
                                        {{"cmd", "ad_ready"}, {"interstitial", true}},  // 1
                                        WaitScene("MainMenu"),
                                        Wait(1),            // 1, 2
                                        Tap("PlayButton"),  // 3
                                        WaitScene("GameMenu"),
                                        Wait(1),           // 4, 5
                                        Tap("sad3Image"),  // 6: the next place after five done
                                        WaitScene("Sample", 5),
                                        Wait(1),                           // 7, 8
                                        kFit,                              // 9
                                        Tap("MenuObj"),                    // 10
                                        {{"cmd", "step"}, {"frames", 2}},  // 11
                                        kFit,                              // 12: covering over the level
                                        WaitScene("GameMenu"),             // 13
                                        Wait(0.3),
                                        kFit,  // 14, 15: emptying
                                        Wait(1.1),
                                        kFit,  // 16, 17: gone
                                    });
  for (std::size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i]["ok"], true) << i << ": " << answers[i];
  const Json& safe = answers[10]["safe_area"];
  for (int i : {4, 7, 11}) {
    const Json& at = answers[i]["at"];
    ASSERT_TRUE(at.is_array()) << i;
    EXPECT_GE(at[0].get<double>(), safe[0].get<double>()) << i;
    EXPECT_LE(at[1].get<double>(), safe[1].get<double>() + safe[3].get<double>()) << i;
  }
  ExpectComposed(answers[10], "the location");
  const Json& covering = answers[13]["cover"];
  EXPECT_EQ(covering["active"], true) << covering;
  EXPECT_EQ(covering["needed_hide"], true);
  EXPECT_GT(covering["fill"].get<double>(), 0);
  const Json& emptying = answers[16]["cover"];
  EXPECT_EQ(emptying["active"], true) << emptying;
  EXPECT_EQ(emptying["needed_hide"], false);
  EXPECT_LT(emptying["fill"].get<double>(), 1);
  EXPECT_GT(emptying["fill"].get<double>(), 0.5);
  const Json& gone = answers[18]["cover"];
  EXPECT_EQ(gone["active"], false) << gone;
  EXPECT_EQ(gone["fill"], 0);
  ExpectComposed(answers[18], "the map after the trip");
}

// The same phone, the whole way a child goes: into a place, every toy found and dropped into the album, and
// the level's own way back to the map with an advert due. The cover fills over the finished level, the map
// comes, the cover empties; every tap lands inside the safe area.
TEST_F(ScreenShapes, AChildFindsEveryToyAndTheCoverComesOnTheWayBack) {
  lumo_test::Process lumo;
  std::vector<std::string> args = lumo_test::DriveArgs(dir_ / "trip");
  args.insert(args.end(), {"--size", "2400x1080", "--safe-area", "110,0,0,50"});
  ASSERT_TRUE(lumo.Start(LUMO_EXECUTABLE, args, dir_ / "trip.txt"));
  auto ask = [&](const Json& request) {
    if (!lumo.Write(lumo::DumpJson(request) + "\n")) return Json();
    auto answer = lumo::ParseJson(lumo.ReadLine(120));
    return answer ? *answer : Json();
  };
  auto step = [&](int frames) { return ask({{"cmd", "step"}, {"frames", frames}}); };
  std::vector<Json> taps;
  auto tap_centre = [&](const Json& rect) {
    const double x = rect[0].get<double>() + rect[2].get<double>() / 2;
    const double y = rect[1].get<double>() + rect[3].get<double>() / 2;
    taps.push_back(ask({{"cmd", "tap"}, {"at", Json::array({x, y})}}));
  };
  auto is_rect = [](const Json& r) { return r.is_array() && r.size() == 4; };

  ASSERT_EQ(ask({{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 5}})["ok"], true);
  ASSERT_EQ(ask({{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}})["ok"], true);
  ASSERT_EQ(ask({{"cmd", "ad_ready"}, {"interstitial", true}})["ok"], true);
  ASSERT_EQ(ask(WaitScene("MainMenu"))["ok"], true) << lumo.Stderr();
  ASSERT_EQ(ask({{"cmd", "wait_until"}, {"interactive", true}})["ok"], true);
  taps.push_back(ask(Tap("PlayButton")));
  ASSERT_EQ(ask(WaitScene("GameMenu"))["ok"], true);
  ASSERT_EQ(ask({{"cmd", "wait_until"}, {"interactive", true}})["ok"], true);
  taps.push_back(ask(Tap("sad3Image")));
  ASSERT_EQ(ask(WaitScene("Sample"))["ok"], true);
  const Json safe = ask(kFit)["safe_area"];
  ASSERT_TRUE(is_rect(safe)) << safe;

  // Tap the lit toy until it is placed; with the album in, each placed toy until it is copied. A flight
  // takes about a second, so each tap is given two to land before the next.
  Json covering;
  for (int round = 0; round < 400; ++round) {
    Json state = ask({{"cmd", "state"}});
    if (state["scene"] != "Sample") break;  // the level's own way back has begun
    if (state["transition"] == true) {
      Json fit = ask(kFit);
      if (fit["cover"]["active"] == true && covering.is_null()) covering = fit["cover"];
      step(5);
      continue;
    }
    Json level = ask({{"cmd", "level"}});
    bool tapped = false;
    if (state["interactive"] == true && level["ok"] == true) {
      // The kite hides in the tree: the tree is tapped first.
      if (!level["lit"].is_null() && level["album"] != true) {
        const Json& hiding = level["toys"][level["lit"].get<std::size_t>()]["hiding"];
        if (hiding.is_object() && hiding["armed"] == true) {
          taps.push_back(ask({{"cmd", "tap"}, {"path", hiding["object"]}}));
          step(120);
          continue;
        }
      }
      for (const Json& toy : level["toys"]) {
        const bool wanted = level["album"] == true ? toy["state"] == "placed" && is_rect(toy["slot"])
                                                   : !level["lit"].is_null() && toy["index"] == level["lit"];
        if (wanted && toy["touchable"] == true && is_rect(toy["picture"])) {
          tap_centre(toy["picture"]);
          tapped = true;
          break;
        }
      }
    }
    step(tapped ? 120 : 15);
  }
  ASSERT_EQ(ask(WaitScene("GameMenu", 10))["ok"], true) << ask({{"cmd", "level"}}) << ask({{"cmd", "location"}});
  EXPECT_EQ(covering["active"], true) << "the cover fills over the finished level";
  ask(Wait(0.3));
  Json emptying = ask(kFit);
  ask(Wait(1.1));
  Json gone = ask(kFit);
  EXPECT_EQ(gone["cover"]["active"], false) << gone;
  ExpectComposed(gone, "the map after the toys were found");
  Json prefs = ask({{"cmd", "prefs"}});
  EXPECT_EQ(prefs["prefs"]["LEVEL"]["int"], 6) << prefs << " " << emptying;
  for (const Json& t : taps) {
    ASSERT_TRUE(t["at"].is_array()) << t;
    EXPECT_GE(t["at"][0].get<double>(), safe[0].get<double>()) << t;
    EXPECT_LE(t["at"][1].get<double>(), safe[1].get<double>() + safe[3].get<double>()) << t;
  }
  EXPECT_GE(taps.size(), 8u) << "two map taps and at least six toy taps";
  EXPECT_EQ(ask({{"cmd", "quit"}})["ok"], true);
  EXPECT_EQ(lumo.WaitFor(30), 0);
}

}  // namespace
