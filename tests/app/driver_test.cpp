// End to end: runs the real lumo program and talks to it through the driver protocol.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/texture.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;
using lumo_test::RunResult;

class LumoProgram : public lumo_test::FreshFolderTest {
 protected:
  LumoProgram() : FreshFolderTest("lumo-app") {}

  // Runs lumo with `args` (after the program name), feeding `input` on standard input; each run keeps its
  // own standard error file.
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return lumo_test::RunLumo(args, input, dir_ / ("stderr-" + std::to_string(runs_++) + ".txt"));
  }

  std::vector<std::string> Drive() { return lumo_test::DriveArgs(dir_); }
  std::string PrefsText() { return lumo_test::ReadFile(dir_ / "prefs.json"); }

  int runs_ = 0;
};

TEST_F(LumoProgram, StateStepQuitAnswerThreeLines) {
  RunResult r = Run(Drive(), "{\"cmd\":\"state\"}\n{\"cmd\":\"step\",\"frames\":3}\n{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.answers.size(), 3u) << r.out;
  const Json& state = r.answers[0];
  EXPECT_EQ(state["ok"], true);
  EXPECT_EQ(state["scene"], "InitScene");
  // The boot scene, then the persistent scene once the game keeps objects across scene changes.
  ASSERT_GE(state["scenes"].size(), 1u);
  EXPECT_EQ(state["scenes"][0], "InitScene");
  for (const char* field : {"frame", "time", "unscaled_time", "realtime", "time_scale", "transition"})
    EXPECT_TRUE(state.contains(field)) << field;
  EXPECT_EQ(state["transition"], false);
  EXPECT_EQ(r.answers[1]["frame"], 3);
  EXPECT_NEAR(r.answers[1]["realtime"].get<double>(), 3.0 / 60.0, 1e-9);
  EXPECT_EQ(r.answers[2]["ok"], true);
  EXPECT_NE(r.err.find("Boot: InitScene"), std::string::npos);  // the log went to stderr, not stdout
}

TEST_F(LumoProgram, DriverCommandsEndToEnd) {
  const std::string session =
      "{\"cmd\":\"find\",\"path\":\"Boot\"}\n"                                           // 0
      "{\"cmd\":\"find\",\"path\":\"Nobody/Here\"}\n"                                    // 1
      "{\"cmd\":\"tree\"}\n"                                                             // 2
      "{\"cmd\":\"key\",\"key\":\"Escape\"}\n"                                           // 3
      "{\"cmd\":\"key\",\"key\":\"Hyper\"}\n"                                            // 4
      "{\"cmd\":\"set_pref\",\"key\":\"LEVEL\",\"int\":3}\n"                             // 5
      "{\"cmd\":\"set_pref\",\"key\":\"KeloMainVolume\",\"float\":0.5}\n"                // 6
      "{\"cmd\":\"set_pref\",\"key\":\"Name\",\"string\":\"Lumo\"}\n"                    // 7
      "{\"cmd\":\"set_pref\",\"key\":\"Bad\",\"int\":1.5}\n"                             // 8
      "{\"cmd\":\"prefs\"}\n"                                                            // 9
      "this is not json\n"                                                               // 10
      "\n"                                                                               // (blank: skipped)
      "{\"cmd\":\"fly\",\"id\":7}\n"                                                     // 11
      "[1,2]\n"                                                                          // 12
      "{\"cmd\":\"log\",\"since\":0}\n"                                                  // 13
      "{\"cmd\":\"wait_until\",\"log\":\"Boot: InitScene\"}\n"                           // 14
      "{\"cmd\":\"wait_until\",\"object\":\"Boot\",\"active\":false,\"timeout\":0.1}\n"  // 15
      "{\"cmd\":\"sounds\"}\n"                                                           // 16
      "{\"cmd\":\"screenshot\"}\n"                                                       // 17: no file
      "{\"cmd\":\"app\",\"pause\":true}\n"                                               // 18
      "{\"cmd\":\"wait\",\"seconds\":0.5}\n"                                             // 19
      "{\"cmd\":\"tap\",\"at\":[10,20]}\n"                                               // 20
      "{\"cmd\":\"delete_prefs\"}\n"                                                     // 21
      "{\"cmd\":\"set_pref\",\"key\":\"LEVEL\",\"int\":4}\n"                             // 22
      "{\"cmd\":\"quit\"}\n"                                                             // 23
      "{\"cmd\":\"state\"}\n";                                                           // after quit: not read
  RunResult r = Run(Drive(), session);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.only_json);
  ASSERT_EQ(r.answers.size(), 24u) << r.out;
  const auto& a = r.answers;

  EXPECT_EQ(a[0]["found"], true);
  EXPECT_EQ(a[0]["active"], true);
  EXPECT_EQ(a[0]["active_in_hierarchy"], true);
  EXPECT_EQ(a[0]["position"], Json::array({0, 0, 0}));
  EXPECT_NE(std::find(a[0]["components"].begin(), a[0]["components"].end(), "Boot"), a[0]["components"].end());
  EXPECT_TRUE(a[0]["screen"].is_null());  // nothing draws it yet
  EXPECT_EQ(a[1]["ok"], true);
  EXPECT_EQ(a[1]["found"], false);

  ASSERT_GE(a[2]["scenes"].size(), 1u);
  EXPECT_EQ(a[2]["scenes"][0]["name"], "InitScene");
  EXPECT_EQ(a[2]["scenes"][0]["objects"][0]["name"], "Boot");
  EXPECT_TRUE(a[2]["scenes"][0]["objects"][0]["children"].is_array());

  EXPECT_EQ(a[3]["ok"], true);
  EXPECT_EQ(a[3]["frame"], 2);  // down in one frame, up in the next
  EXPECT_EQ(a[4]["ok"], false);

  for (int i : {5, 6, 7}) EXPECT_EQ(a[i]["ok"], true) << i;
  EXPECT_EQ(a[8]["ok"], false);
  // The game keeps preferences of its own (the language, ...) beside the ones set here.
  const Json set = Json::parse(R"({"LEVEL":{"int":3},"KeloMainVolume":{"float":0.5},"Name":{"string":"Lumo"}})");
  for (const auto& [key, value] : set.items()) EXPECT_EQ(a[9]["prefs"][key], value) << key;

  for (int i : {10, 11, 12}) {
    EXPECT_EQ(a[i]["ok"], false) << i;
    EXPECT_TRUE(a[i]["error"].is_string()) << i;
  }
  EXPECT_EQ(a[11]["id"], 7);

  bool boot_line = false;
  for (const auto& line : a[13]["lines"]) {
    EXPECT_TRUE(line.contains("i") && line.contains("type") && line.contains("text"));
    boot_line |= line["text"] == "Boot: InitScene";
  }
  EXPECT_TRUE(boot_line);
  EXPECT_EQ(a[13]["next"], a[13]["lines"].size());

  EXPECT_EQ(a[14]["ok"], true);
  EXPECT_EQ(a[14]["waited"], 0.0);
  EXPECT_EQ(a[15]["ok"], false);
  EXPECT_NEAR(a[15]["waited"].get<double>(), 0.1, 1.0 / 60);

  EXPECT_EQ(a[16]["sounds"], Json::array());
  EXPECT_EQ(a[17]["ok"], false);
  EXPECT_EQ(a[18]["paused"], true);
  EXPECT_EQ(a[19]["frame"].get<long long>() - a[18]["frame"].get<long long>(), 30);
  EXPECT_EQ(a[20]["pointer"], Json::array({10, 20}));
  EXPECT_EQ(a[23]["ok"], true);

  // Preferences are on disk after quit: the delete took everything before the last write.
  auto prefs = lumo::ParseJson(PrefsText());
  ASSERT_TRUE(prefs) << PrefsText();
  EXPECT_EQ((*prefs)["prefs"], Json::parse(R"({"LEVEL":{"int":4}})"));
}

