// The UI toolkit: screen-space canvases with a scaler, rectangle layout, graphics (images, texts), canvas
// groups, masks, the pointer raycaster and the input event system, controls (buttons, toggles, scroll views,
// scroll bars, input fields), layout groups, a small state animator, UI tweens and test-driver queries.
//
// Sections
//   1. Spaces and the frame  - canvas units, screen pixels, what runs when.
//   2. Events                - UIEvent<Args...> (listener lists with ids).
//   3. Canvases              - Canvas, CanvasScaler, GraphicRaycaster, CanvasGroup.
//   4. Graphics              - Graphic, Image, Text, Mask, RectMask2D.
//   5. Pointer events        - PointerEventData, the handler interfaces, EventSystem, StandaloneInputModule,
//                              the fallback list for presses no UI target takes.
//   6. Controls              - Selectable, Button, Toggle, ToggleGroup, Scrollbar, ScrollRect, InputField.
//   7. Layout groups         - LayoutElement, HorizontalLayoutGroup, VerticalLayoutGroup, StretchToParent.
//   8. Animator              - AnimatorClip, AnimatorController, Animator.
//   9. Tweens                - DOFade, DOColor, DOFillAmount (through the tween kind's generic API).
//  10. System and queries    - UI (install, layout, drawing, raycast), text input feed, test-driver queries.
//
// 1. Spaces and the frame
//   Canvas units: each root canvas is a rectangle of screen size / scale factor, origin at its lower-left
//   corner, y up. Children are placed by their RectTransform inside their parent's rectangle (anchors,
//   pivot, anchored position, size delta; the local scale scales about the pivot). Screen pixels: origin at
//   the top-left, y down, like pointer positions; screen = (x * scale, screenHeight - y * scale).
//   The kind installs itself on the engine the first time a canvas or event system wakes (UI::Install):
//     - PreUpdate hook: layout groups are applied, then the pointer is routed (so Update sees the results).
//     - PostLateUpdate hook: layout groups are applied again (for changes made during the frame).
//     Each time only canvases where something changed since their last layout are laid out again.
//     - An overlay drawer on the current render system: root canvases draw in rising sorting order (ties in
//       the order they first woke), each tree in sibling order (parents under children), masks clip their
//       children, canvas-group alpha multiplies the colours.
//   The pointer is the primary mouse button (button 0) of the input kind. Touches are left to the touch
//   kind, so a back-end that feeds both never produces double clicks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"

