// The layout that visits only the layout groups gives every UI object the same screen rectangle as the
// walk over every canvas tree, through the real program: main menu, map, a location and back, read at
// rest and in the middle of the fades.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

using lumo::Json;

class LayoutTracking : public lumo_test::FreshFolderTest {
 protected:
  LayoutTracking() : FreshFolderTest("lumo-layout") {}
};

Json WaitScene(const char* scene) { return {{"cmd", "wait_until"}, {"scene", scene}, {"timeout", 10}}; }
Json Wait(double seconds) { return {{"cmd", "wait"}, {"seconds", seconds}}; }
const Json kLayout = {{"cmd", "layout"}};

TEST_F(LayoutTracking, EveryLandedSceneHasTheSameRectanglesAsTheFullWalk) {
  const std::vector<Json> script = {
      {{"cmd", "set_pref"}, {"key", "LEVEL"}, {"int", 3}},
      WaitScene("MainMenu"),
      kLayout,
      Wait(1),
      kLayout,
      {{"cmd", "tap"}, {"at", {960, 640}}},
      kLayout,
      Wait(0.2),
      kLayout,  // the play button; the fade out
      WaitScene("GameMenu"),
      kLayout,
      Wait(1),
      kLayout,
      {{"cmd", "tap"}, {"at", {1680, 450}}},
      kLayout,  // the tool house
      WaitScene("Sample"),
      kLayout,
      Wait(1),
      kLayout,
      {{"cmd", "key"}, {"key", "Escape"}},
      kLayout,
      WaitScene("GameMenu"),
      kLayout,
      Wait(1),
      kLayout,
  };
  std::filesystem::create_directories(dir_ / "listed");
  std::filesystem::create_directories(dir_ / "full");
  ::unsetenv("LUMO_FULL_LAYOUT");
  const std::vector<Json> listed = lumo_test::DriveSession(dir_ / "listed", script);
  ::setenv("LUMO_FULL_LAYOUT", "1", 1);
  const std::vector<Json> full = lumo_test::DriveSession(dir_ / "full", script);
  ::unsetenv("LUMO_FULL_LAYOUT");
  ASSERT_EQ(listed.size(), full.size());
  std::size_t compared = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    EXPECT_EQ(listed[i]["ok"], true) << i << ": " << listed[i];
    if (script[i] != kLayout) continue;
    ASSERT_TRUE(listed[i]["rects"].is_array()) << i << ": " << listed[i];
    EXPECT_FALSE(listed[i]["rects"].empty()) << i;
    EXPECT_EQ(listed[i], full[i]) << "request " << i;
    ++compared;
  }
  EXPECT_EQ(compared, 12u);
}

}  // namespace