TEST_F(LumoProgram, EndOfInputQuitsAndPreferencesCarryOver) {
  RunResult first = Run(Drive(), "{\"cmd\":\"set_pref\",\"key\":\"WIN\",\"int\":1}\n");
  EXPECT_EQ(first.exit_code, 0) << first.err;
  RunResult second = Run(Drive(), "{\"cmd\":\"prefs\"}\n");
  ASSERT_EQ(second.answers.size(), 1u);
  EXPECT_EQ(second.answers[0]["prefs"]["WIN"]["int"], 1);
}

TEST_F(LumoProgram, PreferenceWritesAnswerWhatReallyHappened) {
  // Integers outside int are refused, however JSON spells them (an unsigned 2^64-1 must not become -1).
  RunResult range = Run(Drive(),
                        "{\"cmd\":\"set_pref\",\"key\":\"A\",\"int\":18446744073709551615}\n"
                        "{\"cmd\":\"set_pref\",\"key\":\"B\",\"int\":2147483648}\n"
                        "{\"cmd\":\"set_pref\",\"key\":\"C\",\"int\":-2147483649}\n"
                        "{\"cmd\":\"set_pref\",\"key\":\"D\",\"int\":2147483647}\n"
                        "{\"cmd\":\"prefs\"}\n");
  ASSERT_EQ(range.answers.size(), 5u) << range.out;
  for (int i : {0, 1, 2}) EXPECT_EQ(range.answers[i]["ok"], false) << i;
  EXPECT_EQ(range.answers[3]["ok"], true);
  const Json& prefs = range.answers[4]["prefs"];
  for (const char* key : {"A", "B", "C"}) EXPECT_FALSE(prefs.contains(key)) << key;
  EXPECT_EQ(prefs["D"]["int"], 2147483647);

  // A store that cannot be written (nothing can be created in /proc, not even by root): the delete is not
  // reported as done.
  RunResult stuck = Run({"--headless", "--drive", "--data-dir", "/proc"}, "{\"cmd\":\"delete_prefs\"}\n");
  ASSERT_EQ(stuck.answers.size(), 1u) << stuck.out;
  EXPECT_EQ(stuck.answers[0]["ok"], false);
  EXPECT_TRUE(stuck.answers[0]["error"].is_string());
}

