#include "app/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

#include "platform/app.h"
#include "platform/json.h"

// The build names its type (app/CMakeLists.txt); other programs built from these sources say "unknown".
#ifndef LUMO_BUILD_TYPE
#define LUMO_BUILD_TYPE "unknown"
#endif

namespace app {
namespace {
// Longest --seconds: about 30 years, far from overflowing the frame count at any frame rate.
constexpr double kMaxSeconds = 1e9;
}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  auto x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto w = lumo::ParseInteger(std::string_view(text).substr(0, x));
  auto h = lumo::ParseInteger(std::string_view(text).substr(x + 1));
  if (!w || !h || *w <= 0 || *h <= 0 || *w > 16384 || *h > 16384) return false;
  width = static_cast<int>(*w);
  height = static_cast<int>(*h);
  return true;
}

namespace {

// A refused value: the flag, what it expects and what it got, on standard error; exit code 2.
std::optional<int> Refuse(const char* flag, const char* expected, const std::string& got) {
  std::fprintf(stderr, "lumo: %s: expected %s, got \"%s\"\n", flag, expected, got.c_str());
  return 2;
}

}  // namespace

bool ParseSafeArea(const std::string& text, int width, int height, std::array<float, 4>& insets) {
  std::array<float, 4> parsed{};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t end = i < 3 ? text.find(',', at) : text.size();
    if (end == std::string::npos) return false;
    auto v = lumo::ParseNumber(std::string_view(text).substr(at, end - at));
    if (!v || !std::isfinite(*v) || *v < 0 || *v > 16384) return false;
    parsed[i] = static_cast<float>(*v);
    at = end + 1;
  }
  if (parsed[0] + parsed[2] >= static_cast<float>(width) || parsed[1] + parsed[3] >= static_cast<float>(height))
    return false;
  insets = parsed;
  return true;
}

std::optional<std::string> ReportPathProblem(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  if (target.filename().empty()) return "\"" + path + "\" names a folder, not a file";
  if (fs::exists(target, ec)) {
    if (!fs::is_regular_file(target, ec)) return "\"" + path + "\" is not a regular file";
    if (::access(path.c_str(), W_OK) != 0) return "\"" + path + "\" cannot be written";
  }
  // The nearest folder that exists must take a new file (missing ones are made when the report is written).
  fs::path folder = fs::absolute(target, ec).parent_path();
  while (!folder.empty() && !fs::exists(folder, ec) && folder != folder.root_path()) folder = folder.parent_path();
  if (!fs::is_directory(folder, ec)) return "\"" + folder.string() + "\" is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder \"" + folder.string() + "\" cannot be written";
  return std::nullopt;
}

