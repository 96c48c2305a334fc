/*
 * Turns SDL's event queue into game input and holds each frame to its real-time length.
 * BeforeFrame drains the queue through Handle, which feeds pointer, touches, keys and typed text
 * to the input and UI, and passes minimise and focus changes to the application and the engine.
 * AfterFrame then sleeps until the frame's deadline. A request to close is only recorded, for
 * CloseRequested to report. The full-screen state is not stored here but asked of SDL, while the
 * finger map keeps each touch's small id until that finger lifts.
 */
#include "app/window_backend.h"

#include <SDL.h>

#include <string>
#include <thread>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace app {

// ---------------------------------------------------------------------------------------------------------
// Pacing
// ---------------------------------------------------------------------------------------------------------

void FramePacer::Wait(double frame_seconds) {
  using Clock = std::chrono::steady_clock;
  auto now = Clock::now();
  // A zero deadline means the first call. Later deadlines build on the previous one, not on the
  // present time, so a small overrun is made up by shorter sleeps. With 20 ms frames and a
  // deadline of 1000, arriving at 1100 gives 1020, already past, so there is no sleep; arriving at
  // 1300 is over 250 late, so counting restarts and the deadline becomes 1320.
  if (next_ == Clock::time_point{} || now - next_ > std::chrono::milliseconds(250)) next_ = now;
  next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame_seconds));
  std::this_thread::sleep_until(next_);
}

// ---------------------------------------------------------------------------------------------------------
// Key map
// ---------------------------------------------------------------------------------------------------------