namespace lumo {

class Canvas;
class CanvasGroup;
class Graphic;
class ToggleGroup;
class Scrollbar;

// ---------------------------------------------------------------------------------------------------------
// 2. Events
// ---------------------------------------------------------------------------------------------------------

// A list of listeners. AddListener answers an id for RemoveListener (functions cannot be compared). Invoke
// calls a snapshot of the list in the order added: a listener added or removed during the call takes effect
// for the next call. A failure thrown by one listener is logged (Log::Exception) and the others still run.
template <class... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Adds a listener; returns its id (never 0).
  int AddListener(Listener fn) {
    int id = ++next_;
    entries_->push_back({id, std::move(fn)});
    return id;
  }
  // Removes the listener with this id (nothing when there is none).
  void RemoveListener(int id) {
    auto& v = *entries_;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (it->id == id) {
        v.erase(it);
        return;
      }
  }
  // Removes every listener.
  void RemoveAllListeners() { entries_->clear(); }
  // Number of listeners.
  int listenerCount() const { return static_cast<int>(entries_->size()); }
  // Calls every listener.
  void Invoke(Args... args) {
    auto snapshot = *entries_;
    for (auto& e : snapshot) {
      try {
        if (e.fn) e.fn(args...);
      } catch (const std::exception& ex) {
        Log::Exception(ex.what());
      } catch (...) {
        Log::Exception("unknown failure in a UI event listener");
      }
    }
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  int next_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Canvases
// ---------------------------------------------------------------------------------------------------------

// Where a canvas draws. A screen-space camera canvas draws behind the world's sprites (a level's room
// picture); overlay and world-space canvases draw above them (the game has no world-space UI).
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// The root of a UI tree. A canvas on an object under another canvas is nested: it is part of its parent's
// tree (drawn and hit in sibling order) unless `overrideSorting` is set, in which case it is a root of its
// own with its own sorting order. A root canvas's rectangle is kept at screen size / scale factor.
class Canvas : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Canvas"; }

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Draw and hit order among root canvases: higher draws above and is hit first.
  int sortingOrder = 0;
  // For a nested canvas: sort on its own (a root) instead of inside its parent's tree.
  bool overrideSorting = false;

  // True when this canvas draws as a root (no canvas above it, or overrideSorting).
  bool isRootCanvas() const;
  // The root canvas this one belongs to (itself for a root).
  Canvas* rootCanvas() const;
  // Canvas units to pixels, from the CanvasScaler on this object (1 without one).
  float scaleFactor() const;
  // The canvas size in canvas units (screen size / scale factor).
  Vector2 size() const;
  // Sequence of first wake-up (ties of the sorting order).
  std::uint64_t wakeIndex() const { return wake_index_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UI;
  std::uint64_t wake_index_ = 0;
  // What the last layout of this canvas (as a top-most one) saw: the screen, the scaler's settings, and
  // for a canvas with layout groups the layout generation it ended in. Another screen or scaler setting, or
  // a stamp of a later generation under a canvas with groups, asks for a new layout.
  struct ScalerSettings {
    bool on = false;
    int mode = 0, match = 0;
    float factor = 0, weight = 0;
    Vector2 reference;
    bool operator==(const ScalerSettings& o) const {
      return on == o.on && mode == o.mode && match == o.match && factor == o.factor && weight == o.weight &&
             reference.x == o.reference.x && reference.y == o.reference.y;
    }
  };
  struct LaidOut {
    bool done = false;
    bool grouped = false;          // it had layout groups
    std::uint64_t generation = 0;  // of the last layout of its groups
    int screenWidth = 0, screenHeight = 0;
    ScalerSettings scaler;
    Vector2 size;  // the canvas size for that screen and scaler
  } laid_out_;
};

// How a scaler picks the scale factor.
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
// How ScaleWithScreenSize combines the width and height ratios.
enum class ScreenMatchMode {
  MatchWidthOrHeight,  // 2^lerp(log2 wRatio, log2 hRatio, matchWidthOrHeight)
  Expand,              // min(wRatio, hRatio): the whole reference area stays visible
  Shrink,              // max(wRatio, hRatio)
};

// Sets the scale factor of the canvas on the same object.
class CanvasScaler : public Behaviour {
 public:
  std::string_view TypeName() const override { return "CanvasScaler"; }

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  // ConstantPixelSize (and ConstantPhysicalSize): the factor itself.
  float scaleFactor = 1.0f;
  // ScaleWithScreenSize: the design resolution and how to match it.
  Vector2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.0f;
  float referencePixelsPerUnit = 100.0f;

  // The factor for a screen of this size (always > 0; a degenerate setting gives 1).
  float ComputeScaleFactor(int screenWidth, int screenHeight) const;
};

// Marks a canvas as hit by the pointer. A root canvas without an enabled raycaster ignores the pointer.
class GraphicRaycaster : public Behaviour {
 public:
  std::string_view TypeName() const override { return "GraphicRaycaster"; }
  // Graphics whose colour alpha (after groups) is below this are not hit; 0 hits everything.
  float alphaHitThreshold = 0.0f;
};

// Alpha, interactability and raycast blocking for a subtree. Nested groups multiply (alpha) and combine
// (both flags must be true) down the tree, up to a group with ignoreParentGroups.
class CanvasGroup : public Behaviour {
 public:
  std::string_view TypeName() const override { return "CanvasGroup"; }

  float alpha = 1.0f;
  // Controls below are pressable only while every group above says so.
  bool interactable = true;
  // False lets the pointer pass through the whole subtree to what lies beneath.
  bool blocksRaycasts = true;
  // Stops the combination with groups further up.
  bool ignoreParentGroups = false;
};

// ---------------------------------------------------------------------------------------------------------
// 4. Graphics
// ---------------------------------------------------------------------------------------------------------

// Screen placement of a drawn element, handed to Graphic::Draw.
struct UIDrawContext {
  Renderer* renderer = nullptr;
  Rect screenRect;            // pixels, top-left origin (before rotation)
  Vector2 pivot{0.5f, 0.5f};  // fraction of screenRect from its top-left corner
  float angle = 0.0f;         // degrees counter-clockwise, summed up the tree
  float alpha = 1.0f;         // product of the canvas groups above
  float scaleFactor = 1.0f;   // canvas units to pixels
};

// Something drawn on a canvas with a colour, hit by the pointer when raycastTarget is set. Draws only while
// enabled and active. The drawn colour is color * tint (tint is the controls' transition colour, kept apart
// so a transition never overwrites what the game set), with alpha further multiplied by the groups above.
class Graphic : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Graphic"; }

  Color color = Color::white();
  // Hit by the pointer (and so blocks what lies beneath).
  bool raycastTarget = true;

  // Multiplier set by control transitions (white by default).
  Color tint() const { return tint_; }
  void SetTint(Color c) { tint_ = c; }
  // Alpha multiplier set by controls that show or hide a graphic (a toggle's check mark); 1 by default.
  float rendererAlpha() const { return renderer_alpha_; }
  void SetRendererAlpha(float a) { renderer_alpha_ = a; }
  // The colour drawn before group alpha: color * tint, alpha times rendererAlpha.
  Color DrawColor() const {
    Color c = color * tint_;
    c.a *= renderer_alpha_;
    return c;
  }
  // The RectTransform of the object (added when missing).
  RectTransform* rectTransform() const;
  // The canvas the graphic is on (nearest Canvas up the tree), or nullptr.
  Canvas* canvas() const;

  // Draws into the context's renderer; the default fills the rectangle with the colour.
  virtual void Draw(const UIDrawContext& ctx);
  // The natural size in canvas units (layout groups use it): zero by default.
  virtual Vector2 PreferredSize() const { return {}; }

  void Awake() override;

 private:
  Color tint_ = Color::white();
  float renderer_alpha_ = 1.0f;
};

// How an image fills its rectangle.
enum class ImageType { Simple, Sliced, Tiled, Filled };
// Which way a filled image uncovers itself (see Renderer::FillMethod).
using FillMethod = Renderer::FillMethod;
// Fill origins by method, as in Renderer::Fill.
enum class OriginHorizontal { Left = 0, Right = 1 };
enum class OriginVertical { Bottom = 0, Top = 1 };

// A sprite (or a solid colour without one) over the rectangle. Sliced and Tiled draw as Simple.
class Image : public Graphic {
 public:
  std::string_view TypeName() const override { return "Image"; }

