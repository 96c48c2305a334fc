// The first screens as a child meets them, through the real program and its test driver: main menu, the
// play button, the map, the auto-start into the introduction and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;

class FirstScreens : public lumo_test::FreshFolderTest {
 protected:
  FirstScreens() : FreshFolderTest("lumo-flow") {}

  // Runs `lumo --headless --drive --data-dir <fresh>` with these requests ("quit" added) and answers the
  // parsed answers, one per request.
  std::vector<Json> Drive(const std::vector<Json>& requests) { return lumo_test::DriveSession(dir_, requests); }
};

Json WaitScene(const char* scene, double timeout = 5) {
  return {{"cmd", "wait_until"}, {"scene", scene}, {"timeout", timeout}};
}

// The play button's centre on the 1920 x 1080 headless screen.
const Json kPlayButton = Json::array({960, 640});

TEST_F(FirstScreens, MenuPlayMapAutoStartIntroductionAndBack) {
  std::vector<Json> answers = Drive({
      WaitScene("MainMenu"),                      // 0
      {{"cmd", "wait"}, {"seconds", 1}},          // 1: the fade into the menu ends
      {{"cmd", "find"}, {"path", "PlayButton"}},  // 2
      {{"cmd", "tap"}, {"at", kPlayButton}},      // 3
      WaitScene("GameMenu"),                      // 4
      {{"cmd", "map"}},                           // 5
      {{"cmd", "wait"}, {"seconds", 12}},         // 6: not yet
      {{"cmd", "state"}},                         // 7
      WaitScene("Sample", 5),                     // 8: 14 s + the icon animation
      {{"cmd", "level"}},                         // 9: the introduction plays
      {{"cmd", "prefs"}},                         // 10
      WaitScene("GameMenu", 40),                  // 11: back on the map after four phrases
      {{"cmd", "prefs"}},                         // 12
  });
  for (std::size_t i = 0; i + 1 < answers.size(); ++i) EXPECT_EQ(answers[i]["ok"], true) << i << ": " << answers[i];
  EXPECT_EQ(answers[2]["found"], true);
  EXPECT_EQ(answers[2]["active_in_hierarchy"], true);
  const Json& map = answers[5];
  ASSERT_EQ(map["icons"].size(), 8u) << map;
  EXPECT_EQ(map["icons"][0]["colour"], true);  // the first location is next: colour, no tick, pulsing
  EXPECT_EQ(map["icons"][0]["tick"], false);
  EXPECT_EQ(map["icons"][0]["pulsing"], true);
  EXPECT_EQ(map["icons"][1]["pressable"], false);
  EXPECT_EQ(map["dot_lists"], Json::array());
  EXPECT_EQ(answers[7]["scene"], "GameMenu");
  EXPECT_EQ(answers[9]["location"], 8) << answers[9];
  EXPECT_EQ(answers[9]["name"], "Acquaintance");
  EXPECT_EQ(answers[9]["toys"], Json::array());
  // The first run is marked done as soon as the introduction is chosen.
  EXPECT_EQ(answers[10]["prefs"]["FIRSTRUN"]["int"], 1);
  const Json& prefs = answers[12]["prefs"];
  ASSERT_TRUE(prefs.is_object()) << answers[12];
  EXPECT_EQ(prefs["LEVEL"]["int"], 0);
  EXPECT_EQ(prefs["LEVELTEMP"]["int"], 0);
  EXPECT_EQ(prefs["FIRSTRUN"]["int"], 1);
}

TEST_F(FirstScreens, WithFiveLocationsDoneTheMapShowsThemTicked) {
  std::vector<Json> requests = {
      {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 5}},  // before the main menu reads the progress
      WaitScene("MainMenu"),
      {{"cmd", "wait"}, {"seconds", 1}},
      {{"cmd", "tap"}, {"at", kPlayButton}},
      WaitScene("GameMenu"),
      {{"cmd", "map"}},
  };
  for (int k = 1; k <= 5; ++k)
    requests.push_back({{"cmd", "find"}, {"path", "Canvas/Stage/lineDots169/DotsList" + std::to_string(k) + "/Dot1"}});
  std::vector<Json> answers = Drive(requests);
  ASSERT_EQ(answers[4]["ok"], true) << answers[4];
  const Json& map = answers[5];
  ASSERT_EQ(map["icons"].size(), 8u) << map;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("icon " + std::to_string(i));
    const Json& icon = map["icons"][i];
    EXPECT_EQ(icon["tick"], i < 5);
    EXPECT_EQ(icon["colour"], i <= 5);
    EXPECT_EQ(icon["pressable"], i <= 5);
  }
  EXPECT_EQ(map["icons"][5]["name"], "sad3Image");
  EXPECT_EQ(map["markers"], Json::array({"sad3"}));
  EXPECT_EQ(map["dot_lists"], Json::array({1, 2, 3, 4}));
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE("dots " + std::to_string(k));
    EXPECT_EQ(answers[5 + k]["found"], true);
    EXPECT_EQ(answers[5 + k]["active_in_hierarchy"], k <= 4);
  }
}

// A damaged stored level, as a player meets it after the store was spoiled: the map opens with a location
// to press, the log says what was read, and the store holds the level read.
TEST_F(FirstScreens, ADamagedStoredLevelStillOpensAMapWithALocationToPress) {
  struct Case {
    Json value;  // the set_pref value fields
    int level;
  };
  const Case cases[] = {{{{"int", 2147483647}}, 8}, {{{"int", -5}}, 0}, {{{"string", "lots"}}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Json set = {{"cmd", "set_pref"}, {"key", "LEVEL"}};
    set.update(c.value);
    std::vector<Json> answers = Drive({
        set,
        WaitScene("MainMenu"),
        {{"cmd", "wait"}, {"seconds", 1}},
        {{"cmd", "tap"}, {"at", kPlayButton}},
        WaitScene("GameMenu"),
        {{"cmd", "map"}},
        {{"cmd", "log"}, {"since", 0}},
        {{"cmd", "prefs"}},
    });
    ASSERT_EQ(answers[4]["ok"], true) << answers[4];
    const Json& map = answers[5];
    ASSERT_EQ(map["icons"].size(), 8u) << map;
    EXPECT_EQ(map["level"], c.level);
    int pressable = 0;
    for (const Json& icon : map["icons"]) pressable += icon["pressable"] == true ? 1 : 0;
    EXPECT_GT(pressable, 0) << map;
    bool logged = false;
    for (const Json& line : answers[6]["lines"])
      logged = logged || line["text"].get<std::string>().find("\"LEVEL\" holds") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(answers[7]["prefs"]["LEVEL"]["int"], c.level);
  }
}

}  // namespace
