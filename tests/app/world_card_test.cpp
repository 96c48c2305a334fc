// The world card through the real program, the way a player reaches it: Lumo walks in, idles, talks; a tap
// makes him jump for joy with stars; the toy ball is dragged to a new place; the star button bursts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

using lumo::Json;
using lumo_test::RunResult;

// Each test is one run of the program in a fresh folder: all requests are sent up front, and the
// answers are checked after it has exited.
class WorldCardProgram : public lumo_test::FreshFolderTest {
 protected:
  WorldCardProgram() : FreshFolderTest("lumo-world-card") {}

  // Adds the scene to the usual driver arguments. The program's log goes to stderr.txt in the
  // test's folder, and a test can search it as the result's err.
  RunResult Drive(const std::vector<Json>& requests) {
    auto args = lumo_test::DriveArgs(dir_);
    args.insert(args.end(), {"--scene", "WorldCard"});
    return lumo_test::RunLumo(args, lumo_test::DriverInput(requests), dir_ / "stderr.txt");
  }
};

Json Find(const char* path) { return {{"cmd", "find"}, {"path", path}}; }
Json Wait(double seconds) { return {{"cmd", "wait"}, {"seconds", seconds}}; }
// With the default timeout of 0 the answer tells whether the text is in the log already; a larger
// one gives it that many seconds to appear.
Json Logged(const char* text, double timeout = 0) {
  return {{"cmd", "wait_until"}, {"log", text}, {"timeout", timeout}};
}

TEST_F(WorldCardProgram, LumoWalksIdlesTalksAndJumpsForJoyWhenTapped) {
  // Answers are read by their index in this list, so a request put in the middle shifts every
  // number used below. The waits add up: 0.5, 3.5, 4.5 and 6.5 seconds each fall inside a
  // different part of his routine.
  const std::vector<Json> requests = {
      Wait(0.5),                               // 0
      Find("Lumo"),                            // 1: walking in
      Wait(3.0),                               // 2: 3.5 s
      Find("Lumo"),                            // 3: standing
      Wait(1.0),                               // 4: 4.5 s
      Find("Lumo"),                            // 5: talking
      Wait(2.0),                               // 6: 6.5 s
      Find("Lumo"),                            // 7: standing again
      {{"cmd", "tap"}, {"path", "Lumo"}},      // 8
      Find("Lumo"),                            // 9: jumping
      Logged("WorldCard: event Hop", 2),       // 10
      {{"cmd", "step"}, {"frames", 2}},        // 11
      {{"cmd", "particles"}},                  // 12: the stars
      Wait(1.5),                               // 13
      Find("Lumo"),                            // 14: back to his idle
      Logged("WorldCard: complete Happy"),     // 15
      Logged("WorldCard: end SayCycle"),       // 16
      {{"cmd", "world"}},                      // 17
      {{"cmd", "find"}, {"path", "TestArm"}},  // 18
  };
  RunResult r = Drive(requests);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // One answer more than there are requests is expected; answer i still belongs to request i.
  ASSERT_EQ(r.answers.size(), requests.size() + 1) << r.out;
  const auto& a = r.answers;

  // Gives the name of the animation on track 0. The tracks are keyed by text, and an empty track
  // reads as "(none)" so that a failed check shows it.
  auto animation = [](const Json& found) { return found["animations"].value("0", std::string("(none)")); };
  EXPECT_EQ(animation(a[1]), "Walk") << a[1].dump();
  EXPECT_EQ(a[1]["skeleton"]["data"], "Skeletons/Lumo");
  EXPECT_EQ(a[1]["skeleton"]["tracks"][0]["loop"], true);
  // A larger x is further right, so x must have fallen between the first look and the one where he
  // stands.
  EXPECT_GT(a[1]["position"][0].get<double>(), a[3]["position"][0].get<double>()) << "he comes in from the right";
  EXPECT_EQ(animation(a[3]), "Idle1");
  EXPECT_EQ(animation(a[5]), "SayCycle");
  EXPECT_EQ(animation(a[7]), "Idle1");
  ASSERT_TRUE(a[7]["rect"].is_array());
  // The tap lands on his collider, which covers his drawn box.
  const Json& rect = a[7]["rect"];
  // The tap's answer reports where it landed. The rect is x, y, width and height, taken just
  // before the tap while he stood still.
  const double x = a[8]["at"][0].get<double>(), y = a[8]["at"][1].get<double>();
  EXPECT_GE(x, rect[0].get<double>());
  EXPECT_LE(x, rect[0].get<double>() + rect[2].get<double>());
  EXPECT_GE(y, rect[1].get<double>());
  EXPECT_LE(y, rect[1].get<double>() + rect[3].get<double>());
  EXPECT_EQ(animation(a[9]), "Happy");
  // The jump plays once, unlike the looping walk, which is why he can be back in his idle at
  // request 14.
  EXPECT_EQ(a[9]["skeleton"]["tracks"][0]["loop"], false);
  EXPECT_EQ(a[10]["ok"], true) << a[10].dump();
  ASSERT_EQ(a[12]["systems"].size(), 1u);
  EXPECT_EQ(a[12]["systems"][0]["path"], "Stars");
  // Two frames after the Hop event the whole burst of 20 stars is alive.
  EXPECT_EQ(a[12]["systems"][0]["count"], 20);
  EXPECT_EQ(animation(a[14]), "Idle1");
  EXPECT_EQ(a[15]["ok"], true);
  EXPECT_EQ(a[16]["ok"], true);

  // The world pass: the scenery at the back, both skeletons, the ball; the stars are gone by now.
  std::vector<std::string> skeletons;
  // Collects the skeletons in the order the world lists them, so the comparison checks order as
  // well as presence: TestArm comes before Lumo.
  for (const Json& o : a[17]["objects"])
    if (o["kind"] == "skeleton") skeletons.push_back(o["path"].get<std::string>());
  EXPECT_EQ(skeletons, (std::vector<std::string>{"TestArm", "Lumo"}));
  EXPECT_EQ(a[17]["objects"][0]["path"], "Sun");
  EXPECT_EQ(animation(a[18]), "Wave");
}

