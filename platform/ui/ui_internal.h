// Shared internals of the UI kind: the per-engine state, the placement maths of the rectangle tree and the
// handler dispatch. Only the sources of platform/ui/ include this.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace lumo::ui_detail {

// Affine placement of an element: canvas point = o + M * local point (local space relative to the pivot).
struct Map {
  Vector2 o;
  float a = 1, b = 0, c = 0, d = 1;  // M = [a b; c d]

  Vector2 Apply(Vector2 p) const { return {o.x + a * p.x + b * p.y, o.y + c * p.x + d * p.y}; }
  // Local point of a canvas point; nothing when the map is degenerate (a zero scale).
  std::optional<Vector2> Inverse(Vector2 q) const;
};

// Everything known about an element while walking its canvas tree.
struct Node {
  GameObject* go = nullptr;
  Map map;
  Rect local;                // the element's rectangle in its local space
  float alpha = 1.0f;        // product of the canvas groups
  bool blocks = true;        // every group lets raycasts stop here
  bool interactable = true;  // every group allows interaction
  std::optional<Rect> clip;  // canvas units, from masks above (not the element's own mask)
  float scaleFactor = 1.0f;
  float canvasHeight = 0.0f;  // canvas units, for the flip to screen pixels

  // Axis-aligned bounds of the rectangle in canvas units.
  Rect CanvasBounds() const;
  // The same in screen pixels (top-left origin).
  Rect ScreenBounds() const;
  // True when the canvas point lies in the rectangle (and the clip).
  bool Contains(Vector2 canvasPoint) const;
};

// Placement of a RectTransform inside its parent's local rectangle: pivot position (parent local space)
// and size.
void Place(const RectTransform& rt, const Rect& parentLocal, Vector2& pivotPos, Vector2& size);

// The top-most canvas above (or on) the object, or nullptr.
Canvas* TopCanvas(const GameObject* go);
// Node of an object under a canvas, with groups and masks of its ancestors applied; nothing otherwise.
std::optional<Node> NodeOf(const GameObject* go);
// The size of an object's rectangle under its canvas (NodeOf's local size, without the groups and masks);
// nothing outside a canvas.
std::optional<Vector2> LocalSizeOf(const GameObject* go);
// Node of a direct child, from its parent's node (applies the child's own groups).
Node ChildNode(const Node& parent, GameObject* child);
// Applies the groups of the node's own object.
void ApplyGroups(Node& n);
// The clip for the node's children (its own mask intersected).
std::optional<Rect> ChildClip(const Node& n);

// Per-engine state.
struct State {
  Engine* engine = nullptr;
  std::vector<Ref<Canvas>> canvases;
  std::vector<Ref<EventSystem>> eventSystems;                      // enabled ones, oldest first
  std::vector<Ref<HorizontalOrVerticalLayoutGroup>> layoutGroups;  // enabled ones on active objects
  struct Fallback {
    int id;
    UI::PointerFallback fn;
  };
  std::vector<Fallback> fallbacks;
  int nextFallback = 0;
  RenderSystem* renderSystem = nullptr;
  int overlayId = 0;
  int backdropId = 0;
  std::vector<int> hooks;

  // The press being routed.
  bool pressed = false;
  bool uiOwned = false;
  PointerEventData data;
  Ref<GameObject> clickHandler;
  Vector2 lastPosition;
  bool fallbackDragging = false;

  // Typed text: queued between frames, readable during the frame it was handed over in.
  std::string textQueue;
  std::string frameText;
  long long frameTextFrame = -1;
};

// The state of the current engine, or nullptr when the kind is not installed on it.
State* Current();
// The state of the current engine, installing the kind when needed; throws without an engine.
State& Require();

// Runs `fn` for every enabled-and-active component of `go` that implements I (failures are logged).
template <class I, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
  if (!go) return false;
  bool any = false;
  for (Component* c : go->GetComponents<Component>()) {
    if (!c->IsAlive()) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<I*>(c)) {
      any = true;
      try {
        fn(*h);
      } catch (const std::exception& ex) {
        Log::Exception(ex.what());
      } catch (...) {
        Log::Exception("unknown failure in a UI event handler");
      }
    }
  }
  return any;
}

// First object from `go` up the tree with an enabled-and-active handler of type I.
template <class I>
GameObject* FindHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    for (Component* c : t->gameObject()->GetComponents<Component>()) {
      if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
      if (dynamic_cast<I*>(c)) return t->gameObject();
    }
  }
  return nullptr;
}

// Sequence number for Canvas::wakeIndex.
std::uint64_t NextWakeIndex();

// Text handed to input fields this frame.
const std::string& FrameText();

}  // namespace lumo::ui_detail
