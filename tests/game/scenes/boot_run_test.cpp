// The boot hand-over as the real program shows it, through its test driver: the first scene is reached
// within the settings' fade, the cover really darkens the screen, and the menu's music plays on its group.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/texture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lumo::Json;

class BootRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lumo-boot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs `lumo --headless --drive --data-dir <fresh>` with these requests ("quit" added) and answers the
  // parsed answers, one per request.
  std::vector<Json> Drive(const std::vector<Json>& requests) {
    std::string input;
    for (const Json& r : requests) input += lumo::DumpJson(r) + "\n";
    input += "{\"cmd\":\"quit\"}\n";
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    fs::path err_file = dir_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string data = (dir_ / "data").string();
    std::vector<std::string> args = {LUMO_EXECUTABLE, "--headless", "--drive", "--data-dir", data};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, LUMO_EXECUTABLE, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    for (std::size_t written = 0; written < input.size();) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(in[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<Json> answers;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      answers.push_back(lumo::ParseJson(text.substr(start, end - start)).value_or(Json()));
    EXPECT_EQ(answers.size(), requests.size() + 1) << text;
    answers.resize(requests.size() + 1);
    return answers;
  }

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

  fs::path dir_;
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
