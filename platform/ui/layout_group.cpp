// Horizontal and vertical layout groups, and stretching a rectangle over its parent.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ui/ui_internal.h"

namespace lumo {

namespace {

// One child's sizes along a single axis; SetLayout builds a new set for each axis.
struct Item {
  RectTransform* rt = nullptr;
  float min = 0, preferred = 0, flexible = 0;
  float current = 0;  // the child's present size along the axis
};

// Fraction of the free space before the children along `axis` (0: x from the left, 1: y from the top).
float AlignmentFraction(TextAnchor a, int axis) {
  // Relies on the nine anchors being numbered row by row from the top left. The value 5 gives
  // column 2 and row 1, so 1.0 across and 0.5 down.
  int i = static_cast<int>(a);
  return axis == 0 ? (i % 3) * 0.5f : (i / 3) * 0.5f;
}

float Axis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

const HorizontalOrVerticalLayoutGroup* GroupOf(const GameObject* g) {
  // The first enabled group decides; disabled ones are passed over.
  for (auto* l : g->GetComponents<HorizontalOrVerticalLayoutGroup>())
    if (l->enabled()) return l;
  return nullptr;
}

// What a child offers along an axis when its size is controlled.
void Offer(const GameObject* g, int axis, float& min, float& preferred, float& flexible) {
  min = 0;
  preferred = 0;
  flexible = 0;
  // A nested group answers for its own children, which may lead back here one level down. Graphics
  // on the same object are then not asked.
  if (const auto* group = GroupOf(g)) {
    group->GetSizes(axis, min, preferred, flexible);
  } else {
    // With several graphics on one object the largest preferred size wins.
    for (Graphic* gr : g->GetComponents<Graphic>())
      if (gr->enabled()) preferred = std::max(preferred, Axis(gr->PreferredSize(), axis));
  }
  if (auto* le = g->GetComponent<LayoutElement>(); le && le->enabled()) {
    float lmin = axis == 0 ? le->minWidth : le->minHeight;
    float lpref = axis == 0 ? le->preferredWidth : le->preferredHeight;
    float lflex = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
    // A negative value on the LayoutElement means not set and keeps what the group or graphics
    // offered; zero or more replaces it.
    if (lmin >= 0) min = lmin;
    if (lpref >= 0) preferred = lpref;
    if (lflex >= 0) flexible = lflex;
  }
  // Keeps preferred at or above min, which the interpolation and the clamp in SetLayout depend on.
  preferred = std::max(preferred, min);
}

// The children that take part: active, not ignoring layout, with a RectTransform.
std::vector<RectTransform*> Children(const GameObject* go) {
  std::vector<RectTransform*> out;
  for (Transform* t : go->transform()->children()) {
    GameObject* g = t->gameObject();
    if (!g->activeSelf() || !g->rectTransform()) continue;
    // A disabled LayoutElement cannot take its object out of the layout.
    if (auto* le = g->GetComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
    out.push_back(g->rectTransform());
  }
  return out;
}

// The size of a rectangle inside its parent (before this group moves it).
Vector2 CurrentSize(const RectTransform* rt) {
  auto size = ui_detail::LocalSizeOf(rt->gameObject());
  // Falls back to the size delta when no local size is available.
  return size ? *size : rt->sizeDelta();
}

}  // namespace

void HorizontalOrVerticalLayoutGroup::OnEnable() {
  ui_detail::State& s = ui_detail::Require();
  // Removes an earlier entry before adding, so a group is listed once and goes to the end when
  // enabled again. References to destroyed groups go at the same time.
  std::erase_if(s.layoutGroups,
                [this](const Ref<HorizontalOrVerticalLayoutGroup>& r) { return !r || r.get() == this; });
  s.layoutGroups.push_back(this);
}

void HorizontalOrVerticalLayoutGroup::OnDisable() {
  // The UI state may already be gone when a group is disabled, so it is looked up without being
  // required.
  if (ui_detail::State* s = ui_detail::Current())
    std::erase_if(s->layoutGroups,
                  [this](const Ref<HorizontalOrVerticalLayoutGroup>& r) { return !r || r.get() == this; });
}

namespace {
// FNV-1a over the values fed in.
struct Digest {
  std::uint64_t h = 14695981039346656037ull;
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the raw bytes, so a change in the last bit of a value counts as a change.
  void Add(float v) { Bytes(&v, sizeof v); }
  void Add(int v) { Bytes(&v, sizeof v); }
  void Add(bool v) { Add(v ? 1 : 0); }
};
}  // namespace

std::uint64_t HorizontalOrVerticalLayoutGroup::InputsDigest() const {
  // Feeds in the group's settings and then what each direct child offers, in child order, so
  // swapping two children with different values alters the result.
  Digest d;
  d.Add(padding.left);
  d.Add(padding.right);
  d.Add(padding.top);
  d.Add(padding.bottom);
  d.Add(spacing);
  d.Add(static_cast<int>(childAlignment));
  d.Add(childControlWidth);
  d.Add(childControlHeight);
  d.Add(childForceExpandWidth);
  d.Add(childForceExpandHeight);
  const Transform* self = transform();
  for (int i = 0; i < self->childCount(); ++i) {
    const GameObject* g = self->GetChild(i)->gameObject();
    d.Add(-1);  // each child's values apart from the next one's
    // An inactive child leaves only its marker, so switching a child with layout values on or off
    // changes the digest.
    if (!g->activeSelf() || !g->rectTransform()) continue;
    if (auto* le = g->GetComponent<LayoutElement>(); le && le->enabled()) {
      d.Add(le->ignoreLayout);
      d.Add(le->minWidth);
      d.Add(le->minHeight);
      d.Add(le->preferredWidth);
      d.Add(le->preferredHeight);
      d.Add(le->flexibleWidth);
      d.Add(le->flexibleHeight);
    }
    for (Graphic* gr : g->GetComponents<Graphic>()) {
      if (!gr->enabled()) continue;
      Vector2 p = gr->PreferredSize();
      d.Add(p.x);
      d.Add(p.y);
    }
  }
  return d.h;
}

void HorizontalOrVerticalLayoutGroup::GetSizes(int axis, float& min, float& preferred, float& flexible) const {
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float pad =
      axis == 0 ? static_cast<float>(padding.left + padding.right) : static_cast<float>(padding.top + padding.bottom);
  auto children = Children(gameObject());
  min = preferred = flexible = 0;
  // Sizes add up along the group's main axis, while across it the largest child counts. Children
  // preferring 50 and 30, with spacing 10 and padding 5 on both sides, give 100 along and 60
  // across.
  bool along = axis == main_axis_;
  for (RectTransform* c : children) {
    float mn, pf, fx;
    if (control) {
      Offer(c->gameObject(), axis, mn, pf, fx);
    } else {
      // A child whose size is not controlled cannot shrink or grow, so its present size serves as
      // both minimum and preferred.
      mn = pf = Axis(CurrentSize(c), axis);
      fx = 0;
    }
    // Forced expansion gives each child a weight of at least 1 without lowering a larger one.
    if (expand) fx = std::max(fx, 1.0f);
    if (along) {
      min += mn;
      preferred += pf;
      flexible += fx;
    } else {
      min = std::max(min, mn);
      preferred = std::max(preferred, pf);
      flexible = std::max(flexible, fx);
    }
  }
  // There is one gap fewer than there are children. The check also keeps the unsigned subtraction
  // from wrapping when there are none.
  if (along && children.size() > 1) {
    min += spacing * static_cast<float>(children.size() - 1);
    preferred += spacing * static_cast<float>(children.size() - 1);
  }
  min += pad;
  preferred += pad;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  RectTransform* self = gameObject()->rectTransform();
  if (!self) return;
  auto children = Children(gameObject());
  if (children.empty()) return;
  // Read once, before any child is moved, and used for both axes.
  Vector2 groupSize = CurrentSize(self);

  for (int axis = 0; axis < 2; ++axis) {
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float padStart = axis == 0 ? static_cast<float>(padding.left) : static_cast<float>(padding.top);
    float padSum =
        axis == 0 ? static_cast<float>(padding.left + padding.right) : static_cast<float>(padding.top + padding.bottom);
    float inner = Axis(groupSize, axis) - padSum;
    float align = AlignmentFraction(childAlignment, axis);

    std::vector<Item> items;
    for (RectTransform* c : children) {
      Item it;
      it.rt = c;
      it.current = Axis(CurrentSize(c), axis);
      if (control) {
        Offer(c->gameObject(), axis, it.min, it.preferred, it.flexible);
      } else {
        // min and preferred are equal here, so the slot never falls below the child's present
        // size.
        it.min = it.preferred = it.current;
      }
      if (expand) it.flexible = std::max(it.flexible, 1.0f);
      items.push_back(it);
    }

    // Size and offset (from the group's top-left, growing right or down) of each child on this axis.
    std::vector<float> sizes(items.size()), offsets(items.size());
    if (axis == main_axis_) {
      float totalMin = 0, totalPref = 0, totalFlex = 0;
      for (auto& it : items) {
        totalMin += it.min;
        totalPref += it.preferred;
        totalFlex += it.flexible;
      }
      float gaps = spacing * static_cast<float>(items.size() - 1);
      float avail = inner - gaps;
      std::vector<float> slots(items.size());
      for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (avail < totalPref) {
          // Too little room: every child shrinks by the same share of its range. Minimums of 20
          // and 20, preferred sizes of 60 and 100 and 100 available give t = 60 / 120 = 0.5, so 40
          // and 60. Below the total minimum t stays 0 and the children overflow.
          float t = totalPref > totalMin ? std::clamp((avail - totalMin) / (totalPref - totalMin), 0.0f, 1.0f) : 0;
          slots[i] = it.min + (it.preferred - it.min) * t;
        } else if (totalFlex > 0) {
          // Room to spare is divided by weight: with 200 available, two children preferring 50 and
          // weights of 1 and 3, the slots are 75 and 125.
          slots[i] = it.preferred + (avail - totalPref) * it.flexible / totalFlex;
        } else {
          slots[i] = it.preferred;
        }
      }
      float used = gaps;
      for (float s : slots) used += s;
      // Only leftover room is used for alignment. When the children overflow it counts as zero, so
      // they start at the padding and run out at the far end.
      float pos = padStart + std::max(0.0f, inner - (used)) * align;
      for (std::size_t i = 0; i < items.size(); ++i) {
        float size = control ? slots[i] : items[i].current;
        sizes[i] = size;
        // An uncontrolled child keeps its size and is aligned inside its slot: size 60 in a slot
        // of 100 at 0.5 starts 20 in.
        offsets[i] = pos + (slots[i] - size) * align;
        pos += slots[i] + spacing;
      }
    } else {
      for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        // A flexible child fills the inner size, any other stops at its preferred size, and
        // neither goes below its minimum. With an inner size of 100, minimum 20 and preferred 60,
        // the slot is 100 or 60. Taking the larger of inner and min keeps the clamp's upper bound
        // from dropping below its lower one.
        float slot = std::clamp(inner, it.min, it.flexible > 0 ? std::max(inner, it.min) : it.preferred);
        float size = control ? slot : it.current;
        sizes[i] = size;
        offsets[i] = padStart + (inner - slot) * align + (slot - size) * align;
      }
    }

