// Pressable controls: the selectable base, buttons, toggles and their groups, scroll bars, scroll views and
// input fields.
#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "platform/ui/ui_internal.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// Selectable
// ---------------------------------------------------------------------------------------------------------

void Selectable::SetInteractable(bool on) {
  // Clears a press when switching off, since otherwise a control disabled mid-press and enabled
  // again would come back looking pressed.
  interactable_ = on;
  if (!on) pressed_ = false;
  ApplyTransition();
}

bool Selectable::IsInteractable() const {
  if (!interactable_) return false;
  auto node = ui_detail::NodeOf(gameObject());
  // Without a node for the object, only the control's own flag decides.
  return !node || node->interactable;
}

SelectionState Selectable::currentSelectionState() const {
  // Disabled is tested before pressed_, because the node can turn a control non-interactable while
  // a press is still recorded.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pressed_) return SelectionState::Pressed;
  return SelectionState::Normal;
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != 0 || !IsPressable()) return;
  pressed_ = true;
  ApplyTransition();
}

void Selectable::OnPointerUp(PointerEventData& data) {
  // Unlike the press, the release does not ask IsPressable, so a control that stopped being
  // pressable mid-press still drops its pressed look.
  if (data.button != 0) return;
  pressed_ = false;
  ApplyTransition();
}

void Selectable::Awake() {
  if (!gameObject()->rectTransform()) gameObject()->AddRectTransform();
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { ApplyTransition(); }

void Selectable::OnDisable() {
  // Cleared before the transition so that the state cannot be Pressed here and a scaled control
  // gets its rest scale back.
  pressed_ = false;
  ApplyTransition();
}

// Reapplied each frame because the node's interactable flag, the colors or the graphic can change
// without a call to this class.
void Selectable::LateUpdate() { ApplyTransition(); }

void Selectable::ApplyTransition() {
  // An inactive or disabled component is shown as Normal, not as Disabled.
  SelectionState state = isActiveAndEnabled() ? currentSelectionState() : SelectionState::Normal;
  if (transition == Transition::ColorTint) {
    // The graphic may be added after the control: pick it up then.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    if (Graphic* g = targetGraphic.get()) {
      Color c = colors.normalColor;
      if (state == SelectionState::Pressed) c = colors.pressedColor;
      if (state == SelectionState::Disabled) c = colors.disabledColor;
      g->SetTint(c * colors.colorMultiplier);
    }
  } else if (transition == Transition::Scale) {
    // The rest scale is taken at the press, so scale tweens made between presses are kept.
    bool down = state == SelectionState::Pressed;
    // LateUpdate comes here each frame, so scaled_ limits the change to the moment of the press.
    // Without it a pressedScale of 0.9 would give 0.9, then 0.81, and so on.
    if (down && !scaled_) {
      rest_scale_ = transform()->localScale();
      transform()->SetLocalScale({rest_scale_.x * pressedScale, rest_scale_.y * pressedScale, rest_scale_.z});
      scaled_ = true;
    } else if (!down && scaled_) {
      // Puts back the scale saved at the press, so a scale set by other code while the control was
      // held down is overwritten.
      transform()->SetLocalScale(rest_scale_);
      scaled_ = false;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Button
// ---------------------------------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button != 0) return;
  Press();
}

void Button::Press() {
  // The check sits here rather than in OnPointerClick so that direct callers of Press obey the
  // same gate as clicks.
  if (!IsPressable()) return;
  onClick.Invoke();
}

// ---------------------------------------------------------------------------------------------------------
// Toggle
// ---------------------------------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// Shared path of both setters. notify mutes only this toggle's own event: siblings switched off
// through the group still report their change.
void Toggle::Set(bool on, bool notify) {
  if (is_on_ == on) return;
  ToggleGroup* g = group_.get();
  // The group's rules bind only while both the group and this toggle are active and enabled;
  // otherwise the toggle changes freely.
  bool grouped = g && g->isActiveAndEnabled() && isActiveAndEnabled();
  // The last toggle of a group that does not allow switching off stays on.
  if (!on && grouped && !g->allowSwitchOff) {
    bool another = false;
    for (Toggle* t : g->toggles())
      if (t != this && t->isOn()) another = true;
    // A refused switch-off leaves the state and the graphic alone and raises no event.
    if (!another) return;
  }
  // Stored before the group is told, so handlers of the siblings being switched off already see
  // this toggle as on. Their false events come before this toggle's true.
  is_on_ = on;
  if (on && grouped) g->NotifyToggleOn(this);
  ShowGraphic();
  if (notify) onValueChanged.Invoke(is_on_);
}

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->SetRendererAlpha(is_on_ ? 1.0f : 0.0f);
}

void Toggle::SetGroup(ToggleGroup* group) {
  // Leaves the old group before group_ is overwritten, as the old one could not be reached
  // afterwards.
  if (ToggleGroup* old = group_.get()) old->Unregister(this);
  group_ = group;
  // An inactive toggle only remembers its group here; OnEnable registers it later.
  if (group && isActiveAndEnabled()) {
    group->Register(this);
    if (is_on_ && group->isActiveAndEnabled()) group->NotifyToggleOn(this);
  }
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button != 0 || !IsPressable()) return;
  SetIsOn(!is_on_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) {
    g->Register(this);
    // A toggle that is on when it joins switches the others off, so the one enabled last wins.
    if (is_on_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
  }
  ShowGraphic();
}

void Toggle::OnDisable() {
  Selectable::OnDisable();
  // Leaves the group's list, so a disabled toggle no longer counts in the group's rules. group_ is
  // kept, which lets OnEnable join again.
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (r && r->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r && r->isOn()) out.push_back(r.get());
  return out;
}

// Returns a copy, so loops over it survive handlers that register or unregister toggles and
// thereby change toggles_.
std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> out;
  for (auto& r : toggles_)
    if (r) out.push_back(r.get());
  return out;
}