TEST_F(WorldCardProgram, TheBallIsDraggedToANewPlaceAndTheButtonBurstsStars) {
  // The drag is the only long step, half a second, so the run ends while Lumo is still on his way
  // in. That is what lets request 9 expect his walk.
  const std::vector<Json> requests = {
      {{"cmd", "step"}, {"frames", 2}},                                                           // 0
      Find("DragBox"),                                                                            // 1
      {{"cmd", "drag"}, {"from", "DragBox"}, {"to", Json::array({600, 820})}, {"seconds", 0.5}},  // 2
      Find("DragBox"),                                                                            // 3
      Logged("WorldCard: drag start"),                                                            // 4
      Logged("WorldCard: dropped at"),                                                            // 5
      {{"cmd", "tap"}, {"path", "BurstButton"}},                                                  // 6
      {{"cmd", "step"}, {"frames", 1}},                                                           // 7
      {{"cmd", "particles"}},                                                                     // 8
      Find("Lumo"),  // 9: the button is no touch on him
  };
  RunResult r = Drive(requests);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(r.answers.size(), requests.size() + 1) << r.out;
  const auto& a = r.answers;
  ASSERT_TRUE(a[1]["collider"].is_object()) << a[1].dump();
  // The ball must end within 2 pixels of the drag's target of 600, 820.
  EXPECT_NEAR(a[3]["screen"][0].get<double>(), 600, 2) << a[3].dump();
  EXPECT_NEAR(a[3]["screen"][1].get<double>(), 820, 2);
  EXPECT_EQ(a[4]["ok"], true);
  EXPECT_EQ(a[5]["ok"], true);
  // One frame after the tap the full burst of 20 is out and its system is still playing.
  EXPECT_EQ(a[8]["systems"][0]["count"], 20);
  EXPECT_EQ(a[8]["systems"][0]["playing"], true);
  EXPECT_EQ(a[9]["animations"]["0"], "Walk");
  // The walk alone shows only the last moment; the log of the whole run shows that the jump never
  // started.
  EXPECT_EQ(r.err.find("WorldCard: start Happy"), std::string::npos);
}

}  // namespace