  std::shared_ptr<Sprite> sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Kept in 0..1 by SetFillAmount.
  float fillAmount() const { return fill_amount_; }
  void SetFillAmount(float amount);
  // Draws the sprite at its aspect ratio, fitted inside the rectangle and placed by the pivot.
  bool preserveAspect = false;

  // Makes the rectangle the sprite's pixel size.
  void SetNativeSize();

  void Draw(const UIDrawContext& ctx) override;
  Vector2 PreferredSize() const override;

 private:
  float fill_amount_ = 1.0f;
};

// Text alignment and face (the renderer's).
using TextAnchor = Renderer::TextAnchor;
enum class FontStyle { Normal, Bold };
// Whether long lines break to stay inside the rectangle's width.
enum class HorizontalWrapMode { Wrap, Overflow };

// A text in the rectangle, in the built-in font. Rich text: <b>..</b> and <color=#RRGGBB[AA]>..</color>.
// Sizes are in canvas units and scale with the canvas.
class Text : public Graphic {
 public:
  Text() { color = Color{0.196f, 0.196f, 0.196f, 1.0f}; }
  std::string_view TypeName() const override { return "Text"; }

  std::string text;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  bool supportRichText = true;
  float lineSpacing = 1.0f;
  // Best fit: the largest size in [resizeTextMinSize, resizeTextMaxSize] at which the text fits.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;

  // Lays the text out for its rectangle with `renderer` (sizes in canvas units; font_size is the size used
  // after best fit). Empty layout when the text is not under a canvas.
  Renderer::TextLayout CalculateLayout(Renderer& renderer) const;
  // The layout of the last draw (canvas units), for tools and tests.
  const Renderer::TextLayout& lastLayout() const { return last_layout_; }