void ToggleGroup::SetAllTogglesOff() {
  bool keep = allowSwitchOff;
  // Lifts the rule for the duration of the loop, because Set would otherwise refuse to switch off
  // the last toggle that is on. The previous setting is put back afterwards.
  allowSwitchOff = true;
  for (Toggle* t : toggles()) t->SetIsOn(false);
  allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
  // Expects the given toggle to be on already and switches off every other registered one, each
  // with its own event.
  for (Toggle* t : toggles())
    if (t != toggle && t->isOn()) {
      // Direct change: the one turning off must not be held on by the switch-off rule.
      t->is_on_ = false;
      t->ShowGraphic();
      t->onValueChanged.Invoke(false);
    }
}

void ToggleGroup::Register(Toggle* t) {
  // Drops references to toggles that are gone, then looks for the toggle itself: SetGroup and
  // OnEnable can both register the same one, and it must be listed once.
  std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r; });
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.push_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.get() == t; });
}

void ToggleGroup::EnsureValidState() {
  // Enforces the group's rule from registration order: with none on, the first registered toggle
  // is switched on, unless switching off is allowed.
  auto all = toggles();
  if (!allowSwitchOff && !AnyTogglesOn() && !all.empty()) {
    all.front()->is_on_ = true;
    all.front()->ShowGraphic();
    all.front()->onValueChanged.Invoke(true);
  }
  auto on = ActiveToggles();
  // With several on, the earliest registered stays on and the rest are switched off.
  if (on.size() > 1) NotifyToggleOn(on.front());
}

void ToggleGroup::OnEnable() { EnsureValidState(); }

// ---------------------------------------------------------------------------------------------------------
// Scrollbar
// ---------------------------------------------------------------------------------------------------------

namespace {
bool Vertical(ScrollbarDirection d) {
  return d == ScrollbarDirection::BottomToTop || d == ScrollbarDirection::TopToBottom;
}
bool Reversed(ScrollbarDirection d) {
  // These are the directions whose value 0 lies at the right or top end.
  return d == ScrollbarDirection::RightToLeft || d == ScrollbarDirection::TopToBottom;
}

// The pointer in canvas units of the object's root canvas.
std::optional<Vector2> CanvasPoint(const GameObject* go, Vector2 screen) {
  auto node = ui_detail::NodeOf(go);
  if (!node || node->scaleFactor <= 0) return std::nullopt;
  // Screen y grows downwards and canvas y upwards, hence the flip. With a scale factor of 2 and a
  // canvas height of 540, the screen point (200, 100) becomes (100, 490).
  return Vector2{screen.x / node->scaleFactor, node->canvasHeight - screen.y / node->scaleFactor};
}
}  // namespace

