// The bot through the real program: a whole playthrough from a fresh folder in tap and in drag mode, the
// refused command lines, a run that cannot go on, a capped run, and two runs with one seed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/autoplay_rows.h"
#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;
using lumo_test::RunResult;

class Autoplay : public lumo_test::FreshFolderTest {
 protected:
  Autoplay() : FreshFolderTest("lumo-autoplay") {}

  // A headless bot run on the data folder `name` under the test's folder, with its report and log there.
  RunResult Play(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless",
                                     "--autoplay",
                                     "--seed",
                                     "1",
                                     "--data-dir",
                                     (dir_ / name).string(),
                                     "--autoplay-report",
                                     (dir_ / (name + ".json")).string(),
                                     "--log-file",
                                     (dir_ / (name + ".log")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return lumo_test::RunLumo(args, "", dir_ / (name + ".stderr"));
  }
  Json Report(const std::string& name) {
    auto parsed = lumo::ParseJson(lumo_test::ReadFile(dir_ / (name + ".json")));
    return parsed ? *parsed : Json(nullptr);
  }
  Json Prefs(const std::string& name) {
    auto parsed = lumo::ParseJson(lumo_test::ReadFile(dir_ / name / "prefs.json"));
    return parsed ? (*parsed)["prefs"] : Json(nullptr);
  }
};

// The eight places in map order, after the introduction.
const std::vector<std::string> kPlaces = {"KidRoom", "Kitchen", "WorkRoom", "ToolsHouse",
                                          "Garden",  "Gorod",   "Yard",     "Mayak"};

TEST_F(Autoplay, AFreshFolderIsPlayedThroughInTapAndInDragMode) {
  for (const char* mode : {"tap", "drag"}) {
    SCOPED_TRACE(mode);
    const std::string name = mode;
    RunResult r = Play(name, name == "drag" ? std::vector<std::string>{"--drag"} : std::vector<std::string>{});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    // Exactly one line: the done line.
    EXPECT_EQ(r.out.rfind("autoplay: done locations=8 game_s=", 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos);

    Json report = Report(name);
    ASSERT_TRUE(report.is_object()) << lumo_test::ReadFile(dir_ / (name + ".json"));
    EXPECT_EQ(report["result"], "done");
    EXPECT_EQ(report["mode"], mode);
    EXPECT_EQ(report["seed"], 1);
    EXPECT_EQ(report["locations_done"], 8);
    EXPECT_EQ(report["errors"], Json::array()) << report["errors"];
    EXPECT_FALSE(report.contains("stuck"));
    std::vector<std::string> visits;
    for (const Json& s : report["scenes"])
      if (s["scene"] == "Sample") visits.push_back(s["location"].is_string() ? s["location"].get<std::string>() : "?");
    std::vector<std::string> expected = {"Acquaintance"};
    expected.insert(expected.end(), kPlaces.begin(), kPlaces.end());
    EXPECT_EQ(visits, expected);
    ASSERT_EQ(report["toys"].size(), 24u) << report["toys"];
    // One toy of each place hides: the bot freed it before moving it.
    const std::map<std::string, std::pair<int, std::string>> hidden = {
        {"KidRoom", {1, "open"}}, {"Kitchen", {2, "drop"}}, {"WorkRoom", {2, "open"}}, {"ToolsHouse", {2, "open"}},
        {"Garden", {2, "slide"}}, {"Gorod", {2, "drop"}},   {"Yard", {2, "slide"}},    {"Mayak", {0, "drop"}}};
    for (const Json& toy : report["toys"]) {
      EXPECT_TRUE(toy["seconds_to_place"].is_number()) << toy;
      EXPECT_TRUE(toy["seconds_to_album"].is_number()) << toy;
      auto it = hidden.find(toy["location"].get<std::string>());
      const bool hides = it != hidden.end() && it->second.first == toy["index"];
      EXPECT_EQ(toy["hiding"], hides ? Json(it->second.second) : Json(nullptr)) << toy;
    }
    ASSERT_EQ(report["pages"].size(), 8u) << report["pages"];
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(report["pages"][i]["page"], static_cast<int>(i) + 1);
    Json prefs = Prefs(name);
    EXPECT_EQ(prefs["LEVEL"]["int"], 8) << prefs;
    EXPECT_EQ(prefs["FIRSTRUN"]["int"], 1) << prefs;
    // The lighthouse's closing dialogue ends the game: the bot paints the eight album pages, and the final
    // scene leads back to the map, which offers the restart menu, where the bot ends.
    EXPECT_EQ(prefs["WIN"]["int"], 1) << prefs;
    EXPECT_EQ(prefs["RESTART"]["int"], 1) << prefs;
    std::vector<std::string> last;
    for (const Json& s : report["scenes"]) last.push_back(s["scene"].get<std::string>());
    ASSERT_GE(last.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(last.end() - 4, last.end()),
              (std::vector<std::string>{"Sample", "Lac", "LastScene", "GameMenu"}));
  }
}

TEST_F(Autoplay, AFolderWithEveryPlaceDoneEndsAtOnceWithNothingPlayed) {
  fs::create_directories(dir_ / "done");
  lumo_test::RunLumo({"--headless", "--drive", "--data-dir", (dir_ / "done").string()},
                     "{\"cmd\":\"set_pref\",\"key\":\"LEVEL\",\"int\":8}\n"
                     "{\"cmd\":\"set_pref\",\"key\":\"FIRSTRUN\",\"int\":1}\n{\"cmd\":\"quit\"}\n",
                     dir_ / "prep.stderr");
  RunResult r = Play("done");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("autoplay: done locations=0 ", 0), 0u) << r.out;
  Json report = Report("done");
  // The menu and the map, and no place opened.
  for (const Json& s : report["scenes"]) EXPECT_NE(s["scene"], "Sample") << s;
}

TEST_F(Autoplay, RefusedCommandLinesExitTwoAndWriteNothing) {
  fs::create_directories(dir_ / "folder");
  const std::string data = (dir_ / "data").string();
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--headless", "--autoplay", "--drive"}, "--drive"},
      {{"--headless", "--autoplay-report", (dir_ / "r.json").string()}, "--autoplay"},
      {{"--headless", "--autoplay", "--autoplay-report", (dir_ / "folder").string()}, "not a regular file"},
      {{"--headless", "--autoplay", "--autoplay-report", (dir_ / "folder/").string()}, "folder"},
      {{"--headless", "--autoplay", "--autoplay-report", "/etc/passwd/report.json"}, "not a folder"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", data});
    SCOPED_TRACE(args[2]);
    RunResult r = lumo_test::RunLumo(args, "", dir_ / "stderr.txt");
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "data")) << "nothing is written before play";
    EXPECT_FALSE(fs::exists(dir_ / "r.json"));
  }
}

