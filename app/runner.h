// The running program: owns the engine, the drawing, the options and the frame loop.
//
// Sections
//   1. Frame back-ends - what paces frames and feeds real events (headless, or the desktop window).
//   2. Runner          - start-up, one frame, running for a while, screenshots, quitting as the app would.
//
// Drawing. In a window every frame is drawn and shown. Headless, the same drawing goes to an off-screen
// software surface at --size, but only when a screenshot is asked for (the driver's "screenshot"): a full
// 1920x1080 software frame costs 25-40 ms, which would make simulated minutes take real minutes. Everything
// else (layout, input, raycasts, the driver's screen rectangles) works from the scene alone and needs no
// drawn frame, so what a screenshot shows is exactly the state after the last frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/options.h"
#include "platform/engine.h"
#include "platform/json.h"

namespace lumo {
class RenderSystem;
}

namespace app {

class WindowBackend;

// ---------------------------------------------------------------------------------------------------------
// 1. Frame back-ends
// ---------------------------------------------------------------------------------------------------------

// What surrounds each frame on a platform: real events in before it, pacing after it. Headless runs as fast
// as it can; the window one (app/window_backend.h) feeds lumo::Input from SDL's events, sleeps to the frame
// time and asks to quit when the window closes.
class FrameBackend {
 public:
  virtual ~FrameBackend() = default;
  // Before a frame: pump real events into lumo::Input.
  virtual void BeforeFrame() {}
  // After a frame of `frame_seconds`: present and pace.
  virtual void AfterFrame(double frame_seconds) { (void)frame_seconds; }
  // True when the platform asks the program to close (window closed).
  virtual bool CloseRequested() { return false; }
};

// ---------------------------------------------------------------------------------------------------------
// 2. Runner
// ---------------------------------------------------------------------------------------------------------

class Runner {
 public:
  explicit Runner(Options options);
  ~Runner();

  // Sets up the services from the options, opens the drawing (a window, or the off-screen surface),
  // registers the game and boots "InitScene" (then goes to --scene at once when given).
  // False (with a message on standard error) when the options cannot be honoured (no display, unknown scene).
  bool Start();
  // Runs as the options say (frames, seconds, the driver, or until asked to quit); the exit code.
  int Run();

  // One frame of exactly 1/fps real seconds (game time: that times the time scale).
  void StepFrame();
  // True once the game, the platform or a signal asked to quit.
  bool QuitWanted() const;
  // Quits as the app would: quit callbacks and hooks, preferences written. Runs once.
  void Quit();
  // The next line of standard input, without its newline; false at the end of input and as soon as a
  // signal asks to quit, also while it waits.
  bool ReadInputLine(std::string& line);
  bool HasQuit() const { return quit_done_; }

  // Draws the current state now and writes it as a PNG file (atomically); the driver's "screenshot":
  // {"file": F} -> {"file": F, "width": W, "height": H}. Throws std::runtime_error on failure.
  lumo::Json Screenshot(const lumo::Json& request);
  // The driver's "layout": {"rects": [{"path", "rect" [x, y, w, h]}]}, the screen rectangle of every UI object
  // of the loaded scenes in tree order.
  lumo::Json UiLayout();
  // The driver's "window": {"headless", "x", "y", "width", "height", "fullscreen"} (desktop pixels).
  lumo::Json WindowState();
  // The "window" command: with "size" [W, H] and/or "fullscreen" it changes the output (headless too:
  // the off-screen surface takes the size; headless full screen only records the wish), then answers.
  lumo::Json Window(const lumo::Json& request);

  // In a window: draws a soft circle at the pointer above everything, so a watcher sees what the bot touches
  // (stronger while pressed). Nothing headless.
  void ShowFinger();
  // Called after every frame with its wall-clock cost in milliseconds (the bot's frame figures); empty: none.
  void SetFrameObserver(std::function<void(double)> observer) { frame_observer_ = std::move(observer); }

  const Options& options() const { return options_; }
  // The seed every random draw started from (the given one, or the one picked for a windowed run).
  std::uint64_t seed() const { return seed_; }
  lumo::Engine& engine() { return *engine_; }
  double FrameSeconds() const { return 1.0 / options_.fps; }

 private:
  bool OpenDrawing();
  void RegisterDriverSeams();

  Options options_;
  std::unique_ptr<lumo::Engine> engine_;
  std::unique_ptr<lumo::RenderSystem> render_;
  std::unique_ptr<FrameBackend> backend_;
  WindowBackend* window_ = nullptr;  // backend_ when it is the window's
  bool quit_done_ = false;
  bool headless_fullscreen_ = false;
  std::uint64_t seed_ = 0;
  std::function<void(double)> frame_observer_;
  std::FILE* answers_ = nullptr;  // the real standard output, in driver mode
  std::string input_;             // standard input read past the last line handed out
  bool input_ended_ = false;
};

}  // namespace app
