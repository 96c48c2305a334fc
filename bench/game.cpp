// Whole-game costs through the real program's runner: a headless map frame, a map screenshot (draw and
// encode), and the cold start of the program to the main menu's first interactive frame.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/options.h"
#include "app/runner.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"

extern char** environ;

namespace {

std::string FreshFolder() {
  char pattern[] = "/tmp/lumo-bench-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  return made ? made : "/tmp";
}

// A headless runner that has gone through the main menu to the map and let it settle.
struct MapRun {
  MapRun() {
    lumo::Log::SetStderr(std::getenv("LUMO_BENCH_LOG") != nullptr);
    app::Options options;
    options.headless = true;
    options.width = 1920;
    options.height = 1080;
    options.data_dir = FreshFolder();
    runner = std::make_unique<app::Runner>(options);
    if (!runner->Start()) throw std::runtime_error("the runner did not start");
    Until("MainMenu");
    for (int i = 0; i < 60; ++i) runner->StepFrame();
    lumo::Input::FeedPointerMove(960, 640);  // the play button
    lumo::Input::FeedPointerButton(0, lumo::Press::Down);
    runner->StepFrame();
    lumo::Input::FeedPointerButton(0, lumo::Press::Up);
    runner->StepFrame();
    Until("GameMenu");
    for (int i = 0; i < 120; ++i) runner->StepFrame();
  }
  void Until(const std::string& scene) {
    for (int i = 0; i < 1200 && lumo::SceneManager::GetActiveScene().name() != scene; ++i) runner->StepFrame();
    if (lumo::SceneManager::GetActiveScene().name() != scene)
      throw std::runtime_error("no " + scene + " (in " + lumo::SceneManager::GetActiveScene().name() + ")");
  }
  std::unique_ptr<app::Runner> runner;
};

// One simulated frame of the map (logic, layout, sound bookkeeping; headless frames are not drawn).
void BM_MapFrame(benchmark::State& state) {
  MapRun run;
  for (auto _ : state) run.runner->StepFrame();
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);

// The driver's screenshot of the map at 1920x1080: draw the frame, read it back, encode, write the file.
void BM_MapScreenshot(benchmark::State& state) {
  MapRun run;
  const std::string file = FreshFolder() + "/map.png";
  for (auto _ : state) benchmark::DoNotOptimize(run.runner->Screenshot(lumo::Json{{"file", file}}));
}
BENCHMARK(BM_MapScreenshot)->Unit(benchmark::kMillisecond);

// Wall clock of the real program from its start, on a fresh data folder, to the answer of a driver request
// that waits for the main menu and the end of its fade-in.
void BM_ColdStartToMainMenu(benchmark::State& state) {
  for (auto _ : state) {
    const std::string folder = FreshFolder();
    const std::string script = folder + "/script";
    {
      std::FILE* f = std::fopen(script.c_str(), "w");
      std::fputs("{\"cmd\":\"wait_until\",\"scene\":\"MainMenu\"}\n{\"cmd\":\"quit\"}\n", f);
      std::fclose(f);
    }
    const std::string command =
        std::string(LUMO_PROGRAM) + " --headless --drive --data-dir " + folder + " <" + script + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (rc != 0) state.SkipWithError("the program failed");
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    std::filesystem::remove_all(folder);
  }
}
BENCHMARK(BM_ColdStartToMainMenu)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