  void Draw(const UIDrawContext& ctx) override;
  // The unwrapped size of the text at fontSize, measured with the current render system's renderer
  // (zero without one).
  Vector2 PreferredSize() const override;

 private:
  Renderer::TextStyle StyleFor(float scaleFactor) const;
  Renderer::TextLayout last_layout_;
};

// Clips the children of its object to its rectangle (hits outside it do not reach them either). The
// object's own graphic is drawn unless showMaskGraphic is false.
class Mask : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Mask"; }
  bool showMaskGraphic = true;
};

// Clips the children of its object to its rectangle, without a graphic.
class RectMask2D : public Behaviour {
 public:
  std::string_view TypeName() const override { return "RectMask2D"; }
};

// ---------------------------------------------------------------------------------------------------------
// 5. Pointer events
// ---------------------------------------------------------------------------------------------------------

// One press of the pointer as the handlers see it. Positions are screen pixels (top-left origin).
struct PointerEventData {
  Vector2 position;               // where the pointer is now
  Vector2 pressPosition;          // where it went down
  Vector2 delta;                  // movement since the last event of this press
  int button = 0;                 // 0: primary
  int clickCount = 0;             // 1 for the click event
  bool dragging = false;          // a drag has begun
  bool eligibleForClick = false;  // the release may still be a click
  Ref<GameObject> pointerEnter;   // the object hit at press time (the top-most raycast target)
  Ref<GameObject> pointerPress;   // the object that took the down (or the click) event
  Ref<GameObject> pointerDrag;    // the object that takes drag events
  bool used = false;
  // Marks the event as handled.
  void Use() { used = true; }
};

// Handler interfaces, implemented by components. An event goes to the first object, from the hit object
// up the tree, that has an enabled-and-active component implementing the interface; every such component
// on that object receives it.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};

// The pointer router of the scene. Routing rules:
//   - down: the top-most raycast target under the pointer (root canvases by sorting order, then sibling
//     order inside a tree, children above parents; groups with blocksRaycasts false and masks let the
//     pointer through) gets OnPointerDown (bubbling up to a handler).
//   - up: the object that took the down gets OnPointerUp; a click follows when the release is over an
//     object whose click handler is the same as at press time (down and up on the same target).
//   - drag: once the pointer moves pixelDragThreshold pixels from the press, the drag handler found at press
//     time gets OnBeginDrag, then OnDrag on every move, OnEndDrag on release. When it is another object than
//     the one that took the down, that one gets OnPointerUp at once and no click follows.
//   - a press that starts over no raycast target goes to the fallback subscribers (UI::AddPointerFallback).
// With no enabled event system the UI takes no press: everything goes to the fallback.
// The newest enabled event system is `current`; when it goes, the previous enabled one takes over.
class EventSystem : public Behaviour {
 public:
  std::string_view TypeName() const override { return "EventSystem"; }

  // The current event system, or nullptr.
  static EventSystem* current();
  // The current one, or a new object "EventSystem" with an event system and a standalone input module.
  static EventSystem* CreateIfMissing();

  // Pixels the pointer must travel from its press before a drag begins.
  int pixelDragThreshold = 10;

  // The selected object (the focused input field, the last pressed control).
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* object);
  // True while the current press is owned by the UI (it began over a raycast target).
  bool IsPointerOverGameObject() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Ref<GameObject> selected_;
};

// Marks how the event system reads input; kept for callers (the pointer is always the mouse of the input
// kind).
class StandaloneInputModule : public Behaviour {
 public:
  std::string_view TypeName() const override { return "StandaloneInputModule"; }
  bool forceModuleActive = false;
};

// What happened to a press, for the fallback subscribers.
enum class PointerPhase { Down, Up, Click, BeginDrag, Drag, EndDrag };

// ---------------------------------------------------------------------------------------------------------
// 6. Controls
// ---------------------------------------------------------------------------------------------------------

// How a control shows its state.
enum class Transition { None, ColorTint, Scale };
// The visual state of a control.
enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

// Tint colours of a control.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;  // kept for callers; tints change at once
};

