// The toy search as a child plays it, through the real program and its test driver: the introduction on a
// fresh start, then a place's three toys tapped (or dragged) onto the shelf and into the album, and the
// map showing the place ticked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

using lumo::Json;

// One running headless program, asked one request at a time.
class Session {
 public:
  explicit Session(const std::filesystem::path& folder) : folder_(folder) {
    EXPECT_TRUE(process_.Start(LUMO_EXECUTABLE, lumo_test::DriveArgs(folder / "data"), folder / "stderr.txt"));
  }
  ~Session() { process_.Write("{\"cmd\":\"quit\"}\n"); }

  Json Ask(const Json& request) {
    if (!process_.Write(lumo::DumpJson(request) + "\n")) return nullptr;
    std::string line = process_.ReadLine(60);
    auto answer = lumo::ParseJson(line);
    EXPECT_TRUE(answer && (*answer)["ok"] == true) << lumo::DumpJson(request) << " -> " << line;
    return answer ? *answer : Json(nullptr);
  }
  Json Level() { return Ask({{"cmd", "level"}}); }
  Json Location() { return Ask({{"cmd", "location"}}); }
  // Lets the location's introduction play until the search begins.
  void WaitSearch(double timeout = 40) {
    for (double t = 0; t < timeout && Location()["phase"] != "search"; t += 0.5) Wait(0.5);
    EXPECT_EQ(Location()["phase"], "search");
  }
  void Wait(double seconds) { Ask({{"cmd", "wait"}, {"seconds", seconds}}); }
  void WaitScene(const char* scene, double timeout = 10) {
    Ask({{"cmd", "wait_until"}, {"scene", scene}, {"timeout", timeout}});
    EXPECT_EQ(Ask({{"cmd", "state"}})["scene"], scene);
  }
  void Tap(const Json& at) { Ask({{"cmd", "tap"}, {"at", at}}); }
  void Drag(const Json& from, const Json& to) { Ask({{"cmd", "drag"}, {"from", from}, {"to", to}, {"seconds", 0.5}}); }
  std::string Stderr() const { return process_.Stderr(); }

  // From the main menu to the place `icon` on the map.
  void ToPlace(const char* icon) {
    WaitScene("MainMenu");
    Wait(1);
    Tap(Json::array({960, 640}));  // the play button
    WaitScene("GameMenu");
    Wait(1);
    Ask({{"cmd", "tap"}, {"path", icon}});
    WaitScene("Sample");
    Wait(1);
  }

 private:
  std::filesystem::path folder_;
  lumo_test::Process process_;
};

Json Centre(const Json& rect) {
  return Json::array(
      {rect[0].get<double>() + rect[2].get<double>() / 2, rect[1].get<double>() + rect[3].get<double>() / 2});
}

class ToySearch : public lumo_test::FreshFolderTest {
 protected:
  ToySearch() : FreshFolderTest("lumo-toys") {}
};

// A toy hiding in something is freed first: a tap on the chest, the shelf, the crate, ...
void FreeIfHidden(Session& s, int i) {
  const Json hiding = s.Level()["toys"][i]["hiding"];
  if (!hiding.is_object() || hiding["armed"] != true) return;
  EXPECT_EQ(s.Level()["toys"][i]["touchable"], false) << hiding;
  s.Ask({{"cmd", "tap"}, {"path", hiding["object"]}});
  s.Wait(1.2);  // it opens, falls out or is uncovered
  const Json toy = s.Level()["toys"][i];
  EXPECT_EQ(toy["hiding"]["armed"], false) << toy;
  EXPECT_EQ(toy["touchable"], true) << toy;
}

// Taps the lit toy's picture until it is placed and the next one glows.
void FindEachToyByTapping(Session& s) {
  for (int found = 0; found < 3; ++found) {
    SCOPED_TRACE("toy " + std::to_string(found));
    Json level = s.Level();
    ASSERT_EQ(level["lit"], found) << level;
    FreeIfHidden(s, found);
    for (int tries = 0; tries < 3 && s.Level()["toys"][found]["state"] != "placed"; ++tries) {
      s.Tap(Centre(s.Level()["toys"][found]["picture"]));
      s.Wait(1.2);  // the flight
    }
    level = s.Level();
    EXPECT_EQ(level["toys"][found]["state"], "placed") << level;
    if (found < 2) {
      EXPECT_EQ(level["lit"], found + 1) << level;
    }
  }
}

