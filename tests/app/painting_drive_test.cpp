// The painting game as a child plays it, through the real program and its driver: rubbing rows over the
// picture area colours each album page, and the eighth page leads to the final scene.
#include <gtest/gtest.h>

#include <string>

#include "platform/json.h"
#include "support/lumo_process.h"

namespace {

using lumo::Json;

class Session {
 public:
  explicit Session(const std::filesystem::path& folder) {
    std::vector<std::string> args = lumo_test::DriveArgs(folder / "data");
    args.insert(args.end(), {"--scene", "Lac"});
    EXPECT_TRUE(process_.Start(LUMO_EXECUTABLE, args, folder / "stderr.txt"));
  }
  ~Session() { process_.Write("{\"cmd\":\"quit\"}\n"); }

  Json Ask(const Json& request) {
    if (!process_.Write(lumo::DumpJson(request) + "\n")) return nullptr;
    std::string line = process_.ReadLine(60);
    auto answer = lumo::ParseJson(line);
    EXPECT_TRUE(answer && (*answer)["ok"] == true) << lumo::DumpJson(request) << " -> " << line;
    return answer ? *answer : Json(nullptr);
  }
  Json Painting() { return Ask({{"cmd", "painting"}}); }
  void Wait(double seconds) { Ask({{"cmd", "wait"}, {"seconds", seconds}}); }
  std::string Stderr() const { return process_.Stderr(); }

 private:
  lumo_test::Process process_;
};

class PaintingDrive : public lumo_test::FreshFolderTest {
 protected:
  PaintingDrive() : FreshFolderTest("lumo-paint") {}
};

// Rubs the area in rows a brush radius apart, each row one drag from edge to edge.
void RubThePage(Session& s) {
  Json p = s.Painting();
  ASSERT_TRUE(p["area"].is_array()) << p;
  const double x = p["area"][0].get<double>(), y = p["area"][1].get<double>();
  const double w = p["area"][2].get<double>(), h = p["area"][3].get<double>();
  const double brush = p["brush"].get<double>();
  ASSERT_GT(brush, 10);
  for (double row = y + brush / 2; row < y + h + brush / 2 && s.Painting()["complete"] != true; row += brush) {
    const double at = std::min(row, y + h - brush / 2);
    s.Ask(
        {{"cmd", "drag"}, {"from", Json::array({x + 2, at})}, {"to", Json::array({x + w - 2, at})}, {"seconds", 0.3}});
  }
}

TEST_F(PaintingDrive, RubbingEightPagesLeadsToTheFinalScene) {
  Session s(dir_);
  s.Ask({{"cmd", "wait_until"}, {"interactive", true}, {"timeout", 10}});
  s.Wait(0.5);
  Json p = s.Painting();
  EXPECT_EQ(p["page"], 1);
  EXPECT_EQ(p["active"], true);
  EXPECT_EQ(p["mode"], "easy");
  EXPECT_EQ(p["layer"], Json::array({256, 192}));
  EXPECT_EQ(p["complete"], false);
  EXPECT_DOUBLE_EQ(p["painted"].get<double>(), 0.0);
  // 9.6 x 7.2 world units on a 1920 x 1080 screen (10.8 units high).
  EXPECT_NEAR(p["area"][2].get<double>(), 960, 2);
  EXPECT_NEAR(p["area"][3].get<double>(), 720, 2);
  EXPECT_NEAR(p["brush"].get<double>(), 75, 1);
  Json find = s.Ask({{"cmd", "find"}, {"path", "PaintingArea"}});
  EXPECT_EQ(find["found"], true);

  // One short rub colours a little, not the page.
  s.Ask({{"cmd", "drag"}, {"from", "PaintingArea"}, {"to", Json::array({1200, 500})}, {"seconds", 0.3}});
  p = s.Painting();
  EXPECT_GT(p["painted"].get<double>(), 0.0);
  EXPECT_LT(p["painted"].get<double>(), 0.5);

  for (int page = 1; page <= 8; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_EQ(s.Painting()["page"], page);
    RubThePage(s);
    p = s.Painting();
    ASSERT_EQ(p["complete"], true) << p;
    EXPECT_GT(p["painted"].get<double>(), 0.95);
    if (page < 8) {
      s.Wait(2.6);
      p = s.Painting();
      EXPECT_EQ(p["page"], page + 1);
      EXPECT_EQ(p["complete"], false);
      EXPECT_DOUBLE_EQ(p["painted"].get<double>(), 0.0);
    }
  }
  Json waited = s.Ask({{"cmd", "wait_until"}, {"scene", "LastScene"}, {"timeout", 10}});
  EXPECT_GT(waited["waited"].get<double>(), 2.4);
  EXPECT_EQ(s.Ask({{"cmd", "state"}})["scene"], "LastScene");
  EXPECT_EQ(s.Stderr().find("Exception"), std::string::npos) << s.Stderr();
}

}  // namespace
