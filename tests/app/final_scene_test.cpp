// The final celebration through the real program, as a child meets it after the lighthouse: the friends'
// photo, then the map with every place ticked and the restart button, and the restart menu starting over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

using lumo::Json;

// Plays a scripted session in the real program and judges it by the driver's answers. The first
// test walks from the main menu to the final scene and back to the map through DriveSession, then
// reads the answers by the position of their command in the script. The second starts straight in
// the final scene through RunLumo, because it needs an extra argument and the error output as
// well. Both skip when the build refuses the development feature they lean on, and they find that
// out only after the session has run.
class FinalScene : public lumo_test::FreshFolderTest {
 protected:
  FinalScene() : FreshFolderTest("lumo-final") {}
};

// The trailing numbers in the script are the indices used on the answers below, so a command added
// or removed in the middle shifts every later check.
TEST_F(FinalScene, AfterThePhotoTheMapIsAllTickedAndTheRestartMenuStartsOver) {
  // The progress the lighthouse leaves: every place done, the win and the restart offer stored. The map's
  // developer panel (a development build) opens the final scene the way the lighthouse hands over to it.
  std::vector<Json> a = lumo_test::DriveSession(
      dir_, {
                {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 8}},                             // 0
                {{"cmd", "set_pref"}, {"key", "LEVELTEMP"}, {"int", 7}},                         // 1
                {{"cmd", "set_pref"}, {"key", "FIRSTRUN"}, {"int", 1}},                          // 2
                {{"cmd", "set_pref"}, {"key", "WIN"}, {"int", 1}},                               // 3
                {{"cmd", "set_pref"}, {"key", "RESTART"}, {"int", 1}},                           // 4
                {{"cmd", "wait_until"}, {"scene", "MainMenu"}},                                  // 5
                {{"cmd", "wait_until"}, {"interactive", true}},                                  // 6
                {{"cmd", "tap"}, {"path", "PlayButton"}},                                        // 7
                {{"cmd", "wait_until"}, {"scene", "GameMenu"}},                                  // 8
                {{"cmd", "wait_until"}, {"interactive", true}},                                  // 9
                {{"cmd", "key"}, {"key", "M"}},                                                  // 10
                {{"cmd", "find"}, {"path", "GoToLastScene"}},                                    // 11
                {{"cmd", "tap"}, {"path", "GoToLastScene"}},                                     // 12
                {{"cmd", "wait_until"}, {"scene", "LastScene"}},                                 // 13
                {{"cmd", "wait_until"}, {"interactive", true}},                                  // 14
                {{"cmd", "find"}, {"path", "CharacterAnimationRacconBoy"}},                      // 15
                {{"cmd", "find"}, {"path", "foto"}},                                             // 16
                {{"cmd", "wait_until"}, {"object", "foto"}, {"active", true}, {"timeout", 20}},  // 17
                {{"cmd", "find"}, {"path", "m_Flashlight"}},                                     // 18
                {{"cmd", "wait_until"}, {"scene", "GameMenu"}, {"timeout", 10}},                 // 19
                {{"cmd", "wait_until"}, {"interactive", true}},                                  // 20
                {{"cmd", "map"}},                                                                // 21
                {{"cmd", "tap"}, {"path", "buttonRestart"}},                                     // 22
                {{"cmd", "step"}, {"frames", 2}},                                                // 23
                {{"cmd", "map"}},                                                                // 24
                {{"cmd", "tap"}, {"path", "StartOver"}},                                         // 25
                {{"cmd", "step"}, {"frames", 2}},                                                // 26
                {{"cmd", "prefs"}},                                                              // 27
                {{"cmd", "log"}, {"since", 0}},                                                  // 28
            });
  // Answer 11 is the search for the panel's button, made before the tap. This check has to stand
  // ahead of the others: without the panel the final scene is not opened, and the waits after it
  // would fail for the wrong reason.
  if (a[11]["active_in_hierarchy"] != true) GTEST_SKIP() << "the map's developer panel needs a development build";
  ASSERT_EQ(a[13]["ok"], true) << a[13];
  EXPECT_EQ(a[15]["found"], true);
  // Finding the object is not enough; its skeleton must be valid and the expected animation must
  // be playing on it.
  EXPECT_EQ(a[15]["skeleton"]["valid"], true) << a[15];
  EXPECT_EQ(a[15]["animations"]["0"], "RaccoonAnimation") << a[15];
  // Asked as soon as the scene is interactive. Together with the successful wait in answer 17 it
  // shows that the photo appears during the scene rather than being there from the start.
  EXPECT_EQ(a[16]["active"], false) << "the photo waits for the flash";
  ASSERT_EQ(a[17]["ok"], true) << a[17];
  // "Say cheese!" comes at 10 s; the photo follows the flash.
  EXPECT_GT(a[17]["waited"].get<double>(), 9.5) << a[17];
  EXPECT_EQ(a[18]["found"], true);
  // The limit of 3 s below is looser than the expected second, but well inside the script's own 10
  // s timeout, so a late map fails here even though the wait succeeded.
  ASSERT_EQ(a[19]["ok"], true) << a[19];
  EXPECT_LT(a[19]["waited"].get<double>(), 3) << "the map opens a second after the photo";

  const Json& map = a[21];
  ASSERT_EQ(map["ok"], true) << map;
  EXPECT_EQ(map["level"], 8);
  EXPECT_EQ(map["win"], true) << map;
  // The count is asserted first because the loop over the icons would pass on an empty list.
  ASSERT_EQ(map["icons"].size(), 8u) << map;
  for (const Json& icon : map["icons"]) EXPECT_EQ(icon["tick"], true) << icon;
  EXPECT_EQ(map["restart_button"], true) << map;
  // False here and true in answer 24, two frames after the tap on buttonRestart, so it is the tap
  // that opens the menu.
  EXPECT_EQ(map["restart_menu"], false);
  EXPECT_EQ(a[24]["restart_menu"], true) << a[24];

  const Json& prefs = a[27]["prefs"];
  // The script stored 8 for LEVEL and 1 for WIN, so a zero in each can only come from starting
  // over.
  EXPECT_EQ(prefs["LEVEL"]["int"], 0) << prefs;
  EXPECT_EQ(prefs["WIN"]["int"], 0) << prefs;
  bool onEnd = false;
  for (const Json& line : a[28]["lines"]) {
    // This must equal the whole text of some line, while the check below rejects a line that has
    // "without" anywhere in it.
    onEnd = onEnd || line["text"] == "OnEnd";
    EXPECT_EQ(line["text"].get<std::string>().find("without"), std::string::npos) << line;
  }
  EXPECT_TRUE(onEnd);
}

