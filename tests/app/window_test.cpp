// The real program in a window of a virtual X display (Xvfb): the test card's button is clicked through
// real X input events, keys toggle full screen, a resize reaches the UI, and closing the window quits as
// the app would. The program is driven through --drive on standard input while it runs in real time.
// Skipped when Xvfb or the XTest extension is not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/texture.h"
#include "support/lumo_process.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;
using desktop_test::XInput;
using lumo::Json;

// The Xvfb program, or "" when it is not installed.
std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / "Xvfb";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// A virtual X display on a free display number (Xvfb picks it and tells it through -displayfd).
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& xvfb) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {xvfb,        "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x900x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string buffer;
    std::string number = lumo_test::ReadLine(fds[0], buffer, 10);
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      lumo_test::WaitFor(pid_, 5);
    }
  }
  // ":N", or "" when the server did not come up.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

// The lumo program in a window of `display`, driven line by line.
class WindowedLumo {
 public:
  WindowedLumo(const std::string& display, const fs::path& dir, std::vector<std::string> extra = {},
               std::vector<std::string> extra_env = {}) {
    std::vector<std::string> args = {"--drive", "--scene", "TestCard", "--data-dir", dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // The test environment selects SDL's dummy drivers; this program wants the real X display.
    // Under the sanitizers, the X and D-Bus libraries SDL loads and unloads at run time leave allocations the
    // leak checker cannot even name; leaks of our own code are checked by the headless runs of the same code.
    std::vector<std::string> env_strings;
    std::string asan_options = "detect_leaks=0";
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0) continue;
      if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
        asan_options = entry.substr(13) + ":" + asan_options;
        continue;
      }
      env_strings.push_back(entry);
    }
    env_strings.push_back("DISPLAY=" + display);
    env_strings.push_back("SDL_VIDEODRIVER=x11");
    env_strings.push_back("SDL_AUDIODRIVER=dummy");
    env_strings.push_back("ASAN_OPTIONS=" + asan_options);
    env_strings.insert(env_strings.end(), extra_env.begin(), extra_env.end());
    child_.Start(LUMO_EXECUTABLE, args, dir / "stderr.txt", env_strings);
  }

  // Sends one request and reads its answer ({"ok":false} when none came within 20 s).
  Json Ask(const Json& request) {
    if (!child_.Write(lumo::DumpJson(request) + "\n")) return {{"ok", false}};
    std::string answer = child_.ReadLine(20);
    auto parsed = lumo::ParseJson(answer);
    if (!parsed || !parsed->is_object()) return {{"ok", false}, {"error", "no answer: " + answer}};
    return *parsed;
  }
  // Closes standard input and waits for the exit code.
  int Finish(double seconds = 10) {
    child_.CloseInput();
    return child_.WaitFor(seconds);
  }
  // Waits for the exit code without closing standard input (the program quits on its own).
  int ExitCode(double seconds = 10) { return child_.WaitFor(seconds); }
  std::string Stderr() const { return child_.Stderr(); }
  bool running() const { return child_.running(); }

 private:
  lumo_test::Process child_;
};

class WindowedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
#ifndef LUMO_HAVE_XTEST
    GTEST_SKIP() << "built without XTest (libxtst-dev)";
