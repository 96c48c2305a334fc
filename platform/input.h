// Input: keys, the pointer (mouse) and touches, as the game reads them each frame.
//
// Sections
//   1. Codes   - key codes and their names, pointer buttons, touch phases.
//   2. Reading - went down / is held / went up this frame; pointer position; touches.
//   3. Feeding - what back-ends (the window, the headless test driver) call, and the frame roll.
//
// Events are fed between frames and queued; Input::BeginFrame() (called by the frame loop in its input
// phase) forgets last frame's "went down/up" states and applies the queue in order. So every reader in a
// frame sees the same answers. A press and its release fed before the same frame are spread over two
// frames: the press (down and held) now, the release in the next frame, so a quick tap is never missed by
// code that asks "is it held".
//
// Pointer positions are screen pixels with the origin at the top left. Escape is also the back key of
// phones.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Codes
// ---------------------------------------------------------------------------------------------------------

// Keys the program knows.
// One row of names per line reads better than one name per line.
// clang-format off
enum class KeyCode {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

// "A", "Alpha0", "Escape", "F11", ...
std::string_view KeyName(KeyCode key);
// The key of a name, case-insensitively; also "0".."9" for the digits, "Enter" for Return, "Back" for
// Escape and "Up"/"Down"/"Left"/"Right" for the arrows. None for an unknown name.
std::optional<KeyCode> KeyFromName(std::string_view name);

// Pointer buttons: 0 is the primary (left) button.
inline constexpr int kPointerButtons = 3;

// Whether a key or button goes down or up.
enum class Press { Down, Up };

// Stage of one touch.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen.
struct Touch {
  int id = 0;
  double x = 0;
  double y = 0;
  TouchPhase phase = TouchPhase::Began;
};

// A point on the screen in pixels, origin top left.
struct ScreenPoint {
  double x = 0;
  double y = 0;
};

class Input {
 public:
  // -------------------------------------------------------------------------------------------------------
  // 2. Reading
  // -------------------------------------------------------------------------------------------------------

  // The key went down this frame / is held / went up this frame.
  static bool GetKeyDown(KeyCode key);
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // The same for pointer buttons (0..kPointerButtons-1; others are never pressed).
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);

  // Last known pointer position.
  static ScreenPoint MousePosition();

  // Touches on the screen this frame (those that ended this frame included, with phase Ended).
  static int TouchCount();
  static std::vector<Touch> Touches();

  // True when any key or pointer button went down this frame.
  static bool AnyKeyDown();

  // -------------------------------------------------------------------------------------------------------
  // 3. Feeding
  // -------------------------------------------------------------------------------------------------------

  static void FeedKey(KeyCode key, Press press);
  static void FeedPointerMove(double x, double y);
  static void FeedPointerButton(int button, Press press);
  // A touch event: Began adds the finger, Moved moves it, Ended/Canceled lifts it.
  static void FeedTouch(int id, TouchPhase phase, double x, double y);

  // Rolls "this frame" and applies the queued events; once per frame, in the input phase.
  static void BeginFrame();

  // Forgets every state and queued event (tests).
  static void Reset();
};

}  // namespace lumo