TEST_F(LumoProgram, SameSeedAndCommandsGiveTheSameAnswers) {
  const std::string session =
      "{\"cmd\":\"step\",\"frames\":10}\n{\"cmd\":\"tap\",\"at\":[5,5]}\n{\"cmd\":\"tree\"}\n"
      "{\"cmd\":\"log\"}\n{\"cmd\":\"quit\"}\n";
  // Each run starts from a fresh data folder: the first run's preferences would change the second's start.
  auto args = [&](const char* sub) {
    return std::vector<std::string>{"--headless", "--drive", "--seed", "42", "--data-dir", (dir_ / sub).string()};
  };
  RunResult one = Run(args("one"), session);
  RunResult two = Run(args("two"), session);
  ASSERT_EQ(one.answers.size(), 5u);
  EXPECT_EQ(one.out, two.out);
}

TEST_F(LumoProgram, TimedRunsExitCleanlyAndBadFlagsFail) {
  RunResult seconds = Run({"--headless", "--seconds", "2", "--data-dir", dir_.string()});
  EXPECT_EQ(seconds.exit_code, 0) << seconds.err;
  EXPECT_TRUE(fs::exists(dir_ / "prefs.json"));  // written at quit
  EXPECT_EQ(seconds.out, "");
  RunResult autoplay = Run({"--headless", "--frames", "1", "--autoplay", "--data-dir", dir_.string()});
  // The cap comes first: the bot's limit line.
  EXPECT_EQ(autoplay.exit_code, 1);
  EXPECT_EQ(autoplay.out, "autoplay: limit scene=InitScene phase=menu game_s=0.02\n");

  for (std::vector<std::string> bad : {std::vector<std::string>{"--headless", "--size", "big"},
                                       {"--headless", "--lang", "Klingon"},
                                       {"--headless", "--frames", "1", "--seconds", "1"},
                                       // Not a length of time: would otherwise end at once, as if done.
                                       {"--headless", "--seconds", "nan"},
                                       {"--headless", "--seconds", "1e300"},
                                       {"--headless", "--fps", "nan"},
                                       {"--headless", "--scene", "Nowhere"},
                                       {"--no-such-flag"}}) {
    bad.insert(bad.end(), {"--data-dir", dir_.string()});
    RunResult r = Run(bad);
    EXPECT_NE(r.exit_code, 0) << bad[1];
    EXPECT_EQ(r.out.find("Boot"), std::string::npos);
  }
}

