/*
 * Measures how the running scene sits on the screen and changes the safe area on request. FitState
 * gathers the live objects once and hands the same list to three audits, which only read the scene
 * and answer with object paths or a flag. For coverage, UI pictures and world sprites are both
 * turned into screen rectangles, so one point test serves them all. SafeAreaCommand checks a
 * request in full before the insets in lumo::Screen change, and the outside-safe audit reads the
 * resulting area back. Nothing is cached, so each answer describes the moment of the call.
 */
#include "app/fit_probe.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/interface/screen_fitting.h"
#include "game/progress/screen_fit.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace app {
namespace {

using lumo::Json;
using lumo::Rect;

// Climbs from the object to its root, putting each parent's name in front, so the path reads root
// first, as in "Canvas/Panel/Button".
std::string PathOf(const lumo::GameObject& object) {
  std::string path = object.name();
  for (lumo::Transform* t = object.transform()->parent(); t; t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

// Without an engine the list is empty. Inactive objects are left out here, but a disabled
// component on an active object is not, so the audits test that themselves.
std::vector<lumo::GameObject*> LiveObjects() {
  std::vector<lumo::GameObject*> out;
  lumo::Engine* engine = lumo::Engine::Current();
  if (!engine) return out;
  for (lumo::Transform* t : engine->FindObjectsByType<lumo::Transform>(lumo::Inactive::Exclude))
    out.push_back(t->gameObject());
  return out;
}

// Asks only about the object's own transform and image; a tween on a parent is not looked for.
bool Moving(const lumo::GameObject& object) {
  return lumo::Tweens::IsTweening(object.transform()) || lumo::Tweens::IsTweening(object.GetComponent<lumo::Image>());
}

// The tolerance is relative to the second argument: for a picture aspect of 1.5, anything from
// about 1.485 to 1.515 passes.
bool OffAspect(float drawn, float picture) { return std::abs(drawn - picture) > 0.01f * picture; }

// The rectangle a picture covers on the screen (a preserved aspect is fitted inside), if it draws one.
std::optional<Rect> PictureRect(const lumo::Image& image) {
  if (!image.isActiveAndEnabled() || !image.sprite || lumo::Pictures::IsPlaceholder(image.sprite.get())) return {};
  if (image.color.a <= 0) return {};
  // A partly filled image does not paint its whole rectangle, so it counts as covering nothing.
  if (image.type == lumo::ImageType::Filled && image.fillAmount() < 1) return {};
  auto r = lumo::ScreenRectOf(image.gameObject());
  if (!r || r->width <= 0 || r->height <= 0) return {};
  // Shrinks the longer side and centres the result: a square picture in a 200x100 rectangle has 2
  // > 1, so w becomes 100 and x moves right by 50.
  if (image.preserveAspect && image.sprite->rect.height > 0) {
    float aspect = image.sprite->rect.width / image.sprite->rect.height;
    float w = r->width, h = r->height;
    if (w / h > aspect)
      w = h * aspect;
    else
      h = w / aspect;
    return Rect(r->x + (r->width - w) * 0.5f, r->y + (r->height - h) * 0.5f, w, h);
  }
  return r;
}

Json Stretched(const std::vector<lumo::GameObject*>& objects) {
  Json out = Json::array();
  for (lumo::GameObject* object : objects) {
    if (Moving(*object)) continue;
    if (auto* image = object->GetComponent<lumo::Image>()) {
      // Only simple and filled images are held to their sprite's aspect. The size tests here and
      // below keep both divisions away from zero.
      if (image->isActiveAndEnabled() && image->sprite && !image->preserveAspect &&
          (image->type == lumo::ImageType::Simple || image->type == lumo::ImageType::Filled) &&
          image->sprite->rect.width > 0 && image->sprite->rect.height > 0) {
        auto r = lumo::ScreenRectOf(object);
        if (r && r->width > 0 && r->height > 0 &&
            OffAspect(r->width / r->height, image->sprite->rect.width / image->sprite->rect.height))
          out.push_back(PathOf(*object));
      }
    }
    if (auto* sprite = object->GetComponent<lumo::SpriteRenderer>()) {
      if (!sprite->isActiveAndEnabled() || !sprite->sprite) continue;
      lumo::Vector3 s = object->transform()->lossyScale();
      // Absolute values let a mirrored sprite pass: a scale of (-1, 1) is even, while (1.02, 1) is
      // listed.
      if (std::abs(s.y) > 0 && OffAspect(std::abs(s.x), std::abs(s.y))) out.push_back(PathOf(*object));
    }
  }
  return out;
}

Json OutsideSafe(const std::vector<lumo::GameObject*>& objects) {
  Json out = Json::array();
  const Rect safe = lumo::Screen::safeArea();
  for (lumo::GameObject* object : objects) {
    auto* control = object->GetComponent<lumo::Selectable>();
    if (!control || !control->IsPressable()) continue;
    auto* graphic = object->GetComponent<lumo::Graphic>();
    // A control whose own graphic ignores the pointer is skipped; one without a graphic is still
    // checked.
    if (graphic && !graphic->raycastTarget) continue;
    auto r = lumo::ScreenRectOf(object);
    if (!r) continue;
    constexpr float kSlack = 0.5f;  // rounding of the layout
    // With safe.x at 40, a control starting at 39.6 passes and one at 39.4 is listed.
    if (r->x < safe.x - kSlack || r->y < safe.y - kSlack || r->x + r->width > safe.x + safe.width + kSlack ||
        r->y + r->height > safe.y + safe.height + kSlack)
      out.push_back(PathOf(*object));
  }
  return out;
}

// Collects the rectangle of each picture that counts, then samples points along the screen edges;
// one point under no rectangle is enough for true. The interior is not examined.
bool Uncovered(const std::vector<lumo::GameObject*>& objects) {
  std::vector<Rect> pictures;
  for (lumo::GameObject* object : objects)
    if (auto* image = object->GetComponent<lumo::Image>())
      if (auto r = PictureRect(*image)) pictures.push_back(*r);
  lumo::Camera* camera = kelo::GetScreen::FindCamera();
  // World sprites need the camera to be placed on the screen; without one, only UI images can
  // cover an edge.
  if (camera)
    for (lumo::GameObject* object : objects)
      if (auto* sprite = object->GetComponent<lumo::SpriteRenderer>()) {
        if (!sprite->isActiveAndEnabled() || !sprite->sprite || lumo::Pictures::IsPlaceholder(sprite->sprite.get()))
          continue;
        const lumo::Bounds box = sprite->bounds();
        const lumo::Vector3 a = camera->WorldToScreenPoint(box.min());
        const lumo::Vector3 b = camera->WorldToScreenPoint(box.max());
        // Either projected corner may have the smaller x or y, so min and abs build a rectangle
        // with a non-negative size.
        pictures.emplace_back(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
      }
  const float w = static_cast<float>(lumo::Screen::width()), h = static_cast<float>(lumo::Screen::height());
  auto covered = [&](float x, float y) {
    for (const Rect& r : pictures)
      if (x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height) return true;
    return false;
  };
  // Points every 8 px along the four edges, half a pixel inside.
  for (float x = 0.5f; x < w; x += 8) {
    if (!covered(x, 0.5f) || !covered(x, h - 0.5f)) return true;
  }
  for (float y = 0.5f; y < h; y += 8) {
    if (!covered(0.5f, y) || !covered(w - 0.5f, y)) return true;
  }
  // The loops can stop short of the far corner: at a width of 1920 the last x is 1912.5, so the
  // corner gets its own test.
  return !covered(w - 0.5f, h - 0.5f);
}

}  // namespace

Json SafeAreaJson() {
  const Rect a = lumo::Screen::safeArea();
  return Json::array({a.x, a.y, a.width, a.height});
}

void ApplySafeAreaInsets(std::optional<std::array<float, 4>> insets) {
  if (!insets) {
    lumo::Screen::SetSafeAreaInsets(std::nullopt);
    return;
  }
  lumo::Screen::SetSafeAreaInsets(lumo::Screen::Insets{(*insets)[0], (*insets)[1], (*insets)[2], (*insets)[3]});
}

// Every check comes before the change, so a refused request throws and leaves the earlier insets
// in place.
Json SafeAreaCommand(const Json& request) {
  // A missing key is an error, while an explicit null is a valid request that clears the insets.
  if (!request.contains("insets")) throw std::runtime_error("safe_area needs \"insets\": [L,T,R,B] or null");
  const Json& v = request["insets"];
  if (v.is_null()) {
    ApplySafeAreaInsets(std::nullopt);
    return {{"safe_area", SafeAreaJson()}};
  }
  if (!v.is_array() || v.size() != 4)
    throw std::runtime_error("\"insets\" is [L,T,R,B]: pixels from the left, top, right and bottom edges");
  std::array<float, 4> insets{};
  for (int i = 0; i < 4; ++i) {
    if (!v[i].is_number() || !std::isfinite(v[i].get<double>()) || v[i].get<double>() < 0)
      throw std::runtime_error("\"insets\" must be four numbers of 0 or more");
    insets[i] = v[i].get<float>();
  }
  const float w = static_cast<float>(lumo::Screen::width()), h = static_cast<float>(lumo::Screen::height());
  // Opposite insets must sum to less than the screen: at a width of 1920, left 1000 with right 920
  // is refused, and with right 919 one pixel remains.
  if (insets[0] + insets[2] >= w || insets[1] + insets[3] >= h)
    throw std::runtime_error("\"insets\" leave no safe area on the screen");
  ApplySafeAreaInsets(insets);
  return {{"safe_area", SafeAreaJson()}};
}

// Each key is present in every answer; a shape without a name, a missing camera or a missing cover
// gives null.
Json FitState() {
  const int w = lumo::Screen::width(), h = lumo::Screen::height();
  Json answer;
  answer["size"] = Json::array({w, h});
  std::string_view shape = game::ShapeName(game::ShapeOf(w, h));
  answer["shape"] = shape.empty() ? Json(nullptr) : Json(std::string(shape));
  answer["safe_area"] = SafeAreaJson();
  if (lumo::Camera* cam = kelo::GetScreen::FindCamera()) {
    const lumo::Vector3 lo = kelo::GetScreen::MinWorld(cam), hi = kelo::GetScreen::MaxWorld(cam);
    answer["camera"] = {{"size", cam->orthographicSize}, {"view", Json::array({lo.x, lo.y, hi.x, hi.y})}};
  } else {
    answer["camera"] = nullptr;
  }
  if (game::FadeScreenByFilled* cover = game::FadeScreenByFilled::Instance()) {
    answer["cover"] = {{"active", cover->canvas && cover->canvas->activeSelf()},
                       {"fill", cover->image ? cover->image->fillAmount() : 0.0f},
                       {"needed_hide", cover->isNeededHide}};
  } else {
    answer["cover"] = nullptr;
  }
  std::vector<lumo::GameObject*> objects = LiveObjects();
  answer["stretched"] = Stretched(objects);
  answer["outside_safe"] = OutsideSafe(objects);
  answer["uncovered"] = Uncovered(objects);
  return answer;
}

}  // namespace app
