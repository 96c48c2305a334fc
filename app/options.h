// The lumo program's command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the command line asked for.
struct Options {
  bool headless = false;              // no display, no sound device, simulated clock
  std::string data_dir;               // preferences and caches (empty: the user's data folder)
  std::optional<std::uint64_t> seed;  // random seed (headless default 0)
  int width = 0;                      // screen size (0: 1920x1080 headless, 1280x720 windowed)
  int height = 0;
  double fps = 60;                  // frames per second
  std::string lang;                 // forced language name ("" = the device's)
  std::optional<long long> frames;  // run this many frames, then quit
  std::optional<double> seconds;    // run this long, then quit
  bool drive = false;               // JSON-lines test driver on standard input/output
  bool fullscreen = false;
  std::string log_file;
  bool autoplay = false;                          // the bot plays the game through (app/autoplay.h)
  bool drag = false;                              // toys start in drag mode (the driver's "difficulty")
  std::string autoplay_report;                    // the bot's JSON report goes here at the end
  std::string audio_out;                          // write the mixed sound to this file (audio kind)
  std::string scene;                              // start in this scene instead of the boot scene's hand-over
  std::optional<std::array<float, 4>> safe_area;  // insets from the left, top, right and bottom edges (pixels)
};

// Result of parsing: the options, or an exit code (0 for --help) to leave with at once.
struct ParsedOptions {
  Options options;
  std::optional<int> exit_code;
};

// Parses argv with CLI11; prints help and errors itself.
ParsedOptions ParseOptions(int argc, char** argv);

// Parses "L,T,R,B" (insets in pixels, none negative) for a screen of width x height; false when malformed,
// negative or leaving no area.
bool ParseSafeArea(const std::string& text, int width, int height, std::array<float, 4>& insets);

// Why a report cannot be written at `path` (a folder, a missing or read-only folder), or none.
std::optional<std::string> ReportPathProblem(const std::string& path);

// Parses "WxH" (positive integers); false for anything else.
bool ParseSize(const std::string& text, int& width, int& height);

}  // namespace app