#endif
    display_ = std::make_unique<VirtualDisplay>(xvfb);
    if (display_->name().empty()) GTEST_SKIP() << "Xvfb did not start";
    x_ = XInput::Open(display_->name());
    ASSERT_TRUE(x_) << "no XTest on " << display_->name();
    dir_ = lumo_test::MakeTempFolder("lumo-desktop");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    x_.reset();
    display_.reset();
    lumo_test::RemoveFolder(dir_);
  }

  // Steps frames until `holds` answers true for the state, at most `frames` of them.
  static bool StepUntil(WindowedLumo& lumo, int frames, const std::function<bool(const Json&)>& holds) {
    for (int i = 0; i < frames; ++i) {
      Json state = lumo.Ask({{"cmd", "step"}, {"frames", 1}});
      if (holds(state)) return true;
    }
    return false;
  }

  // The test card after ten frames, drawn headless: the frame every window must show.
  fs::path HeadlessTestCard() {
    const fs::path offscreen = dir_ / "offscreen.png";
    const fs::path data = dir_ / "headless";
    fs::create_directories(data);
    auto run = lumo_test::RunLumo(
        {"--headless", "--drive", "--scene", "TestCard", "--size", "1280x720", "--data-dir", data.string()},
        "{\"cmd\":\"step\",\"frames\":10}\n{\"cmd\":\"screenshot\",\"file\":\"" + offscreen.string() + "\"}\n",
        dir_ / "headless-stderr.txt");
    EXPECT_EQ(run.exit_code, 0);
    return offscreen;
  }
  // The test card after ten frames in a window with `env` added.
  fs::path WindowedTestCard(const std::vector<std::string>& env, std::string* log) {
    WindowedLumo lumo(display_->name(), dir_, {}, env);
    EXPECT_TRUE(lumo.running());
    EXPECT_EQ(lumo.Ask({{"cmd", "step"}, {"frames", 10}})["ok"], true) << lumo.Stderr();
    const fs::path windowed = dir_ / "window.png";
    EXPECT_EQ(lumo.Ask({{"cmd", "screenshot"}, {"file", windowed.string()}})["ok"], true) << lumo.Stderr();
    EXPECT_EQ(lumo.Finish(), 0);
    if (log) *log = lumo.Stderr();
    return windowed;
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<XInput> x_;
  fs::path dir_;
};

TEST_F(WindowedProgram, RealClickPressesTheTestCardButton) {
  WindowedLumo lumo(display_->name(), dir_);
  ASSERT_TRUE(lumo.running());
  Json first = lumo.Ask({{"cmd", "step"}, {"frames", 10}});
  ASSERT_EQ(first["ok"], true) << first.dump() << lumo.Stderr();
  EXPECT_EQ(first["scene"], "TestCard");
  EXPECT_EQ(first["screen_size"], Json::array({1280, 720}));

  Json window = lumo.Ask({{"cmd", "window"}});
  EXPECT_EQ(window["headless"], false);
  EXPECT_EQ(window["width"], 1280);
  Json button = lumo.Ask({{"cmd", "find"}, {"path", "TestCard/Button"}});
  ASSERT_TRUE(button["screen"].is_array()) << button.dump();
  const int bx = static_cast<int>(button["screen"][0].get<double>());
  const int by = static_cast<int>(button["screen"][1].get<double>());

  // The log has no press yet: the driver itself never touched the button.
  Json before = lumo.Ask({{"cmd", "wait_until"}, {"log", "TestCard: button pressed"}, {"timeout", 0}});
  EXPECT_EQ(before["ok"], false);

  x_->Click(window["x"].get<int>() + bx, window["y"].get<int>() + by);
  Json pressed = lumo.Ask({{"cmd", "wait_until"}, {"log", "TestCard: button pressed"}, {"timeout", 5}});
  EXPECT_EQ(pressed["ok"], true) << pressed.dump() << lumo.Stderr();
  // The pointer is where X put it, in window pixels.
  Json state = lumo.Ask({{"cmd", "state"}});
  EXPECT_NEAR(state["pointer"][0].get<double>(), bx, 1.0);
  EXPECT_NEAR(state["pointer"][1].get<double>(), by, 1.0);

  EXPECT_EQ(lumo.Ask({{"cmd", "quit"}})["ok"], true);
  EXPECT_EQ(lumo.Finish(), 0) << lumo.Stderr();
}

