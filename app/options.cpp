#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

#include "platform/json.h"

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

ParsedOptions ParseOptions(int argc, char** argv) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  CLI::App cli{"Lumo: a children's game about Lumo and his family", "lumo"};
  std::string size;
  std::uint64_t seed = 0;
  long long frames = 0;
  double seconds = 0;
  cli.add_flag("--headless", o.headless, "Run without display or sound device, on a simulated clock");
  cli.add_option("--data-dir", o.data_dir, "Keep preferences in DIR and caches in DIR/cache");
  auto* seed_opt = cli.add_option("--seed", seed, "Seed of every random draw");
  cli.add_option("--size", size, "Screen size WxH (default 1920x1080 headless, 1280x720 windowed)");
  cli.add_option("--fps", o.fps, "Frames per second (default 60)")->check(CLI::Range(1.0, 1000.0));
  cli.add_option("--lang", o.lang, "Force the language (English, Russian, ...)");
  auto* frames_opt = cli.add_option("--frames", frames, "Run N frames, then quit")->check(CLI::NonNegativeNumber);
  auto* seconds_opt =
      cli.add_option("--seconds", seconds, "Run S seconds, then quit")->check(CLI::NonNegativeNumber);
  auto* drive_opt = cli.add_flag("--drive", o.drive, "Test driver: JSON lines on stdin, answers on stdout");
  cli.add_flag("--fullscreen", o.fullscreen, "Fill the screen");
  cli.add_option("--log-file", o.log_file, "Also append the log to FILE");
  cli.add_flag("--autoplay", o.autoplay, "Let the bot play the game through");
  cli.add_option("--audio-out", o.audio_out, "Write the mixed sound to FILE");
  std::string safe_area;
  cli.add_option("--safe-area", safe_area, "Safe-area insets L,T,R,B in pixels from the left, top, right and bottom");
  cli.add_option("--scene", o.scene, "Start directly in the scene NAME (e.g. TestCard)");
  frames_opt->excludes(seconds_opt);
  drive_opt->excludes(frames_opt)->excludes(seconds_opt);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    parsed.exit_code = cli.exit(e);
    return parsed;
  }
  if (*seed_opt) o.seed = seed;
  if (*frames_opt) o.frames = frames;
  if (!std::isfinite(o.fps)) {  // passes the range check, and every frame count made from it is undefined
    std::fprintf(stderr, "--fps: expected 1 to 1000 frames per second\n");
    parsed.exit_code = 2;
    return parsed;
  }
  if (*seconds_opt) {
    // The range check lets NaN through, and a huge time overflows the frame count: both would end the run
    // at once as if it had played.
    if (!std::isfinite(seconds) || seconds > kMaxSeconds) {
      std::fprintf(stderr, "--seconds: expected a time of 0 to %.0f seconds, got %g\n", kMaxSeconds, seconds);
      parsed.exit_code = 2;
      return parsed;
    }
    o.seconds = seconds;
  }
  if (!size.empty() && !ParseSize(size, o.width, o.height)) {
    std::fprintf(stderr, "--size: expected WxH, got \"%s\"\n", size.c_str());
    parsed.exit_code = 2;
    return parsed;
  }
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