ParsedOptions ParseOptions(int argc, char** argv) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  CLI::App cli{"Lumo: a children's game about Lumo and his family", "lumo"};
  // Numbers are read here rather than by CLI11, so that a refused one says plainly what was expected.
  std::string size, seed, fps, frames, seconds;
  cli.set_version_flag("--version",
                       std::string("lumo ") + lumo::Application::Version() + " (" LUMO_BUILD_TYPE " build)",
                       "Print the name, version and build type and exit");
  cli.add_flag("--headless", o.headless, "Run without display or sound device, on a simulated clock");
  cli.add_option("--data-dir", o.data_dir, "Keep preferences in DIR and caches in DIR/cache")->type_name("DIR");
  auto* seed_opt = cli.add_option("--seed", seed, "Seed of every random draw")->type_name("N");
  cli.add_option("--size", size, "Screen size WxH (default 1920x1080 headless, 1280x720 windowed)")->type_name("WxH");
  auto* fps_opt = cli.add_option("--fps", fps, "Frames per second, 1..1000 (default 60)")->type_name("N");
  cli.add_option("--lang", o.lang, "Force the language NAME (English, Russian, ...)")->type_name("NAME");
  auto* frames_opt = cli.add_option("--frames", frames, "Run N frames, then quit")->type_name("N");
  auto* seconds_opt = cli.add_option("--seconds", seconds, "Run S seconds, then quit")->type_name("S");
  auto* drive_opt = cli.add_flag("--drive", o.drive, "Test driver: JSON lines on stdin, answers on stdout");
  cli.add_flag("--fullscreen", o.fullscreen, "Fill the screen");
  cli.add_option("--log-file", o.log_file, "Also append the log to FILE")->type_name("FILE");
  auto* autoplay_opt = cli.add_flag("--autoplay", o.autoplay, "Let the bot play the game through");
  cli.add_flag("--drag", o.drag, "Start the toys in drag mode");
  auto* report_opt =
      cli.add_option("--autoplay-report", o.autoplay_report, "Write the bot's JSON report to FILE")->type_name("FILE");
  cli.add_option("--audio-out", o.audio_out, "Write the mixed sound to FILE")->type_name("FILE");
  std::string safe_area;
  cli.add_option("--safe-area", safe_area, "Safe-area insets L,T,R,B in pixels from the left, top, right and bottom")
      ->type_name("L,T,R,B");
  cli.add_option("--scene", o.scene, "Start directly in the scene NAME (e.g. TestCard)")->type_name("NAME");
  frames_opt->excludes(seconds_opt);
  drive_opt->excludes(frames_opt)->excludes(seconds_opt);
  // The bot and the driver both want the input; a report needs the bot.
  autoplay_opt->excludes(drive_opt);
  report_opt->needs(autoplay_opt);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version leave with 0; every mistake on the command line with 2.
    parsed.exit_code = cli.exit(e) == 0 ? 0 : 2;
    return parsed;
  }
  if (*seed_opt) {
    // Any 64-bit unsigned number, so every seed a windowed run prints can be given back.
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), value);
    if (ec != std::errc() || end != seed.data() + seed.size())
      return {o, Refuse("--seed", "a whole number 0 or more", seed)};
    o.seed = value;
  }
  if (*fps_opt) {
    auto n = lumo::ParseInteger(fps);
    if (!n || *n < 1 || *n > 1000) return {o, Refuse("--fps", "a whole number 1..1000", fps)};
    o.fps = static_cast<double>(*n);
  }
  if (*frames_opt) {
    auto n = lumo::ParseInteger(frames);
    if (!n || *n < 0) return {o, Refuse("--frames", "a whole number of frames, 0 or more", frames)};
    o.frames = static_cast<long long>(*n);
  }
  if (*seconds_opt) {
    // NaN and a huge time would end the run at once as if it had played.
    auto x = lumo::ParseNumber(seconds);
    if (!x || !std::isfinite(*x) || *x < 0 || *x > kMaxSeconds)
      return {o, Refuse("--seconds", "a time in seconds, 0 to 1000000000", seconds)};
    o.seconds = *x;
  }
  if (!o.autoplay_report.empty()) {
    // Checked before anything plays, so a long run never ends unable to write what it found.
    if (auto why = ReportPathProblem(o.autoplay_report)) {
      std::fprintf(stderr, "lumo: --autoplay-report: %s\n", why->c_str());
      return {o, 2};
    }
  }
  if (!size.empty() && !ParseSize(size, o.width, o.height))
    return {o, Refuse("--size", "WxH, each 1..16384 (e.g. 1920x1080)", size)};
  if (o.width == 0) {
    o.width = o.headless ? 1920 : 1280;
    o.height = o.headless ? 1080 : 720;
  }
  if (!safe_area.empty()) {
    std::array<float, 4> insets{};
    if (!ParseSafeArea(safe_area, o.width, o.height, insets)) {
      std::fprintf(stderr,
                   "--safe-area: expected L,T,R,B (pixels from the left, top, right and bottom edges, none "
                   "negative, leaving part of the %dx%d screen), got \"%s\"\n",
                   o.width, o.height, safe_area.c_str());
      parsed.exit_code = 2;
      return parsed;
    }
    o.safe_area = insets;
  }
  return parsed;
}

}  // namespace app