// A way to the map that fails behind the cover leaves the celebration standing: it asks again and the child
// still lands on the map.
TEST_F(FinalScene, AChangeToTheMapThatFailsIsAskedAgain) {
  auto args = lumo_test::DriveArgs(dir_ / "data");
  args.insert(args.end(), {"--scene", "LastScene"});
  // The fault is set after 9 s, ahead of the photo at about 10 s and the change to the map a
  // second later, so it is in place when the map is first asked for.
  lumo_test::RunResult r =
      lumo_test::RunLumo(args,
                         lumo_test::DriverInput({
                             {{"cmd", "wait"}, {"seconds", 9}},
                             {{"cmd", "fault"}, {"kind", "scene_missing"}},
                             {{"cmd", "wait_until"}, {"log", "the current scene stays"}, {"timeout", 10}},
                             {{"cmd", "wait_until"}, {"scene", "GameMenu"}, {"timeout", 10}},
                         }),
                         dir_ / "stderr.txt");
  // One answer more than the four commands listed. A program that stopped early gives fewer, and
  // the indexing below must not go on then.
  ASSERT_EQ(r.answers.size(), 5u) << r.out;
  if (r.answers[1]["ok"] != true) GTEST_SKIP() << "faults need a development build";
  EXPECT_EQ(r.answers[2]["ok"], true) << r.answers[2];
  EXPECT_EQ(r.answers[3]["ok"], true) << r.answers[3];
  // Reaching the map alone would also pass if the first change had worked; this line shows that it
  // came from a second request.
  EXPECT_NE(r.err.find("LastScene: the map did not open; asking again"), std::string::npos);
}

}  // namespace