void Scrollbar::SetValue(float v) {
  float old = value_;
  SetValueWithoutNotify(v);
  // Compared after clamping, so setting 1.5 on a bar already at 1 raises no event.
  if (value_ != old) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) {
  // std::clamp would let NaN through, so non-finite input, infinity included, becomes 0 first.
  value_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  UpdateHandle();
}

void Scrollbar::SetSize(float s) {
  size_ = std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
  UpdateHandle();
}

void Scrollbar::UpdateHandle() {
  RectTransform* h = handleRect.get();
  if (!h) return;
  float v = Reversed(direction) ? 1 - value_ : value_;
  // The value moves the handle through the part of the track it does not cover. A value of 0.5
  // with size 0.2 gives 0.4 to 0.6, and a value of 1 gives 0.8 to 1, so the handle stays inside
  // the track.
  float lo = v * (1 - size_), hi = lo + size_;
  if (Vertical(direction)) {
    h->SetAnchorMin({0, lo});
    h->SetAnchorMax({1, hi});
  } else {
    h->SetAnchorMin({lo, 0});
    h->SetAnchorMax({hi, 1});
  }
}

void Scrollbar::OnBeginDrag(PointerEventData& data) {
  // The offset stays 0 when the press misses the handle, so the first drag centers the handle on
  // the pointer.
  grab_offset_ = 0;
  if (!IsPressable() || !handleRect) return;
  auto p = CanvasPoint(gameObject(), data.pressPosition);
  auto handle = CanvasRectOf(handleRect->gameObject());
  if (p && handle && handle->Contains(*p)) {
    int axis = Vertical(direction) ? 1 : 0;
    // Remembers how far from the handle's center it was grabbed, so the handle does not jump when
    // the drag begins.
    grab_offset_ = axis ? p->y - handle->center().y : p->x - handle->center().x;
  }
}

void Scrollbar::OnDrag(PointerEventData& data) {
  if (!IsPressable()) return;
  auto p = CanvasPoint(gameObject(), data.position);
  auto track = CanvasRectOf(gameObject());
  if (!p || !track) return;
  bool vertical = Vertical(direction);
  float length = vertical ? track->height : track->width;
  float handle = length * size_;
  float free = length - handle;
  // A handle as long as the track has nowhere to go, and the division below would be by zero.
  if (free <= 0) return;
  // Position of the handle's near edge along the track. On a track of 200 with size 0.25 the
  // handle is 50 and 150 is free; a pointer at 55 grabbed at the center gives 30 / 150 = 0.2, or
  // 0.8 when reversed. SetValue clamps pointers beyond the ends.
  float along = (vertical ? p->y - track->y : p->x - track->x) - grab_offset_ - handle / 2;
  float v = along / free;
  if (Reversed(direction)) v = 1 - v;
  SetValue(v);
}

void Scrollbar::LateUpdate() {
  Selectable::LateUpdate();
  // Picks up a change of direction or handleRect, which do not move the handle by themselves.
  UpdateHandle();
}

// ---------------------------------------------------------------------------------------------------------
// ScrollRect
// ---------------------------------------------------------------------------------------------------------

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject()->rectTransform();
}

bool ScrollRect::Bounds(Rect& view, Rect& contentRect) const {
  RectTransform* v = View();
  RectTransform* c = content.get();
  // On failure the output rectangles are left untouched, so callers must not read them after
  // false.
  if (!v || !c) return false;
  auto vr = CanvasRectOf(v->gameObject());
  auto cr = CanvasRectOf(c->gameObject());
  if (!vr || !cr) return false;
  view = *vr;
  contentRect = *cr;
  return true;
}

