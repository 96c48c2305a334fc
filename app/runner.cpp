#include "app/runner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "app/autoplay.h"
#include "app/driver.h"
#include "app/fit_probe.h"
#include "app/window_backend.h"
#include "app/world_probes.h"
#include "framework/audio/audio_runtime.h"
#include "framework/localization/init_localization.h"
#include "game/boot/game.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace app {
namespace {

volatile std::sig_atomic_t g_signalled = 0;
// Wakes a wait for input: a signal that came just before the wait began is still seen.
int g_signal_pipe[2] = {-1, -1};

void OnSignal(int) {
  g_signalled = 1;
  int saved = errno;
  if (g_signal_pipe[1] >= 0) {
    ssize_t n = ::write(g_signal_pipe[1], "q", 1);
    (void)n;  // a full pipe already holds a wake-up
  }
  errno = saved;
}

void CatchQuitSignals() {
  if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocking call returns, and the frame loop sees the quit
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

class HeadlessBackend final : public FrameBackend {};

std::optional<std::array<double, 4>> UiScreenRect(const lumo::GameObject& object) {
  // An object without a rectangle under a canvas (a level's puzzle) is a world object.
  if (!object.rectTransform()) return std::nullopt;
  auto rect = lumo::ScreenRectOf(&object);
  if (!rect) return std::nullopt;
  return std::array<double, 4>{rect->x, rect->y, rect->width, rect->height};
}

}  // namespace

Runner::Runner(Options options) : options_(std::move(options)) {}

Runner::~Runner() {
  lumo::DriverProbes::RemoveCommand("screenshot");
  lumo::DriverProbes::RemoveCommand("window");
  lumo::DriverProbes::RemoveCommand("layout");
  lumo::DriverProbes::RemoveCommand("fit");
  lumo::DriverProbes::RemoveCommand("safe_area");
  // The drawing goes before the engine it hooks into.
  backend_.reset();
  render_.reset();
  if (answers_) std::fclose(answers_);
}

bool Runner::Start() {
  if (options_.drive) {
    // Standard output carries only driver answers: keep it for them and send fd 1 to standard error, so
    // nothing else (a stray print of any kind) can slip a line in between.
    int answers = ::dup(STDOUT_FILENO);
    if (answers < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || !(answers_ = ::fdopen(answers, "w"))) {
      std::fprintf(stderr, "lumo: --drive: cannot set up standard output\n");
      return false;
    }
  }
  if (std::string why; !options_.log_file.empty() && !lumo::Log::SetFile(options_.log_file, &why)) {
    std::fprintf(stderr, "lumo: --log-file: %s\n", why.c_str());
    return false;
  }
  if (!options_.data_dir.empty()) {
    if (auto made = lumo::Files::CreateFolder(options_.data_dir); !made) {
      std::fprintf(stderr, "lumo: --data-dir: %s\n", made.error().c_str());
      return false;
    }
    lumo::Files::SetDataDir(options_.data_dir);
  }
  lumo::Prefs::Reset();  // the store follows Files::DataPath()
  if (!lumo::Prefs::LockFolder())
    std::fprintf(stderr, "lumo: the data folder %s is in use by another lumo; this one runs without saving\n",
                 lumo::Files::DataPath().c_str());
  if (!options_.lang.empty()) {
    auto language = lumo::SystemLanguageFromName(options_.lang);
    if (!language) {
      std::string names;
      for (int i = 0;; ++i) {
        std::string_view name = lumo::SystemLanguageName(static_cast<lumo::SystemLanguage>(i));
        if (name == "Unknown") break;
        names += (i ? ", " : "") + std::string(name);
      }
      std::fprintf(stderr, "lumo: --lang: unknown language \"%s\"; expected one of %s\n", options_.lang.c_str(),
                   names.c_str());
      return false;
    }
    lumo::Application::SetSystemLanguage(*language);
    // A forced language also beats the player's stored choice.
    kelo::InitLocalization::SetForcedLanguage(options_.lang);
  }

  // Headless runs are reproducible by default; a desktop run gets a fresh seed unless one is given.
  std::uint64_t seed = options_.seed ? *options_.seed : options_.headless ? 0 : std::random_device{}();
  seed_ = seed;
  lumo::EngineOptions engine_options;
  engine_options.frameRate = options_.fps;
  engine_options.seed = seed;
  engine_ = std::make_unique<lumo::Engine>(engine_options);
  if (!OpenDrawing()) return false;
  ApplySafeAreaInsets(options_.safe_area);  // a phone's notch, acted out
  engine_->AddHook(
      lumo::FramePhase::Input, [] { lumo::Input::BeginFrame(); }, -1000);
  lumo::InstallTweens(*engine_);
  RegisterDriverSeams();
  kelo::AudioRuntime::Install(
      *engine_, {options_.headless ? lumo::AudioOutput::Headless : lumo::AudioOutput::Device, options_.audio_out});

  CatchQuitSignals();

  lumo::Log::Info("Lumo " + lumo::Application::Version() + (options_.headless ? " headless" : "") + ", " +
                  std::to_string(options_.width) + "x" + std::to_string(options_.height) + " at " +
                  lumo::FormatNumber(options_.fps) + " fps, seed " + std::to_string(seed));

  // --scene: the named scene replaces the boot scene right after it is built, before the game's own
  // start-up functions run (so the boot scene's hand-over to the first scene sees it is not in charge).
  if (!options_.scene.empty()) {
    engine_->AddStartup(lumo::StartupPhase::AfterSceneLoad, "Runner.StartScene",
                        [name = options_.scene] { lumo::SceneManager::LoadScene(name); });
  }
  game::RegisterGame(*engine_);
  if (!options_.scene.empty() && !lumo::SceneManager::CanLoad(options_.scene)) {
    std::fprintf(stderr, "lumo: --scene: no scene \"%s\" in the build\n", options_.scene.c_str());
    return false;
  }
  engine_->Boot();
  // The same switch as the driver's "difficulty": the toys read it when they are switched on.
  if (options_.drag) {
    auto difficulty = lumo::DriverProbes::FindCommand("difficulty");
    if (!difficulty) {
      std::fprintf(stderr, "lumo: --drag: this build has no toys to drag\n");
      return false;
    }
    difficulty(lumo::Json{{"cmd", "difficulty"}, {"mode", "drag"}});
  }
  return true;
}

bool Runner::OpenDrawing() {
  lumo::RendererOptions drawing;
  drawing.width = options_.width;
  drawing.height = options_.height;
  drawing.output = options_.headless ? lumo::RenderOutput::Offscreen : lumo::RenderOutput::Window;
  try {
    render_ = std::make_unique<lumo::RenderSystem>(*engine_, drawing);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumo: %s%s\n", e.what(), options_.headless ? "" : " (use --headless without a display)");
    return false;
  }
  if (options_.headless) {
    // See "Drawing" in runner.h: headless frames are drawn only for screenshots.
    render_->SetSchedule(lumo::RenderSchedule::OnRequest);
    backend_ = std::make_unique<HeadlessBackend>();
  } else {
    auto window = std::make_unique<WindowBackend>(*engine_, render_->renderer());
    window_ = window.get();
    if (options_.fullscreen) window_->SetMode(WindowMode::Fullscreen);
    backend_ = std::move(window);
  }
  return true;
}

void Runner::RegisterDriverSeams() {
  lumo::DriverProbes::SetCommand("screenshot", [this](const lumo::Json& request) { return Screenshot(request); });
  lumo::DriverProbes::SetCommand("window", [this](const lumo::Json& request) { return Window(request); });
  lumo::DriverProbes::SetCommand("layout", [this](const lumo::Json&) { return UiLayout(); });
  lumo::DriverProbes::SetCommand("fit", [](const lumo::Json&) { return FitState(); });
  lumo::DriverProbes::SetCommand("safe_area", [](const lumo::Json& request) { return SafeAreaCommand(request); });
  // UI rectangles first: an object under a canvas is placed by its rectangle, whatever else it has.
  lumo::DriverProbes::AddScreenRectProbe(UiScreenRect);
  lumo::DriverProbes::AddScreenRectProbe(WorldScreenRect);
  RegisterWorldCommands();
  lumo::DriverProbes::AddTextProbe([](const lumo::GameObject& object) { return lumo::TextOf(&object); });
}

lumo::Json Runner::Screenshot(const lumo::Json& request) {
  if (!request.contains("file") || !request["file"].is_string() || request["file"].get<std::string>().empty())
    throw std::runtime_error("screenshot needs \"file\" (a path)");
  const std::string file = request["file"].get<std::string>();
  lumo::Renderer& renderer = render_->renderer();
  // Shared with the request: should the frame fail before presenting, the request outlives this call.
  auto png = std::make_shared<std::vector<std::uint8_t>>();
  renderer.RequestScreenshot([png](std::vector<std::uint8_t> bytes) { *png = std::move(bytes); });
  render_->RenderFrame();
  if (png->empty()) throw std::runtime_error("the frame could not be captured (see the log)");
  if (auto written = lumo::Files::WriteBytes(file, *png); !written) throw std::runtime_error(written.error());
  lumo::Log::Info("Screenshot " + file);
  return {{"file", file}, {"width", renderer.width()}, {"height", renderer.height()}};
}

lumo::Json Runner::UiLayout() {
  lumo::Json rects = lumo::Json::array();
  engine_->VisitObjects([&](lumo::GameObject& object) {
    if (auto rect = lumo::ScreenRectOf(&object)) {
      std::string path = object.name();
      for (const lumo::Transform* t = object.transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name() + "/" + path;
      rects.push_back({{"path", path}, {"rect", {rect->x, rect->y, rect->width, rect->height}}});
    }
    return true;
  });
  return {{"rects", rects}};
}

lumo::Json Runner::Window(const lumo::Json& request) {
  if (request.contains("fullscreen")) {
    if (!request["fullscreen"].is_boolean()) throw std::runtime_error("\"fullscreen\" must be true or false");
    headless_fullscreen_ = request["fullscreen"].get<bool>();
    if (window_) window_->SetMode(headless_fullscreen_ ? WindowMode::Fullscreen : WindowMode::Windowed);
  }
  if (request.contains("size")) {
    const lumo::Json& size = request["size"];
    if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() || !size[1].is_number_integer() ||
        size[0].get<long long>() <= 0 || size[1].get<long long>() <= 0 || size[0].get<long long>() > 16384 ||
        size[1].get<long long>() > 16384)
      throw std::runtime_error("\"size\" is [W, H]: whole pixels, 1 to 16384");
    // The window (or the off-screen surface) takes the new size; everything fitted to it follows.
    lumo::Screen::SetSize(size[0].get<int>(), size[1].get<int>());
  }
  lumo::Screen::Poll();
  return WindowState();
}

lumo::Json Runner::WindowState() {
  int x = 0, y = 0, width = lumo::Screen::width(), height = lumo::Screen::height();
  if (window_) window_->Placement(x, y, width, height);
  return {{"headless", window_ == nullptr},
          {"x", x},
          {"y", y},
          {"width", width},
          {"height", height},
          {"fullscreen", window_ ? window_->mode() == WindowMode::Fullscreen : headless_fullscreen_},
          {"safe_area", SafeAreaJson()}};
}

void Runner::ShowFinger() {
  if (!window_ || !render_) return;
  render_->AddOverlay(
      [](lumo::Renderer& r) {
        const lumo::ScreenPoint at = lumo::Input::MousePosition();
        const bool pressed = lumo::Input::GetMouseButton(0);
        // Three discs of falling size, each faint: the overlap makes a soft edge. Drawn in rows of two pixels.
        for (float radius : {34.0f, 26.0f, 18.0f}) {
          const lumo::Color colour(1, 1, 1, pressed ? 0.28f : 0.14f);
          for (float dy = -radius; dy < radius; dy += 2) {
            const float mid = dy + 1;
            const float half = std::sqrt(std::max(radius * radius - mid * mid, 0.0f));
            r.FillRect({static_cast<float>(at.x) - half, static_cast<float>(at.y) + dy, 2 * half, 2}, colour);
          }
        }
      },
      1 << 20);
}

void Runner::StepFrame() {
  const auto began = std::chrono::steady_clock::now();
  backend_->BeforeFrame();
  engine_->Step(FrameSeconds());
  // The frame's own cost, before the window paces it to real time.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  backend_->AfterFrame(FrameSeconds());
  if (frame_observer_) frame_observer_(ms);
}

bool Runner::QuitWanted() const {
  return g_signalled != 0 || engine_->QuitRequested() || lumo::Application::QuitRequested() ||
         backend_->CloseRequested();
}

void Runner::Quit() {
  if (quit_done_) return;
  quit_done_ = true;
  lumo::Log::Info("Quit");
  engine_->Quit();
  // The preferences are written on quit even when nobody asked for it.
  lumo::Prefs::Save();
}

bool Runner::ReadInputLine(std::string& line) {
  for (;;) {
    if (g_signalled) return false;
    if (auto nl = input_.find('\n'); nl != std::string::npos) {
      line = input_.substr(0, nl);
      input_.erase(0, nl + 1);
      return true;
    }
    if (input_ended_) {
      if (input_.empty()) return false;
      line = std::move(input_);  // a last line without its newline
      input_.clear();
      return true;
    }
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signal_pipe[0], POLLIN, 0}};
    if (::poll(waits, g_signal_pipe[0] >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      input_ended_ = true;
      continue;
    }
    if (waits[0].revents == 0) continue;  // the signal pipe: seen at the top
    char chunk[4096];
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0)
      input_ended_ = true;
    else
      input_.append(chunk, static_cast<std::size_t>(n));
  }
}

int Runner::Run() {
  if (options_.drive) {
    Driver driver(*this, answers_);
    return driver.Run();
  }
  if (options_.autoplay) {
    Autoplay bot(*this);
    return bot.Run();
  }
  if (options_.frames) {
    for (long long i = 0; i < *options_.frames && !QuitWanted(); ++i) StepFrame();
  } else if (options_.seconds) {
    // Frames of exactly 1/fps until the time is covered; the small slack keeps 2 s at 60 fps at 120 frames.
    auto count = static_cast<long long>(std::ceil(*options_.seconds * options_.fps - 1e-9));
    for (long long i = 0; i < count && !QuitWanted(); ++i) StepFrame();
  } else {
    while (!QuitWanted()) StepFrame();
  }
  Quit();
  return 0;
}

}  // namespace app
