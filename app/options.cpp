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
  return parsed;
}

}  // namespace app