namespace {
// How far the content must move along one axis to sit inside the view (content smaller than the view is
// grown about its pivot first, as if it were the view's size).
float AxisOffset(float vmin, float vmax, float cmin, float cmax, float pivot) {
  float excess = (vmax - vmin) - (cmax - cmin);
  if (excess > 0) {
    // With a view of 0 to 100 and content of 0 to 60 with pivot 1, the excess of 40 goes below:
    // -40 to 60. The offset is then 40, which puts the content against the top at 60 to 100 after
    // the growth is undone, its real edges being 40 to 100.
    cmin -= excess * pivot;
    cmax += excess * (1 - pivot);
  }
  if (cmin > vmin) return vmin - cmin;
  if (cmax < vmax) return vmax - cmax;
  return 0;
}

float NormalizedAlong(float vmin, float vsize, float cmin, float csize) {
  // Content that fits has no scroll range to divide by, so the answer is one of the two ends,
  // depending on whether the content starts before the view.
  if (csize <= vsize + 1e-4f) return vmin > cmin + 1e-4f ? 1.0f : 0.0f;
  // 0 means the lower edges meet and 1 the upper ones. A view of 0 to 100 over content of -50 to
  // 250 gives 50 / 200 = 0.25.
  return (vmin - cmin) / (csize - vsize);
}

// The content's parent scale along each axis (content moves in its parent's units).
Vector2 ParentScale(const RectTransform* rt) {
  auto node = rt->parent() ? ui_detail::NodeOf(rt->parent()->gameObject()) : std::nullopt;
  if (!node) return {1, 1};
  float sx = std::sqrt(node->map.a * node->map.a + node->map.c * node->map.c);
  float sy = std::sqrt(node->map.b * node->map.b + node->map.d * node->map.d);
  // Callers divide by these factors, so a scale near zero is replaced by 1.
  return {sx > 1e-6f ? sx : 1, sy > 1e-6f ? sy : 1};
}
}  // namespace

void ScrollRect::Clamp() {
  if (movementType == MovementType::Unrestricted) return;
  Rect view, c;
  if (!Bounds(view, c)) return;
  RectTransform* rt = content.get();
  Vector2 off{0, 0};
  // An axis that may not scroll keeps a zero offset and is never corrected.
  if (horizontal) off.x = AxisOffset(view.xMin(), view.xMax(), c.xMin(), c.xMax(), rt->pivot().x);
  if (vertical) off.y = AxisOffset(view.yMin(), view.yMax(), c.yMin(), c.yMax(), rt->pivot().y);
  if (off.x == 0 && off.y == 0) return;
  Vector2 ps = ParentScale(rt);
  // The offset is measured in canvas units, while the anchored position is in the parent's units,
  // hence the division.
  rt->SetAnchoredPosition(rt->anchoredPosition() + Vector2{off.x / ps.x, off.y / ps.y});
}

float ScrollRect::verticalNormalizedPosition() const {
  Rect view, c;
  if (!Bounds(view, c)) return 0;
  return NormalizedAlong(view.yMin(), view.height, c.yMin(), c.height);
}

