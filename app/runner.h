// The running program: owns the engine, the options and the frame loop.
//
// Sections
//   1. Frame back-ends - what paces frames and feeds real events (headless; paced desktop until the window).
//   2. Runner          - start-up, one frame, running for a while, quitting as the app would.
#pragma once

#include <cstdio>
#include <memory>

#include "app/options.h"
#include "platform/engine.h"

namespace app {

// ---------------------------------------------------------------------------------------------------------
// 1. Frame back-ends
// ---------------------------------------------------------------------------------------------------------

// What surrounds each frame on a platform: real events in before it, presentation and pacing after it.
// Headless runs as fast as it can; the desktop one sleeps to the frame time. The window back-end of the
// rendering kind plugs in here (it feeds lumo::Input and asks to quit when the window closes).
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

// The choice of back-end for the options.
std::unique_ptr<FrameBackend> MakeFrameBackend(const Options& options);

// ---------------------------------------------------------------------------------------------------------
// 2. Runner
// ---------------------------------------------------------------------------------------------------------

class Runner {
 public:
  explicit Runner(Options options);
  ~Runner();

  // Sets up the services from the options, registers the game and boots "InitScene".
  // False (with a message on standard error) when the options cannot be honoured.
  bool Start();
  // Runs as the options say (frames, seconds, the driver, or until asked to quit); the exit code.
  int Run();

  // One frame of exactly 1/fps real seconds (game time: that times the time scale).
  void StepFrame();
  // True once the game, the platform or a signal asked to quit.
  bool QuitWanted() const;
  // Quits as the app would: quit callbacks and hooks, preferences written. Runs once.
  void Quit();
  bool HasQuit() const { return quit_done_; }

  const Options& options() const { return options_; }
  lumo::Engine& engine() { return *engine_; }
  double FrameSeconds() const { return 1.0 / options_.fps; }

 private:
  Options options_;
  std::unique_ptr<lumo::Engine> engine_;
  std::unique_ptr<FrameBackend> backend_;
  bool quit_done_ = false;
  std::FILE* answers_ = nullptr;  // the real standard output, in driver mode
};

}  // namespace app
