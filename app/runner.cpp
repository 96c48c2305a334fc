#include "app/runner.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

#include <unistd.h>

#include "app/driver.h"
#include "game/core/game.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/prefs.h"

namespace app {
namespace {

volatile std::sig_atomic_t g_signalled = 0;

void OnSignal(int) { g_signalled = 1; }

class HeadlessBackend final : public FrameBackend {};

// Until the window arrives, the desktop runs the headless frame and sleeps to the frame time.
class PacedBackend final : public FrameBackend {
 public:
  void AfterFrame(double frame_seconds) override {
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    if (next_ == Clock::time_point{} || now - next_ > std::chrono::milliseconds(250)) next_ = now;  // resync after a stall
    next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame_seconds));
    std::this_thread::sleep_until(next_);
  }

 private:
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace

std::unique_ptr<FrameBackend> MakeFrameBackend(const Options& options) {
  if (options.headless) return std::make_unique<HeadlessBackend>();
  return std::make_unique<PacedBackend>();
}

Runner::Runner(Options options) : options_(std::move(options)) {}

Runner::~Runner() {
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
  if (!options_.log_file.empty()) lumo::Log::SetFile(options_.log_file);
  if (!options_.data_dir.empty()) {
    if (auto made = lumo::Files::CreateFolder(options_.data_dir); !made) {
      std::fprintf(stderr, "lumo: --data-dir: %s\n", made.error.c_str());
      return false;
    }
    lumo::Files::SetDataDir(options_.data_dir);
  }
  lumo::Prefs::Reset();  // the store follows Files::DataPath()
  if (!options_.lang.empty()) {
    auto language = lumo::SystemLanguageFromName(options_.lang);
    if (!language) {
      std::fprintf(stderr, "lumo: --lang: unknown language \"%s\"\n", options_.lang.c_str());
      return false;
    }
    lumo::Application::SetSystemLanguage(*language);
  }

  // Headless runs are reproducible by default; a desktop run gets a fresh seed unless one is given.
  std::uint64_t seed = options_.seed ? *options_.seed : options_.headless ? 0 : std::random_device{}();
  lumo::EngineOptions engine_options;
  engine_options.frameRate = options_.fps;
  engine_options.seed = seed;
  engine_ = std::make_unique<lumo::Engine>(engine_options);
  backend_ = MakeFrameBackend(options_);
  engine_->AddHook(lumo::FramePhase::Input, [] { lumo::Input::BeginFrame(); }, -1000);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  lumo::Log::Info("Lumo " + lumo::Application::Version() + (options_.headless ? " headless" : "") + ", " +
                  std::to_string(options_.width) + "x" + std::to_string(options_.height) + " at " +
                  lumo::FormatNumber(options_.fps) + " fps, seed " + std::to_string(seed));
  if (options_.autoplay) std::printf("autoplay: not available yet\n");
  std::fflush(stdout);

  game::RegisterGame(*engine_);
  engine_->Boot();
  return true;
}

void Runner::StepFrame() {
  backend_->BeforeFrame();
  engine_->Step(FrameSeconds());
  backend_->AfterFrame(FrameSeconds());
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

int Runner::Run() {
  if (options_.drive) {
    Driver driver(*this, answers_);
    return driver.Run();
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