// Base of the pressable controls: interactable flag (combined with the canvas groups above), a transition
// shown on the target graphic (tint) or on the control's own transform (scale), and the pressed state.
class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  std::string_view TypeName() const override { return "Selectable"; }

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  // Scale transition: the local scale factor while pressed (the rest scale is the one before the press).
  float pressedScale = 0.9f;
  // The graphic tinted by the colour transition (the Graphic on the same object when not set).
  Ref<Graphic> targetGraphic;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  // Interactable and every canvas group above allows it.
  bool IsInteractable() const;
  // Enabled, active and interactable.
  bool IsPressable() const { return isActiveAndEnabled() && IsInteractable(); }
  SelectionState currentSelectionState() const;

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 protected:
  // Shows the current state (called when it changes and every late update).
  void ApplyTransition();

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  Vector3 rest_scale_ = Vector3::one();
  bool scaled_ = false;
};

// A push button: a click while pressable calls onClick.
class Button : public Selectable, public IPointerClickHandler {
 public:
  std::string_view TypeName() const override { return "Button"; }
  UIEvent<> onClick;
  void OnPointerClick(PointerEventData& data) override;
  // A click as if by the pointer (does nothing when not pressable).
  void Press();
};

// An on/off control. A click flips it (a toggle in a group that does not allow switching off stays on).
// Its graphic (the check mark) is shown when on, hidden when off.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  std::string_view TypeName() const override { return "Toggle"; }

  // Shown while on (its tint alpha is 1 or 0).
  Ref<Graphic> graphic;
  // Called with the new value whenever it changes.
  UIEvent<bool> onValueChanged;

  bool isOn() const { return is_on_; }
  // Changes the value; notifies listeners and the group when it changes.
  void SetIsOn(bool on);
  // Changes the value without calling listeners.
  void SetIsOnWithoutNotify(bool on);
  // The group (nullptr for none). A toggle that is on when it joins (or is enabled in) a group turns the
  // group's other toggles off: the newest one wins.
  ToggleGroup* group() const { return group_.get(); }
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& data) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();
  bool is_on_ = false;
  Ref<ToggleGroup> group_;
};

// Keeps at most one of its toggles on. Without allowSwitchOff one is always on (when any is enabled).
class ToggleGroup : public Behaviour {
 public:
  std::string_view TypeName() const override { return "ToggleGroup"; }

  bool allowSwitchOff = false;

  // True when a toggle of the group is on.
  bool AnyTogglesOn() const;
  // The toggles that are on.
  std::vector<Toggle*> ActiveToggles() const;
  // Turns every toggle off (allowed even when allowSwitchOff is false; listeners are called).
  void SetAllTogglesOff();
  // Called by a toggle that turned on: turns the others off.
  void NotifyToggleOn(Toggle* toggle);
  // The member toggles (registration order).
  std::vector<Toggle*> toggles() const;

  void OnEnable() override;

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void EnsureValidState();
  std::vector<Ref<Toggle>> toggles_;
};

// Which way a scroll bar's value grows.
enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A bar with a handle: value 0..1 along its direction, size 0..1 (the handle's share of the track). The
// handle rectangle's anchors follow value and size; dragging the bar moves the value.
class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler {
 public:
  std::string_view TypeName() const override { return "Scrollbar"; }

  Ref<RectTransform> handleRect;
  ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
  UIEvent<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);  // clamped; notifies on change
  void SetValueWithoutNotify(float v);
  float size() const { return size_; }
  void SetSize(float s);  // clamped to 0..1

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void LateUpdate() override;

 private:
  void UpdateHandle();
  float value_ = 0.0f;
  float size_ = 0.2f;
  float grab_offset_ = 0.0f;
};

// How far content may go past the viewport's edges.
enum class MovementType { Unrestricted, Elastic, Clamped };

// A scroll view: dragging moves `content` inside `viewport` (its own rectangle when unset), kept inside the
// viewport's bounds unless Unrestricted (Elastic clamps too: no spring-back is simulated). The normalized
// positions are 0 at the bottom/left and 1 at the top/right. A vertical scroll bar follows and drives it.
class ScrollRect : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  std::string_view TypeName() const override { return "ScrollRect"; }

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  Ref<Scrollbar> verticalScrollbar;
  UIEvent<Vector2> onValueChanged;

  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

  // Pulls the content back inside the viewport (what every drag step does).
  void Clamp();

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void LateUpdate() override;

 private:
  RectTransform* View() const;
  // Content and viewport rectangles in the viewport's canvas space (canvas units).
  bool Bounds(Rect& view, Rect& contentRect) const;
  void SyncScrollbar();
  Vector2 drag_start_content_;
  Vector2 drag_start_pointer_;
  bool dragging_ = false;
  int scrollbar_listener_ = 0;
  Ref<Scrollbar> listened_;
  Vector2 last_position_{-1, -1};
};

