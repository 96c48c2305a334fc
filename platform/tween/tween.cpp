#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "platform/app.h"
#include "platform/tween.h"

namespace lumo {
namespace tween_detail {
namespace {

// Whether inner callbacks (of a sequence's items, of loops) fire on a move. Jumps (Goto, Complete) are
// silent; the per-frame step fires everything it passes.
enum class Events { Fire, Silent };

enum class Kind { Tweener, Sequence, Timer };

struct Node;

// One entry of a sequence's timeline: a child tween or a callback at a time.
struct Item {
  double at = 0;               // seconds from the start of the timeline
  Node* child = nullptr;       // a tween, or null for a callback
  std::function<void()> call;  // the callback when child is null
};

struct Node {
  // What every frame's step reads comes first, so a frame over thousands of tweens touches few lines of
  // each.
  Kind kind = Kind::Tweener;
  bool playing = true;
  bool captured = false;  // start values read (a sequence: timeline frozen)
  bool started = false;   // OnStart called
  bool complete = false;
  bool killed = false;
  bool target_gone = false;  // a child of a sequence whose target died: skipped from then on
  bool fresh = true;         // not yet drawn in this loop of its parent
  bool has_bound = false;    // `bound` names the target in place of `alive`
  LoopType loop_type = LoopType::Restart;
  Ease ease = Ease::Unset;
  UpdateType update = UpdateType::Normal;
  int loops = 1;           // -1: endless
  int loop = 0;            // index of the current loop
  Node* parent = nullptr;  // the sequence this tween sits in
  double delay = 0;
  double duration = 0;
  double delay_elapsed = 0;
  double position = 0;  // seconds played, loops included, delay excluded
  // A tweener's value side.
  std::unique_ptr<Channel> channel;
  // An engine object the tween lives with, in place of `alive` (a tweener of a transform, say).
  Ref<const Object> bound;
  std::function<bool()> alive;
  EaseFunction ease_fn;
  std::function<void()> on_update, on_step;

  // Settings read rarely.
  Key key;
  bool relative = false;
  bool auto_kill = true;
  bool from_applied = false;  // From() was called
  std::string id;
  const void* target = nullptr;
  std::function<void()> on_start, on_complete, on_kill;