TEST_F(WindowedProgram, ResizeReachesTheScreenAndF11TogglesFullScreen) {
  WindowedLumo lumo(display_->name(), dir_);
  ASSERT_TRUE(lumo.running());
  ASSERT_EQ(lumo.Ask({{"cmd", "step"}, {"frames", 5}})["ok"], true) << lumo.Stderr();

  ASSERT_TRUE(x_->Resize("lumo", 960, 540));
  EXPECT_TRUE(StepUntil(lumo, 120, [](const Json& s) {
    return s["screen_size"] == Json::array({960, 540});
  })) << lumo.Stderr();
  // The canvas scaler follows: the 256-unit button is half as big on a half-size screen.
  lumo.Ask({{"cmd", "step"}, {"frames", 2}});
  Json button = lumo.Ask({{"cmd", "find"}, {"path", "TestCard/Button"}});
  ASSERT_TRUE(button["rect"].is_array()) << button.dump();
  EXPECT_NEAR(button["rect"][2].get<double>(), 128.0, 0.5);

  x_->Tap("F11");
  EXPECT_TRUE(StepUntil(lumo, 120, [&](const Json&) {
    return lumo.Ask({{"cmd", "window"}})["fullscreen"] == true;
  })) << lumo.Stderr();
  x_->Tap("F11");
  EXPECT_TRUE(StepUntil(lumo, 120, [&](const Json&) {
    return lumo.Ask({{"cmd", "window"}})["fullscreen"] == false;
  })) << lumo.Stderr();

  EXPECT_EQ(lumo.Finish(), 0) << lumo.Stderr();
}

// The desktop or the driver changes the window's size: the scene re-fits to the new shape before its next
// frame's update.
TEST_F(WindowedProgram, AResizedWindowRefitsTheScene) {
  WindowedLumo lumo(display_->name(), dir_);
  ASSERT_TRUE(lumo.running());
  ASSERT_EQ(lumo.Ask({{"cmd", "step"}, {"frames", 5}})["ok"], true) << lumo.Stderr();
  ASSERT_TRUE(x_->Resize("lumo", 960, 720));
  EXPECT_TRUE(StepUntil(lumo, 120, [](const Json& s) {
    return s["screen_size"] == Json::array({960, 720});
  })) << lumo.Stderr();
  Json fit = lumo.Ask({{"cmd", "fit"}});
  EXPECT_EQ(fit["shape"], "4:3") << fit.dump();
  ASSERT_TRUE(fit["camera"].is_object()) << fit.dump();
  EXPECT_NEAR(fit["camera"]["view"][2].get<double>(), fit["camera"]["size"].get<double>() * 4 / 3, 1e-3);
  EXPECT_EQ(fit["safe_area"], Json::array({0, 0, 960, 720}));

  Json resized = lumo.Ask({{"cmd", "window"}, {"size", Json::array({1280, 800})}});
  EXPECT_EQ(resized["ok"], true) << resized.dump();
  EXPECT_TRUE(StepUntil(lumo, 120, [](const Json& s) {
    return s["screen_size"] == Json::array({1280, 800});
  })) << lumo.Stderr();
  EXPECT_EQ(lumo.Ask({{"cmd", "fit"}})["shape"], "16:10");
  EXPECT_EQ(lumo.Ask({{"cmd", "quit"}})["ok"], true);
  EXPECT_EQ(lumo.Finish(), 0) << lumo.Stderr();
}

TEST_F(WindowedProgram, ClosingTheWindowQuitsAndWritesThePreferences) {
  WindowedLumo lumo(display_->name(), dir_);
  ASSERT_TRUE(lumo.running());
  ASSERT_EQ(lumo.Ask({{"cmd", "step"}, {"frames", 5}})["ok"], true) << lumo.Stderr();
  // Whatever start-up wrote goes; only the quit can bring the file back.
  std::error_code ec;
  fs::remove(dir_ / "prefs.json", ec);

  ASSERT_TRUE(x_->RequestClose("lumo"));
  // Frames stop as soon as the close is seen; the driver then quits without waiting for more input.
  Json stepped = lumo.Ask({{"cmd", "step"}, {"frames", 600}});
  EXPECT_LT(stepped["frame"].get<long long>(), 300) << stepped.dump();
  EXPECT_EQ(lumo.ExitCode(), 0) << lumo.Stderr();
  EXPECT_NE(lumo.Stderr().find("[Info] Quit"), std::string::npos) << lumo.Stderr();
  EXPECT_TRUE(fs::exists(dir_ / "prefs.json"));
}

}  // namespace

