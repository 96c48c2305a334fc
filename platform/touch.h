// Touch gestures and 2D colliders: what a finger or the mouse is doing on the world, and which world object
// it is on.
//
// Sections
//   1. Colliders - BoxCollider2D (a box in its object's world transform) and Colliders (picking).
//   2. Gestures  - Gesture (one finger or the mouse: start, held, end) and TouchGestures (subscriptions).
//
// Picking. A screen point first goes to the UI: a press that begins over a UI raycast target (with an
// enabled event system, as the UI routes it) belongs to the UI, starts no gesture and presses no collider.
// Otherwise the point becomes a world point through the main camera and the top collider under it wins:
// the one whose object draws on top (sorting layer, then sorting order, then nearer z, then later
// creation). The sorting comes from the world renderer on the collider's object (sprite, skeleton,
// particles), else from the collider's own sortingLayerName / sortingOrder. Full-screen UI backgrounds that
// must let the world be touched need raycastTarget off. Without a main camera, or with one whose size is
// not positive, nothing is hit (one warning).
//
// The frame. The gesture system runs at the engine's PreUpdate hook, right after the UI has routed the
// pointer, so every Update of a frame sees the gestures of that frame. Per pointer, in this order:
//   start  the frame the finger lands (or the mouse button 0 goes down): gesture handlers, then
//          OnMouseDown to the pressed collider's object (mouse path only);
//   held   every later frame while it stays down: handlers, then OnMouseDrag (also off the box);
//   end    the frame it lifts or is cancelled: handlers, then OnMouseUp (released anywhere).
// The Behaviour messages follow the mouse path only (the window also reports a finger as a mouse press, so
// a tap gives them exactly once). A finger the window also reports as a mouse press is one gesture: the
// mouse one (finger id kMouseFinger).
//
// Subscriptions are ids, removed exactly (removing one id never touches another handler, even of the same
// owner). A handler may be bound to an owner component: once that owner is destroyed the handler is
// dropped and never called. During a dispatch, a handler added takes events from the next one; a handler
// removed is not called again, not even later in the same dispatch (it may belong to something going
// away). A handler or message that throws is logged as a component failure is; the others still run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/render.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Colliders
// ---------------------------------------------------------------------------------------------------------

// A box that pointer picking can hit: `size` centred at `offset`, both in the object's local units, turned
// and scaled with the object's world transform. Only an enabled collider of an active object is hit, and
// never one whose size is zero, negative or not finite in either axis.
//
// When it wakes, a collider without a size set fits itself to what its object draws (the world renderer's
// world box: a sprite or a skeleton); without anything drawn it keeps 1 x 1. FitToRenderer fits again.
class BoxCollider2D : public Behaviour {
 public:
  BoxCollider2D();
  ~BoxCollider2D() override;
  std::string_view TypeName() const override { return "BoxCollider2D"; }

  // Local size and offset. Setting the size stops the fit on waking.
  Vector2 size() const { return size_; }
  void SetSize(Vector2 size);
  Vector2 offset() const { return offset_; }
  void SetOffset(Vector2 offset) { offset_ = offset; }

  // Sorting used for picking when the object has no world renderer.
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  // Size and offset from the world box of the object's world renderer; false (nothing changed) when the
  // object draws nothing.
  bool FitToRenderer();
  // World box around the turned box (zero size at the object's position when it cannot be hit).
  Bounds bounds() const;
  // True when the world point's x, y lie inside the box (edges included) and the collider can be hit.
  bool OverlapPoint(Vector2 world) const;
  // Enabled, active and of a valid size.
  bool CanBeHit() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector2 size_{1.0f, 1.0f};
  Vector2 offset_{};
  bool sized_ = false;
  bool listed_ = false;
};

// Picking over the live colliders.
class Colliders {
 public:
  // The top collider at a world point (see the draw order at the top), or nullptr.
  static BoxCollider2D* HitTest(Vector2 world);
  // Every collider at a world point, top first.
  static std::vector<BoxCollider2D*> HitTestAll(Vector2 world);
  // The top collider at a screen point (pixels, top-left origin) through the main camera; nullptr when the
  // UI owns the point (see `ui`), when nothing is hit, or without a usable main camera.
  enum class UiFirst { Yes, No };
  static BoxCollider2D* Pick(ScreenPoint screen, UiFirst ui = UiFirst::Yes);
  // True when a press at the screen point would belong to the UI.
  static bool UiOwns(ScreenPoint screen);
  // Number of colliders that can currently be hit-tested (enabled, active).
  static int Count();
};

// ---------------------------------------------------------------------------------------------------------
// 2. Gestures
// ---------------------------------------------------------------------------------------------------------

// Finger id of the mouse gesture.
inline constexpr int kMouseFinger = -1;

// Stage of a gesture.
enum class GesturePhase { Start, Held, End };

// One finger (or the mouse) on the screen, as handlers see it. Positions are screen pixels (top-left origin).
struct Gesture {
  int fingerId = kMouseFinger;
  GesturePhase phase = GesturePhase::Start;
  bool canceled = false;          // the end came from a cancel, not a lift
  Vector2 screenPosition;         // where it is now
  Vector2 startScreenPosition;    // where it landed
  Vector2 deltaPosition;          // movement since the previous event of this gesture
  Ref<GameObject> touchedObject;  // the top collider's object under it now (null for none)
  Ref<GameObject> startObject;    // the one under it when it landed

  // The screen point as a world point `depth` units in front of the main camera; none (and one warning)
  // without a usable main camera.
  std::optional<Vector3> WorldPoint(float depth) const;
};

// The gesture service of the current engine. It installs itself on the engine at the first subscription or
// the first collider (Install does it explicitly).
class TouchGestures {
 public:
  using Handler = std::function<void(const Gesture&)>;

  // Subscribes to starts, held frames or ends. With an owner, the handler goes when the owner is destroyed.
  // Returns an id for Remove (never 0). Throws std::invalid_argument for an empty handler.
  static int SubscribeStart(Handler handler, const Component* owner = nullptr);
  static int SubscribeHeld(Handler handler, const Component* owner = nullptr);
  static int SubscribeEnd(Handler handler, const Component* owner = nullptr);
  // Removes exactly this subscription; false when there is no such id (already removed, or 0).
  static bool Remove(int id);
  // Live subscriptions (dropped owners not counted).
  static int SubscriptionCount();

  // Gestures in progress (not ended), mouse first, then fingers in landing order.
  static std::vector<Gesture> Active();

  // Installs the PreUpdate hook on `engine` (again for the same engine does nothing).
  static void Install(Engine& engine);
  // Runs one frame of gesture routing (what the hook does).
  static void Process();
};

}  // namespace lumo