    // Anchor every child to the group's top-left corner and place it.
    for (std::size_t i = 0; i < items.size(); ++i) {
      RectTransform* rt = items[i].rt;
      // All four are read first and only this axis's component is changed, so the other axis keeps
      // its values.
      Vector2 amin = rt->anchorMin(), amax = rt->anchorMax(), sd = rt->sizeDelta(), ap = rt->anchoredPosition();
      if (axis == 0) {
        amin.x = amax.x = 0;
        sd.x = sizes[i];
        // The anchored position places the pivot, not the edge, so the pivot's share of the size
        // is added.
        ap.x = offsets[i] + sizes[i] * rt->pivot().x;
      } else {
        amin.y = amax.y = 1;
        sd.y = sizes[i];
        // Offsets grow downwards but y grows upwards, hence the signs: an offset of 10, height 40
        // and pivot 0.5 give -30.
        ap.y = -offsets[i] - sizes[i] * (1 - rt->pivot().y);
      }
      rt->SetAnchorMin(amin);
      rt->SetAnchorMax(amax);
      rt->SetSizeDelta(sd);
      rt->SetAnchoredPosition(ap);
    }
  }
}

void StretchToParent(RectTransform* rect, Vector2 inset) {
  if (!rect) return;
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({1, 1});
  // With the anchors on the parent's corners the size delta is relative to the parent's size. For
  // a centered pivot an inset of 10 gives -20, which leaves a margin of 10 on each side.
  rect->SetSizeDelta({-2 * inset.x, -2 * inset.y});
  rect->SetAnchoredPosition({0, 0});
}

}  // namespace lumo
