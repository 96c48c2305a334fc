// The UI kind's machinery: per-engine state and installation, placement of the rectangle tree, canvases and
// their scaler, the raycaster, drawing, pointer routing and the test-driver queries.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/input.h"
#include "platform/ui/ui_internal.h"

namespace lumo {
namespace ui_detail {

namespace {
// The state lives as long as the engine's hooks that hold it: when the engine goes, the hooks go, and the
// weak handle here expires, so a later engine starts clean without any reset call.
std::weak_ptr<State> g_state;
// Counts for the whole process and is not reset with the engine. Only the relative order of the
// numbers matters, as the tie-break between canvases of equal sortingOrder.
std::uint64_t g_wake_counter = 0;

// Rectangles that don't meet give an empty one instead of a negative size: x ranges 0..10 and
// 20..30 give x0 = 20 and x1 = 10, and the outer max lifts the right edge to 20, so the width is
// 0.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

float ZAngle(const Transform* t) {
  Quaternion q = t->localRotation();
  if (q.x == 0 && q.y == 0 && q.z == 0) return 0;  // the common case: no turn, no trigonometry
  float z = q.eulerAngles().z;
  // Folds the upper half turn to negative angles, so 350 becomes -10.
  return z > 180.0f ? z - 360.0f : z;
}
}  // namespace

std::optional<Vector2> Map::Inverse(Vector2 q) const {
  float det = a * d - b * c;
  // A zero scale anywhere up the chain makes the determinant 0, and dividing by it would give
  // infinities. Contains takes the missing answer as a miss.
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  Vector2 p = q - o;
  return Vector2{(d * p.x - b * p.y) / det, (-c * p.x + a * p.y) / det};
}

// A turned rectangle can have its extremes at any corner, so all four are mapped. A 100 by 100
// square turned by 45 degrees gets bounds about 141 wide.
Rect Node::CanvasBounds() const {
  Vector2 corners[4] = {map.Apply(local.min()), map.Apply({local.xMin(), local.yMax()}), map.Apply(local.max()),
                        map.Apply({local.xMax(), local.yMin()})};
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (auto& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

Rect Node::ScreenBounds() const {
  Rect r = CanvasBounds();
  // Canvas y grows upward and screen y downward, so the top edge yMax becomes the screen y. With
  // canvasHeight 600 and scaleFactor 2, canvas y 100..150 becomes screen y 900 with height 100.
  return {r.x * scaleFactor, (canvasHeight - r.yMax()) * scaleFactor, r.width * scaleFactor, r.height * scaleFactor};
}

// The clip is tested in canvas units, the rectangle in its own local space. Taking the point back
// through the map makes the test exact for turned elements, where CanvasBounds would take in the
// empty corners too.
bool Node::Contains(Vector2 canvasPoint) const {
  if (clip && !clip->Contains(canvasPoint)) return false;
  auto p = map.Inverse(canvasPoint);
  return p && local.Contains(*p);
}

// The pivot is placed within the anchor span, not within the final size. Along x, a parent of
// -400..400 with anchors 0 and 1, sizeDelta -20 and pivot 0.5 gives span 800, size 780 and pivot
// position 0. With equal anchors the span is 0 and sizeDelta alone is the size.
void Place(const RectTransform& rt, const Rect& parentLocal, Vector2& pivotPos, Vector2& size) {
  Vector2 amin = parentLocal.min() + Vector2::Scale(parentLocal.size(), rt.anchorMin());
  Vector2 amax = parentLocal.min() + Vector2::Scale(parentLocal.size(), rt.anchorMax());
  Vector2 span = amax - amin;
  size = span + rt.sizeDelta();
  pivotPos = amin + Vector2::Scale(span, rt.pivot()) + rt.anchoredPosition();
}

// The climb goes on past the first canvas found and overwrites `top`, so the highest one wins.
// Neither overrideSorting nor the enabled state plays a part here.
Canvas* TopCanvas(const GameObject* go) {
  Canvas* top = nullptr;
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) top = c;
  return top;
}

// The node must already hold its parent's values, since they are multiplied or replaced in place.
// Under a parent alpha of 0.5, a group of 0.5 gives 0.25, while one with ignoreParentGroups gives
// 0.5 and also drops what earlier groups on the same object did.
void ApplyGroups(Node& n) {
  for (CanvasGroup* g : n.go->GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    if (g->ignoreParentGroups) {
      n.alpha = g->alpha;
      n.blocks = g->blocksRaycasts;
      n.interactable = g->interactable;
    } else {
      n.alpha *= g->alpha;
      n.blocks = n.blocks && g->blocksRaycasts;
      n.interactable = n.interactable && g->interactable;
    }
  }
}

std::optional<Rect> ChildClip(const Node& n) {
  bool masks = false;
  if (auto* m = n.go->GetComponent<Mask>(); m && m->enabled()) masks = true;
  if (auto* m = n.go->GetComponent<RectMask2D>(); m && m->enabled()) masks = true;
  if (!masks) return n.clip;
  // The clip is an axis-aligned rectangle, so a turned mask clips its children to its bounds.
  Rect own = n.CanvasBounds();
  return n.clip ? Intersect(*n.clip, own) : own;
}

Node ChildNode(const Node& parent, GameObject* child) {
  Node n;
  n.go = child;
  n.alpha = parent.alpha;
  n.blocks = parent.blocks;
  n.interactable = parent.interactable;
  n.scaleFactor = parent.scaleFactor;
  n.canvasHeight = parent.canvasHeight;
  // Taken from the parent's own masks and clip. A mask on the child itself takes effect one level
  // further down.
  n.clip = ChildClip(parent);
  Transform* t = child->transform();
  Vector2 pivotPos, size;
  Vector2 pivot{0.5f, 0.5f};
  if (auto* rt = child->rectTransform()) {
    Place(*rt, parent.local, pivotPos, size);
    pivot = rt->pivot();
  } else {
    // A plain Transform has no anchors or size: its local position serves as the pivot point, and
    // `size` keeps its default value.
    Vector3 lp = t->localPosition();
    pivotPos = {lp.x, lp.y};
  }
  // Local space has the pivot at its origin, so the rectangle starts at minus the pivot's share of
  // the size. Size 200 by 50 with pivot (0, 0.5) gives x 0..200 and y -25..25.
  n.local = Rect(-size.x * pivot.x, -size.y * pivot.y, size.x, size.y);
  float angle = ZAngle(t);
  float rad = angle * 3.14159265358979f / 180.0f;
  // Exact 1 and 0 for an unturned element keep rounding errors from building up down the tree.
  float cs = angle == 0 ? 1.0f : std::cos(rad), sn = angle == 0 ? 0.0f : std::sin(rad);
  Vector3 s = t->localScale();
  // child M = parent M * R * S
  float ra = cs * s.x, rb = -sn * s.y, rc = sn * s.x, rd = cs * s.y;
  const Map& pm = parent.map;
  // `pivotPos` is in the parent's local space, so the parent's map, not the child's, takes it to
  // the canvas.
  n.map.o = pm.Apply(pivotPos);
  n.map.a = pm.a * ra + pm.b * rc;
  n.map.b = pm.a * rb + pm.b * rd;
  n.map.c = pm.c * ra + pm.d * rc;
  n.map.d = pm.c * rb + pm.d * rd;
  // Has to come after the copies of alpha, blocks and interactable above, which it combines with
  // the child's groups.
  ApplyGroups(n);
  return n;
}

namespace {
// Node of a top-most canvas: the whole canvas, pivot in its centre.
Node RootNode(Canvas* top) {
  Node n;
  n.go = top->gameObject();
  n.scaleFactor = top->scaleFactor();
  Vector2 size = top->size();
  n.canvasHeight = size.y;
  n.local = Rect(-size.x / 2, -size.y / 2, size.x, size.y);
  // The matrix stays the identity, so the canvas object's own position, turn and scale don't enter
  // the layout. For an 800 by 600 canvas the local corner (-400, -300) lands on canvas point (0,
  // 0), the bottom left.
  n.map.o = {size.x / 2, size.y / 2};
  ApplyGroups(n);
  return n;
}
}  // namespace

std::optional<Node> NodeOf(const GameObject* go) {
  Canvas* top = TopCanvas(go);
  if (!top) return std::nullopt;
  std::vector<GameObject*> chain;
  for (const Transform* t = go->transform(); t; t = t->parent()) {
    chain.push_back(t->gameObject());
    if (t->gameObject() == top->gameObject()) break;
  }
  // Collected upward but needed downward: a child's placement depends on its parent's finished
  // node.
  std::reverse(chain.begin(), chain.end());
  Node n = RootNode(top);
  // Starts at 1, since chain[0] is the canvas object that RootNode has already placed.
  for (std::size_t i = 1; i < chain.size(); ++i) n = ChildNode(n, chain[i]);
  return n;
}

namespace {
// The local rectangle of `t`, as the walk from the top canvas's object `top` down gives it (ChildNode's
// placement without the rest of the node).
Rect LocalRectUnder(const Transform* t, const GameObject* top, Canvas* canvas) {
  // Ends the recursion. `top` must be on the parent chain of `t`, which LocalSizeOf ensures by
  // taking it from TopCanvas; otherwise the climb would run off the root.
  if (t->gameObject() == top) {
    Vector2 size = canvas->size();
    return Rect(-size.x / 2, -size.y / 2, size.x, size.y);
  }
  // The parent comes first, as stretched anchors take their size from its rectangle. Turns and
  // scales are left out because they don't change a local size.
  Rect parent = LocalRectUnder(t->parent(), top, canvas);
  Vector2 pivotPos, size;
  Vector2 pivot{0.5f, 0.5f};
  if (auto* rt = t->gameObject()->rectTransform()) {
    Place(*rt, parent, pivotPos, size);
    pivot = rt->pivot();
  }
  return Rect(-size.x * pivot.x, -size.y * pivot.y, size.x, size.y);
}
}  // namespace

std::optional<Vector2> LocalSizeOf(const GameObject* go) {
  Canvas* top = TopCanvas(go);
  if (!top) return std::nullopt;
  return LocalRectUnder(go->transform(), top->gameObject(), top).size();
}

State* Current() {
  auto s = g_state.lock();
  // A state that is still alive may belong to another engine, so the engine is compared as well.
  // The pointer returned does not keep the state alive.
  if (s && s->engine == Engine::Current()) return s.get();
  return nullptr;
}

State& Require() {
  if (State* s = Current()) return *s;
  UI::Install(Engine::Require());
  return *Current();
}

const std::string& FrameText() {
  static const std::string empty;
  State* s = Current();
  // Text counts only in the frame ProcessPointer stamped it with, so it is not read again later.
  // The static empty string gives the returned reference something lasting to point at.
  if (!s || s->frameTextFrame != Time::frameCount()) return empty;
  return s->frameText;
}

std::uint64_t NextWakeIndex() { return ++g_wake_counter; }

namespace {

void EnsureOverlay(State& s) {
  RenderSystem* rs = RenderSystem::Current();
  // Runs from Install and again from the PreUpdate hook, since the render system may come later
  // than the UI. Comparing with the one remembered keeps the callbacks from being added again in
  // each frame.
  if (!rs || rs == s.renderSystem || &rs->engine() != s.engine) return;
  // The callbacks hold a weak handle, so the renderer doesn't keep the state alive and they draw
  // nothing once it is gone. Install must have set g_state before this is read.
  std::weak_ptr<State> weak = g_state;
  s.overlayId = rs->AddOverlay(
      [weak](Renderer& r) {
        if (auto st = weak.lock()) UI::DrawCanvases(r);
      },
      UI::kOverlayOrder);
  s.backdropId = rs->AddBackdrop(
      [weak](Renderer& r) {
        if (auto st = weak.lock()) UI::DrawBackCanvases(r);
      },
      UI::kOverlayOrder);
  s.renderSystem = rs;
}

// A nested canvas with overrideSorting is drawn and hit-tested from its own entry in RootCanvases,
// so the walk of the canvas above must leave it out or it would appear twice. Its enabled state
// isn't asked here, so switching it off hides its whole subtree.
bool IsDrawRoot(const GameObject* go, const Canvas* root) {
  Canvas* c = go->GetComponent<Canvas>();
  return c && c != root && c->overrideSorting;
}

// Walks a draw root's tree in draw order. `visit` answers false to skip the children.
template <class Visit, class After>
void WalkFrom(Canvas* root, const Node& n, Visit& visit, After& after) {
  if (!visit(n)) return;
  for (Transform* child : n.go->transform()->children()) {
    GameObject* g = child->gameObject();
    // activeSelf is enough: the walk starts at an active canvas and doesn't enter an inactive
    // object, so the ancestors are known to be active.
    if (!g->activeSelf() || IsDrawRoot(g, root)) continue;
    WalkFrom(root, ChildNode(n, g), visit, after);
  }
  after(n);
}

template <class Visit, class After>
void Walk(Canvas* root, Visit&& visit, After&& after) {
  // Starting from NodeOf rather than a bare root node lets the groups, masks and placement above a
  // nested draw root still apply to it.
  auto start = NodeOf(root->gameObject());
  if (!start) return;
  WalkFrom(root, *start, visit, after);
}

// The last node of a draw root's tree, in draw order, that `hit` takes: the walk runs from the top down
// (children last to first, each before its parent) and stops at the first.
template <class Hit>
GameObject* TopFrom(Canvas* root, const Node& n, Hit& hit) {
  const Transform* t = n.go->transform();
  for (int i = t->childCount() - 1; i >= 0; --i) {
    GameObject* g = t->GetChild(i)->gameObject();
    // Must skip the same children as WalkFrom, or RaycastTop and RaycastAll would disagree about
    // what is on top.
    if (!g->activeSelf() || IsDrawRoot(g, root)) continue;
    if (GameObject* found = TopFrom(root, ChildNode(n, g), hit)) return found;
  }
  // Tested after the children because they are drawn over their parent.
  return hit(n) ? n.go : nullptr;
}

GraphicRaycaster* RaycasterOf(Canvas* root) {
  for (const Transform* t = root->transform(); t; t = t->parent()) {
    auto* r = t->gameObject()->GetComponent<GraphicRaycaster>();
    // The nearest raycaster decides, even when disabled: the search doesn't go on to one further
    // up, so disabling it takes this canvas out of raycasts.
    if (r) return r->isActiveAndEnabled() ? r : nullptr;
  }
  return nullptr;
}

EventSystem* ActiveEventSystem() { return EventSystem::current(); }

// Listeners run in the order they were added. A failing one is logged, so the others still hear of
// the event and the caller still finishes its own bookkeeping.
void Fallback(State& s, PointerPhase phase) {
  // A copy, since listeners may add or remove listeners; one removed meanwhile is skipped, as its owner may
  // be gone.
  auto list = s.fallbacks;
  for (auto& f : list) {
    bool still =
        std::any_of(s.fallbacks.begin(), s.fallbacks.end(), [&](const State::Fallback& o) { return o.id == f.id; });
    if (!still) continue;
    try {
      f.fn(phase, s.data);
    } catch (const std::exception& ex) {
      Log::Exception(ex.what());
    } catch (...) {
      Log::Exception("unknown failure in a pointer fallback");
    }
  }
}

// Decides who owns the press until its release: the UI if a raycast hits something, otherwise the
// fallbacks. Moves and the release follow that decision, wherever the pointer goes. Without an
// active EventSystem no raycast is made and the fallbacks get the press.
void PointerDown(State& s, Vector2 pos) {
  s.pressed = true;
  s.fallbackDragging = false;
  s.data = PointerEventData{};
  s.data.position = pos;
  s.data.pressPosition = pos;
  s.data.eligibleForClick = true;
  s.clickHandler.Reset();
  EventSystem* es = ActiveEventSystem();
  GameObject* hit = es ? UI::RaycastTop(pos) : nullptr;
  s.uiOwned = hit != nullptr;
  if (!s.uiOwned) {
    // A press on empty space clears the selection (it ends an input field's edit).
    if (es) es->SetSelectedGameObject(nullptr);
    Fallback(s, PointerPhase::Down);
    return;
  }
  s.data.pointerEnter = hit;
  // The press, click and drag handlers are looked up separately from the hit object upward, so
  // they can be three different objects, such as a button inside a scrolling list that takes the
  // drag.
  GameObject* press = FindHandler<IPointerDownHandler>(hit);
  GameObject* click = FindHandler<IPointerClickHandler>(hit);
  // Kept apart from pointerPress, which may name a different object that only handles the down
  // event. PointerUp compares the release with this one.
  s.clickHandler = click;
  s.data.pointerPress = press ? press : click;
  s.data.pointerDrag = FindHandler<IDragHandler>(hit);
  // `es` can't be null here, since a hit is only looked for when there is one. With neither a
  // press nor a click handler, this clears the selection. It runs before OnPointerDown, so the
  // handler already sees the new selection.
  es->SetSelectedGameObject(s.data.pointerPress.get());
  if (press) Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(s.data); });
}

void PointerMove(State& s, Vector2 pos) {
  // Must be taken before the position is overwritten on the next line.
  s.data.delta = pos - s.data.position;
  s.data.position = pos;
  EventSystem* es = ActiveEventSystem();
  float threshold = es ? static_cast<float>(es->pixelDragThreshold) : 10.0f;
  // Measured from where the press began, not from the last position, so slow movement adds up.
  // With threshold 10, an offset of (6, 8) gives 36 + 64 = 100 and just starts a drag.
  bool beyond = (pos - s.data.pressPosition).sqrMagnitude() >= threshold * threshold;
  if (!s.uiOwned) {
    if (!s.fallbackDragging && beyond) {
      s.fallbackDragging = true;
      s.data.dragging = true;
      s.data.eligibleForClick = false;
      Fallback(s, PointerPhase::BeginDrag);
    }
    if (s.fallbackDragging) Fallback(s, PointerPhase::Drag);
    return;
  }
  GameObject* drag = s.data.pointerDrag.get();
  // Without a drag handler the press stays eligible for a click however far it moves, provided it
  // is released over the same click handler.
  if (!drag) return;
  if (!s.data.dragging && beyond) {
    s.data.dragging = true;
    // When another object takes over the drag, the pressed one gets its OnPointerUp now and the
    // click is cancelled. If the pressed object handles the drag itself, it stays pressed and can
    // still be clicked.
    if (s.data.pointerPress.get() != drag) {
      if (GameObject* press = s.data.pointerPress.get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(s.data); });
      s.data.eligibleForClick = false;
      s.data.pointerPress.Reset();
    }
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(s.data); });
  }
  // Reads pointerDrag afresh instead of using `drag`, because the handlers run above may have
  // destroyed that object.
  if (s.data.dragging && s.data.pointerDrag)
    Execute<IDragHandler>(s.data.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(s.data); });
}