// The test card, drawn off screen for a screenshot: its parts are where the driver's probes place them and
// have their own colours (a missing picture would show the magenta checker instead).
TEST_F(LumoProgram, TestCardScreenshotShowsItsPartsWhereTheDriverSaysTheyAre) {
  const fs::path shot = dir_ / "shots" / "card.png";
  const std::string session =
      "{\"cmd\":\"find\",\"path\":\"Lumo\"}\n"             // 0
      "{\"cmd\":\"find\",\"path\":\"TestCard/Button\"}\n"  // 1
      "{\"cmd\":\"find\",\"path\":\"TestCard/Title\"}\n"   // 2
      "{\"cmd\":\"screenshot\",\"file\":\"" +
      shot.string() +
      "\"}\n"  // 3
      "{\"cmd\":\"screenshot\",\"file\":\"" +
      (shot / "x.png").string() +
      "\"}\n"                                                                          // 4
      "{\"cmd\":\"tap\",\"path\":\"TestCard/Button\"}\n"                               // 5
      "{\"cmd\":\"wait_until\",\"log\":\"TestCard: button pressed\",\"timeout\":0}\n"  // 6
      "{\"cmd\":\"quit\"}\n";                                                          // 7
  auto args = Drive();
  args.insert(args.end(), {"--scene", "TestCard", "--size", "960x540"});
  RunResult r = Run(args, session);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.answers.size(), 8u) << r.out;
  const auto& a = r.answers;
  for (int i : {0, 1, 2}) ASSERT_TRUE(a[i]["rect"].is_array()) << i << ": " << a[i].dump();
  EXPECT_EQ(a[2]["text"], "Lumo test card");
  EXPECT_EQ(a[3], Json({{"ok", true}, {"file", shot.string()}, {"width", 960}, {"height", 540}}));
  EXPECT_EQ(a[4]["ok"], false);  // a file where a folder should be
  EXPECT_EQ(a[5]["ok"], true);
  EXPECT_EQ(a[6]["ok"], true) << r.err;

  auto frame = lumo::Texture::LoadFromFile(shot.string());
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width(), 960);
  ASSERT_EQ(frame->height(), 540);
  // Screen pixels count from the top; texture rows from the bottom.
  auto pixel = [&](double x, double y) {
    return frame->GetPixel32(static_cast<int>(x), frame->height() - 1 - static_cast<int>(y));
  };
  auto centre = [](const Json& answer) {
    return std::pair(answer["screen"][0].get<double>(), answer["screen"][1].get<double>());
  };

  const lumo::Color32 sky = pixel(4, 535);  // a corner: only the camera's background
  EXPECT_NEAR(sky.r, 140, 2);
  EXPECT_NEAR(sky.g, 209, 2);
  EXPECT_NEAR(sky.b, 250, 2);

  auto [lx, ly] = centre(a[0]);  // Lumo's middle: his tangerine body
  const lumo::Color32 lumo_colour = pixel(lx, ly);
  EXPECT_GT(lumo_colour.r, 200) << int(lumo_colour.r) << "," << int(lumo_colour.g) << "," << int(lumo_colour.b);
  EXPECT_GT(lumo_colour.g, 80);
  EXPECT_LT(lumo_colour.g, 190);
  EXPECT_LT(lumo_colour.b, 110);

  auto [bx, by] = centre(a[1]);  // the button's face is blue
  const lumo::Color32 button = pixel(bx, by);
  EXPECT_LT(button.r, 110) << int(button.r) << "," << int(button.g) << "," << int(button.b);
  EXPECT_GT(button.b, 180);
  EXPECT_GT(button.b, button.g);

  // The title's letters: dark pixels inside its rectangle, none of them in the sky beside it.
  const Json& title = a[2]["rect"];
  int dark = 0;
  for (double y = title[1].get<double>(); y < title[1].get<double>() + title[3].get<double>(); y += 1)
    for (double x = title[0].get<double>(); x < title[0].get<double>() + title[2].get<double>(); x += 1)
      dark += pixel(x, y).r < 100;
  EXPECT_GT(dark, 500);
}

