// The boot hand-over as the real program shows it, through its test driver: the first scene is reached
// within the settings' fade, the cover really darkens the screen, and the menu's music plays on its group.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/texture.h"
#include "support/lumo_process.h"

namespace {

namespace fs = std::filesystem;
using lumo::Json;

class BootRun : public lumo_test::FreshFolderTest {
 protected:
  BootRun() : FreshFolderTest("lumo-boot") {}

  // Runs `lumo --headless --drive --data-dir <fresh>` with these requests ("quit" added) and answers the
  // parsed answers, one per request.
  std::vector<Json> Drive(const std::vector<Json>& requests) { return lumo_test::DriveSession(dir_, requests); }

  Json Screenshot(const std::string& name) { return {{"cmd", "screenshot"}, {"file", (dir_ / name).string()}}; }

  // Mean brightness (0..255, the average of red, green and blue) of a screenshot; -1 when it cannot be read.
  double MeanBrightness(const std::string& name) {
    auto picture = lumo::Texture::LoadFromFile((dir_ / name).string());
    if (!picture) return -1;
    double sum = 0;
    for (int y = 0; y < picture->height(); ++y)
      for (int x = 0; x < picture->width(); ++x) {
        lumo::Color32 c = picture->GetPixel32(x, y);
        sum += (c.r + c.g + c.b) / 3.0;
      }
    return sum / (static_cast<double>(picture->width()) * picture->height());
  }
};

constexpr double kFrame = 1.0 / 60;
constexpr double kTransitionDuration = 0.5;  // the project settings' transition_duration

TEST_F(BootRun, AFreshRunReachesTheMenuWithinTheFadeAndTheTransitionIsOver) {
  std::vector<Json> a = Drive({
      {{"cmd", "wait_until"}, {"scene", "MainMenu"}, {"timeout", 5}},  // 0
      {{"cmd", "state"}},                                              // 1
  });
  ASSERT_EQ(a[0]["ok"], true) << a[0];
  // The first frame starts the hand-over, the fade-in takes the settings' duration, the load a few frames.
  EXPECT_LE(a[0]["waited"].get<double>(), kTransitionDuration + 8 * kFrame) << a[0];
  EXPECT_GE(a[0]["waited"].get<double>(), kTransitionDuration) << a[0];
  EXPECT_EQ(a[1]["scene"], "MainMenu");
  EXPECT_EQ(a[1]["transition"], false) << a[1];
}

TEST_F(BootRun, TheCoverDarkensTheScreenWhileItFades) {
  std::vector<Json> a = Drive({
      {{"cmd", "step"}, {"frames", 16}},                               // 0: half-way into the fade-in
      Screenshot("fade_in.png"),                                       // 1
      {{"cmd", "wait_until"}, {"scene", "MainMenu"}, {"timeout", 5}},  // 2
      {{"cmd", "step"}, {"frames", 10}},                               // 3: the cover lifts off the menu
      Screenshot("fade_out.png"),                                      // 4
      {{"cmd", "wait"}, {"seconds", 1}},                               // 5: the fade is over
      Screenshot("after.png"),                                         // 6
  });
  for (int i : {1, 2, 4, 6}) ASSERT_EQ(a[i]["ok"], true) << i << ": " << a[i];
  EXPECT_EQ(a[0]["transition"], true);
  double fade_in = MeanBrightness("fade_in.png");
  double fade_out = MeanBrightness("fade_out.png");
  double after = MeanBrightness("after.png");
  ASSERT_GE(fade_in, 0);
  ASSERT_GE(fade_out, 0);
  // The menu is a bright daytime scene; the cover is dark.
  EXPECT_GT(after, 100);
  EXPECT_LT(fade_in, after - 40);
  EXPECT_LT(fade_out, after - 20);
}

TEST_F(BootRun, TheMenuPlaysItsBackgroundMusicOnTheMusicGroup) {
  std::vector<Json> a = Drive({
      {{"cmd", "wait_until"}, {"scene", "MainMenu"}, {"timeout", 5}},  // 0
      {{"cmd", "wait"}, {"seconds", 1}},                               // 1
      {{"cmd", "sounds"}},                                             // 2
  });
  ASSERT_EQ(a[2]["ok"], true) << a[2];
  bool found = false;
  for (const Json& s : a[2]["sounds"])
    if (s["clip"] == "GameBackground") {
      found = true;
      EXPECT_EQ(s["group"], "MUSIC") << s;
      EXPECT_EQ(s["loop"], true) << s;
    }
  EXPECT_TRUE(found) << a[2];
}

}  // namespace