TEST_F(Autoplay, AGameThatCannotGoOnEndsStuckAndACapEndsAsALimit) {
  // A scene with nothing for a child to do: a minute of game time without progress.
  RunResult stuck = Play("stuck", {"--scene", "TestCard"});
  EXPECT_EQ(stuck.exit_code, 1);
  EXPECT_EQ(stuck.out.rfind("autoplay: stuck scene=TestCard phase=menu game_s=6", 0), 0u) << stuck.out;
  Json report = Report("stuck");
  EXPECT_EQ(report["result"], "stuck");
  EXPECT_EQ(report["stuck"], (Json{{"scene", "TestCard"}, {"phase", "menu"}}));

  // A cap names the phase it struck in.
  const struct {
    const char* seconds;
    const char* line;
  } moments[] = {{"1", "scene=MainMenu phase=menu game_s=1.00"},
                 {"2", "scene=GameMenu phase=map game_s=2.00"},
                 {"4", "scene=Sample phase=introduction game_s=4.00 location=Acquaintance"},
                 {"30", "scene=Sample phase=location game_s=30.00 location=KidRoom"},
                 {"47", "scene=Sample phase=album game_s=47.00 location=KidRoom toy=2"}};
  for (const auto& m : moments) {
    RunResult r = Play(std::string("at") + m.seconds, {"--seconds", m.seconds});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, std::string("autoplay: limit ") + m.line + "\n");
  }

  // Capped during the first place's search: the same line with "limit", naming the place and the toy.
  RunResult limit = Play("limit", {"--seconds", "40.5"});
  EXPECT_EQ(limit.exit_code, 1);
  EXPECT_EQ(limit.out.rfind("autoplay: limit scene=Sample phase=search game_s=40.5", 0), 0u) << limit.out;
  EXPECT_NE(limit.out.find(" location=KidRoom toy="), std::string::npos) << limit.out;
  report = Report("limit");
  EXPECT_EQ(report["result"], "limit");
  EXPECT_EQ(report["stuck"]["phase"], "search");
  EXPECT_EQ(report["locations_done"], 0);
}

// The report without what the wall clock decides.
Json WithoutWallClock(Json report) {
  report.erase("wall_seconds");
  report.erase("peak_rss_mb");
  for (Json& s : report["scenes"]) {
    s.erase("frame_ms_mean");
    s.erase("frame_ms_max");
  }
  return report;
}

// The log with the run's own folder names taken out.
std::string LogOf(const fs::path& file, const fs::path& dir) {
  std::string text = lumo_test::ReadFile(file);
  const std::string folder = dir.string();
  for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "DIR");
  for (const char* name : {"DIR/one", "DIR/two"})
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, 7, "DIR/run");
  return text;
}

TEST_F(Autoplay, TwoRunsWithOneSeedPlayTheSame) {
  RunResult one = Play("one");
  RunResult two = Play("two");
  ASSERT_EQ(one.exit_code, 0) << one.out;
  ASSERT_EQ(two.exit_code, 0) << two.out;
  const std::string a = LogOf(dir_ / "one.log", dir_), b = LogOf(dir_ / "two.log", dir_);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "the logs differ";
  EXPECT_EQ(WithoutWallClock(Report("one")), WithoutWallClock(Report("two")));
}

// Every layer row of a painting area lies under the brush on some rub row.
TEST(AutoplayRows, RubRowsCoverEveryLayerRow) {
  const struct {
    double area_y, area_h;
    int layer_h;
    double brush;
  } cases[] = {{100, 600, 512, 40}, {0, 1080, 1024, 64}, {50, 200, 1000, 7},
               {10, 300, 30, 100},  {0, 90, 90, 1},      {0, 90, 90, 0.3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.layer_h) + " rows, brush " + std::to_string(c.brush));
    std::vector<double> rows = app::RubRows(c.area_y, c.area_h, c.layer_h, c.brush);
    ASSERT_FALSE(rows.empty());
    const double radius = std::max(c.brush, 1.0) / 2;
    for (int row = 0; row < c.layer_h; ++row) {
      bool covered = false;
      for (double y : rows)
        covered = covered || std::abs(app::LayerRowOf(y, c.area_y, c.area_h, c.layer_h) - row) <= radius;
      EXPECT_TRUE(covered) << "layer row " << row;
    }
    for (double y : rows) {
      EXPECT_GE(y, c.area_y);
      EXPECT_LE(y, c.area_y + c.area_h);
    }
  }
  EXPECT_TRUE(app::RubRows(0, 0, 100, 10).empty());
  EXPECT_TRUE(app::RubRows(0, 100, 0, 10).empty());
}

}  // namespace