namespace {

// A window gathers its quads into geometry calls; what it shows must still be what the exact off-screen
// drawing shows (up to the edge pixels the two rasterisers place differently).
TEST_F(WindowedProgram, BatchedWindowFramesShowWhatTheOffscreenOneShows) {
  // OpenGL asked for by name: the window draws its quads batched through it, whatever rasterises it.
  const fs::path windowed = WindowedTestCard({"SDL_RENDER_DRIVER=opengl"}, nullptr);
  const fs::path offscreen = HeadlessTestCard();
  auto a = lumo::Texture::LoadFromFile(windowed.string());
  auto b = lumo::Texture::LoadFromFile(offscreen.string());
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->width(), b->width());
  ASSERT_EQ(a->height(), b->height());
  const auto& pa = a->GetPixels32();
  const auto& pb = b->GetPixels32();
  std::size_t differ = 0;
  for (std::size_t i = 0; i < pa.size(); ++i) {
    const int d = std::max({std::abs(pa[i].r - pb[i].r), std::abs(pa[i].g - pb[i].g), std::abs(pa[i].b - pb[i].b)});
    if (d > 24) ++differ;
  }
  EXPECT_LT(differ, pa.size() / 50) << differ << " of " << pa.size() << " pixels differ";
}

// Xvfb's OpenGL rasterises on the processor: the window then shows frames drawn as headless, pixel for pixel.
TEST_F(WindowedProgram, AWindowOverProcessorOpenGlShowsTheHeadlessFrameExactly) {
  std::string log;
  const fs::path windowed = WindowedTestCard({}, &log);
  if (log.find("frames are drawn off screen") == std::string::npos)
    GTEST_SKIP() << "this display's OpenGL does not rasterise on the processor";
  const fs::path offscreen = HeadlessTestCard();
  auto a = lumo::Texture::LoadFromFile(windowed.string());
  auto b = lumo::Texture::LoadFromFile(offscreen.string());
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->GetPixels32() == b->GetPixels32());
}

// The bot in a window plays at normal speed with its finger drawn; capped, it ends with the limit line.
TEST(WindowedAutoplay, ACappedWindowRunEndsWithTheLimitLine) {
  std::string xvfb = FindXvfb();
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display(xvfb);
  if (display.name().empty()) GTEST_SKIP() << "Xvfb did not start";
  fs::path dir = lumo_test::MakeTempFolder("lumo-window-bot");
  ASSERT_FALSE(dir.empty());
  std::vector<std::string> env;
  std::string asan_options = "detect_leaks=0";  // the X libraries' own allocations, as above
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0) continue;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan_options = entry.substr(13) + ":" + asan_options;
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                         "ASAN_OPTIONS=" + asan_options});
  {
    lumo_test::Process lumo;
    ASSERT_TRUE(lumo.Start(LUMO_EXECUTABLE,
                           {"--autoplay", "--seconds", "20", "--seed", "1", "--data-dir", (dir / "data").string()},
                           dir / "stderr.txt", env));
    std::string out = lumo.ReadAll();
    EXPECT_EQ(lumo.Wait(), 1) << lumo.Stderr();
    EXPECT_EQ(out.rfind("autoplay: limit scene=", 0), 0u) << out;
    EXPECT_NE(out.find(" game_s=20.00"), std::string::npos) << out;
  }
  lumo_test::RemoveFolder(dir);
}

}  // namespace