float ScrollRect::horizontalNormalizedPosition() const {
  Rect view, c;
  if (!Bounds(view, c)) return 0;
  return NormalizedAlong(view.xMin(), view.width, c.xMin(), c.width);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
  Rect view, c;
  // Non-finite values are refused before the clamp, which would pass NaN on to the position. No
  // event is raised here; LateUpdate reports the move when it notices it.
  if (!Bounds(view, c) || !std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  float range = c.height - view.height;
  if (range <= 0) return;
  // The inverse of NormalizedAlong: with a view of height 100 starting at 0, content of height 300
  // and v = 0.25, the content's lower edge belongs at -50.
  float desired = view.yMin() - v * range;
  Vector2 ps = ParentScale(content.get());
  content->SetAnchoredPosition(content->anchoredPosition() + Vector2{0, (desired - c.yMin()) / ps.y});
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  Rect view, c;
  if (!Bounds(view, c) || !std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  float range = c.width - view.width;
  // Content no wider than the view has nothing to scroll and keeps its place.
  if (range <= 0) return;
  float desired = view.xMin() - v * range;
  Vector2 ps = ParentScale(content.get());
  content->SetAnchoredPosition(content->anchoredPosition() + Vector2{(desired - c.xMin()) / ps.x, 0});
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  if (data.button != 0 || !content) return;
  // From the press point, not where the drag threshold was crossed: the content stays under the finger.
  auto p = CanvasPoint(gameObject(), data.pressPosition);
  if (!p) return;
  // Set only once the press point could be converted, since OnDrag measures from the two start
  // values stored here.
  dragging_ = true;
  drag_start_pointer_ = *p;
  drag_start_content_ = content->anchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& data) {
  if (!dragging_ || !content) return;
  auto p = CanvasPoint(gameObject(), data.position);
  if (!p) return;
  Vector2 d = *p - drag_start_pointer_;
  Vector2 ps = ParentScale(content.get());
  // Starts from the position at the press and adds the whole pointer travel, so clamping leaves no
  // accumulated error: after a pull past the edge, the content moves again only when the pointer
  // is back in range.
  Vector2 pos = drag_start_content_;
  if (horizontal) pos.x += d.x / ps.x;
  if (vertical) pos.y += d.y / ps.y;
  content->SetAnchoredPosition(pos);
  Clamp();
  SyncScrollbar();
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
  (void)data;
  dragging_ = false;
}

void ScrollRect::SyncScrollbar() {
  Scrollbar* bar = verticalScrollbar.get();
  if (!bar) return;
  Rect view, c;
  if (!Bounds(view, c)) return;
  // The handle covers the visible share: a view of 100 over content of 400 gives 0.25. SetSize
  // limits the ratio to 1 for shorter content.
  bar->SetSize(c.height > 0 ? view.height / c.height : 1.0f);
  // Silent on purpose: the bar's event would call SetVerticalNormalizedPosition and move the
  // content again.
  bar->SetValueWithoutNotify(verticalNormalizedPosition());
}

void ScrollRect::LateUpdate() {
  Scrollbar* bar = verticalScrollbar.get();
  // verticalScrollbar may be reassigned at any time, so the listener is moved to the new bar here,
  // and removed from the old one to stop it driving this content.
  if (bar != listened_.get()) {
    if (Scrollbar* old = listened_.get()) old->onValueChanged.RemoveListener(scrollbar_listener_);
    listened_ = bar;
    scrollbar_listener_ = 0;
    if (bar) {
      // The bar can outlive this scroll view, so the listener holds a checked reference instead of
      // a plain this.
      Ref<ScrollRect> self(this);
      scrollbar_listener_ = bar->onValueChanged.AddListener([self](float v) {
        if (self) self->SetVerticalNormalizedPosition(v);
      });
    }
  }
  // OnDrag clamps for itself; this call catches content or a view that changed size or moved
  // between drags.
  if (!dragging_ && movementType != MovementType::Unrestricted) Clamp();
  SyncScrollbar();
  Vector2 now = normalizedPosition();
  if (!(now == last_position_)) {
    // A negative stored x counts as no reading yet: the first position is recorded without an
    // event.
    bool first = last_position_.x < 0;
    last_position_ = now;
    if (!first) onValueChanged.Invoke(now);
  }
}

// ---------------------------------------------------------------------------------------------------------
// InputField
// ---------------------------------------------------------------------------------------------------------

namespace {
// Splits UTF-8 into code points (as byte strings); malformed bytes are dropped.
std::vector<std::string> CodePoints(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so two bytes.
    // Stray continuation bytes and invalid leads give 0.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      ++i;
      continue;
    }
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) ok = false;
    if (ok) out.emplace_back(s.substr(i, n));
    // After a broken sequence only the lead byte is skipped, so a valid character behind it
    // survives: C3 41 still yields "A".
    i += ok ? n : 1;
  }
  return out;
}

bool IsDigit(const std::string& cp) { return cp.size() == 1 && cp[0] >= '0' && cp[0] <= '9'; }
bool IsAsciiAlnum(const std::string& cp) {
  if (cp.size() != 1) return false;
  char c = cp[0];
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Characters typed through key codes (no text fed): letters lower case, digits, space.
std::string KeyText() {
  // Keys going down in the same frame come out in this fixed order, not in the order they were
  // typed. The loops rely on consecutive key codes for letters and digits.
  std::string out;
  for (int k = static_cast<int>(KeyCode::A); k <= static_cast<int>(KeyCode::Z); ++k)
    if (Input::GetKeyDown(static_cast<KeyCode>(k))) out += static_cast<char>('a' + (k - static_cast<int>(KeyCode::A)));
  for (int k = static_cast<int>(KeyCode::Alpha0); k <= static_cast<int>(KeyCode::Alpha9); ++k)
    if (Input::GetKeyDown(static_cast<KeyCode>(k)))
      out += static_cast<char>('0' + (k - static_cast<int>(KeyCode::Alpha0)));
  if (Input::GetKeyDown(KeyCode::Space)) out += ' ';
  return out;
}
}  // namespace