void PointerUp(State& s, Vector2 pos) {
  // Cleared before any handler runs, so IsPointerOverGameObject raycasts again when asked from
  // one, instead of answering for the press that is ending.
  s.pressed = false;
  s.data.delta = pos - s.data.position;
  s.data.position = pos;
  if (!s.uiOwned) {
    Fallback(s, PointerPhase::Up);
    // A fallback press ends in either EndDrag or Click, not both: crossing the drag threshold once
    // rules out the click.
    if (s.fallbackDragging) {
      Fallback(s, PointerPhase::EndDrag);
    } else {
      s.data.clickCount = 1;
      Fallback(s, PointerPhase::Click);
    }
    s.fallbackDragging = false;
    return;
  }
  if (GameObject* press = s.data.pointerPress.get())
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(s.data); });
  EventSystem* es = ActiveEventSystem();
  // Raycast after OnPointerUp, which may have changed what lies under the pointer.
  GameObject* over = es ? UI::RaycastTop(pos) : nullptr;
  GameObject* click = s.clickHandler.get();
  // The release needs to lead to the same click handler, not to the same object: pressing a
  // button's icon and letting go over its label still clicks.
  if (s.data.eligibleForClick && click && FindHandler<IPointerClickHandler>(over) == click) {
    s.data.clickCount = 1;
    Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(s.data); });
  }
  if (s.data.dragging && s.data.pointerDrag)
    Execute<IEndDragHandler>(s.data.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(s.data); });
  s.data.dragging = false;
  s.uiOwned = false;
}