TEST_F(LumoProgram, TestCardWorldIsTouchedDraggedAndListedThroughTheDriver) {
  const std::string session =
      "{\"cmd\":\"step\",\"frames\":2}\n"                                               // 0
      "{\"cmd\":\"find\",\"path\":\"Lumo\"}\n"                                          // 1
      "{\"cmd\":\"world\"}\n"                                                           // 2
      "{\"cmd\":\"particles\"}\n"                                                       // 3
      "{\"cmd\":\"tap\",\"path\":\"Lumo\"}\n"                                           // 4
      "{\"cmd\":\"particles\"}\n"                                                       // 5
      "{\"cmd\":\"world\"}\n"                                                           // 6
      "{\"cmd\":\"drag\",\"from\":\"Lumo\",\"to\":[1500,300],\"seconds\":0.5}\n"        // 7
      "{\"cmd\":\"find\",\"path\":\"Lumo\"}\n"                                          // 8
      "{\"cmd\":\"wait_until\",\"log\":\"TestCard: Lumo dropped at\",\"timeout\":0}\n"  // 9
      "{\"cmd\":\"find\",\"path\":\"Sparkles\"}\n"                                      // 10
      "{\"cmd\":\"find\",\"path\":\"TestCard/Star\"}\n"                                 // 11
      "{\"cmd\":\"quit\"}\n";
  auto args = Drive();
  args.insert(args.end(), {"--scene", "TestCard"});
  RunResult r = Run(args, session);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.answers.size(), 13u) << r.out;
  const auto& a = r.answers;

  // find: the components' states and the collider fitted to the sprite.
  const Json& lumo = a[1];
  EXPECT_EQ(lumo["component_states"][2], Json({{"type", "BoxCollider2D"}, {"enabled", true}}));
  ASSERT_TRUE(lumo["collider"].is_object()) << lumo.dump();
  EXPECT_GT(lumo["collider"]["size"][0].get<double>(), 1);
  EXPECT_EQ(lumo["collider"]["offset"], Json::array({0.0, 0.0}));

  // world: what a frame drawn now shows, back to front; the sparkles only once they live.
  ASSERT_EQ(a[2]["objects"].size(), 2u) << a[2].dump();
  const Json& sprite = a[2]["objects"][0];
  EXPECT_EQ(a[2]["objects"][1]["path"], "TestCard/Star");
  EXPECT_EQ(sprite["path"], "Lumo");
  EXPECT_EQ(sprite["kind"], "sprite");
  EXPECT_EQ(sprite["picture"], "Pictures/TestCard/Lumo");
  EXPECT_EQ(sprite["rect"], lumo["rect"]);
  EXPECT_EQ(a[3]["systems"], Json::array({{{"path", "Sparkles"}, {"playing", false}, {"count", 0}, {"max", 1000}}}));

  // A tap by path lands on the collider's centre and reaches the collider's messages.
  EXPECT_NEAR(a[4]["at"][0].get<double>(), lumo["screen"][0].get<double>(), 0.01);
  EXPECT_NEAR(a[4]["at"][1].get<double>(), lumo["screen"][1].get<double>(), 0.01);
  EXPECT_EQ(a[5]["systems"][0]["count"], 12);
  ASSERT_EQ(a[6]["objects"].size(), 3u);
  EXPECT_EQ(a[6]["objects"][2]["kind"], "particles") << "nearer z draws later";

  // A drag carries him along by the three messages and drops him under the pointer.
  const Json& moved = a[8];
  EXPECT_NEAR(moved["screen"][0].get<double>(), 1500, 2) << moved.dump();
  EXPECT_NEAR(moved["screen"][1].get<double>(), 300, 2);
  EXPECT_EQ(a[9]["ok"], true);
  EXPECT_EQ(a[10]["particles"]["max"], 1000);

  // A plain object under the canvas's object stays in the world: its rectangle is its sprite's world box at
  // (5, -3), 108 pixels per unit from the screen's centre.
  const Json& star = a[11];
  EXPECT_EQ(star["position"], Json::array({5.0, -3.0, 0.0})) << star.dump();
  EXPECT_NEAR(star["screen"][0].get<double>(), 960 + 5 * 108, 0.5);
  EXPECT_NEAR(star["screen"][1].get<double>(), 540 + 3 * 108, 0.5);
}