std::string InputField::Filter(std::string_view value) const {
  std::string out;
  int count = 0;
  bool dot = false;
  for (const std::string& cp : CodePoints(value)) {
    // Counts accepted code points, not bytes, and rejected ones use up nothing: a Pin limited to 3
    // turns "1a234" into "123". A limit of 0 or less means none.
    if (characterLimit > 0 && count >= characterLimit) break;
    bool accept = false;
    unsigned char first = static_cast<unsigned char>(cp[0]);
    // Control characters include line breaks and tabs, so standard and password text loses them.
    bool control = cp.size() == 1 && (first < 0x20 || first == 0x7F);
    switch (contentType) {
      case ContentType::Standard:
      case ContentType::Password: accept = !control; break;
      case ContentType::Pin: accept = IsDigit(cp); break;
      case ContentType::Alphanumeric: accept = IsAsciiAlnum(cp); break;
      // The minus is accepted only while nothing has been kept yet, so "5-3" becomes "53".
      case ContentType::IntegerNumber: accept = IsDigit(cp) || (cp == "-" && out.empty()); break;
      case ContentType::DecimalNumber:
        accept = IsDigit(cp) || (cp == "-" && out.empty()) || (cp == "." && !dot);
        // Only the first point is kept: "1.2.3" becomes "1.23".
        if (cp == ".") dot = dot || accept;
        break;
    }
    if (!accept) continue;
    out += cp;
    ++count;
  }
  return out;
}

void InputField::SetText(std::string_view value) {
  std::string filtered = Filter(value);
  // Input that filters down to the present text, such as a letter typed into a Pin, raises no
  // event.
  if (filtered == text_) {
    ShowText();
    return;
  }
  // Stored and shown before the event, so handlers already read the new text.
  text_ = std::move(filtered);
  ShowText();
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
  text_ = Filter(value);
  ShowText();
}

void InputField::ShowText() {
  if (Text* t = textComponent.get()) {
    bool masked = contentType == ContentType::Pin || contentType == ContentType::Password;
    // One star for each code point, so a two-byte letter is not shown as two characters.
    t->text = masked ? std::string(CodePoints(text_).size(), '*') : text_;
  }
  if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsPressable() || focused_) return;
  focused_ = true;
  // Update skips its lost-selection check during this frame.
  focused_frame_ = Time::frameCount();
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  EndEdit();
}

void InputField::EndEdit() {
  // Cleared first, so a handler that calls DeactivateInputField in response does not end the edit
  // twice.
  focused_ = false;
  // The selection is cleared only if it is still this field; after a press elsewhere the newly
  // selected object must keep it.
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
    es->SetSelectedGameObject(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::Append(std::string_view typed) {
  if (readOnly || typed.empty()) return;
  // The whole text is filtered again, not just the addition, because the limit, the leading minus
  // and the single point depend on what is already there.
  std::string candidate = text_;
  candidate += typed;
  SetText(candidate);
}

void InputField::Backspace() {
  if (readOnly || text_.empty()) return;
  // Removes a whole code point; cutting one byte could leave a broken UTF-8 sequence.
  auto cps = CodePoints(text_);
  cps.pop_back();
  std::string out;
  for (auto& cp : cps) out += cp;
  SetText(out);
}

void InputField::OnPointerClick(PointerEventData& data) {
  if (data.button != 0) return;
  ActivateInputField();
}

void InputField::Update() {
  // Refreshed each frame, focused or not, so a changed content type or text component takes effect
  // without a call to SetText.
  ShowText();
  if (!focused_) return;
  if (!IsPressable()) {
    EndEdit();
    return;
  }
  // A press elsewhere moved the selection away.
  EventSystem* es = EventSystem::current();
  if (es && es->currentSelectedGameObject() != gameObject() && focused_frame_ != Time::frameCount()) {
    EndEdit();
    return;
  }
  const std::string& fed = ui_detail::FrameText();
  // Key codes stand in only when no text was fed this frame; using both would enter the same
  // letters twice.
  Append(fed.empty() ? KeyText() : fed);
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  // Checked after the typing, so the final text includes this frame's input. Escape ends the edit
  // just as Return does and does not restore the earlier text.
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::Escape)) EndEdit();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  // A field disabled while focused still reports onEndEdit with its current text.
  if (focused_) EndEdit();
}

}  // namespace lumo
