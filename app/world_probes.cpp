/*
 * Answers the test driver's questions about the game world: what is drawn, where it appears on
 * screen, and the state of components and particle systems. Screen positions go through
 * ViewCamera, which remembers the camera for the current frame, and without a camera they come
 * back empty. The "world" and "particles" commands exist once RegisterWorldCommands has run, while
 * AddWorldFields extends an answer the caller has already begun.
 */
#include "app/world_probes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/app.h"
#include "platform/particles.h"
#include "platform/touch.h"

namespace app {
namespace {

using lumo::Json;

// Prefers the main camera, then the first of the others; null when there is none.
lumo::Camera* FindViewCamera() {
  if (lumo::Camera* camera = lumo::Camera::main()) return camera;
  auto cameras = lumo::Camera::allCameras();
  return cameras.empty() ? nullptr : cameras.front();
}

// Finding the camera walks every object; a driver answer (the bot asks many rectangles a frame) finds it once
// per frame. Between frames nothing moves, and a destroyed camera goes only at a frame's end.
lumo::Camera* ViewCamera() {
  // The engine is part of the key because another engine could reach the same frame number. This
  // pointer is only compared, never followed.
  static const lumo::Engine* engine = nullptr;
  static long long frame = -1;
  static lumo::Ref<lumo::Camera> camera;
  if (engine == lumo::Engine::Current() && frame == lumo::Time::frameCount()) {
    lumo::Camera* kept = camera.get();
    // A camera switched off during the frame is not reused. A remembered null is not trusted
    // either, so with no camera each call searches again.
    if (kept && kept->enabled() && kept->gameObject()->activeInHierarchy()) return kept;
  }
  lumo::Camera* found = FindViewCamera();
  engine = lumo::Engine::Current();
  frame = lumo::Time::frameCount();
  camera = lumo::Ref<lumo::Camera>(found);
  return found;
}

// Builds the path from the object up to its root, as in "Root/Panel/Button". Siblings with the
// same name share a path, so it does not identify an object uniquely.
std::string PathOf(const lumo::GameObject& object) {
  std::string path = object.name();
  for (const lumo::Transform* t = object.transform()->parent(); t; t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

Json RectJson(const std::optional<std::array<double, 4>>& rect) {
  // A missing rectangle becomes JSON null, so the "rect" key is present either way.
  if (!rect) return nullptr;
  return {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
}

bool Shows(const lumo::Behaviour& b) { return b.enabled() && b.gameObject()->activeInHierarchy(); }

Json World() {
  lumo::RenderSystem* system = lumo::RenderSystem::Current();
  if (!system) throw std::runtime_error("no render system");
  Json objects = Json::array();
  for (lumo::WorldRenderer* r : system->SortedWorld()) {
    objects.push_back({{"path", PathOf(*r->gameObject())},
                       {"kind", std::string(r->worldKind())},
                       {"picture", r->pictureName()},
                       {"rect", RectJson(WorldBoxOnScreen(r->bounds()))},
                       {"layer", r->sortingLayerName},
                       {"order", r->sortingOrder},
                       {"z", r->transform()->position().z}});
  }
  return {{"objects", objects}};
}

// Shared by the "particles" command and AddWorldFields, so both report the same fields.
Json ParticleJson(const lumo::ParticleSystem& ps) {
  return {{"playing", ps.isPlaying()}, {"count", ps.particleCount()}, {"max", ps.maxParticles}};
}

Json Particles() {
  Json systems = Json::array();
  lumo::Engine& engine = lumo::Engine::Require();
  // Inactive objects are included, so an effect that is switched off is still listed.
  for (lumo::ParticleSystem* ps : engine.FindObjectsByType<lumo::ParticleSystem>(lumo::Inactive::Include)) {
    Json entry = ParticleJson(*ps);
    entry["path"] = PathOf(*ps->gameObject());
    systems.push_back(entry);
  }
  return {{"systems", systems}};
}

}  // namespace

std::optional<std::array<double, 4>> WorldBoxOnScreen(const lumo::Bounds& box) {
  lumo::Camera* camera = ViewCamera();
  if (!camera) return std::nullopt;
  const lumo::Vector3 a = camera->WorldToScreenPoint(box.min());
  const lumo::Vector3 b = camera->WorldToScreenPoint(box.max());
  // The projected corners may come in either order, so the smaller coordinates and absolute
  // differences are used. Corners (300, 500) and (100, 420) give x 100, y 420, width 200, height
  // 80.
  return std::array<double, 4>{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

std::optional<std::array<double, 4>> WorldScreenRect(const lumo::GameObject& object) {
  if (!object.activeInHierarchy()) return std::nullopt;
  // The order decides which box wins: a sprite with a picture, then a skeleton with something to
  // draw, then the collider. A disabled or empty candidate falls through to the next.
  if (auto* sprite = object.GetComponent<lumo::SpriteRenderer>(); sprite && sprite->sprite && sprite->enabled())
    return WorldBoxOnScreen(sprite->bounds());
  for (lumo::WorldRenderer* r : object.GetComponents<lumo::WorldRenderer>())
    if (r->worldKind() == "skeleton" && r->enabled() && r->HasSomethingToDraw()) return WorldBoxOnScreen(r->bounds());
  if (auto* collider = object.GetComponent<lumo::BoxCollider2D>(); collider && collider->enabled())
    return WorldBoxOnScreen(collider->bounds());
  return std::nullopt;
}

std::optional<std::array<double, 2>> ColliderCenterOnScreen(const lumo::GameObject& object) {
  auto* collider = object.GetComponent<lumo::BoxCollider2D>();
  // Unlike WorldScreenRect, this takes no other box in place of a missing or disabled collider.
  if (!collider || !Shows(*collider)) return std::nullopt;
  lumo::Camera* camera = ViewCamera();
  if (!camera) return std::nullopt;
  const lumo::Vector3 at = camera->WorldToScreenPoint(collider->bounds().center);
  return std::array<double, 2>{at.x, at.y};
}

void AddWorldFields(const lumo::GameObject& object, Json& answer) {
  Json states = Json::array();
  for (lumo::Component* c : object.GetAllComponents()) {
    auto* b = dynamic_cast<lumo::Behaviour*>(c);
    // A component that is not a Behaviour has no enabled switch to read, so it is reported as
    // enabled.
    states.push_back({{"type", std::string(c->TypeName())}, {"enabled", b ? b->enabled() : true}});
  }
  answer["component_states"] = states;
  // Size and offset are the collider's own values, not screen pixels, and are given even when it
  // is disabled.
  if (auto* collider = object.GetComponent<lumo::BoxCollider2D>()) {
    answer["collider"] = {{"size", {collider->size().x, collider->size().y}},
                          {"offset", {collider->offset().x, collider->offset().y}}};
  }
  if (auto* ps = object.GetComponent<lumo::ParticleSystem>()) answer["particles"] = ParticleJson(*ps);
}

void RegisterWorldCommands() {
  // Both commands ignore the request's contents. World throws when there is no render system, and
  // that exception passes through the handler.
  lumo::DriverProbes::SetCommand("world", [](const Json&) { return World(); });
  lumo::DriverProbes::SetCommand("particles", [](const Json&) { return Particles(); });
}

}  // namespace app
