// The desktop window's side of each frame: SDL events in (pointer, touches, keys, typed text, window state),
// pacing out.
//
// Sections
//   1. Pacing         - sleeping to the frame time, shared with the paced headless back-end.
//   2. Key map        - SDL key codes to the input kind's codes.
//   3. WindowBackend  - the event pump and what each event becomes.
//
// Mapping, in short:
//   - mouse motion and the left/right/middle buttons feed the pointer (buttons 0/1/2); SDL turns touches
//     into mouse events too, so a finger drives the pointer (and the UI) on a touch screen;
//   - touches also feed lumo::Input's touches (the touch-gesture kind reads those), in pixels;
//   - keys feed lumo::Input; Escape is the back key; F11 also toggles full screen;
//   - typed text goes to the UI's focused input field;
//   - minimised / restored -> the app's pause (OnApplicationPause), focus lost / gained -> its focus
//     (OnApplicationFocus); the game's own handlers decide what to stop;
//   - closing the window asks the runner to quit (quit callbacks, preferences written).
// A resize needs no event of ours: the renderer's output size follows the window and Screen reads it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "app/runner.h"
#include "platform/input.h"

union SDL_Event;
struct SDL_Window;

namespace lumo {
class Engine;
class Renderer;
}  // namespace lumo

namespace app {

// ---------------------------------------------------------------------------------------------------------
// 1. Pacing
// ---------------------------------------------------------------------------------------------------------

// Sleeps so that frames start 1/fps apart in real time. After a stall (a long load, a debugger) it starts
// counting afresh instead of running frames back to back to catch up.
class FramePacer {
 public:
  void Wait(double frame_seconds);

 private:
  std::chrono::steady_clock::time_point next_{};
};

// ---------------------------------------------------------------------------------------------------------
// 2. Key map
// ---------------------------------------------------------------------------------------------------------

// The input kind's key for an SDL key code (SDL_Keycode); nothing for keys the game does not know.
std::optional<lumo::KeyCode> KeyFromSdl(std::int32_t sdl_keycode);

// ---------------------------------------------------------------------------------------------------------
// 3. WindowBackend
// ---------------------------------------------------------------------------------------------------------

// Whether the window fills the screen.
enum class WindowMode { Windowed, Fullscreen };

class WindowBackend final : public FrameBackend {
 public:
  // Reads the window of `renderer` (a Window output); both must outlive the back-end.
  WindowBackend(lumo::Engine& engine, lumo::Renderer& renderer);

  void BeforeFrame() override;
  void AfterFrame(double frame_seconds) override;
  bool CloseRequested() override { return close_requested_; }

  // Full screen (the desktop's resolution) or back to the window.
  void SetMode(WindowMode mode);
  WindowMode mode() const;
  // The window's place on the desktop and its size, in pixels.
  void Placement(int& x, int& y, int& width, int& height) const;

  // What one event does (BeforeFrame calls it for each pending event).
  void Handle(const SDL_Event& event);

 private:
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  int TouchId(std::int64_t finger);

  lumo::Engine& engine_;
  lumo::Renderer& renderer_;
  SDL_Window* window_ = nullptr;
  FramePacer pacer_;
  bool close_requested_ = false;
  // SDL finger ids are large numbers; the game sees small ones, reused once a finger lifts.
  std::unordered_map<std::int64_t, int> touch_ids_;
};

}  // namespace app