// What an input field accepts.
enum class ContentType {
  Standard,       // any character except line breaks
  IntegerNumber,  // digits, with one leading '-'
  DecimalNumber,  // digits, one '.', one leading '-'
  Alphanumeric,   // ASCII letters and digits
  Pin,            // digits, shown masked with '*'
  Password,       // any character, shown masked with '*'
};

// A one-line text entry. A click focuses it (it becomes the selected object); while focused it takes typed
// text (UI::FeedTextInput, or the letter, digit and space keys of the input kind when no text was fed that
// frame), Backspace deletes, Return or Escape ends the edit, a press elsewhere ends it too. Every character
// is checked against the content type; characterLimit (0: none) counts characters, not bytes.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  std::string_view TypeName() const override { return "InputField"; }

  // The text that shows the value (masked for Pin and Password).
  Ref<Text> textComponent;
  // Shown while the value is empty.
  Ref<Graphic> placeholder;
  ContentType contentType = ContentType::Standard;
  int characterLimit = 0;
  bool readOnly = false;
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the value (filtered by the content type, cut at the limit); notifies when it changes.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& data) override;
  void Update() override;
  void OnDisable() override;

 private:
  std::string Filter(std::string_view value) const;
  void Append(std::string_view typed);
  void Backspace();
  void EndEdit();
  void ShowText();
  std::string text_;
  bool focused_ = false;
  long long focused_frame_ = -1;
};

// ---------------------------------------------------------------------------------------------------------
// 7. Layout groups
// ---------------------------------------------------------------------------------------------------------

// Sizes a child offers to a layout group. A negative value means "not set" (the child's natural size then).
class LayoutElement : public Behaviour {
 public:
  std::string_view TypeName() const override { return "LayoutElement"; }
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
};

// Inner margins of a layout group, in canvas units.
struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// Places the active children of its object in a row or a column, inside its rectangle less the padding,
// `spacing` apart. Along the row: each child gets its preferred size, and space left over goes to children
// with a flexible size (every child counts as flexible with childForceExpand); when the row is too short,
// sizes shrink towards the minimums. Across: the full height (force expand) or the preferred one. With
// childControl the child's size is set; without it the child keeps its size and sits in its slot. Where
// the children do not fill the rectangle, childAlignment places them. Children are anchored to the top-left
// of the group. Sizes a child offers: its LayoutElement, else its graphic's preferred size (a sprite's
// pixels), else a nested group's own preferred size; without control, its current size.
class HorizontalOrVerticalLayoutGroup : public Behaviour {
 public:
  RectOffset padding;
  float spacing = 0.0f;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  // Places the children now (the UI kind does this every frame).
  void SetLayout();
  // What the group asks of its own parent along one axis (0: x, 1: y): min, preferred, flexible.
  void GetSizes(int axis, float& min, float& preferred, float& flexible) const;

  // An enabled group on an active object is on the UI kind's list of groups to lay out.
  void OnEnable() override;
  void OnDisable() override;

  // Digest of what this group reads that has no setter to tell of a change: its own settings, and its
  // children's layout elements and preferred sizes (a text's words and font size, an image's sprite).
  std::uint64_t InputsDigest() const;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(int mainAxis) : main_axis_(mainAxis) {}

 private:
  friend class UI;
  int main_axis_;
  std::uint64_t inputs_digest_ = 0;  // as of the last layout
};

// Children in a row, left to right.
class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
  std::string_view TypeName() const override { return "HorizontalLayoutGroup"; }
};

// Children in a column, top to bottom.
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
  std::string_view TypeName() const override { return "VerticalLayoutGroup"; }
};

// Makes `rect` cover its parent's whole rectangle less `inset` on each side (x left and right, y top and
// bottom), centred: anchors at the parent's corners, size delta -2 * inset, anchored position zero. The
// pivot is left as it is. Nothing for a null rect.
void StretchToParent(RectTransform* rect, Vector2 inset = {0, 0});