// Readiness and what the screen shows: a scene is active before its cover lifts, "interactive" waits for
// that; a tap answers what it landed on; relative paths; buttons answer enabled and interactable; texts.
TEST_F(LumoProgram, ReadinessTapHitsControlsAndTexts) {
  std::vector<Json> a =
      lumo_test::DriveSession(dir_, {
                                        {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 2}},  // 0
                                        {{"cmd", "wait_until"}, {"scene", "MainMenu"}},       // 1
                                        {{"cmd", "state"}},                                   // 2: still covered
                                        {{"cmd", "wait_until"}, {"interactive", true}},       // 3
                                        {{"cmd", "find"}, {"path", "Stage/PlayButton"}},      // 4: relative
                                        {{"cmd", "find"}, {"path", "Stage/Nothing"}},         // 5
                                        {{"cmd", "tap"}, {"at", {3, 3}}},                     // 6: nothing takes it
                                        {{"cmd", "tap"}, {"path", "PlayButton"}},             // 7
                                        {{"cmd", "wait_until"}, {"scene", "GameMenu"}},       // 8
                                        {{"cmd", "wait_until"}, {"interactive", true}},       // 9
                                        {{"cmd", "find"}, {"path", "house2Image"}},      // 10: the next location, open
                                        {{"cmd", "find"}, {"path", "house5Image"}},      // 11: no such icon
                                        {{"cmd", "find"}, {"path", "sad1Image"}},        // 12: not open yet
                                        {{"cmd", "tap"}, {"path", "house1Image"}},       // 13
                                        {{"cmd", "wait_until"}, {"scene", "Sample"}},    // 14
                                        {{"cmd", "wait_until"}, {"interactive", true}},  // 15
                                        {{"cmd", "texts"}},                              // 16
                                        {{"cmd", "tree"}},                               // 17
                                    });
  EXPECT_EQ(a[2]["scene"], "MainMenu");
  EXPECT_EQ(a[2]["interactive"], false) << a[2];
  EXPECT_EQ(a[3]["ok"], true);
  EXPECT_GT(a[3]["waited"].get<double>(), 0.3) << a[3];
  EXPECT_EQ(a[4]["found"], true);
  EXPECT_EQ(a[4]["name"], "PlayButton");
  EXPECT_EQ(a[4]["enabled"], true);
  EXPECT_EQ(a[4]["interactable"], true);
  EXPECT_EQ(a[5]["found"], false);
  EXPECT_EQ(a[6]["hit"], nullptr) << a[6];
  EXPECT_EQ(a[7]["hit"], "Canvas/Stage/PlayButton") << a[7];
  EXPECT_EQ(a[10]["enabled"], true) << a[10];
  EXPECT_EQ(a[11]["found"], false);
  EXPECT_EQ(a[12]["enabled"], false) << a[12];
  EXPECT_EQ(a[13]["hit"], "Canvas/Stage/house1Image") << a[13];
  ASSERT_EQ(a[15]["ok"], true) << a[15];
  // The level shows pictures only: its text listing is empty, not an error.
  EXPECT_EQ(a[16]["ok"], true) << a[16];
  EXPECT_TRUE(a[16]["texts"].is_array()) << a[16];
  EXPECT_NE(lumo::DumpJson(a[17]).find("\"interactable\":true"), std::string::npos);

  // The test card names itself in a text: path, rectangle and words.
  RunResult card = lumo_test::RunLumo(
      [&] {
        auto args = lumo_test::DriveArgs(dir_ / "card");
        args.insert(args.end(), {"--scene", "TestCard"});
        return args;
      }(),
      lumo_test::DriverInput({{{"cmd", "step"}, {"frames", 3}}, {{"cmd", "texts"}}}), dir_ / "card.txt");
  ASSERT_GE(card.answers.size(), 2u) << card.out;
  bool named = false;
  for (const Json& t : card.answers[1]["texts"])
    if (t["text"] == "Lumo test card") {
      named = true;
      EXPECT_EQ(t["path"], "TestCard/Title");
      EXPECT_EQ(t["rect"].size(), 4u);
    }
  EXPECT_TRUE(named) << card.answers[1];
}

}  // namespace