// Groups run before the children are visited, so a nested group works from the rectangle its
// parent group has just set.
void LayoutTree(GameObject* go) {
  if (!go->activeSelf()) return;
  for (auto* g : go->GetComponents<HorizontalOrVerticalLayoutGroup>())
    if (g->enabled()) g->SetLayout();
  for (Transform* child : go->transform()->children()) LayoutTree(child->gameObject());
}

// Keeps a top-most canvas's own rectangle in step with the screen, so code reading rect() sees its size.
// The canvas object itself stays where it is in the world (the origin unless moved): the UI lays its
// rectangles out from the canvas size, and plain objects under the canvas's object (a level's puzzle) are
// world objects that must not move or scale with the screen.
void SizeRoot(Canvas* top, Vector2 size) {
  RectTransform* rt = top->gameObject()->rectTransform();
  if (!rt) return;
  // With both anchors on one point the span is 0, so the rectangle's size is sizeDelta alone,
  // whatever the parent is.
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetPivot({0.5f, 0.5f});
  rt->SetSizeDelta(size);
}

void SizeRoot(Canvas* top) { SizeRoot(top, top->size()); }

}  // namespace
}  // namespace ui_detail

using namespace ui_detail;

// ---------------------------------------------------------------------------------------------------------
// UI
// ---------------------------------------------------------------------------------------------------------