// ---------------------------------------------------------------------------------------------------------
// 8. Animator
// ---------------------------------------------------------------------------------------------------------

// A property a clip moves, on the animator's own object.
enum class AnimatedProperty {
  CanvasGroupAlpha,  // alpha of the CanvasGroup (added when missing)
  UniformScale,      // local scale (x = y = value, z kept)
  GraphicAlpha,      // colour alpha of the Graphic
};

// One straight move of a property over the clip: `from` at normalized time 0, `to` at 1.
struct AnimatedTrack {
  AnimatedProperty property = AnimatedProperty::CanvasGroupAlpha;
  float from = 0.0f;
  float to = 1.0f;
};

// A named clip: its length, whether it loops, and what it moves.
struct AnimatorClip {
  std::string name;
  double length = 1.0;  // seconds; a length of 0 ends at once
  bool loop = false;
  std::vector<AnimatedTrack> tracks;
};

// How a transition's condition compares a parameter.
enum class ConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };

// One condition of a transition: a trigger or bool (If / IfNot), or an integer compared with `threshold`.
struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  int threshold = 0;
};

// A move from one state (or from any state, with an empty `from`) to another. It fires when every
// condition holds and, with hasExitTime, once the state's normalized time reached exitTime. Triggers used
// by a firing transition are consumed. Transitions are instant.
struct AnimatorTransition {
  std::string from;  // "" = any state
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;
  // An any-state transition to the state it is already in fires only when this is set.
  bool canTransitionToSelf = false;
};

// A state: a name and the clip it plays (by clip name; the state's own name when empty).
struct AnimatorState {
  std::string name;
  std::string clip;
  float speed = 1.0f;
};

// The data an animator runs: clips, states (the first is the default unless defaultState names one) and
// transitions. Shared between animators.
struct AnimatorController {
  std::string name;
  std::vector<AnimatorClip> clips;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  std::string defaultState;

  // The clip of this name, or nullptr.
  const AnimatorClip* FindClip(std::string_view clipName) const;
  // The state of this name, or nullptr.
  const AnimatorState* FindState(std::string_view stateName) const;
};

// Which clock drives an animator.
enum class AnimatorUpdateMode { Normal, UnscaledTime };

// Plays the states of a controller on its object (in Update, while enabled). Entering a state samples its
// clip at time 0 at once; every update advances it, samples the tracks, fires onClipEnd(state name) each time
// the clip reaches its end (once for a clip that does not loop, every cycle for one that loops), then checks
// the transitions (any-state ones first, then those of the current state, in list order; at most one per
// update). Triggers stay set until a transition consumes them or ResetTrigger. Disabling the component
// freezes it; when it is enabled again (or its object re-activated) it starts over in the default state
// with parameters cleared, unless keepStateOnDisable.
class Animator : public Behaviour {
 public:
  std::string_view TypeName() const override { return "Animator"; }

  std::shared_ptr<const AnimatorController> controller;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  float speed = 1.0f;
  bool keepStateOnDisable = false;
  // Called with the state's name when its clip reaches its end.
  UIEvent<const std::string&> onClipEnd;

  // Parameters. Unknown names are created on first use.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;

  // Jumps to a state at a normalized time (logs a warning for an unknown state and stays).
  void Play(std::string_view stateName, float normalizedTime = 0.0f);
  // Jumps to a state; the blend time is accepted and ignored (transitions are instant).
  void CrossFade(std::string_view stateName, float duration) {
    (void)duration;
    Play(stateName);
  }
  // Advances by `seconds` (Update calls this with the clock of updateMode).
  void Advance(double seconds);

