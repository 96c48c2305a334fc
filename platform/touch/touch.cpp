// Colliders, picking and the gesture service.
#include "platform/touch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/app.h"
#include "platform/ui.h"

namespace lumo {

namespace {

// ---------------------------------------------------------------------------------------------------------
// Collider list and camera
// ---------------------------------------------------------------------------------------------------------

// Enabled colliders of active objects: a collider lists itself on enable and leaves on disable or when it
// goes, so picking never walks the object tree.
std::vector<BoxCollider2D*>& listed() {
  // A function-local static, so the list is built at first use. It holds plain pointers without
  // owning them, which is why OnDisable and the destructor must take a collider out before it
  // goes.
  static std::vector<BoxCollider2D*> list;
  return list;
}

void Unlist(BoxCollider2D* c) {
  auto& list = listed();
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// World point to the transform's local space without the heap: picking runs it for every collider. False
// for a degenerate transform (a zero scale on the way), which nothing can hit.
bool ToLocal(const Transform* t, Vector3 w, Vector3& out) {
  // The fixed array holds a chain of up to 32 transforms, the object's own included. A deeper one
  // falls back to InverseTransformPoint and reports success without the zero-scale check below.
  constexpr int kDepth = 32;
  const Transform* chain[kDepth];
  int n = 0;
  for (const Transform* x = t; x; x = x->parent()) {
    if (n == kDepth) {
      out = t->InverseTransformPoint(w);
      return true;
    }
    chain[n++] = x;
  }
  // Runs from the root down to the object, undoing position, rotation and scale at each level, the
  // reverse of how they are applied. With a parent at x 10 scaled by 2 and a child at local x 1,
  // unturned and unscaled, world x 14 becomes 4, then 2, then 1.
  for (int i = n - 1; i >= 0; --i) {
    const Transform* x = chain[i];
    w = w - x->localPosition();
    const Quaternion q = x->localRotation();
    // A quaternion with a zero vector part turns nothing, so the inverse and the multiplication
    // are skipped.
    if (q.x != 0 || q.y != 0 || q.z != 0) w = Quaternion::Inverse(q) * w;
    const Vector3 s = x->localScale();
    if (s.x == 0 || s.y == 0) return false;
    // A zero z scale gives depth 0 instead of a division by zero; a flat object can still be hit,
    // since picking compares x and y.
    w = Vector3(w.x / s.x, w.y / s.y, s.z != 0 ? w.z / s.z : 0.0f);
  }
  out = w;
  return true;
}

// Compared by address and never dereferenced, so it may outlive the engine it names. Install
// clears it, so that a new engine gets its own warning.
const Engine* g_warned_camera = nullptr;

// The main camera if it can turn screen points into world points; one warning per engine otherwise.
Camera* UsableCamera() {
  Camera* camera = Camera::main();
  // A NaN size fails the first comparison and an infinite one fails isfinite, so both take the
  // warning path below.
  if (camera && camera->orthographicSize > 0 && std::isfinite(camera->orthographicSize)) return camera;
  Engine* engine = Engine::Current();
  if (engine && g_warned_camera != engine) {
    g_warned_camera = engine;
    Log::Warning(camera ? "Touch: the main camera's size is not positive; nothing can be touched"
                        : "Touch: there is no main camera; nothing can be touched");
  }
  return nullptr;
}

// Draw-order key of a collider: what its object's renderer sorts by, else its own sorting.
struct PickKey {
  int layer = 0;
  int order = 0;
  float z = 0;
  int created = 0;
};

// Layer, order and the creation tie-break all come from the same source, the renderer or the
// collider, while z is read from the object's transform either way.
PickKey KeyOf(const BoxCollider2D& c) {
  PickKey key;
  key.z = c.transform()->position().z;
  if (const auto* r = c.GetComponent<WorldRenderer>()) {
    key.layer = SortingLayers::ValueOf(r->sortingLayerName);
    key.order = r->sortingOrder;
    key.created = r->GetInstanceID();
  } else {
    key.layer = SortingLayers::ValueOf(c.sortingLayerName);
    key.order = c.sortingOrder;
    key.created = c.GetInstanceID();
  }
  return key;
}

// True when `a` draws above `b`.
bool Above(const PickKey& a, const PickKey& b) {
  // Each later field counts only when the earlier ones are equal: within one layer, order 5 beats
  // order 3 whatever their z, and at equal order z -1 beats z 0. Two equal keys are not above each
  // other, which keeps this a valid ordering for the sort.
  if (a.layer != b.layer) return a.layer > b.layer;
  if (a.order != b.order) return a.order > b.order;
  if (a.z != b.z) return a.z < b.z;  // nearer the camera
  return a.created > b.created;
}

Vector2 ToVector2(ScreenPoint p) { return Vector2(static_cast<float>(p.x), static_cast<float>(p.y)); }

std::optional<Vector3> ScreenToWorld(Vector2 screen, float depth) {
  Camera* camera = UsableCamera();
  if (!camera) return std::nullopt;
  return camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, depth));
}

// ---------------------------------------------------------------------------------------------------------
// Gesture state of one engine
// ---------------------------------------------------------------------------------------------------------

enum class Event { Start, Held, End };

struct Subscription {
  int id = 0;
  Event event = Event::Start;
  TouchGestures::Handler handler;
  // Tells a subscription that never had an owner from one whose owner is gone, as the Ref is null
  // in both cases.
  bool owned = false;
  Ref<Component> owner;
  bool removed = false;
};

struct Tracked {
  Gesture gesture;
  bool startedThisFrame = false;
};

// Everything the service remembers between frames for one engine. A finger id belongs in at most
// one of fingers, mirrored and uiFingers; an id in the last two produces no finger events until
// its lift clears it.
struct State {
  Engine* engine = nullptr;
  int hook = 0;
  int nextId = 0;
  // Shared, because Dispatch iterates over a copy of this vector: the removed flag set through one
  // copy is seen in the other, and a handler that removes itself is not destroyed while it runs.
  std::vector<std::shared_ptr<Subscription>> subs;
  std::optional<Tracked> mouse;
  // Stays set until the button is up, so a press that began on the UI and is dragged off it starts
  // no world gesture.
  bool mouseHeldByUi = false;  // the current mouse press belongs to the UI
  std::vector<Tracked> fingers;
  std::vector<int> mirrored;   // fingers that are the mouse gesture
  std::vector<int> uiFingers;  // fingers whose press the UI owns
  Ref<GameObject> pressed;     // the object taking OnMouse messages
};

// Weak, so that this global does not keep the state alive; the engine's hook holds the strong
// reference.
std::weak_ptr<State> g_state;

State* Current() {
  // A state left from another engine counts as none. The returned raw pointer outlives this lock
  // because the hook's closure also holds the state.
  auto s = g_state.lock();
  if (s && s->engine == Engine::Current()) return s.get();
  return nullptr;
}

State& Require() {
  if (State* s = Current()) return *s;
  TouchGestures::Install(Engine::Require());
  return *Current();
}

const char* EventName(Event e) {
  switch (e) {
    case Event::Start: return "start";
    case Event::Held: return "held";
    case Event::End: return "end";
  }
  return "?";
}

void Dispatch(State& s, Event event, const Gesture& gesture) {
  // A copy: handlers added now wait for the next event; removed ones are flagged and skipped.
  const auto list = s.subs;
  for (const auto& sub : list) {
    if (sub->removed || sub->event != event) continue;
    if (sub->owned && !sub->owner) {
      sub->removed = true;  // its owner is gone: dropped, never called
      continue;
    }
    try {
      sub->handler(gesture);
    } catch (const std::exception& e) {
      Log::Exception(e.what(), std::string("in a touch ") + EventName(event) + " handler");
    } catch (...) {
      Log::Exception("unknown failure", std::string("in a touch ") + EventName(event) + " handler");
    }
  }
  // The sweep waits until the loop is over. Entries whose owner has died are found only when their
  // own event is dispatched, so until then they can remain in the list.
  std::erase_if(s.subs, [](const std::shared_ptr<Subscription>& sub) { return sub->removed; });
}

using Message = void (Behaviour::*)();

void SendMessage(State& s, Message message, const char* name) {
  GameObject* object = s.pressed.get();
  // Dropping the target here lasts for the rest of the press: an object deactivated during a drag
  // gets no OnMouseUp, even if it is active again by then.
  if (!object || !object->activeInHierarchy()) {
    s.pressed.Reset();  // none once destroyed or inactive
    return;
  }
  // Handles first: a message may destroy the components after it.
  std::vector<Ref<Behaviour>> receivers;
  for (Behaviour* b : object->GetComponents<Behaviour>()) receivers.emplace_back(b);
  for (const Ref<Behaviour>& alive : receivers) {
    Behaviour* b = alive.get();
    // Checked just before each call, since an earlier receiver may have destroyed or disabled this
    // one.
    if (!b || !b->isActiveAndEnabled()) continue;
    // Named before the call: the message may destroy its own object.
    const std::string where =
        std::string("in ") + std::string(b->TypeName()) + "." + name + " of '" + object->name() + "'";
    try {
      (b->*message)();
    } catch (const std::exception& e) {
      Log::Exception(e.what(), where);
    } catch (...) {
      Log::Exception("unknown failure", where);
    }
    // The next round reads the object's name through the raw pointer, so the loop must stop as
    // soon as the object is gone.
    if (!s.pressed) return;  // destroyed by a message
  }
}

GameObject* TouchedAt(Vector2 screen) {
  // The UI is left out because ownership was settled when the press began. A gesture that started
  // in the world still reports the object under it while it passes over a UI element.
  BoxCollider2D* c = Colliders::Pick(ScreenPoint{screen.x, screen.y}, Colliders::UiFirst::No);
  return c ? c->gameObject() : nullptr;
}

void Begin(Tracked& t, int finger, Vector2 at) {
  // Starting from a fresh Tracked clears what an earlier gesture left, so the delta is zero and
  // canceled is false.
  t = Tracked{};
  t.startedThisFrame = true;
  t.gesture.fingerId = finger;
  t.gesture.phase = GesturePhase::Start;
  t.gesture.screenPosition = at;
  t.gesture.startScreenPosition = at;
  GameObject* hit = TouchedAt(at);
  t.gesture.touchedObject = hit;
  t.gesture.startObject = hit;
}

void Move(Tracked& t, Vector2 at, GesturePhase phase) {
  t.startedThisFrame = false;
  t.gesture.phase = phase;
  // Must come before screenPosition is overwritten: going from (100, 200) to (103, 196) gives (3,
  // -4).
  t.gesture.deltaPosition = at - t.gesture.screenPosition;
  t.gesture.screenPosition = at;
  t.gesture.touchedObject = TouchedAt(at);
}

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

void ProcessMouse(State& s, bool& mouseWentDown) {
  const Vector2 at = ToVector2(Input::MousePosition());
  mouseWentDown = false;
  if (Input::GetMouseButtonDown(0) && !s.mouse && !s.mouseHeldByUi) {
    // Set even when the UI takes the press, so that ProcessFingers pairs the matching finger with
    // the mouse instead of testing it as a separate touch.
    mouseWentDown = true;
    if (Colliders::UiOwns(ScreenPoint{at.x, at.y})) {
      s.mouseHeldByUi = true;
    } else {
      Tracked t;
      Begin(t, kMouseFinger, at);
      // Stored before the dispatch, so a start handler that calls Active already finds this
      // gesture.
      s.mouse = t;
      s.pressed = t.gesture.startObject;
      const Gesture g = t.gesture;
      Dispatch(s, Event::Start, g);
      if (s.pressed) SendMessage(s, &Behaviour::OnMouseDown, "OnMouseDown");
    }
  } else if (s.mouse && Input::GetMouseButton(0)) {
    Move(*s.mouse, at, GesturePhase::Held);
    // Handlers get a copy, so the reference they hold does not depend on what happens to s.mouse
    // during the dispatch.
    const Gesture g = s.mouse->gesture;
    Dispatch(s, Event::Held, g);
    if (s.pressed) SendMessage(s, &Behaviour::OnMouseDrag, "OnMouseDrag");
  }
  // A separate test, not an else: a button pressed and released within one frame gets its start
  // and its end in the same call, with no held event between them.
  if (!Input::GetMouseButton(0)) {
    s.mouseHeldByUi = false;
    if (s.mouse) {
      Move(*s.mouse, at, GesturePhase::End);
      const Gesture g = s.mouse->gesture;
      // Cleared before the dispatch, so end handlers no longer see this gesture in Active.
      s.mouse.reset();
      Dispatch(s, Event::End, g);
      if (s.pressed) SendMessage(s, &Behaviour::OnMouseUp, "OnMouseUp");
      s.pressed.Reset();
    }
  }
}

void ProcessFingers(State& s, bool mouseWentDown) {
  for (const Touch& touch : Input::Touches()) {
    const Vector2 at(static_cast<float>(touch.x), static_cast<float>(touch.y));
    const bool lifts = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    auto it = std::find_if(s.fingers.begin(), s.fingers.end(),
                           [&](const Tracked& t) { return t.gesture.fingerId == touch.id; });
    if (touch.phase == TouchPhase::Began && it == s.fingers.end() && !Contains(s.mirrored, touch.id) &&
        !Contains(s.uiFingers, touch.id)) {
      // At most one finger is paired with the mouse. If two land in the frame of the mouse press,
      // the first one listed is mirrored and the second goes on to the UI test and may become a
      // gesture of its own.
      if (mouseWentDown && s.mirrored.empty()) {
        s.mirrored.push_back(touch.id);  // the same finger as this frame's mouse press
      } else if (Colliders::UiOwns(ScreenPoint{at.x, at.y})) {
        s.uiFingers.push_back(touch.id);
      } else {
        Tracked t;
        Begin(t, touch.id, at);
        // Growing the vector can invalidate the iterator found above; the continue below keeps it
        // from being used again. It also keeps a finger from getting start and held in one pass.
        s.fingers.push_back(t);
        Dispatch(s, Event::Start, t.gesture);
      }
      continue;
    }
    if (lifts) {
      // Forgetting the id at the lift lets a later touch with the same id be judged afresh. A
      // mirrored or UI finger is not in s.fingers, so it ends here without an event.
      std::erase(s.mirrored, touch.id);
      std::erase(s.uiFingers, touch.id);
    }
    if (it == s.fingers.end()) continue;
    if (lifts) {
      // Copied out and erased before the dispatch, since erasing invalidates the iterator and end
      // handlers should not find the gesture in Active.
      Tracked t = *it;
      s.fingers.erase(it);
      Move(t, at, GesturePhase::End);
      t.gesture.canceled = touch.phase == TouchPhase::Canceled;
      Dispatch(s, Event::End, t.gesture);
    } else if (!it->startedThisFrame || touch.phase != TouchPhase::Began) {
      Move(*it, at, GesturePhase::Held);
      const Gesture g = it->gesture;
      Dispatch(s, Event::Held, g);
    }
  }
  // Fingers the input kind no longer reports (reset) end as cancelled.
  const std::vector<Touch> now = Input::Touches();
  // The index advances only past fingers that stay; after an erase the next one has moved into the
  // same slot. A vanished finger has no new position, so its end event keeps the last known one.
  for (std::size_t i = 0; i < s.fingers.size();) {
    const int id = s.fingers[i].gesture.fingerId;
    if (std::any_of(now.begin(), now.end(), [&](const Touch& t) { return t.id == id; })) {
      s.fingers[i].startedThisFrame = false;
      ++i;
      continue;
    }
    Tracked t = s.fingers[i];
    s.fingers.erase(s.fingers.begin() + static_cast<std::ptrdiff_t>(i));
    t.gesture.phase = GesturePhase::End;
    t.gesture.canceled = true;
    Dispatch(s, Event::End, t.gesture);
  }
}

int Subscribe(Event event, TouchGestures::Handler handler, const Component* owner) {
  // Tested before Require, so a rejected subscription does not install the service.
  if (!handler) throw std::invalid_argument("TouchGestures: empty handler");
  State& s = Require();
  auto sub = std::make_shared<Subscription>();
  // Incremented before use, so ids begin at 1 and 0 can mean no subscription.
  sub->id = ++s.nextId;
  sub->event = event;
  sub->handler = std::move(handler);
  if (owner) {
    sub->owned = true;
    sub->owner = Ref<Component>(const_cast<Component*>(owner));
  }
  s.subs.push_back(sub);
  return sub->id;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// BoxCollider2D
// ---------------------------------------------------------------------------------------------------------

BoxCollider2D::BoxCollider2D() = default;

BoxCollider2D::~BoxCollider2D() {
  // Covers a collider destroyed while still listed; otherwise picking would follow a dangling
  // pointer.
  if (listed_) Unlist(this);
}

void BoxCollider2D::SetSize(Vector2 size) {
  // Stored unchecked: a zero, negative or non-finite size is accepted here and makes CanBeHit
  // false.
  size_ = size;
  sized_ = true;
}

bool BoxCollider2D::FitToRenderer() {
  const WorldRenderer* r = GetComponent<WorldRenderer>();
  if (!r || !r->HasSomethingToDraw()) return false;
  const Bounds box = r->bounds();
  const Transform* t = transform();
  const Vector3 scale = t->lossyScale();
  if (scale.x == 0 || scale.y == 0 || !Finite(Vector2(box.size.x, box.size.y))) return false;
  // Converts world units to local ones; abs keeps the size positive under a mirrored scale. A
  // world box 4 wide under a scale of -2 gives a local width of 2. The sized_ flag is left alone,
  // so a fit does not count as a size set by hand.
  size_ = Vector2(std::abs(box.size.x / scale.x), std::abs(box.size.y / scale.y));
  // Uses the object's own z, so the box centre is converted within the object's plane.
  const Vector3 local = t->InverseTransformPoint(Vector3(box.center.x, box.center.y, t->position().z));
  offset_ = Vector2(local.x, local.y);
  return true;
}

void BoxCollider2D::Awake() {
  if (!sized_) FitToRenderer();
}

void BoxCollider2D::OnEnable() {
  // The flag keeps a repeated enable from listing the collider twice, which would return it twice
  // from HitTestAll.
  if (!listed_) listed().push_back(this);
  listed_ = true;
  // Installed here too, so that OnMouse messages work in a program that never subscribes a
  // handler.
  if (Engine* e = Engine::Current()) TouchGestures::Install(*e);
}

void BoxCollider2D::OnDisable() {
  if (listed_) Unlist(this);
  listed_ = false;
}

bool BoxCollider2D::CanBeHit() const {
  if (!IsAlive() || !isActiveAndEnabled()) return false;
  return Finite(size_) && Finite(offset_) && size_.x > 0 && size_.y > 0;
}

bool BoxCollider2D::OverlapPoint(Vector2 world) const {
  if (!CanBeHit()) return false;
  const Transform* t = transform();
  Vector3 local;
  // The world is flat: depth only matters for boxes tilted out of the screen, which picking leaves aside.
  if (!ToLocal(t, Vector3(world.x, world.y, 0), local)) return false;
  // A non-finite scale gives non-finite values, which compare false: never hit.
  const float dx = std::abs(local.x - offset_.x);
  const float dy = std::abs(local.y - offset_.y);
  // Half the size reaches to each side of the offset: a 2 x 1 box with offset (0.5, 0) takes local
  // x from -0.5 to 1.5 and y from -0.5 to 0.5.
  return dx <= size_.x * 0.5f && dy <= size_.y * 0.5f;
}

Bounds BoxCollider2D::bounds() const {
  const Transform* t = transform();
  if (!Finite(size_) || !Finite(offset_) || size_.x <= 0 || size_.y <= 0) return Bounds{t->position(), Vector3()};
  const Vector2 half(size_.x * 0.5f, size_.y * 0.5f);
  return Bounds::AroundLocalRect(*t, Vector2(offset_.x - half.x, offset_.y - half.y),
                                 Vector2(offset_.x + half.x, offset_.y + half.y));
}

// ---------------------------------------------------------------------------------------------------------
// Colliders
// ---------------------------------------------------------------------------------------------------------

BoxCollider2D* Colliders::HitTest(Vector2 world) {
  BoxCollider2D* best = nullptr;
  PickKey bestKey;
  for (BoxCollider2D* c : listed()) {
    if (!c->OverlapPoint(world)) continue;
    const PickKey key = KeyOf(*c);
    // On equal keys, such as two colliders sharing one object and its renderer, the one listed
    // first stays.
    if (!best || Above(key, bestKey)) {
      best = c;
      bestKey = key;
    }
  }
  return best;
}

std::vector<BoxCollider2D*> Colliders::HitTestAll(Vector2 world) {
  std::vector<std::pair<PickKey, BoxCollider2D*>> hits;
  for (BoxCollider2D* c : listed())
    if (c->OverlapPoint(world)) hits.emplace_back(KeyOf(*c), c);
  // The stable sort leaves equal keys in list order, so the first entry is the same collider
  // HitTest would return.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return Above(a.first, b.first); });
  std::vector<BoxCollider2D*> out;
  out.reserve(hits.size());
  for (auto& h : hits) out.push_back(h.second);
  return out;
}

bool Colliders::UiOwns(ScreenPoint screen) {
  // The same rule the UI routes by: with no enabled event system the UI takes no press.
  return EventSystem::current() && UI::RaycastTop(ToVector2(screen)) != nullptr;
}

BoxCollider2D* Colliders::Pick(ScreenPoint screen, UiFirst ui) {
  if (ui == UiFirst::Yes && UiOwns(screen)) return nullptr;
  // Comes before the camera lookup, so a scene without colliders does not trigger the camera
  // warning.
  if (listed().empty()) return nullptr;
  auto world = ScreenToWorld(ToVector2(screen), 0);
  if (!world) return nullptr;
  return HitTest(Vector2(world->x, world->y));
}

int Colliders::Count() { return static_cast<int>(listed().size()); }

// ---------------------------------------------------------------------------------------------------------
// Gestures
// ---------------------------------------------------------------------------------------------------------

std::optional<Vector3> Gesture::WorldPoint(float depth) const { return ScreenToWorld(screenPosition, depth); }

int TouchGestures::SubscribeStart(Handler handler, const Component* owner) {
  return Subscribe(Event::Start, std::move(handler), owner);
}
int TouchGestures::SubscribeHeld(Handler handler, const Component* owner) {
  return Subscribe(Event::Held, std::move(handler), owner);
}
int TouchGestures::SubscribeEnd(Handler handler, const Component* owner) {
  return Subscribe(Event::End, std::move(handler), owner);
}

bool TouchGestures::Remove(int id) {
  State* s = Current();
  if (!s || id == 0) return false;
  for (auto& sub : s->subs) {
    if (sub->id == id && !sub->removed) {
      // Flagged as well as erased: a dispatch in progress works on its own copy of the list and
      // would otherwise still call this handler.
      sub->removed = true;
      std::erase_if(s->subs, [id](const std::shared_ptr<Subscription>& o) { return o->id == id; });
      return true;
    }
  }
  return false;
}

int TouchGestures::SubscriptionCount() {
  State* s = Current();
  if (!s) return 0;
  return static_cast<int>(std::count_if(s->subs.begin(), s->subs.end(), [](const std::shared_ptr<Subscription>& sub) {
    // Owners that have died are left out here, although their entries may still wait for the next
    // dispatch to drop them.
    return !sub->removed && (!sub->owned || sub->owner);
  }));
}

std::vector<Gesture> TouchGestures::Active() {
  std::vector<Gesture> out;
  State* s = Current();
  if (!s) return out;
  if (s->mouse) out.push_back(s->mouse->gesture);
  for (const Tracked& t : s->fingers) out.push_back(t.gesture);
  return out;
}

void TouchGestures::Install(Engine& engine) {
  // One state exists at a time for the service. Installing on a different engine starts with empty
  // subscriptions and gestures.
  if (auto s = g_state.lock(); s && s->engine == &engine) return;
  auto state = std::make_shared<State>();
  state->engine = &engine;
  g_state = state;
  g_warned_camera = nullptr;
  // The hook owns the state; it goes with the engine. After the UI's pointer routing (order -100).
  state->hook = engine.AddHook(
      FramePhase::PreUpdate,
      [state] {
        // A hook whose state has been replaced does nothing, so Process does not run twice for the
        // current one.
        if (g_state.lock() == state) TouchGestures::Process();
      },
      -50);
}

void TouchGestures::Process() {
  State* s = Current();
  if (!s) return;
  bool mouseWentDown = false;
  // The mouse goes first because ProcessFingers needs to know whether a press began this frame to
  // recognise its mirrored finger.
  ProcessMouse(*s, mouseWentDown);
  ProcessFingers(*s, mouseWentDown);
}

}  // namespace lumo