TEST_F(ToySearch, AFreshStartMeetsLumoThenTheKidRoomIsFoundTapByTap) {
  Session s(dir_);
  s.ToPlace("house1Image");
  Json intro = s.Level();
  EXPECT_EQ(intro["location"], 8) << intro;
  EXPECT_EQ(intro["toys"], Json::array());
  // Lumo walks into Mama's kitchen and they speak in turn.
  Json meet = s.Location();
  EXPECT_EQ(meet["class"], "PlayAnimationsLumo") << meet;
  s.Wait(1);
  meet = s.Location();
  EXPECT_EQ(meet["phase"], "intro") << meet;
  EXPECT_EQ(meet["phrase"]["clip"], "lu-1");
  EXPECT_EQ(meet["phrase"]["playing"], true);
  s.WaitScene("GameMenu", 40);  // the introduction ends by itself
  EXPECT_EQ(s.Ask({{"cmd", "prefs"}})["prefs"]["FIRSTRUN"]["int"], 1);

  s.Wait(1);
  s.Ask({{"cmd", "tap"}, {"path", "house1Image"}});
  s.WaitScene("Sample");
  // The kid room's introduction: Lumo walks in, talks, Pip plays with his cars; a catcher takes the taps.
  s.Wait(4);
  Json room = s.Location();
  EXPECT_EQ(room["class"], "PlayAnimationsLumoChildrenRoom") << room;
  EXPECT_EQ(room["phase"], "intro");
  EXPECT_EQ(room["catcher"], true);
  EXPECT_EQ(room["phrase"]["clip"], "lu-3");
  s.WaitSearch();
  room = s.Location();
  EXPECT_EQ(room["catcher"], false) << room;
  EXPECT_EQ(room["is_peppe_play"], true);
  Json level = s.Level();
  ASSERT_EQ(level["location"], 0) << level;
  EXPECT_EQ(level["name"], "KidRoom");
  EXPECT_EQ(level["difficulty"], "tap");
  ASSERT_EQ(level["toys"].size(), 3u);
  EXPECT_EQ(level["toys"][0]["name"], "Ball");
  EXPECT_EQ(level["toys"][0]["state"], "lit");
  EXPECT_EQ(level["toys"][0]["slot"], nullptr);

  FindEachToyByTapping(s);
  level = s.Level();
  EXPECT_EQ(level["album"], true) << level;
  EXPECT_EQ(level["complete"], true);
  EXPECT_EQ(level["lit"], nullptr);
  s.Wait(2);  // the album flies in

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("album " + std::to_string(i));
    for (int tries = 0; tries < 3 && s.Level()["toys"][i]["state"] != "copied"; ++tries) {
      s.Tap(Centre(s.Level()["toys"][i]["picture"]));
      s.Wait(1.2);
    }
    EXPECT_EQ(s.Level()["toys"][i]["state"], "copied");
  }
  s.WaitScene("GameMenu", 6);  // 2.5 s after the last toy, and the fade
  Json map = s.Ask({{"cmd", "map"}});
  ASSERT_EQ(map["icons"].size(), 8u) << map;
  EXPECT_EQ(map["icons"][0]["tick"], true);
  EXPECT_EQ(map["icons"][1]["colour"], true);
  EXPECT_EQ(map["icons"][1]["tick"], false);
  EXPECT_EQ(s.Ask({{"cmd", "prefs"}})["prefs"]["LEVEL"]["int"], 1);

  // The kitchen: a tap while Lumo says "lu-17" skips to the search.
  s.Wait(1);
  s.Ask({{"cmd", "tap"}, {"path", "house2Image"}});
  s.WaitScene("Sample");
  for (int i = 0; i < 30 && s.Location()["phrase"] == nullptr; ++i) s.Wait(0.5);
  Json kitchen = s.Location();
  ASSERT_EQ(kitchen["phrase"]["clip"], "lu-17") << kitchen;
  EXPECT_EQ(kitchen["skip"], 1);
  s.Tap(Json::array({700, 500}));
  s.Wait(0.2);
  kitchen = s.Location();
  EXPECT_EQ(kitchen["phase"], "search") << kitchen;
  EXPECT_EQ(kitchen["skip"], 2);
  EXPECT_EQ(kitchen["phrase"]["playing"], false);
  EXPECT_EQ(s.Level()["lit"], 0);
}