void UI::Install(Engine& engine) {
  // Makes repeated calls harmless: canvases and event systems ask for the installation from Awake.
  if (auto s = g_state.lock(); s && s->engine == &engine) return;
  auto state = std::make_shared<State>();
  state->engine = &engine;
  // Set before EnsureOverlay below, which copies this handle for its callbacks.
  g_state = state;
  // The hooks own the state (see g_state).
  state->hooks.push_back(engine.AddHook(
      FramePhase::PreUpdate,
      [state] {
        // Layout goes before the pointer, so presses are tested against up-to-date rectangles.
        EnsureOverlay(*state);
        UI::UpdateLayout();
        UI::ProcessPointer();
      },
      -100));
  state->hooks.push_back(engine.AddHook(
      FramePhase::PostLateUpdate, [state] { UI::UpdateLayout(); }, 100));
  EnsureOverlay(*state);
}

// Bottom-most first, so drawing runs forward and the raycasts run backward. Canvases with
// (sortingOrder, wakeIndex) of (0, 3), (5, 1) and (0, 2) come out as (0, 2), (0, 3), (5, 1).
// Nested canvases with overrideSorting are included.
std::vector<Canvas*> UI::RootCanvases() {
  std::vector<Canvas*> out;
  State* s = Current();
  if (!s) return out;
  for (auto& ref : s->canvases)
    if (Canvas* c = ref.get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->wakeIndex() < b->wakeIndex();
  });
  return out;
}

