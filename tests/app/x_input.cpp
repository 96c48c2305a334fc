/*
 * Drives another program's window through an X connection of its own. Open makes the connection
 * and gives an object only when the server has XTest; the destructor closes it. Clicks and keys go
 * in as XTest events, while resizing and closing first look the window up by its title. Each
 * action ends with XSync, so the server has handled it on return, though the program may not have
 * reacted yet. Built without XTest, Open gives null and the rest does nothing.
 */
#include "x_input.h"

#ifdef LUMO_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#endif

namespace desktop_test {

#ifdef LUMO_HAVE_XTEST

namespace {
Display* D(void* display) { return static_cast<Display*>(display); }
}  // namespace

std::unique_ptr<XInput> XInput::Open(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return nullptr;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    return nullptr;
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<XInput>(new XInput(d));
}

XInput::~XInput() { XCloseDisplay(D(display_)); }

void XInput::Click(int x, int y) {
  Display* d = D(display_);
  // Screen -1 means the screen the pointer is on. The last argument is a delay in milliseconds,
  // and CurrentTime is 0: no delay.
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

void XInput::Tap(const std::string& key_name) {
  Display* d = D(display_);
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(key_name.c_str()));
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XSync(d, False);
}

// Looks only at the root's direct children, so a window that a window manager has put inside a
// frame is not found. Gives 0 when no title matches.
unsigned long XInput::FindWindow(const std::string& title) {
  Display* d = D(display_);
  Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (title == name) found = children[i];
      // Xlib allocates the name and the child list; both are the caller's to free.
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

bool XInput::Resize(const std::string& title, int width, int height) {
  Window w = FindWindow(title);
  if (!w) return false;
  XResizeWindow(D(display_), w, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(D(display_), False);
  return true;
}

bool XInput::RequestClose(const std::string& title) {
  Display* d = D(display_);
  Window w = FindWindow(title);
  if (!w) return false;
  // A close button does not destroy the window: it sends WM_DELETE_WINDOW as a WM_PROTOCOLS
  // message, and the program decides what to do.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(d, w, False, NoEventMask, &event);
  XSync(d, False);
  return true;
}

#else

std::unique_ptr<XInput> XInput::Open(const std::string&) { return nullptr; }
XInput::~XInput() = default;
void XInput::Click(int, int) {}
void XInput::Tap(const std::string&) {}
unsigned long XInput::FindWindow(const std::string&) { return 0; }
bool XInput::Resize(const std::string&, int, int) { return false; }
bool XInput::RequestClose(const std::string&) { return false; }

#endif

}  // namespace desktop_test