TEST_F(ToySearch, FromTheLighthouseThroughThePaintingAndTheCelebrationToTheRestartMenu) {
  Session s(dir_);
  s.Ask({{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 7}});
  s.Ask({{"cmd", "set_pref"}, {"key", "LEVELTEMP"}, {"int", 7}});
  s.Ask({{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}});
  s.ToPlace("majakImage");
  EXPECT_EQ(s.Location()["class"], "PlayAnimationsLumoMajak");
  s.WaitSearch();
  // The shell hides in the crate: it falls out when the crate is tapped.
  Json shell = s.Level()["toys"][0];
  ASSERT_EQ(shell["name"], "Shell") << shell;
  EXPECT_EQ(shell["hiding"]["kind"], "drop");
  EXPECT_EQ(shell["hiding"]["object"], "canvas/Mayak/Crate");
  EXPECT_EQ(shell["hiding"]["armed"], true);
  s.Ask({{"cmd", "tap"}, {"path", "Lamp"}});  // the lamp lights up on the way
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("toy " + std::to_string(i));
    ASSERT_EQ(s.Level()["lit"], i);
    FreeIfHidden(s, i);
    s.Tap(Centre(s.Level()["toys"][i]["picture"]));
    s.Wait(1.2);
  }
  // The spyglass opens the keeper's dialogue; it counts as found once they have talked.
  EXPECT_EQ(s.Level()["phrase"], "lu-90");
  for (int i = 0; i < 40 && s.Level()["toys"][2]["state"] != "placed"; ++i) s.Wait(0.5);
  Json level = s.Level();
  EXPECT_EQ(level["toys"][2]["state"], "placed") << level;
  EXPECT_EQ(s.Ask({{"cmd", "prefs"}})["prefs"]["RESTART"]["int"], 1);
  s.Wait(2);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("album " + std::to_string(i));
    for (int tries = 0; tries < 3 && s.Level()["toys"][i]["state"] != "copied"; ++tries) {
      s.Tap(Centre(s.Level()["toys"][i]["picture"]));
      s.Wait(1.2);
    }
  }
  s.WaitScene("Lac", 30);  // Lumo and the keeper say goodbye first

  // The child paints the eight album pages by rubbing over the picture, row by row.
  s.Ask({{"cmd", "wait_until"}, {"interactive", true}, {"timeout", 10}});
  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    Json p = s.Ask({{"cmd", "painting"}});
    ASSERT_EQ(p["page"], page) << p;
    const double x = p["area"][0].get<double>(), y = p["area"][1].get<double>();
    const double w = p["area"][2].get<double>(), h = p["area"][3].get<double>();
    const double brush = p["brush"].get<double>();
    for (double row = y + brush / 2; row < y + h + brush / 2 && s.Ask({{"cmd", "painting"}})["complete"] != true;
         row += brush) {
      const double at = std::min(row, y + h - brush / 2);
      s.Drag(Json::array({x + 2, at}), Json::array({x + w - 2, at}));
    }
    ASSERT_EQ(s.Ask({{"cmd", "painting"}})["complete"], true);
    if (page < 8) s.Wait(2.6);
  }
  // The friends' celebration ends with their photo, then the map: every place ticked, the restart offered.
  s.WaitScene("LastScene", 10);
  s.WaitScene("GameMenu", 30);
  s.Ask({{"cmd", "wait_until"}, {"interactive", true}});
  Json map = s.Ask({{"cmd", "map"}});
  ASSERT_EQ(map["icons"].size(), 8u) << map;
  for (const Json& icon : map["icons"]) EXPECT_EQ(icon["tick"], true) << icon;
  EXPECT_EQ(map["restart_button"], true) << map;
  s.Ask({{"cmd", "tap"}, {"path", "buttonRestart"}});
  s.Ask({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(s.Ask({{"cmd", "map"}})["restart_menu"], true);
  EXPECT_EQ(s.Ask({{"cmd", "find"}, {"path", "menuRestart"}})["active_in_hierarchy"], true);
  s.Ask({{"cmd", "tap"}, {"path", "StartOver"}});
  s.Ask({{"cmd", "step"}, {"frames", 2}});
  const Json prefs = s.Ask({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["LEVEL"]["int"], 0) << prefs;
  EXPECT_EQ(prefs["WIN"]["int"], 0) << prefs;
}

TEST_F(ToySearch, InDragModeTheToolHouseToysAreDraggedOntoTheShelfAndIntoTheAlbum) {
  Session s(dir_);
  s.Ask({{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 3}});
  s.Ask({{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}});
  s.Ask({{"cmd", "difficulty"}, {"mode", "drag"}});
  s.ToPlace("sad1Image");
  s.WaitSearch();
  Json level = s.Level();
  ASSERT_EQ(level["location"], 3) << level;
  EXPECT_EQ(level["difficulty"], "drag");
  // Lumo's rectangle is the one his figure's path finds; the light answer keeps the states, drops the rects.
  Json figure = s.Ask({{"cmd", "find"}, {"path", "Lumo/CharacterAnimationLumo"}});
  ASSERT_TRUE(level["lumo"].is_array()) << level;
  EXPECT_EQ(level["lumo"], figure["rect"]);
  Json light = s.Ask({{"cmd", "level"}, {"rects", false}});
  EXPECT_FALSE(light.contains("lumo"));
  ASSERT_EQ(light["toys"].size(), level["toys"].size());
  for (std::size_t i = 0; i < light["toys"].size(); ++i) {
    EXPECT_EQ(light["toys"][i]["state"], level["toys"][i]["state"]);
    EXPECT_FALSE(light["toys"][i].contains("picture") || light["toys"][i].contains("hiding")) << light;
  }

  // A drop in the open sends the toy home again.
  const Json home = level["toys"][0]["picture"];
  s.Drag(Centre(home), Json::array({960, 700}));
  s.Wait(1.2);
  level = s.Level();
  EXPECT_EQ(level["toys"][0]["state"], "lit");
  EXPECT_EQ(level["toys"][0]["picture"], home);

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("toy " + std::to_string(i));
    ASSERT_EQ(s.Level()["lit"], i);
    FreeIfHidden(s, i);  // the truck waits in the toolbox
    level = s.Level();
    s.Drag(Centre(level["toys"][i]["picture"]), Centre(level["toys"][i]["silhouette"]));
    s.Wait(0.2);
    EXPECT_EQ(s.Level()["toys"][i]["state"], "placed");
  }
  EXPECT_EQ(s.Level()["album"], true);
  s.Wait(2);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("album " + std::to_string(i));
    level = s.Level();
    ASSERT_TRUE(level["toys"][i]["slot"].is_array()) << level;
    s.Drag(Centre(level["toys"][i]["picture"]), Centre(level["toys"][i]["slot"]));
    s.Wait(0.2);
    EXPECT_EQ(s.Level()["toys"][i]["state"], "copied");
  }
  s.WaitScene("GameMenu", 6);
  Json map = s.Ask({{"cmd", "map"}});
  ASSERT_EQ(map["icons"].size(), 8u) << map;
  EXPECT_EQ(map["icons"][3]["tick"], true);
  EXPECT_EQ(s.Ask({{"cmd", "prefs"}})["prefs"]["LEVEL"]["int"], 4);
}