namespace {
// Read once at start-up, and only the exact value "1" turns it on. SetFullLayout can change it
// afterwards.
bool g_full_layout = [] {
  const char* v = std::getenv("LUMO_FULL_LAYOUT");
  return v && std::string_view(v) == "1";
}();

// Tree order of a group under its top canvas: sibling indices from the canvas down, then the group's
// place among its object's components (the order the full walk meets them in).
// Sibling indices count from 1 and a 0 ends the path, so a parent sorts before its children.
std::vector<int> TreeKey(const HorizontalOrVerticalLayoutGroup* group, const GameObject* top) {
  // Built from the group upward, then reversed. The second component of the canvas's first child's
  // third child gives 1, 0, 3, 1, read back as 1, 3, 0, 1. A group on that child's parent has a
  // key starting 1, 0 and so sorts earlier.
  std::vector<int> key;
  const auto all = group->gameObject()->GetAllComponents();
  key.push_back(static_cast<int>(std::find(all.begin(), all.end(), group) - all.begin()));
  key.push_back(0);
  for (const Transform* t = group->transform(); t && t->gameObject() != top; t = t->parent())
    key.push_back(t->GetSiblingIndex() + 1);
  std::reverse(key.begin(), key.end());
  return key;
}
}  // namespace

void UI::SetFullLayout(bool on) { g_full_layout = on; }
bool UI::fullLayout() { return g_full_layout; }

// The full mode lays out each top-most canvas on every call. Otherwise a canvas with groups runs
// them again only when its size inputs changed, something in its tree was stamped since the last
// layout, or it had no grouped layout before.
void UI::UpdateLayout() {
  State* s = Current();
  if (g_full_layout || !s) {
    for (Canvas* c : RootCanvases()) {
      // A nested canvas with overrideSorting is also in RootCanvases, but its tree is laid out
      // with the canvas above it.
      if (TopCanvas(c->gameObject()) != c) continue;
      SizeRoot(c);
      LayoutTree(c->gameObject());
    }
    Transform::NextLayoutGeneration();
    return;
  }
  // The active groups by their top-most canvas. Inputs without a setter: a group whose digest moved stamps
  // its own object, so its canvas counts as changed.
  std::erase_if(s->layoutGroups, [](const Ref<HorizontalOrVerticalLayoutGroup>& r) { return !r; });
  std::vector<std::pair<Canvas*, HorizontalOrVerticalLayoutGroup*>> groups;
  for (const auto& ref : s->layoutGroups) {
    HorizontalOrVerticalLayoutGroup* g = ref.get();
    if (!g || !g->isActiveAndEnabled()) continue;
    Canvas* top = TopCanvas(g->gameObject());
    if (!top) continue;
    // Added before the digest test: one changed group makes all groups of its canvas run, so the
    // unchanged ones are needed in the list too.
    groups.emplace_back(top, g);
    std::uint64_t digest = g->InputsDigest();
    if (digest == g->inputs_digest_) continue;
    g->inputs_digest_ = digest;
    g->transform()->MarkLayoutChanged();
  }
  const int width = Screen::width(), height = Screen::height();
  // The settings of a canvas's own scaler that its size depends on.
  auto scalerOf = [](const Canvas* c) {
    Canvas::ScalerSettings out;
    auto* scaler = c->GetComponent<CanvasScaler>();
    // Without an enabled scaler the default settings are returned, with `on` unset, so switching a
    // scaler on or off also counts as a change.
    if (!scaler || !scaler->enabled()) return out;
    out.on = true;
    out.mode = static_cast<int>(scaler->uiScaleMode);
    out.match = static_cast<int>(scaler->screenMatchMode);
    out.factor = scaler->scaleFactor;
    out.reference = scaler->referenceResolution;
    out.weight = scaler->matchWidthOrHeight;
    return out;
  };
  std::vector<std::pair<std::vector<int>, Ref<HorizontalOrVerticalLayoutGroup>>> mine;
  for (const auto& ref : s->canvases) {
    Canvas* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    Canvas::LaidOut& last = c->laid_out_;
    if (c->transform()->parent() && TopCanvas(c->gameObject()) != c) {
      last.done = false;  // laid out with the canvas above it; on its own again, it starts afresh
      continue;
    }
    const Canvas::ScalerSettings scaler = scalerOf(c);
    const bool resized =
        !last.done || last.screenWidth != width || last.screenHeight != height || last.scaler != scaler;
    if (resized) {
      last.size = c->size();
      last.screenWidth = width;
      last.screenHeight = height;
      last.scaler = scaler;
    }
    bool any = std::any_of(groups.begin(), groups.end(), [c](const auto& p) { return p.first == c; });
    if (!any) {
      // Without a group only the root's own rectangle is laid out: a few comparisons when it is in place.
      SizeRoot(c, last.size);
      last.done = true;
      // Makes the first group added later trigger a layout, even if no stamp has moved.
      last.grouped = false;
      continue;
    }
    // A stamp no later than the stored generation means nothing in this tree has changed since its
    // last layout.
    if (!resized && last.grouped && c->transform()->layoutStamp() <= last.generation) continue;
    // The canvas is laid out in a generation of its own: a stamp of that generation afterwards means the
    // layout itself moved something, and the next layout runs again (as the full walk would, and get other
    // rectangles from the moved ones); a layout that moved nothing leaves the canvas at rest.
    const std::uint64_t generation = Transform::NextLayoutGeneration();
    SizeRoot(c, last.size);
    // The groups of this canvas's tree, in the order the full walk runs them.
    mine.clear();
    for (const auto& [top, g] : groups)
      if (top == c) mine.emplace_back(TreeKey(g, c->gameObject()), g);
    std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The list holds Refs and asks each group again, since an earlier SetLayout may have destroyed
    // or disabled a later group.
    for (auto& [key, ref] : mine)
      if (HorizontalOrVerticalLayoutGroup* g = ref.get(); g && g->isActiveAndEnabled()) g->SetLayout();
    last.done = true;
    last.grouped = true;
    // If this layout ran as generation 8 and the canvas now carries stamp 8, storing 7 makes the
    // next call fail the test 8 <= 7 and run again. If nothing moved, 8 is stored and the canvas
    // rests.
    last.generation = c->transform()->layoutStamp() == generation ? generation - 1 : generation;
    // Changes from here on stamp a later generation than this layout.
    Transform::NextLayoutGeneration();
  }
}

