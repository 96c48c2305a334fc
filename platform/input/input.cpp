/*
 * Turns key, pointer and touch events, fed from any thread, into a state that stays the same for a
 * whole frame. The feeding methods only append to a queue; BeginFrame applies it, and the readers
 * look at the result, all under one mutex in a single shared state. BeginFrame must therefore run
 * once per frame before anything reads, or fed events stay unseen. Keys and pointer buttons share
 * tables indexed by slot, while touches are a list searched by id.
 */
#include "platform/input.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <variant>

namespace lumo {
namespace {

// Indexed by the KeyCode value, so the order must follow the enum exactly. The assertion below
// compares only the number of entries, not their order.
constexpr std::string_view kNames[] = {
    "None",      "A",      "B",       "C",         "D",         "E",          "F",      "G",      "H",      "I",
    "J",         "K",      "L",       "M",         "N",         "O",          "P",      "Q",      "R",      "S",
    "T",         "U",      "V",       "W",         "X",         "Y",          "Z",      "Alpha0", "Alpha1", "Alpha2",
    "Alpha3",    "Alpha4", "Alpha5",  "Alpha6",    "Alpha7",    "Alpha8",     "Alpha9", "Space",  "Return", "Escape",
    "Backspace", "Tab",    "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "F1",     "F2",     "F3",     "F4",
    "F5",        "F6",     "F7",      "F8",        "F9",        "F10",        "F11",    "F12"};
constexpr std::size_t kKeyCount = std::size(kNames);
static_assert(static_cast<std::size_t>(KeyCode::F12) + 1 == kKeyCount, "every key has a name");

// Buttons live after the keys in one table of states, so keys and buttons share the frame logic.
constexpr std::size_t kSlots = kKeyCount + kPointerButtons;
// With 58 key names, button 0 has slot 58 and button 2 has slot 60, the last one. The caller must
// check Valid first.
std::size_t ButtonSlot(int button) { return kKeyCount + static_cast<std::size_t>(button); }

struct PressEvent {
  std::size_t slot;
  Press press;
};
struct MoveEvent {
  double x, y;
};
struct TouchEvent {
  Touch touch;
};
using Event = std::variant<PressEvent, MoveEvent, TouchEvent>;

// held lasts from frame to frame, whereas down and up describe only the current frame. Everything
// but the queue changes only in BeginFrame and Reset.
struct State {
  std::mutex mutex;
  std::array<bool, kSlots> held{};
  std::array<bool, kSlots> down{};
  std::array<bool, kSlots> up{};
  ScreenPoint pointer;
  std::vector<Touch> touches;
  std::vector<Event> queue;
};

State& TheState() {
  static State state;
  return state;
}

bool Valid(int button) { return button >= 0 && button < kPointerButtons; }

}  // namespace

std::string_view KeyName(KeyCode key) {
  auto i = static_cast<std::size_t>(key);
  // A value outside the enum, even a negative one, becomes an index that is too large and gives
  // "None".
  return i < kKeyCount ? kNames[i] : "None";
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
  struct Alias {
    std::string_view name;
    KeyCode key;
  };
  constexpr Alias kAliases[] = {{"Enter", KeyCode::Return},    {"Back", KeyCode::Escape},
                                {"Esc", KeyCode::Escape},      {"Up", KeyCode::UpArrow},
                                {"Down", KeyCode::DownArrow},  {"Left", KeyCode::LeftArrow},
                                {"Right", KeyCode::RightArrow}};
  for (const auto& a : kAliases)
    if (EqualsIgnoreCase(a.name, name)) return a.key;
  // Starts at 1 to pass over "None", so that name gives an empty result like any unknown one.
  for (std::size_t i = 1; i < kKeyCount; ++i)
    if (EqualsIgnoreCase(kNames[i], name)) return static_cast<KeyCode>(i);
  return std::nullopt;
}

bool Input::GetKeyDown(KeyCode key) {
  std::lock_guard lock(TheState().mutex);
  return TheState().down[static_cast<std::size_t>(key)];
}
bool Input::GetKey(KeyCode key) {
  std::lock_guard lock(TheState().mutex);
  return TheState().held[static_cast<std::size_t>(key)];
}
bool Input::GetKeyUp(KeyCode key) {
  std::lock_guard lock(TheState().mutex);
  return TheState().up[static_cast<std::size_t>(key)];
}

bool Input::GetMouseButtonDown(int button) {
  std::lock_guard lock(TheState().mutex);
  // Valid must come first: it stops the table from being indexed with a button such as -1.
  return Valid(button) && TheState().down[ButtonSlot(button)];
}
bool Input::GetMouseButton(int button) {
  std::lock_guard lock(TheState().mutex);
  return Valid(button) && TheState().held[ButtonSlot(button)];
}
bool Input::GetMouseButtonUp(int button) {
  std::lock_guard lock(TheState().mutex);
  return Valid(button) && TheState().up[ButtonSlot(button)];
}

ScreenPoint Input::MousePosition() {
  std::lock_guard lock(TheState().mutex);
  return TheState().pointer;
}

int Input::TouchCount() {
  std::lock_guard lock(TheState().mutex);
  return static_cast<int>(TheState().touches.size());
}

std::vector<Touch> Input::Touches() {
  std::lock_guard lock(TheState().mutex);
  // Hands out a copy, so the caller can walk it without the lock while the next frame is built.
  return TheState().touches;
}

bool Input::AnyKeyDown() {
  std::lock_guard lock(TheState().mutex);
  // Covers keys and pointer buttons through the shared slots; a new touch does not count.
  for (bool d : TheState().down)
    if (d) return true;
  return false;
}

void Input::FeedKey(KeyCode key, Press press) {
  // None would otherwise occupy slot 0 and make AnyKeyDown true.
  if (key == KeyCode::None) return;
  std::lock_guard lock(TheState().mutex);
  TheState().queue.push_back(PressEvent{static_cast<std::size_t>(key), press});
}

void Input::FeedPointerMove(double x, double y) {
  std::lock_guard lock(TheState().mutex);
  // Queued and not applied at once, so a press fed after this move is handled with the pointer
  // already in the new place.
  TheState().queue.push_back(MoveEvent{x, y});
}

void Input::FeedPointerButton(int button, Press press) {
  if (!Valid(button)) return;
  std::lock_guard lock(TheState().mutex);
  TheState().queue.push_back(PressEvent{ButtonSlot(button), press});
}

void Input::FeedTouch(int id, TouchPhase phase, double x, double y) {
  std::lock_guard lock(TheState().mutex);
  TheState().queue.push_back(TouchEvent{Touch{id, x, y, phase}});
}

// Example: the queue holds A down, A up and a move. The press is applied; the release waits
// because A has already changed, and the move waits behind it. The next frame applies both, so A
// reads as held for one whole frame.
void Input::BeginFrame() {
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  s.down.fill(false);
  s.up.fill(false);
  // Touches that ended last frame leave; the others stand still until an event moves them.
  std::erase_if(s.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) t.phase = TouchPhase::Stationary;

  std::vector<Event> later;
  std::set<std::size_t> changed;  // slots that went down or up this frame
  std::set<int> touched;          // touches that began or ended this frame
  for (auto& event : s.queue) {
    // A second change of a slot (or touch) in one frame waits for the next frame; once one event waits,
    // every event after it waits too, so events are never reordered (a release lands where it happened).
    if (!later.empty()) {
      later.push_back(event);
      continue;
    }
    if (auto* p = std::get_if<PressEvent>(&event)) {
      if (changed.contains(p->slot)) {
        later.push_back(event);
        continue;
      }
      bool is_down = p->press == Press::Down;
      // A key-repeat press while the key is held thus gives no second GetKeyDown, and as it is not
      // noted in changed, it does not delay a release.
      if (s.held[p->slot] == is_down) continue;  // a repeat of the current state changes nothing
      s.held[p->slot] = is_down;
      (is_down ? s.down : s.up)[p->slot] = true;
      changed.insert(p->slot);
    } else if (auto* m = std::get_if<MoveEvent>(&event)) {
      // Several moves in one frame overwrite each other, and the last one applied counts.
      s.pointer = {m->x, m->y};
    } else {
      const Touch& t = std::get<TouchEvent>(event).touch;
      auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& o) { return o.id == t.id; });
      bool lifts = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
      // Moves pass, so a finger may begin and move in one frame; only its lift, or a new Began
      // after a lift, is put off.
      if (touched.contains(t.id) && (lifts || t.phase == TouchPhase::Began)) {
        later.push_back(event);
        continue;
      }
      if (it == s.touches.end()) {
        if (lifts) continue;  // lifting a finger that is not down
        // A finger not yet known enters as Began even if its first event is a move, so readers see
        // a beginning for each touch.
        s.touches.push_back(Touch{t.id, t.x, t.y, TouchPhase::Began});
        touched.insert(t.id);
      } else {
        // A finger that lifted this frame stays lifted: a stray move behind the lift would otherwise turn
        // it back into a moving touch that never ends.
        bool lifted = it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled;
        if (lifted) continue;
        it->x = t.x;
        it->y = t.y;
        if (lifts) {
          it->phase = t.phase;
          touched.insert(t.id);
        } else if (it->phase != TouchPhase::Began) {
          it->phase = TouchPhase::Moved;
        }
      }
    }
  }
  // Still under the lock, so no event fed meanwhile is lost; new ones are appended behind those
  // that waited.
  s.queue = std::move(later);
}

void Input::Reset() {
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  // Clears held keys without setting up, so no GetKeyUp follows, and a release fed later is
  // ignored as a repeat.
  s.held.fill(false);
  s.down.fill(false);
  s.up.fill(false);
  s.pointer = {};
  s.touches.clear();
  s.queue.clear();
}

}  // namespace lumo