TEST_F(ToySearch, TheKitchenAppleFallsOffTheShelfWhenItIsDue) {
  Session s(dir_);
  s.Ask({{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 1}});
  s.Ask({{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}});
  s.ToPlace("house2Image");
  s.WaitSearch();
  Json level = s.Level();
  ASSERT_EQ(level["name"], "Kitchen") << level;
  EXPECT_EQ(level["toys"][0]["hiding"], nullptr);
  const Json apple = level["toys"][2];
  EXPECT_EQ(apple["name"], "Apple");
  EXPECT_EQ(apple["hiding"], (Json{{"object", "canvas/Kitchen/Shelf"}, {"kind", "drop"}, {"armed", true}}));
  EXPECT_EQ(apple["touchable"], false);
  EXPECT_EQ(apple["state"], "waiting");

  FindEachToyByTapping(s);
  level = s.Level();
  EXPECT_EQ(level["album"], true) << level;
  EXPECT_EQ(level["toys"][2]["hiding"]["armed"], false);
  s.Wait(2);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("album " + std::to_string(i));
    for (int tries = 0; tries < 3 && s.Level()["toys"][i]["state"] != "copied"; ++tries) {
      s.Tap(Centre(s.Level()["toys"][i]["picture"]));
      s.Wait(1.2);
    }
    EXPECT_EQ(s.Level()["toys"][i]["state"], "copied");
  }
  s.WaitScene("GameMenu", 6);
  EXPECT_EQ(s.Ask({{"cmd", "map"}})["icons"][1]["tick"], true);
}

}  // namespace