std::optional<lumo::KeyCode> KeyFromSdl(std::int32_t key) {
  using lumo::KeyCode;
  // Steps through the enum by number, so it depends on each run of KeyCode values being
  // consecutive. SDLK_c is 2 past SDLK_a and becomes the key 2 past KeyCode::A.
  auto offset = [](KeyCode first, int by) { return static_cast<KeyCode>(static_cast<int>(first) + by); };
  // Letters, digits and F1..F12 run in the same order in both tables.
  if (key >= SDLK_a && key <= SDLK_z) return offset(KeyCode::A, key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return offset(KeyCode::Alpha0, key - SDLK_0);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return offset(KeyCode::Alpha1, key - SDLK_KP_1);
  if (key >= SDLK_F1 && key <= SDLK_F12) return offset(KeyCode::F1, key - SDLK_F1);
  switch (key) {
    // SDL places keypad 0 after keypad 9, so the keypad range above cannot cover it.
    case SDLK_KP_0: return KeyCode::Alpha0;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;  // a phone's back key arrives as AC_BACK
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------------------
// WindowBackend
// ---------------------------------------------------------------------------------------------------------

namespace {

// Other buttons, such as the side buttons of a mouse, give nothing, and Handle then drops the
// whole event, position included.
std::optional<int> PointerButton(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return std::nullopt;
  }
}

}  // namespace

WindowBackend::WindowBackend(lumo::Engine& engine, lumo::Renderer& renderer)
    : engine_(engine), renderer_(renderer), window_(renderer.window()) {
  // Without a display SDL quietly falls back to a video driver that shows nothing; say so, since a window
  // nobody can see looks like a hang.
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL returns null when no video driver is initialised, and a std::string must not be built from
  // null.
  const std::string name = driver ? driver : "";
  if (name == "offscreen" || name == "dummy")
    lumo::Log::Warning("Window: no display (SDL video driver \"" + name +
                       "\"): nothing will be seen; use --headless to run without one");
}

void WindowBackend::BeforeFrame() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

void WindowBackend::AfterFrame(double frame_seconds) { pacer_.Wait(frame_seconds); }

void WindowBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    // Nothing here clears the flag, so one close request stays in force.
    case SDL_QUIT: close_requested_ = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: SetPaused(true); break;
        case SDL_WINDOWEVENT_RESTORED: SetPaused(false); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: SetFocused(false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocused(true); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          lumo::Log::Info("Window: " + std::to_string(renderer_.width()) + "x" + std::to_string(renderer_.height()));
          break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION: lumo::Input::FeedPointerMove(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (auto button = PointerButton(event.button.button)) {
        // Where the press happened, in case no motion came first (a touch lands without one).
        lumo::Input::FeedPointerMove(event.button.x, event.button.y);
        lumo::Input::FeedPointerButton(*button,
                                       event.type == SDL_MOUSEBUTTONDOWN ? lumo::Press::Down : lumo::Press::Up);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions come as fractions of the window.
      const double x = static_cast<double>(event.tfinger.x) * renderer_.width();
      const double y = static_cast<double>(event.tfinger.y) * renderer_.height();
      // The id is looked up for every phase, so a finger's moves and its lift carry the id given
      // when it landed.
      const int id = TouchId(event.tfinger.fingerId);
      const lumo::TouchPhase phase = event.type == SDL_FINGERDOWN ? lumo::TouchPhase::Began
                                     : event.type == SDL_FINGERUP ? lumo::TouchPhase::Ended
                                                                  : lumo::TouchPhase::Moved;
      lumo::Input::FeedTouch(id, phase, x, y);
      // Forgotten only after the Ended phase has been fed under its id; from here on the next
      // finger to land may take that number.
      if (event.type == SDL_FINGERUP) touch_ids_.erase(event.tfinger.fingerId);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) break;  // held keys stay held; repeats are not new presses
      const bool down = event.type == SDL_KEYDOWN;
      // Only the press toggles; acting on the release as well would switch straight back. There is
      // no break, so F11 still goes through the key map below like other keys.
      if (down && event.key.keysym.sym == SDLK_F11)
        SetMode(mode() == WindowMode::Fullscreen ? WindowMode::Windowed : WindowMode::Fullscreen);
      if (auto key = KeyFromSdl(event.key.keysym.sym))
        lumo::Input::FeedKey(*key, down ? lumo::Press::Down : lumo::Press::Up);
      break;
    }
    // Text comes separately from key events because SDL has already applied layout, shift and
    // composition; it is UTF-8, so one character may take several bytes.
    case SDL_TEXTINPUT: lumo::UI::FeedTextInput(event.text.text); break;
    default: break;
  }
}

void WindowBackend::SetMode(WindowMode mode) {
  if (!window_) return;
  // SDL returns non-zero on failure. Nothing needs undoing then, because mode() reads the window's
  // own flags and not a remembered wish.
  if (SDL_SetWindowFullscreen(window_, mode == WindowMode::Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    lumo::Log::Warning(std::string("Window: cannot change full screen: ") + SDL_GetError());
    return;
  }
  lumo::Log::Info(mode == WindowMode::Fullscreen ? "Window: full screen" : "Window: windowed");
}

WindowMode WindowBackend::mode() const {
  // The desktop full-screen flag contains the bit of SDL's exclusive full-screen flag, so the
  // non-zero test reports either kind as full screen.
  if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return WindowMode::Fullscreen;
  return WindowMode::Windowed;
}

void WindowBackend::Placement(int& x, int& y, int& width, int& height) const {
  // Without a window the position stays 0, 0, while the size still comes from the renderer.
  x = y = 0;
  width = renderer_.width();
  height = renderer_.height();
  if (window_) SDL_GetWindowPosition(window_, &x, &y);
}

void WindowBackend::SetPaused(bool paused) {
  lumo::Application::SetPaused(paused);
  engine_.SetPaused(paused);
}

void WindowBackend::SetFocused(bool focused) {
  lumo::Application::SetFocused(focused);
  engine_.SetFocused(focused);
}

// Gives a finger its existing id, or the smallest one not in use. If two fingers hold 0 and 1 and
// the first lifts, the next to land gets 0 while the other keeps 1.
int WindowBackend::TouchId(std::int64_t finger) {
  if (auto it = touch_ids_.find(finger); it != touch_ids_.end()) return it->second;
  auto taken = [this](int candidate) {
    for (const auto& [other, id] : touch_ids_)
      if (id == candidate) return true;
    return false;
  };
  int id = 0;
  while (taken(id)) ++id;
  touch_ids_[finger] = id;
  return id;
}

}  // namespace app
