// Real input for a window in an X display, through the XTest extension: pointer moves, clicks and keys
// arrive at the program exactly as a user's would. Kept apart from the tests because the X headers define
// names (None, Bool, KeyPress, ...) that clash with ordinary code.
#pragma once

#include <memory>
#include <string>

namespace desktop_test {

class XInput {
 public:
  // Connects to `display` (":N"); nothing when it cannot be opened or has no XTest.
  static std::unique_ptr<XInput> Open(const std::string& display);
  ~XInput();

  // Moves the pointer to (x, y) on the screen and clicks the left button.
  void Click(int x, int y);
  // Presses and releases the key of an X key name ("F11", "Escape").
  void Tap(const std::string& key_name);
  // Resizes the top-level window titled `title`; false when there is none.
  bool Resize(const std::string& title, int width, int height);
  // Asks the window titled `title` to close, as a window manager's close button does; false when none.
  bool RequestClose(const std::string& title);

 private:
  explicit XInput(void* display) : display_(display) {}
  unsigned long FindWindow(const std::string& title);
  void* display_ = nullptr;  // Display*
};

}  // namespace desktop_test