void UI::DrawCanvases(Renderer& renderer) { DrawRoots(renderer, false); }

void UI::DrawBackCanvases(Renderer& renderer) { DrawRoots(renderer, true); }

void UI::DrawRoots(Renderer& renderer, bool back) {
  UpdateLayout();
  for (Canvas* root : RootCanvases()) {
    // The two passes share out the canvases: ScreenSpaceCamera ones go to the backdrop, the others
    // to the overlay.
    if ((root->renderMode == RenderMode::ScreenSpaceCamera) != back) continue;
    Walk(
        root,
        [&](const Node& n) {
          const Map& m = n.map;
          // The matrix columns are the images of the local x and y axes. Their lengths are the
          // scales, and the direction of the first is the turn: a = 0, c = 2 means scale 2 turned
          // by 90 degrees.
          float sx = std::sqrt(m.a * m.a + m.c * m.c), sy = std::sqrt(m.b * m.b + m.d * m.d);
          float angle = std::atan2(m.c, m.a) * 180.0f / 3.14159265358979f;
          // Hides only the mask object's own graphics. Its children are still drawn, clipped to
          // it.
          bool hideOwn = false;
          if (auto* mask = n.go->GetComponent<Mask>(); mask && mask->enabled() && !mask->showMaskGraphic)
            hideOwn = true;
          // Only this node's graphics are skipped at zero alpha. The walk goes on, since a group
          // with ignoreParentGroups further down may be visible again.
          if (!hideOwn && n.alpha > 0) {
            for (Graphic* g : n.go->GetComponents<Graphic>()) {
              if (!g->isActiveAndEnabled()) continue;
              UIDrawContext ctx;
              ctx.renderer = &renderer;
              ctx.alpha = n.alpha;
              ctx.scaleFactor = n.scaleFactor;
              ctx.angle = angle;
              Vector2 pivotScreen{n.map.o.x * n.scaleFactor, (n.canvasHeight - n.map.o.y) * n.scaleFactor};
              float w = n.local.width * sx * n.scaleFactor, h = n.local.height * sy * n.scaleFactor;
              // Recovers the pivot as a fraction of the rectangle, with y counted from the top for
              // the screen. Height 40 with pivot y 0.25 has local.y = -10, giving 1 - 0.25 = 0.75.
              // A zero size would divide by zero, so it uses the middle.
              Vector2 pv{n.local.width != 0 ? -n.local.x / n.local.width : 0.5f,
                         n.local.height != 0 ? 1.0f + n.local.y / n.local.height : 0.5f};
              ctx.pivot = pv;
              // The rectangle as it lies before turning. The angle goes separately in the context
              // and applies about the pivot.
              ctx.screenRect = Rect(pivotScreen.x - w * pv.x, pivotScreen.y - h * pv.y, w, h);
              if (n.clip) {
                Rect c = *n.clip;
                renderer.PushClip({c.x * n.scaleFactor, (n.canvasHeight - c.yMax()) * n.scaleFactor,
                                   c.width * n.scaleFactor, c.height * n.scaleFactor});
              }
              // A std::exception from Draw is logged here, so the PopClip below still matches the
              // PushClip and the remaining graphics are drawn.
              try {
                g->Draw(ctx);
              } catch (const std::exception& ex) {
                Log::Exception(ex.what());
              }
              if (n.clip) renderer.PopClip();
            }
          }
          return true;
        },
        [&](const Node&) {});
  }
}

namespace {

// Whether a graphic of the node that takes rays, and is opaque enough for `caster`, covers canvas point `p`.
bool GraphicHit(const Node& n, Vector2 p, const GraphicRaycaster& caster) {
  if (!n.go->GetComponent<Graphic>()) return false;
  for (Graphic* g : n.go->GetComponents<Graphic>()) {
    if (!g->isActiveAndEnabled() || !g->raycastTarget) continue;
    // A threshold of 0 turns this test off. With threshold 0.5, a colour alpha of 0.8 under a
    // group alpha of 0.5 counts as 0.4, and the ray passes through.
    if (caster.alphaHitThreshold > 0 && g->DrawColor().a * n.alpha < caster.alphaHitThreshold) continue;
    if (n.Contains(p)) return true;
  }
  return false;
}

// A screen point (pixels, y down) in the units of `root`'s top canvas (y up), as the raycasts test it.
Vector2 CanvasPoint(Canvas* root, Vector2 screenPoint) {
  // Can't be null, because `root` itself is a canvas on the chain searched.
  Canvas* top = TopCanvas(root->gameObject());
  const float sf = top->scaleFactor();
  // With scale factor 2 and a canvas 600 units high, screen point (200, 100) becomes canvas point
  // (100, 550).
  return Vector2{screenPoint.x / sf, top->size().y - screenPoint.y / sf};
}

}  // namespace