  // A sequence's timeline.
  std::vector<Item> items;
  double interval_end = 0;    // end of the timeline as stretched by intervals
  double last_at = 0;         // where the last placed item went (for Join)
  double cursor = 0;          // timeline time the children were last brought to
  bool at_loop_start = true;  // items at the cursor fire on the next forward move
  bool sorted = true;
  double cached_length = -1;  // timeline length once started
};

struct Slot {
  std::unique_ptr<Node> node;
  std::uint32_t generation = 1;
};

struct Store {
  TweenSettings settings;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free_slots;
  std::vector<Node*> active;  // top-level tweens in creation order (killed ones until the next collection)
  std::vector<std::unique_ptr<Node>> graveyard;  // killed nodes, freed when no operation runs
  int busy = 0;                                  // operations in progress (callbacks can re-enter the library)
  bool updating = false;
  bool sweep = false;  // a top-level tween was killed or placed in a sequence since the last collection
};

Store& S() {
  static Store store;
  return store;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Loops walked one by one in a single step before the rest is skipped in one jump (a tiny endless loop
// and a huge delta must not stall a frame).
constexpr int kMaxLoopsWalked = 64;
// A loop shorter than this is taken as zero long: walking its loop ends one frame could need more loops than
// an int counts (and would never end for endless loops).
constexpr double kMinLoopLength = 1e-9;

void Warn(const std::string& text) {
  if (S().settings.log_behaviour != LogBehaviour::ErrorsOnly) Log::Warning("Tween: " + text);
}
void Verbose(const std::string& text) {
  if (S().settings.log_behaviour == LogBehaviour::Verbose) Log::Info("Tween: " + text);
}

void Collect() {
  auto& s = S();
  // Most operations kill nothing: the list of thousands of tweens is only walked when one went.
  if (s.sweep) {
    std::erase_if(s.active, [](Node* n) { return n->killed || n->parent != nullptr; });
    s.sweep = false;
  }
  // Freed outside the store: destroying captured callbacks may run code that calls back in.
  auto dead = std::move(s.graveyard);
  s.graveyard.clear();
  dead.clear();
}

// Marks an operation in progress; nodes killed meanwhile are freed when the outermost one ends.
struct Busy {
  Busy() { ++S().busy; }
  ~Busy() {
    if (--S().busy == 0) Collect();
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
};

Node* Find(Key k) {
  auto& s = S();
  if (k.index >= s.slots.size()) return nullptr;
  Slot& slot = s.slots[k.index];
  if (slot.generation != k.generation || !slot.node || slot.node->killed) return nullptr;
  return slot.node.get();
}

Node* Root(Node* n) {
  while (n->parent) n = n->parent;
  return n;
}

Node& NewNode(Kind kind) {
  auto& s = S();
  std::uint32_t index;
  if (!s.free_slots.empty()) {
    index = s.free_slots.back();
    s.free_slots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(s.slots.size());
    s.slots.emplace_back();
  }
  Slot& slot = s.slots[index];
  slot.node = std::make_unique<Node>();
  Node& n = *slot.node;
  n.key = Key{index, slot.generation};
  n.kind = kind;
  n.auto_kill = s.settings.default_auto_kill;
  s.active.push_back(&n);
  return n;
}

void Call(const std::function<void()>& fn) {
  if (!fn) return;
  auto copy = fn;  // the callback may replace itself
  copy();
}

// Kills `n` and everything inside it. The handle reads as absent from here on; the memory lives until the
// outermost library call returns.
void KillNode(Node& n, bool call_on_kill) {
  if (n.killed) return;
  auto& s = S();
  n.killed = true;
  s.sweep = true;
  for (Item& item : n.items)
    if (item.child) KillNode(*item.child, false);
  Slot& slot = s.slots[n.key.index];
  ++slot.generation;
  if (slot.generation == 0) slot.generation = 1;
  s.graveyard.push_back(std::move(slot.node));
  s.free_slots.push_back(n.key.index);
  if (call_on_kill) Call(n.on_kill);
}

void DropSilently(Node& n) { KillNode(n, false); }

bool TargetAlive(Node& n) {
  if (n.has_bound) return static_cast<bool>(n.bound);
  return !n.alive || n.alive();
}

std::string Describe(const Node& n) {
  std::string kind = n.kind == Kind::Sequence ? "sequence" : n.kind == Kind::Timer ? "timer" : "tweener";
  return n.id.empty() ? kind : kind + " '" + n.id + "'";
}

// Runs `f` on behalf of top-level tween `root`; in safe mode an exception is logged and kills the tween.
template <class F>
void Guarded(Node& root, F&& f) {
  if (S().settings.safe_mode == SafeMode::Off) {
    f();
    return;
  }
  try {
    f();
  } catch (const std::exception& e) {
    Log::Exception("Tween: " + Describe(root) + " killed by an exception in a setter or callback: " + e.what());
    DropSilently(root);
  } catch (...) {
    Log::Exception("Tween: " + Describe(root) + " killed by an unknown exception in a setter or callback");
    DropSilently(root);
  }
}

// ------------------------------------------------------------------------------------------ timing

double LoopLength(Node& n);

int EffectiveLoops(const Node& n) { return n.loops < 0 ? -1 : std::max(1, n.loops); }

// Room a tween takes on its parent's timeline: delay and every loop (an endless one counts once).
double Span(Node& n) { return n.delay + LoopLength(n) * std::max(1, n.loops); }

double TimelineLength(Node& s) {
  if (s.cached_length >= 0) return s.cached_length;
  double end = s.interval_end;
  for (Item& item : s.items) end = std::max(end, item.at + (item.child ? Span(*item.child) : 0.0));
  return end;
}

double LoopLength(Node& n) { return n.kind == Kind::Sequence ? TimelineLength(n) : n.duration; }

double FullLength(Node& n) {
  if (n.loops < 0) return kInfinity;
  return LoopLength(n) * EffectiveLoops(n);
}

double Eased(Node& n, double t) {
  if (n.ease_fn) return n.ease_fn(t);
  if (n.kind == Kind::Sequence && n.ease == Ease::Unset) return t;  // a timeline runs linearly by default
  return EaseValue(n.ease, t);
}

void SortTimeline(Node& s) {
  if (s.sorted) return;
  std::stable_sort(s.items.begin(), s.items.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
  s.sorted = true;
}

// Reads start values (a tweener) or freezes the timeline (a sequence).
void Capture(Node& n) {
  if (n.captured) return;
  n.captured = true;
  if (n.kind == Kind::Tweener && n.channel) n.channel->Capture(n.relative);
  if (n.kind == Kind::Sequence) {
    SortTimeline(n);
    for (Item& item : n.items)
      if (item.child && item.child->loops < 0) item.child->loops = 1;
    n.cached_length = -1;
    n.cached_length = TimelineLength(n);
  }
}

void MoveChild(Node& c, double local, Events ev, bool forward);
bool AdvanceTo(Node& n, double target, Events ev);
void JumpTo(Node& n, double target, Events ev);

// Brings a sequence's items from the cursor to timeline time `to`, in time order (reverse order when
// going back), firing the callbacks passed on the way.
void Scrub(Node& s, double to, Events ev) {
  SortTimeline(s);
  double from = s.cursor;
  bool include_start = s.at_loop_start;
  s.at_loop_start = false;
  s.cursor = to;
  if (to >= from) {
    for (Item& item : s.items) {
      bool entered = item.at <= to && (item.at > from || (include_start && item.at >= from));
      if (!item.child) {
        if (entered && ev == Events::Fire) Call(item.call);
      } else if (item.at <= to) {
        MoveChild(*item.child, std::min(to - item.at, Span(*item.child)), ev, true);
      }
      if (s.killed) return;
    }
  } else {
    for (auto it = s.items.rbegin(); it != s.items.rend(); ++it) {
      Item& item = *it;
      if (!item.child) {
        if (item.at < from && item.at >= to && ev == Events::Fire) Call(item.call);
      } else if (item.at <= from) {
        MoveChild(*item.child, std::clamp(to - item.at, 0.0, Span(*item.child)), ev, false);
      }
      if (s.killed) return;
    }
  }
}

// Draws loop `loop` of `n` at `local` seconds into it.
void Render(Node& n, int loop, double local, Events ev) {
  double length = LoopLength(n);
  double t = length > 0 ? std::clamp(local / length, 0.0, 1.0) : 1.0;
  if (n.loop_type == LoopType::Yoyo && loop % 2 == 1) t = 1.0 - t;
  switch (n.kind) {
    case Kind::Tweener:
      if (n.channel) n.channel->Apply(Eased(n, t), n.loop_type == LoopType::Incremental ? loop : 0);
      break;
    case Kind::Sequence: Scrub(n, std::clamp(Eased(n, t), 0.0, 1.0) * length, ev); break;
    case Kind::Timer: break;
  }
  n.fresh = false;
}

// Puts a sequence's children back to their start (last first, so the earliest start values win); they
// fire again when the timeline reaches them.
void Rewind(Node& n) {
  SortTimeline(n);
  for (auto it = n.items.rbegin(); it != n.items.rend(); ++it) {
    if (!it->child) continue;
    Node& c = *it->child;
    if (c.captured && !c.target_gone) JumpTo(c, 0, Events::Silent);
    c.loop = 0;
    c.position = 0;
    c.complete = false;
    c.delay_elapsed = 0;
    c.fresh = true;
    if (c.kind == Kind::Sequence) Rewind(c);
  }
  n.cursor = 0;
  n.at_loop_start = true;
}

// A new loop of a sequence that does not go back the way it came starts from a rewound timeline.
void StartLoop(Node& n) {
  if (n.kind == Kind::Sequence && n.loop_type != LoopType::Yoyo) Rewind(n);
}

// Moves `n` forward to `target` (delay excluded), walking loop ends. True when the last loop ended.
bool AdvanceTo(Node& n, double target, Events ev) {
  double length = LoopLength(n);
  int loops = EffectiveLoops(n);
  if (length < kMinLoopLength) {
    Render(n, std::max(0, loops - 1), 0, ev);
    n.loop = std::max(0, loops - 1);
    n.position = 0;
    return loops >= 0;
  }
  int walked = 0;
  for (;;) {
    bool last = loops >= 0 && n.loop >= loops - 1;
    double loop_start = n.loop * length;
    double loop_end = loop_start + length;
    if (target < loop_end) {
      Render(n, n.loop, target - loop_start, ev);
      n.position = target;
      return false;
    }
    Render(n, n.loop, length, ev);
    if (n.killed) return false;
    n.position = loop_end;
    if (ev == Events::Fire) {
      Call(n.on_step);
      if (n.killed) return false;
    }
    if (last) return true;
    ++n.loop;
    if (++walked > kMaxLoopsWalked) {
      // Counted in double first: a very long frame over a short loop is more loops than an int holds.
      double whole = std::floor(target / length);
      double cap = loops >= 0 ? loops - 1 : std::numeric_limits<int>::max() - 1;
      if (whole > cap && loops < 0) {
        // Endless, and past what the loop counter holds: count again from loop 0 or 1, which keeps the
        // direction of a yoyo.
        double keep = std::fmod(whole, 2.0);
        target -= (whole - keep) * length;
        n.loop = static_cast<int>(keep);
        whole = keep;
      }
      int skip_to = static_cast<int>(std::min(whole, cap));
      n.loop = std::max(n.loop, skip_to);
      n.position = n.loop * length;
    }
    StartLoop(n);
  }
}

// Puts `n` at `target` directly (backwards, or a silent jump), without walking loop ends.
void JumpTo(Node& n, double target, Events ev) {
  double length = LoopLength(n);
  int loops = EffectiveLoops(n);
  if (length < kMinLoopLength) {
    Render(n, 0, 0, ev);
    n.position = 0;
    return;
  }
  double whole = std::floor(target / length);
  double cap = loops >= 0 ? loops - 1 : std::numeric_limits<int>::max() - 1;
  int loop = static_cast<int>(std::clamp(whole, 0.0, std::max(0.0, cap)));
  if (loop != n.loop && n.kind == Kind::Sequence && n.loop_type != LoopType::Yoyo) {
    n.loop = loop;
    StartLoop(n);
  }
  n.loop = loop;
  Render(n, loop, target - loop * length, ev);
  n.position = target;
}

// A tween inside a sequence, brought to `local` seconds of its own span (delay included).
void MoveChild(Node& c, double local, Events ev, bool forward) {
  if (c.killed || c.target_gone) return;
  if (!TargetAlive(c)) {
    c.target_gone = true;
    Verbose(Describe(c) + " in a sequence lost its target and is skipped");
    return;
  }
  if (forward) {
    if (local < c.delay) {
      c.delay_elapsed = local;
      return;
    }
    c.delay_elapsed = c.delay;
    double pos = local - c.delay;
    if (!c.fresh && pos <= c.position) return;  // untouched since last drawn: keep later items' values
    bool first = !c.started;
    Capture(c);
    if (first) {
      c.started = true;
      if (ev == Events::Fire) Call(c.on_start);
      if (c.killed) return;
    }
    if (c.complete) return;
    bool ended = AdvanceTo(c, pos, ev);
    if (c.killed) return;
    if (ev == Events::Fire) Call(c.on_update);
    if (ended && !c.killed) {
      c.complete = true;
      if (ev == Events::Fire) Call(c.on_complete);
    }
  } else {
    if (!c.captured) return;
    double pos = std::max(0.0, local - c.delay);
    if (pos >= c.position && !c.complete) return;
    c.complete = false;
    JumpTo(c, pos, ev);
    if (ev == Events::Fire && !c.killed) Call(c.on_update);
  }
}

// ------------------------------------------------------------------------------------------ top level

void Finish(Node& n) {
  n.complete = true;
  Call(n.on_complete);
  if (!n.killed && n.auto_kill) KillNode(n, true);
}

// One frame of a top-level tween.
void Step(Node& n, double dt) {
  if (!n.playing || n.complete || n.killed) return;
  if (!TargetAlive(n)) {
    Verbose(Describe(n) + " lost its target and was dropped");
    DropSilently(n);
    return;
  }
  if (n.delay_elapsed < n.delay) {
    n.delay_elapsed += dt;
    if (n.delay_elapsed < n.delay) return;
    dt = n.delay_elapsed - n.delay;
    n.delay_elapsed = n.delay;
  }
  Capture(n);
  if (!n.started) {
    n.started = true;
    Call(n.on_start);
    if (n.killed) return;
  }
  double target = std::min(n.position + dt, FullLength(n));
  bool ended = AdvanceTo(n, target, Events::Fire);
  if (n.killed) return;
  Call(n.on_update);
  if (n.killed) return;
  if (ended) Finish(n);
}

// Sends a top-level tween to its end (nothing for an endless one).
void CompleteNode(Node& n) {
  if (n.complete || n.killed || n.loops < 0) return;
  if (!TargetAlive(n)) {
    DropSilently(n);
    return;
  }
  n.delay_elapsed = n.delay;
  Capture(n);
  if (!n.started) {
    n.started = true;
    Call(n.on_start);
    if (n.killed) return;
  }
  AdvanceTo(n, FullLength(n), Events::Silent);
  if (!n.killed) Finish(n);
}

// Kills a top-level tween on request: completed first when asked; a tween whose target is gone is
// dropped without callbacks.
void KillTop(Node& n, Completion completion) {
  Guarded(n, [&] {
    if (!TargetAlive(n)) {
      DropSilently(n);
      return;
    }
    if (completion == Completion::Complete) CompleteNode(n);
    if (!n.killed) KillNode(n, true);
  });
}

Node* Controllable(Key k, const char* what) {
  Node* n = Find(k);
  if (!n) {
    Verbose(std::string(what) + " on a tween that is no longer active");
    return nullptr;
  }
  if (n->parent) {
    Warn(std::string(what) + " refused: " + Describe(*n) + " is inside a sequence");
    return nullptr;
  }
  return n;
}

Node* Settable(Key k) {
  Node* n = Find(k);
  if (!n) Verbose("setting on a tween that is no longer active ignored");
  return n;
}

std::vector<Node*> Snapshot() {
  std::vector<Node*> out;
  for (Node* n : S().active)
    if (!n->killed && !n->parent) out.push_back(n);
  return out;
}

}  // namespace

// ------------------------------------------------------------------------------------------ creation

Key CreateTweener(std::unique_ptr<Channel> channel, double duration, std::function<bool()> alive) {
  Busy busy;
  Node& n = NewNode(Kind::Tweener);
  n.channel = std::move(channel);
  n.duration = std::max(0.0, duration);
  n.alive = std::move(alive);
  return n.key;
}

Key CreateTweener(std::unique_ptr<Channel> channel, double duration, Ref<const Object> target) {
  Busy busy;
  Node& n = NewNode(Kind::Tweener);
  n.channel = std::move(channel);
  n.duration = std::max(0.0, duration);
  n.bound = std::move(target);
  n.has_bound = true;
  return n.key;
}

// ------------------------------------------------------------------------------------------ settings

void SetEase(Key k, Ease ease) {
  if (Node* n = Settable(k)) {
    n->ease = ease;
    n->ease_fn = nullptr;
  }
}
void SetEaseFunction(Key k, EaseFunction ease) {
  if (Node* n = Settable(k)) n->ease_fn = std::move(ease);
}
void SetDelay(Key k, double seconds) {
  if (Node* n = Settable(k)) n->delay = std::max(0.0, seconds);
}
void SetLoops(Key k, int loops, LoopType type) {
  if (Node* n = Settable(k)) {
    n->loops = loops < 0 ? -1 : std::max(1, loops);
    if (n->parent && n->loops < 0) {
      Warn("an endless tween inside a sequence plays once");
      n->loops = 1;
    }
    n->loop_type = type;
  }
}
void SetUpdate(Key k, UpdateType type) {
  if (Node* n = Settable(k)) n->update = type;
}
void SetRelative(Key k, bool relative) {
  Busy busy;
  Node* n = Settable(k);
  if (!n) return;
  n->relative = relative;
  // A From() already applied is redone, so From() and SetRelative() may come in either order.
  if (n->from_applied && !n->captured) {
    Node& root = *Root(n);
    Guarded(root, [&] {
      if (TargetAlive(*n)) n->channel->MakeFrom(n->relative);
    });
  }
}
void SetAutoKill(Key k, bool auto_kill) {
  if (Node* n = Settable(k)) n->auto_kill = auto_kill;
}
void SetId(Key k, std::string id) {
  if (Node* n = Settable(k)) n->id = std::move(id);
}
void SetTarget(Key k, const void* target) {
  if (Node* n = Settable(k)) n->target = target;
}
void SetAlive(Key k, std::function<bool()> alive) {
  if (Node* n = Settable(k)) {
    n->alive = std::move(alive);
    n->bound.Reset();
    n->has_bound = false;
  }
}
void MakeFrom(Key k) {
  Busy busy;
  Node* n = Settable(k);
  if (!n) return;
  if (n->kind != Kind::Tweener || !n->channel || n->captured) {
    Warn("From() needs a tweener that has not started");
    return;
  }
  Node& root = *Root(n);
  n->from_applied = true;
  Guarded(root, [&] {
    if (TargetAlive(*n)) n->channel->MakeFrom(n->relative);
  });
}
void SetCallback(Key k, Hook hook, std::function<void()> fn) {
  Node* n = Settable(k);
  if (!n) return;
  switch (hook) {
    case Hook::Start: n->on_start = std::move(fn); break;
    case Hook::Update: n->on_update = std::move(fn); break;
    case Hook::StepComplete: n->on_step = std::move(fn); break;
    case Hook::Complete: n->on_complete = std::move(fn); break;
    case Hook::Kill: n->on_kill = std::move(fn); break;
  }
}

// ------------------------------------------------------------------------------------------ controls

void Pause(Key k) {
  if (Node* n = Controllable(k, "Pause")) n->playing = false;
}
void Play(Key k) {
  if (Node* n = Controllable(k, "Play")) n->playing = true;
}

void Restart(Key k) {
  Busy busy;
  Node* n = Controllable(k, "Restart");
  if (!n) return;
  Guarded(*n, [&] {
    if (!TargetAlive(*n)) {
      DropSilently(*n);
      return;
    }
    if (n->captured) {
      n->complete = false;
      if (n->kind == Kind::Sequence)
        Rewind(*n);
      else
        JumpTo(*n, 0, Events::Silent);
    }
    n->loop = 0;
    n->position = 0;
    n->delay_elapsed = 0;
    n->started = false;
    n->complete = false;
    n->playing = true;
  });
}

void Complete(Key k) {
  Busy busy;
  Node* n = Controllable(k, "Complete");
  if (!n) return;
  Guarded(*n, [&] { CompleteNode(*n); });
}

void Kill(Key k, Completion completion) {
  Busy busy;
  if (Node* n = Controllable(k, "Kill")) KillTop(*n, completion);
}

void Goto(Key k, double position, AfterGoto after) {
  Busy busy;
  Node* n = Controllable(k, "Goto");
  if (!n) return;
  Guarded(*n, [&] {
    if (!TargetAlive(*n)) {
      DropSilently(*n);
      return;
    }
    double full = FullLength(*n);
    double target = std::clamp(position, 0.0, full);
    n->delay_elapsed = n->delay;
    Capture(*n);
    n->started = true;
    bool ended = false;
    if (target >= n->position && !n->complete) {
      ended = AdvanceTo(*n, target, Events::Silent);
    } else {
      n->complete = false;
      JumpTo(*n, target, Events::Silent);
      ended = std::isfinite(full) && target >= full;
    }
    if (n->killed) return;
    n->playing = after == AfterGoto::Play;
    if (ended && !n->complete) Finish(*n);
  });
}

// ------------------------------------------------------------------------------------------ queries

bool IsActive(Key k) { return Find(k) != nullptr; }
bool IsPlaying(Key k) {
  Node* n = Find(k);
  if (!n) return false;
  if (n->parent) return Root(n)->playing && !Root(n)->complete;
  return n->playing && !n->complete;
}
bool IsComplete(Key k) {
  Node* n = Find(k);
  return n && n->complete;
}
bool IsSequence(Key k) {
  Node* n = Find(k);
  return n && n->kind == Kind::Sequence;
}
double Elapsed(Key k) {
  Node* n = Find(k);
  return n ? n->position : 0.0;
}
double Duration(Key k) {
  Node* n = Find(k);
  return n ? LoopLength(*n) : 0.0;
}
double FullDuration(Key k) {
  Node* n = Find(k);
  return n ? FullLength(*n) : 0.0;
}
double Delay(Key k) {
  Node* n = Find(k);
  return n ? n->delay : 0.0;
}
int Loops(Key k) {
  Node* n = Find(k);
  return n ? n->loops : 0;
}
int CompletedLoops(Key k) {
  Node* n = Find(k);
  if (!n) return 0;
  return n->complete ? EffectiveLoops(*n) : n->loop;
}
std::string Id(Key k) {
  Node* n = Find(k);
  return n ? n->id : std::string();
}
const void* Target(Key k) {
  Node* n = Find(k);
  return n ? n->target : nullptr;
}

// ------------------------------------------------------------------------------------------ sequences

namespace {

Node* Buildable(Key k, const char* what) {
  Node* s = Find(k);
  if (!s) {
    Verbose(std::string(what) + " on a sequence that is no longer active");
    return nullptr;
  }
  if (s->kind != Kind::Sequence) {
    Warn(std::string(what) + " needs a sequence");
    return nullptr;
  }
  if (s->captured) {
    Warn(std::string(what) + " refused: the sequence has already started");
    return nullptr;
  }
  return s;
}

Node* Placeable(Node& s, Key child_key) {
  Node* c = Find(child_key);
  if (!c) {
    Warn("an absent tween cannot be placed in a sequence");
    return nullptr;
  }
  if (c == &s || c->parent || c->captured) {
    Warn(Describe(*c) + " cannot be placed: it is the sequence itself, already placed, or started");
    return nullptr;
  }
  return c;
}

void Place(Node& s, Node& c, double at) {
  c.parent = &s;
  S().sweep = true;
  c.playing = true;
  if (c.loops < 0) {
    Warn("an endless tween inside a sequence plays once");
    c.loops = 1;
  }
  s.items.push_back(Item{std::max(0.0, at), &c, {}});
  s.last_at = std::max(0.0, at);
  s.sorted = false;
}

void ShiftAll(Node& s, double seconds) {
  for (Item& item : s.items) item.at += seconds;
  s.interval_end += seconds;
  s.last_at += seconds;
}

}  // namespace

}  // namespace tween_detail

using namespace tween_detail;

Sequence Tween::NewSequence() {
  Busy busy;
  Node& n = NewNode(Kind::Sequence);
  return Sequence(n.key);
}

Tween Tween::DelayedCall(double delay, std::function<void()> fn, UpdateType update) {
  Busy busy;
  Node& n = NewNode(Kind::Timer);
  n.delay = std::max(0.0, delay);
  n.update = update;
  n.on_complete = std::move(fn);
  return Tween(n.key);
}

Tween Tween::Interval(double duration) {
  Busy busy;
  Node& n = NewNode(Kind::Timer);
  n.duration = std::max(0.0, duration);
  return Tween(n.key);
}

Sequence& Sequence::Append(const Tween& tween) {
  Busy busy;
  if (Node* s = Buildable(key_, "Append"))
    if (Node* c = Placeable(*s, tween.key())) Place(*s, *c, TimelineLength(*s));
  return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
  Busy busy;
  if (Node* s = Buildable(key_, "Join"))
    if (Node* c = Placeable(*s, tween.key())) Place(*s, *c, s->last_at);
  return *this;
}

Sequence& Sequence::Insert(double at, const Tween& tween) {
  Busy busy;
  if (Node* s = Buildable(key_, "Insert"))
    if (Node* c = Placeable(*s, tween.key())) Place(*s, *c, at);
  return *this;
}

Sequence& Sequence::Prepend(const Tween& tween) {
  Busy busy;
  if (Node* s = Buildable(key_, "Prepend"))
    if (Node* c = Placeable(*s, tween.key())) {
      ShiftAll(*s, Span(*c));
      Place(*s, *c, 0);
    }
  return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
  if (Node* s = Buildable(key_, "AppendInterval")) s->interval_end = TimelineLength(*s) + std::max(0.0, seconds);
  return *this;
}

Sequence& Sequence::PrependInterval(double seconds) {
  if (Node* s = Buildable(key_, "PrependInterval")) ShiftAll(*s, std::max(0.0, seconds));
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  if (Node* s = Buildable(key_, "AppendCallback")) {
    double at = TimelineLength(*s);
    s->items.push_back(Item{at, nullptr, std::move(fn)});
    s->last_at = at;
    s->sorted = false;
  }
  return *this;
}

Sequence& Sequence::InsertCallback(double at, std::function<void()> fn) {
  if (Node* s = Buildable(key_, "InsertCallback")) {
    s->items.push_back(Item{std::max(0.0, at), nullptr, std::move(fn)});
    s->last_at = std::max(0.0, at);
    s->sorted = false;
  }
  return *this;
}

Sequence& Sequence::PrependCallback(std::function<void()> fn) {
  if (Node* s = Buildable(key_, "PrependCallback")) {
    s->items.insert(s->items.begin(), Item{0, nullptr, std::move(fn)});
    s->last_at = 0;
    s->sorted = false;
  }
  return *this;
}

// ------------------------------------------------------------------------------------------ manager

void Tweens::Init(const TweenSettings& settings) {
  S().settings = settings;
  if (S().settings.default_ease == Ease::Unset) S().settings.default_ease = kDefaultEase;
}

const TweenSettings& Tweens::Settings() { return S().settings; }

void Tweens::Update(double scaled_delta, double unscaled_delta) {
  auto& s = S();
  if (s.updating) {
    Warn("Update called from inside an update pass; ignored");
    return;
  }
  Busy busy;
  struct Pass {
    Pass() { S().updating = true; }
    ~Pass() { S().updating = false; }
  } pass;
  // Tweens made during the pass are appended behind `count` and first stepped next frame.
  std::size_t count = s.active.size();
  for (std::size_t i = 0; i < count; ++i) {
    Node* n = s.active[i];
    if (n->killed || n->parent || !n->playing) continue;
    double dt = n->update == UpdateType::Unscaled ? unscaled_delta : scaled_delta;
    if (!(dt > 0)) continue;  // a frozen clock leaves the tween untouched
    Guarded(*n, [&] { Step(*n, dt); });
  }
}

namespace {

int KillMatching(const std::function<bool(Node&)>& match, Completion completion) {
  Busy busy;
  int killed = 0;
  for (Node* n : Snapshot()) {
    if (n->killed || !match(*n)) continue;
    ++killed;
    KillTop(*n, completion);
  }
  return killed;
}

int SetPlaying(const std::function<bool(Node&)>& match, bool playing) {
  int changed = 0;
  for (Node* n : Snapshot()) {
    if (n->complete || n->playing == playing || !match(*n)) continue;
    n->playing = playing;
    ++changed;
  }
  return changed;
}

}  // namespace

int Tweens::KillAll(Completion completion) {
  return KillMatching([](Node&) { return true; }, completion);
}

int Tweens::Kill(const void* target, Completion completion) {
  if (!target) return 0;
  return KillMatching([target](Node& n) { return n.target == target; }, completion);
}

int Tweens::KillById(std::string_view id, Completion completion) {
  return KillMatching([id](Node& n) { return n.id == id; }, completion);
}

int Tweens::PauseAll() {
  return SetPlaying([](Node&) { return true; }, false);
}
int Tweens::PlayAll() {
  return SetPlaying([](Node&) { return true; }, true);
}
int Tweens::Pause(const void* target) {
  return SetPlaying([target](Node& n) { return target && n.target == target; }, false);
}
int Tweens::Play(const void* target) {
  return SetPlaying([target](Node& n) { return target && n.target == target; }, true);
}

std::vector<Tween> Tweens::PausedTweens() {
  std::vector<Tween> out;
  for (Node* n : Snapshot())
    if (!n->playing && !n->complete) out.emplace_back(n->key);
  return out;
}

std::vector<Tween> Tweens::PlayingTweens() {
  std::vector<Tween> out;
  for (Node* n : Snapshot())
    if (n->playing && !n->complete) out.emplace_back(n->key);
  return out;
}

std::vector<Tween> Tweens::TweensOf(const void* target) {
  std::vector<Tween> out;
  if (!target) return out;
  for (Node* n : Snapshot())
    if (n->target == target) out.emplace_back(n->key);
  return out;
}

bool Tweens::IsTweening(const void* target) {
  if (!target) return false;
  for (Node* n : Snapshot())
    if (n->target == target) return true;
  return false;
}

int Tweens::Count() { return static_cast<int>(Snapshot().size()); }

void Tweens::Reset() {
  {
    Busy busy;
    for (Node* n : Snapshot()) DropSilently(*n);
  }
  S().settings = TweenSettings{};
}

}  // namespace lumo
