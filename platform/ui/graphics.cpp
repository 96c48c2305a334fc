// Graphics on canvases: the plain graphic, images (simple and filled), texts, and their tweens.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ui/ui_internal.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// Graphic
// ---------------------------------------------------------------------------------------------------------

RectTransform* Graphic::rectTransform() const {
  // Adds the RectTransform on demand, so callers may ask before Awake has run.
  if (RectTransform* rt = gameObject()->rectTransform()) return rt;
  return gameObject()->AddRectTransform();
}

// Inactive canvases are included, so a graphic under a hidden canvas still finds it.
Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(Inactive::Include); }

void Graphic::Awake() {
  if (!gameObject()->rectTransform()) gameObject()->AddRectTransform();
}

void Graphic::Draw(const UIDrawContext& ctx) {
  Renderer::Quad q;
  q.rect = ctx.screenRect;
  q.pivot = ctx.pivot;
  q.angle = ctx.angle;
  q.color = DrawColor();
  // The context's alpha is multiplied into the graphic's own, so either one at zero hides it and
  // the quad is skipped.
  q.color.a *= ctx.alpha;
  if (q.color.a <= 0) return;
  ctx.renderer->DrawQuad(q);
}

// ---------------------------------------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------------------------------------

void Image::SetFillAmount(float amount) {
  // std::clamp would return NaN unchanged, so non-finite amounts, infinity included, count as
  // empty.
  if (!std::isfinite(amount)) amount = 0;
  fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetNativeSize() {
  if (!sprite) return;
  RectTransform* rt = rectTransform();
  // With both anchors at one point the size delta is the size itself, so a 64 by 32 sprite gives
  // exactly 64 by 32. The upper anchor moves to the lower one, not the reverse.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({sprite->rect.width, sprite->rect.height});
}

Vector2 Image::PreferredSize() const {
  if (!sprite) return {};
  return {sprite->rect.width, sprite->rect.height};
}

void Image::Draw(const UIDrawContext& ctx) {
  Renderer::Quad q;
  q.sprite = sprite.get();
  q.rect = ctx.screenRect;
  q.pivot = ctx.pivot;
  q.angle = ctx.angle;
  q.color = DrawColor();
  q.color.a *= ctx.alpha;
  if (q.color.a <= 0) return;
  // The size checks keep the aspect ratios below from dividing by zero.
  if (preserveAspect && sprite && sprite->rect.width > 0 && sprite->rect.height > 0 && q.rect.width > 0 &&
      q.rect.height > 0) {
    // Fit inside the rectangle, keeping the pivot's point where it was.
    float aspect = sprite->rect.width / sprite->rect.height;
    // A 2:1 sprite in a 100 by 100 rectangle becomes 100 by 50. With a vertical pivot of 0.5 it
    // starts 25 further along y, half of the 50 left over.
    Rect r = q.rect;
    float w = r.width, h = r.height;
    if (w / h > aspect)
      w = h * aspect;
    else
      h = w / aspect;
    q.rect = Rect(r.x + (r.width - w) * q.pivot.x, r.y + (r.height - h) * q.pivot.y, w, h);
  }
  if (type == ImageType::Filled) {
    // An empty fill draws nothing, while a full one still goes through DrawFilled.
    if (fill_amount_ <= 0) return;
    Renderer::Fill f;
    f.method = fillMethod;
    f.origin = fillOrigin;
    f.amount = fill_amount_;
    f.clockwise = fillClockwise;
    ctx.renderer->DrawFilled(q, f);
  } else {
    ctx.renderer->DrawQuad(q);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------------

Renderer::TextStyle Text::StyleFor(float scaleFactor) const {
  Renderer::TextStyle st;
  // Scales to whole pixels and never below 1, so tiny scale factors still give a usable font: size
  // 14 at a factor of 1.5 becomes 21.
  auto px = [scaleFactor](int v) { return std::max(1, static_cast<int>(std::lround(v * scaleFactor))); };
  st.font_size = px(fontSize);
  st.weight = fontStyle == FontStyle::Bold ? Renderer::FontWeight::Bold : Renderer::FontWeight::Regular;
  st.color = DrawColor();
  st.alignment = alignment;
  st.wrap = horizontalOverflow == HorizontalWrapMode::Wrap ? Renderer::TextWrap::Wrap : Renderer::TextWrap::Overflow;
  st.rich_text = supportRichText ? Renderer::RichText::On : Renderer::RichText::Off;
  st.line_spacing = lineSpacing;
  st.best_fit = resizeTextForBestFit;
  // Taking the smaller and the larger of the two limits keeps the range in order even if they were
  // set the wrong way round.
  st.best_fit_min = px(std::min(resizeTextMinSize, resizeTextMaxSize));
  st.best_fit_max = px(std::max(resizeTextMinSize, resizeTextMaxSize));
  return st;
}

namespace {
Renderer::TextLayout ToCanvasUnits(Renderer::TextLayout l, float sf) {
  if (sf <= 0) return l;
  // The reverse of the scaling in StyleFor: 21 pixels at a factor of 1.5 is reported as 14. A
  // factor of zero or less leaves the layout in pixels.
  l.font_size = static_cast<int>(std::lround(l.font_size / sf));
  l.width /= sf;
  l.height /= sf;
  return l;
}
}  // namespace

Renderer::TextLayout Text::CalculateLayout(Renderer& renderer) const {
  auto node = ui_detail::NodeOf(gameObject());
  if (!node) return {};
  // The box is in screen pixels, so the style is scaled to match and the result converted back to
  // canvas units. Draw's stored layout is not touched.
  Rect box = node->ScreenBounds();
  return ToCanvasUnits(renderer.MeasureText(text, StyleFor(node->scaleFactor), box), node->scaleFactor);
}

Vector2 Text::PreferredSize() const {
  RenderSystem* rs = RenderSystem::Current();
  if (!rs || text.empty()) return {};
  // A factor of 1 measures in canvas units directly, with no conversion afterwards.
  Renderer::TextStyle st = StyleFor(1.0f);
  // Best fit and wrapping both depend on a box, and the preferred size is what a layout needs
  // before there is one. The result is therefore the unwrapped size at the plain font size.
  st.best_fit = false;
  st.wrap = Renderer::TextWrap::Overflow;
  return rs->renderer().MeasureText(text, st);
}

void Text::Draw(const UIDrawContext& ctx) {
  if (text.empty()) {
    // Reset so that a text that became empty does not keep reporting its former size.
    last_layout_ = {};
    return;
  }
  Renderer::TextStyle st = StyleFor(ctx.scaleFactor);
  auto layout = ctx.renderer->DrawText(text, st, ctx.screenRect, ctx.alpha);
  last_layout_ = ToCanvasUnits(layout, ctx.scaleFactor);
}

// ---------------------------------------------------------------------------------------------------------
// Tweens
// ---------------------------------------------------------------------------------------------------------

namespace {
template <class T>
void RequireTarget(const T* p, const char* what) {
  // Throws before any tween is created, naming the calling function in the message.
  if (!p) throw std::invalid_argument(std::string(what) + ": no target");
}
}  // namespace

Tween DOFade(Graphic* graphic, float goal, double duration) {
  RequireTarget(graphic, "DOFade");
  // The functions below capture a checked reference, as the graphic may be destroyed while the
  // tween runs. The getter and setter use it unchecked and rely on the first function, which tells
  // whether it still exists.
  Ref<Graphic> ref(graphic);
  Tween t = Tween::ToAlpha([ref] { return static_cast<bool>(ref); }, [ref] { return ref->color; },
                           [ref](const Color& c) { ref->color = c; }, goal, duration);
  t.SetTarget(graphic);
  return t;
}

Tween DOColor(Graphic* graphic, Color goal, double duration) {
  RequireTarget(graphic, "DOColor");
  // Same arrangement as DOFade, but all four channels move, alpha included, so running both on one
  // graphic makes them compete for its alpha.
  Ref<Graphic> ref(graphic);
  Tween t = Tween::ToColor([ref] { return static_cast<bool>(ref); }, [ref] { return ref->color; },
                           [ref](const Color& c) { ref->color = c; }, goal, duration);
  t.SetTarget(graphic);
  return t;
}

Tween DOFillAmount(Image* image, float goal, double duration) {
  RequireTarget(image, "DOFillAmount");
  Ref<Image> ref(image);
  // The goal is clamped as well as the setter's input: aiming at 2 would fill the image partway
  // through and then stand still for the rest of the duration.
  Tween t = Tween::ToFloat([ref] { return static_cast<bool>(ref); }, [ref] { return ref->fillAmount(); },
                           [ref](float v) { ref->SetFillAmount(v); }, std::clamp(goal, 0.0f, 1.0f), duration);
  t.SetTarget(image);
  return t;
}

Tween DOFade(CanvasGroup* group, float goal, double duration) {
  RequireTarget(group, "DOFade");
  // Animates the group's own alpha and leaves the colors of the graphics alone. The goal is passed
  // on as given, without a clamp.
  Ref<CanvasGroup> ref(group);
  Tween t = Tween::ToFloat([ref] { return static_cast<bool>(ref); }, [ref] { return ref->alpha; },
                           [ref](float v) { ref->alpha = v; }, goal, duration);
  t.SetTarget(group);
  return t;
}

}  // namespace lumo