// The result is ordered top-most first, across canvases and within each of them.
std::vector<GameObject*> UI::RaycastAll(Vector2 screenPoint) {
  std::vector<GameObject*> out;
  auto roots = RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* root = *it;
    GraphicRaycaster* caster = RaycasterOf(root);
    // A canvas without an active raycaster is passed over, so the ray reaches the canvases below
    // it.
    if (!caster) continue;
    const Vector2 p = CanvasPoint(root, screenPoint);
    std::vector<GameObject*> hits;
    Walk(
        root,
        [&](const Node& n) {
          if (!n.blocks) return true;  // a child group with ignoreParentGroups may block again
          if (GraphicHit(n, p, *caster)) hits.push_back(n.go);
          return true;
        },
        [](const Node&) {});
    // The walk gathers hits in draw order, bottom-most first, so they are appended in reverse.
    out.insert(out.end(), hits.rbegin(), hits.rend());
  }
  return out;
}

GameObject* UI::RaycastTop(Vector2 screenPoint) {
  // RaycastAll's first hit, without collecting the rest: asked for every press and every driver state.
  auto roots = RootCanvases();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    Canvas* root = *it;
    GraphicRaycaster* caster = RaycasterOf(root);
    if (!caster) continue;
    const Vector2 p = CanvasPoint(root, screenPoint);
    auto start = NodeOf(root->gameObject());
    if (!start) continue;
    // A node whose groups don't block is only passed over and doesn't end the search, as in
    // RaycastAll.
    auto hit = [&](const Node& n) { return n.blocks && GraphicHit(n, p, *caster); };
    if (GameObject* found = TopFrom(root, *start, hit)) return found;
  }
  return nullptr;
}

// Called once per frame from the PreUpdate hook, after the layout. It hands over the typed text
// first, then turns the mouse state into down, move and up steps.
void UI::ProcessPointer() {
  State* s = Current();
  if (!s) return;
  s->frameText = std::move(s->textQueue);
  // A moved-from string has unspecified contents, so it is cleared before new text is appended.
  s->textQueue.clear();
  s->frameTextFrame = Time::frameCount();
  ScreenPoint mp = Input::MousePosition();
  Vector2 pos{static_cast<float>(mp.x), static_cast<float>(mp.y)};
  if (Input::GetMouseButtonDown(0) && !s->pressed) PointerDown(*s, pos);
  // PointerDown has just stored `pos`, so the frame of the press brings no move unless a handler
  // changed the position.
  if (s->pressed && !(pos == s->data.position)) PointerMove(*s, pos);
  // Ends the press when the button is no longer held, not on a release event, so a missed release
  // can't leave the press stuck. A press and release within one frame also get through here.
  if (s->pressed && !Input::GetMouseButton(0)) PointerUp(*s, pos);
  s->lastPosition = pos;
}

int UI::AddPointerFallback(PointerFallback fn) {
  State& s = Require();
  // Ids start at 1 and are not reused within a state, so 0 never names a listener and an old id
  // can't remove a newer one.
  int id = ++s.nextFallback;
  s.fallbacks.push_back({id, std::move(fn)});
  return id;
}

void UI::RemovePointerFallback(int id) {
  // Uses Current rather than Require, so removing a listener doesn't install the UI. An unknown id
  // changes nothing.
  State* s = Current();
  if (!s) return;
  std::erase_if(s->fallbacks, [id](const State::Fallback& f) { return f.id == id; });
}

// Appends, so several calls before the next ProcessPointer join into one text. It installs the UI
// if needed, so early text isn't lost.
void UI::FeedTextInput(std::string_view utf8) { Require().textQueue.append(utf8); }

// ---------------------------------------------------------------------------------------------------------
// Canvas, scaler
// ---------------------------------------------------------------------------------------------------------

bool Canvas::isRootCanvas() const {
  // Such a canvas is sorted on its own even when nested, though its scale and size still come from
  // the top-most canvas.
  if (overrideSorting) return true;
  for (const Transform* t = transform()->parent(); t; t = t->parent())
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  for (const Transform* t = transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject()->GetComponent<Canvas>(); c && c->isRootCanvas()) return c;
  return const_cast<Canvas*>(this);
}

// Only the scaler on the top-most canvas counts. One on a nested canvas has no effect, so a whole
// tree shares one unit.
float Canvas::scaleFactor() const {
  Canvas* top = TopCanvas(gameObject());
  if (!top) top = const_cast<Canvas*>(this);
  auto* scaler = top->GetComponent<CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1.0f;
  return scaler->ComputeScaleFactor(Screen::width(), Screen::height());
}

Vector2 Canvas::size() const {
  // ComputeScaleFactor returns only finite positive values, so the divisions below are sound. A
  // 1920 by 1080 screen at factor 2 gives 960 by 540 units.
  float sf = scaleFactor();
  return {static_cast<float>(Screen::width()) / sf, static_cast<float>(Screen::height()) / sf};
}

void Canvas::Awake() {
  if (!gameObject()->rectTransform()) gameObject()->AddRectTransform();
  // Taken once in Awake, not in OnEnable, so hiding and showing a canvas doesn't change its place
  // among those of equal sortingOrder.
  wake_index_ = NextWakeIndex();
  UI::Install(Engine::Require());
}