  // The current state's name ("" without a controller).
  const std::string& currentStateName() const { return state_; }
  bool IsInState(std::string_view stateName) const;
  // Time in the current state over its clip length (grows past 1; for a looping clip the integer part
  // counts the cycles).
  double normalizedTime() const;
  // Length of the clip of this name (0 when none).
  double GetClipLength(std::string_view clipName) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Param {
    std::string name;
    int value = 0;         // bools and triggers: 0/1
    bool trigger = false;  // set by SetTrigger: consumed by the transition that reads it
  };
  Param* FindParam(std::string_view name);
  const Param* FindParam(std::string_view name) const;
  void Enter(const std::string& state, double normalized);
  void EnterDefault();
  void Sample();
  bool TryTransitions();
  const AnimatorClip* CurrentClip() const;
  std::vector<Param> params_;
  std::string state_;
  double time_ = 0.0;
  bool ended_ = false;  // the current state's clip reached its end
  bool was_disabled_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// 9. Tweens
// ---------------------------------------------------------------------------------------------------------
//
// Made with the tween kind's generic API: the target is the component (for Tweens::Kill(target)) and the
// tween dies silently with it. A null argument throws std::invalid_argument.

// The graphic's colour alpha.
Tween DOFade(Graphic* graphic, float goal, double duration);
// The graphic's colour (all channels).
Tween DOColor(Graphic* graphic, Color goal, double duration);
// The image's fill amount.
Tween DOFillAmount(Image* image, float goal, double duration);
// The canvas group's alpha.
Tween DOFade(CanvasGroup* group, float goal, double duration);

// ---------------------------------------------------------------------------------------------------------
// 10. System and queries
// ---------------------------------------------------------------------------------------------------------

// The kind's per-engine machinery (class-level facade over the current engine's UI state).
class UI {
 public:
  // Installs the hooks and the overlay on `engine` (done automatically when a canvas or event system wakes;
  // calling it again does nothing). The overlay goes to the current render system, or to the next one
  // that appears.
  static void Install(Engine& engine);

  // Order of the UI's overlay among the render system's overlay drawers.
  static constexpr int kOverlayOrder = 100;

  // Keeps the root canvases at screen size and places the children of every active layout group (parents
  // before children). Only layout groups move rectangles, so it visits the groups on the kind's list (kept
  // by their enable and disable) instead of walking every canvas tree, and only for canvases where
  // something changed since their last layout (a stamp under the canvas, see Transform::MarkLayoutChanged;
  // another screen size or scaler setting; a group's inputs digest; a layout that itself moved something
  // runs once more). A canvas where nothing changed costs a few comparisons.
  static void UpdateLayout();
  // Debug switch: walk every canvas tree for its groups on each layout, with no change tracking (the switch
  // is also on when the environment has LUMO_FULL_LAYOUT=1). Both give the same rectangles.
  static void SetFullLayout(bool on);
  static bool fullLayout();
  // Draws every root canvas above the world into `renderer` (what the overlay does each frame).
  static void DrawCanvases(Renderer& renderer);
  // Draws the screen-space camera canvases, behind the world (what the backdrop does each frame).
  static void DrawBackCanvases(Renderer& renderer);
  // Routes the pointer of this frame (what the PreUpdate hook does).
  static void ProcessPointer();

  // The top-most raycast target at a screen point (pixels, top-left origin), or nullptr.
  static GameObject* RaycastTop(Vector2 screenPoint);
  // Every raycast target at the point, top-most first.
  static std::vector<GameObject*> RaycastAll(Vector2 screenPoint);
  // Root canvases in draw order (bottom first).
  static std::vector<Canvas*> RootCanvases();

  // Subscribers for presses no UI target took; `fn` gets the phase and the event. Returns an id.
  using PointerFallback = std::function<void(PointerPhase, const PointerEventData&)>;
  static int AddPointerFallback(PointerFallback fn);
  static void RemovePointerFallback(int id);

  // Typed text (UTF-8) from the window back-end or the test driver, for the focused input field; queued
  // until the next pointer routing.
  static void FeedTextInput(std::string_view utf8);

 private:
  static void DrawRoots(Renderer& renderer, bool back);
};

// Test-driver queries. Screen rectangle (pixels, top-left origin) of a UI object, nothing for an object
// that is not under a canvas.
std::optional<Rect> ScreenRectOf(const GameObject* object);
// Centre of that rectangle.
std::optional<Vector2> ScreenCenterOf(const GameObject* object);
// The text shown by the object: its Text (or its input field's value), else the first Text below it.
std::optional<std::string> TextOf(const GameObject* object);
// The rectangle of a UI object in its root canvas's units (lower-left origin), nothing outside a canvas.
std::optional<Rect> CanvasRectOf(const GameObject* object);

}  // namespace lumo