void Canvas::OnEnable() {
  State& s = Require();
  // A second entry for the same canvas would have it drawn and raycast twice.
  for (auto& r : s.canvases)
    if (r.get() == this) return;
  std::erase_if(s.canvases, [](const Ref<Canvas>& r) { return !r; });
  s.canvases.push_back(this);
}

void Canvas::OnDisable() {
  // Current rather than Require: when the state is already gone there is nothing to remove, and a
  // canvas being disabled must not install the UI again.
  if (State* s = Current()) std::erase_if(s->canvases, [this](const Ref<Canvas>& r) { return !r || r.get() == this; });
}

float CanvasScaler::ComputeScaleFactor(int screenWidth, int screenHeight) const {
  float f = 1.0f;
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
    case ScaleMode::ConstantPhysicalSize: f = scaleFactor; break;
    case ScaleMode::ScaleWithScreenSize: {
      if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
      // For a reference of 800 by 600 on a 1600 by 900 screen, wr is 2 and hr is 1.5. Expand takes
      // 1.5, so the whole reference area fits; Shrink takes 2, leaving a canvas of 800 by 450.
      float wr = static_cast<float>(screenWidth) / referenceResolution.x;
      float hr = static_cast<float>(screenHeight) / referenceResolution.y;
      switch (screenMatchMode) {
        case ScreenMatchMode::Expand: f = std::min(wr, hr); break;
        case ScreenMatchMode::Shrink: f = std::max(wr, hr); break;
        case ScreenMatchMode::MatchWidthOrHeight: {
          // log2 below needs positive ratios.
          if (wr <= 0 || hr <= 0) return 1.0f;
          float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
          // Blends the logarithms, so doubling one ratio and halving the other cancel out: wr 2,
          // hr 0.5 and m 0.5 give exactly 1, where a plain average would give 1.25.
          f = std::pow(2.0f, std::log2(wr) * (1 - m) + std::log2(hr) * m);
          break;
        }
      }
      break;
    }
  }
  // Callers divide by this factor, so zero, negative, infinite and NaN results become 1.
  return (std::isfinite(f) && f > 0) ? f : 1.0f;
}

// ---------------------------------------------------------------------------------------------------------
// Event system
// ---------------------------------------------------------------------------------------------------------

EventSystem* EventSystem::current() {
  State* s = Current();
  if (!s) return nullptr;
  // Searched from the newest end, so the event system enabled last is the current one, and an
  // earlier one takes over when it is disabled.
  for (auto it = s->eventSystems.rbegin(); it != s->eventSystems.rend(); ++it)
    if (EventSystem* e = it->get(); e && e->isActiveAndEnabled()) return e;
  return nullptr;
}

EventSystem* EventSystem::CreateIfMissing() {
  if (EventSystem* e = current()) return e;
  GameObject* go = GameObject::Create("EventSystem");
  auto* es = go->AddComponent<EventSystem>();
  go->AddComponent<StandaloneInputModule>()->forceModuleActive = true;
  return es;
}

void EventSystem::SetSelectedGameObject(GameObject* object) { selected_ = object; }

bool EventSystem::IsPointerOverGameObject() const {
  State* s = Current();
  if (!s) return false;
  // During a press the answer is who owns it, not what lies under the pointer now: a drag that
  // began on empty space doesn't count as over the UI when it crosses a button.
  if (s->pressed) return s->uiOwned;
  ScreenPoint mp = Input::MousePosition();
  return UI::RaycastTop({static_cast<float>(mp.x), static_cast<float>(mp.y)}) != nullptr;
}

void EventSystem::Awake() { UI::Install(Engine::Require()); }

void EventSystem::OnEnable() {
  State& s = Require();
  // Taking out an existing entry before adding it again avoids duplicates and moves this one to
  // the end, which makes it current.
  std::erase_if(s.eventSystems, [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
  s.eventSystems.push_back(this);
}

void EventSystem::OnDisable() {
  if (State* s = Current())
    std::erase_if(s->eventSystems, [this](const Ref<EventSystem>& r) { return !r || r.get() == this; });
}

// Repeating the removal is harmless: if OnDisable has already run, only expired entries are left
// to erase.
void EventSystem::OnDestroy() { OnDisable(); }

// ---------------------------------------------------------------------------------------------------------
// Queries
// ---------------------------------------------------------------------------------------------------------

std::optional<Rect> CanvasRectOf(const GameObject* object) {
  if (!object) return std::nullopt;
  auto n = NodeOf(object);
  if (!n) return std::nullopt;
  // The full bounds, even where masks above cut the element off or its object is inactive, since
  // NodeOf checks neither.
  return n->CanvasBounds();
}

std::optional<Rect> ScreenRectOf(const GameObject* object) {
  if (!object) return std::nullopt;
  auto n = NodeOf(object);
  if (!n) return std::nullopt;
  return n->ScreenBounds();
}

std::optional<Vector2> ScreenCenterOf(const GameObject* object) {
  auto r = ScreenRectOf(object);
  if (!r) return std::nullopt;
  // The middle of the axis-aligned bounds, which need not be the pivot.
  return r->center();
}

// The order matters: a Text on the object itself wins, then an input field's own value, and only
// then a Text among its children. Asking the children earlier could return a label inside the
// field instead of what was typed.
std::optional<std::string> TextOf(const GameObject* object) {
  if (!object) return std::nullopt;
  if (auto* t = object->GetComponent<Text>()) return t->text;
  if (auto* f = object->GetComponent<InputField>()) return f->text();
  if (auto* t = object->GetComponentInChildren<Text>()) return t->text;
  return std::nullopt;
}

}  // namespace lumo
