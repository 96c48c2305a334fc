// The engine side of drawing: screen, cameras, sprite renderers, sorting layers and the render system.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

#include "platform/app.h"
#include "platform/render.h"

namespace lumo {

namespace {

// ---------------------------------------------------------------------------------------------------------
// Class-level state
// ---------------------------------------------------------------------------------------------------------

struct ScreenState {
  int width = 1920;
  int height = 1080;
  std::optional<Rect> safe_area;
  std::optional<Screen::Insets> insets;
  std::optional<ScreenOrientation> orientation;
  int sleep_timeout = Screen::kSystemSetting;
  // What Poll() last reported.
  int seen_width = -1;
  int seen_height = -1;
  Rect seen_safe_area;
  std::uint64_t change_count = 0;
  struct Listener {
    int id;
    int order;
    std::function<void()> fn;
  };
  std::vector<Listener> listeners;
  int next_listener = 0;
};

ScreenState& screen_state() {
  static ScreenState s;
  return s;
}

struct LayerState {
  std::vector<std::string> names{"Default"};
  std::set<std::string> reported;
};

LayerState& layer_state() {
  static LayerState s;
  return s;
}

std::vector<RenderSystem*>& live_systems() {
  static std::vector<RenderSystem*> systems;
  return systems;
}

std::atomic<std::uint64_t> next_world_renderer{1};

// Renderers and their objects lie scattered in memory, and a frame's drawing pushes them out of the caches
// between the sorting and the drawing: asking for a renderer's object and transform a few places ahead lets
// those loads overlap instead of waiting for each in turn.
constexpr std::size_t kAhead = 8;

void PrefetchAhead(const std::vector<WorldRenderer*>& list, std::size_t i) {
  if (i + kAhead < list.size()) __builtin_prefetch(list[i + kAhead]);
  if (i + kAhead / 2 < list.size())
    if (const GameObject* g = list[i + kAhead / 2]->gameObject()) __builtin_prefetch(g);
  if (i + kAhead / 4 < list.size())
    if (const GameObject* g = list[i + kAhead / 4]->gameObject()) __builtin_prefetch(g->transform());
}

// Every live world renderer (main thread), and a count of changes to the list.
struct WorldList {
  std::vector<WorldRenderer*> all;
  std::uint64_t generation = 1;
};

WorldList& world_list() {
  static WorldList list;
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------------------------------------

int Screen::width() {
  if (RenderSystem* system = RenderSystem::Current()) return system->renderer().width();
  return screen_state().width;
}

int Screen::height() {
  if (RenderSystem* system = RenderSystem::Current()) return system->renderer().height();
  return screen_state().height;
}

void Screen::SetSize(int width, int height) {
  ScreenState& s = screen_state();
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  if (RenderSystem* system = RenderSystem::Current()) system->renderer().Resize(s.width, s.height);
  Poll();
}

Rect Screen::safeArea() {
  const ScreenState& s = screen_state();
  const float w = static_cast<float>(width());
  const float h = static_cast<float>(height());
  const Rect whole(0, 0, w, h);
  Rect a;
  if (s.insets)
    a = Rect(s.insets->left, s.insets->top, w - s.insets->left - s.insets->right, h - s.insets->top - s.insets->bottom);
  else if (s.safe_area)
    a = *s.safe_area;
  else
    return whole;
  const float x0 = std::clamp(a.x, 0.0f, w), y0 = std::clamp(a.y, 0.0f, h);
  const float x1 = std::clamp(a.x + a.width, 0.0f, w), y1 = std::clamp(a.y + a.height, 0.0f, h);
  if (!(x1 > x0 && y1 > y0)) return whole;
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void Screen::SetSafeArea(std::optional<Rect> area) {
  screen_state().safe_area = area;
  screen_state().insets.reset();
  Poll();
}

void Screen::SetSafeAreaInsets(std::optional<Insets> insets) {
  screen_state().insets = insets;
  screen_state().safe_area.reset();
  Poll();
}

std::optional<Screen::Insets> Screen::safeAreaInsets() { return screen_state().insets; }

void Screen::Poll() {
  ScreenState& s = screen_state();
  const int w = width(), h = height();
  const Rect area = safeArea();
  if (w == s.seen_width && h == s.seen_height && area.x == s.seen_safe_area.x && area.y == s.seen_safe_area.y &&
      area.width == s.seen_safe_area.width && area.height == s.seen_safe_area.height)
    return;
  const bool first = s.seen_width < 0;
  s.seen_width = w;
  s.seen_height = h;
  s.seen_safe_area = area;
  if (first) return;  // the first look is the starting point, not a change
  ++s.change_count;
  auto snapshot = s.listeners;
  for (auto& listener : snapshot) {
    try {
      listener.fn();
    } catch (const std::exception& e) {
      Log::Exception(std::string("Screen change listener failed: ") + e.what());
    }
  }
}

std::uint64_t Screen::changeCount() { return screen_state().change_count; }

int Screen::AddChangeListener(std::function<void()> listener, int order) {
  ScreenState& s = screen_state();
  if (s.seen_width < 0) Poll();  // changes count from now on
  auto at = std::upper_bound(s.listeners.begin(), s.listeners.end(), order,
                             [](int o, const ScreenState::Listener& l) { return o < l.order; });
  s.listeners.insert(at, {++s.next_listener, order, std::move(listener)});
  return s.next_listener;
}

void Screen::RemoveChangeListener(int id) {
  std::erase_if(screen_state().listeners, [id](const auto& e) { return e.id == id; });
}

ScreenOrientation Screen::orientation() {
  const ScreenState& s = screen_state();
  if (s.orientation && *s.orientation != ScreenOrientation::AutoRotation) return *s.orientation;
  return width() > height() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

void Screen::SetOrientation(ScreenOrientation orientation) { screen_state().orientation = orientation; }

int Screen::sleepTimeout() { return screen_state().sleep_timeout; }

void Screen::SetSleepTimeout(int timeout) {
  screen_state().sleep_timeout = timeout;
  // Only a real display has a screen saver to hold off.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (timeout == kNeverSleep) {
      SDL_DisableScreenSaver();
    } else {
      SDL_EnableScreenSaver();
    }
  }
}

void Screen::Reset() { screen_state() = ScreenState{}; }

// ---------------------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------------------

struct CameraListAccess {
  static std::size_t& Index(Camera* c) { return c->list_index_; }
  static const Engine* EngineOf(const Camera* c) { return c->engine_; }
  static std::uint64_t Created(const Camera* c) { return c->creation_index_; }
};

namespace {

// Every live camera (main thread), in no particular order.
std::vector<Camera*>& camera_list() {
  static std::vector<Camera*> list;
  return list;
}

std::uint64_t next_camera = 1;

// Where a camera's object sits in the walk over the loaded scenes: the scene's place, the root's place
// among the scene's roots, then each sibling index down to the object. Empty when the walk would not
// reach it (not in a loaded scene's tree).
std::vector<int> TreePlace(const Camera& camera, const std::vector<Scene>& scenes) {
  std::vector<int> place;
  const Transform* t = camera.transform();
  const Transform* root = t;
  while (root->parent()) root = root->parent();
  const Scene scene = root->gameObject()->scene();
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].handle() != scene.handle()) continue;
    // A root's sibling index is its place among the scene's roots (their count when it is not one).
    const int at = root->GetSiblingIndex();
    if (at >= scene.rootCount()) break;
    place.push_back(static_cast<int>(i));
    place.push_back(at);
    break;
  }
  if (place.empty()) return place;
  std::vector<int> down;
  for (; t != root; t = t->parent()) down.push_back(t->GetSiblingIndex());
  place.insert(place.end(), down.rbegin(), down.rend());
  return place;
}

// The current engine's enabled cameras on active objects that also pass `keep`, in the order of the walk
// over the loaded scenes' trees (several cameras on one object in the order they were added).
template <class Keep>
std::vector<Camera*> CamerasInTreeOrder(Keep&& keep) {
  std::vector<Camera*> found;
  const Engine* engine = Engine::Current();
  if (!engine) return found;
  for (Camera* camera : camera_list()) {
    if (CameraListAccess::EngineOf(camera) != engine || !camera->IsAlive() || !camera->enabled()) continue;
    const GameObject* g = camera->gameObject();
    if (!g || !g->activeInHierarchy() || !keep(*camera)) continue;
    found.push_back(camera);
  }
  if (found.empty()) return found;
  const std::vector<Scene> scenes = engine->LoadedScenes();
  struct Placed {
    std::vector<int> place;
    std::uint64_t created;
    Camera* camera;
  };
  std::vector<Placed> placed;
  placed.reserve(found.size());
  for (Camera* camera : found) {
    std::vector<int> place = TreePlace(*camera, scenes);
    if (!place.empty()) placed.push_back({std::move(place), CameraListAccess::Created(camera), camera});
  }
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.place != b.place) return a.place < b.place;
    return a.created < b.created;
  });
  found.clear();
  for (const Placed& p : placed) found.push_back(p.camera);
  return found;
}

}  // namespace

Camera::Camera() : engine_(Engine::Current()), creation_index_(next_camera++) {
  std::vector<Camera*>& list = camera_list();
  list_index_ = list.size();
  list.push_back(this);
}

Camera::~Camera() {
  // The list's order does not matter (the answers are put in tree order): the last one takes this place.
  std::vector<Camera*>& list = camera_list();
  if (list_index_ < list.size() && list[list_index_] == this) {
    Camera* last = list.back();
    list[list_index_] = last;
    CameraListAccess::Index(last) = list_index_;
    list.pop_back();
  }
}

Camera* Camera::main() {
  const std::vector<Camera*> cameras =
      CamerasInTreeOrder([](const Camera& c) { return c.gameObject()->CompareTag("MainCamera"); });
  return cameras.empty() ? nullptr : cameras.front();
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cameras = CamerasInTreeOrder([](const Camera&) { return true; });
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return cameras;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

float Camera::aspect() const {
  return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(1, pixelHeight()));
}

float Camera::PixelsPerUnit() const {
  const float size = orthographicSize != 0.0f ? orthographicSize : 1e-6f;
  return static_cast<float>(pixelHeight()) / (2.0f * size);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Vector3 eye = transform()->position();
  const float ppu = PixelsPerUnit();
  const float w = static_cast<float>(pixelWidth());
  const float h = static_cast<float>(pixelHeight());
  return Vector3(eye.x + (screen.x - w * 0.5f) / ppu, eye.y + (h * 0.5f - screen.y) / ppu, eye.z + screen.z);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Vector3 eye = transform()->position();
  const float ppu = PixelsPerUnit();
  const float w = static_cast<float>(pixelWidth());
  const float h = static_cast<float>(pixelHeight());
  return Vector3(w * 0.5f + (world.x - eye.x) * ppu, h * 0.5f - (world.y - eye.y) * ppu, world.z - eye.z);
}

// ---------------------------------------------------------------------------------------------------------
// Sorting layers
// ---------------------------------------------------------------------------------------------------------

void SortingLayers::Set(std::vector<std::string> names) {
  if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
  layer_state().names = std::move(names);
}

int SortingLayers::ValueOf(std::string_view name) {
  LayerState& s = layer_state();
  for (std::size_t i = 0; i < s.names.size(); ++i) {
    if (s.names[i] == name) return static_cast<int>(i);
  }
  if (s.reported.insert(std::string(name)).second) {
    Log::Warning("Sorting layer \"" + std::string(name) + "\" does not exist; drawn as Default");
  }
  const auto def = std::find(s.names.begin(), s.names.end(), "Default");
  return static_cast<int>(def - s.names.begin());
}

std::vector<std::string> SortingLayers::Names() { return layer_state().names; }

void SortingLayers::Reset() { layer_state() = LayerState{}; }

// ---------------------------------------------------------------------------------------------------------
// Sprite renderer
// ---------------------------------------------------------------------------------------------------------

bool Bounds::Contains2D(Vector3 p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

struct WorldListAccess {
  static std::size_t& Index(WorldRenderer* r) { return r->list_index_; }
};

WorldRenderer::WorldRenderer() : creation_index_(next_world_renderer.fetch_add(1)), engine_(Engine::Current()) {
  WorldList& list = world_list();
  list_index_ = list.all.size();
  list.all.push_back(this);
  ++list.generation;
}

WorldRenderer::~WorldRenderer() {
  // The list's order does not matter (the draw order is total): the last one takes this one's place.
  WorldList& list = world_list();
  if (list_index_ < list.all.size() && list.all[list_index_] == this) {
    WorldRenderer* last = list.all.back();
    list.all[list_index_] = last;
    WorldListAccess::Index(last) = list_index_;
    list.all.pop_back();
  }
  ++list.generation;
}

void SpriteRenderer::DrawWorld(RenderSystem& system, const Camera& camera) const { system.DrawSprite(*this, camera); }

std::string SpriteRenderer::pictureName() const { return sprite ? sprite->name : std::string(); }

Bounds Bounds::AroundLocalRect(const Transform& t, Vector2 low, Vector2 high) {
  const Vector3 corners[4] = {Vector3(low.x, low.y, 0), Vector3(high.x, low.y, 0), Vector3(low.x, high.y, 0),
                              Vector3(high.x, high.y, 0)};
  Vector3 lo(1e30f, 1e30f, 1e30f);
  Vector3 hi(-1e30f, -1e30f, -1e30f);
  for (const Vector3& c : corners) {
    const Vector3 w = t.TransformPoint(c);
    lo = Vector3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
    hi = Vector3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
  }
  Bounds box;
  box.center = (lo + hi) * 0.5f;
  box.size = hi - lo;
  return box;
}

Bounds SpriteRenderer::bounds() const {
  const Transform* t = transform();
  if (!sprite) return Bounds{t->position(), Vector3()};
  const Vector2 size = sprite->WorldSize();
  const float left = -sprite->pivot.x * size.x;
  const float bottom = -sprite->pivot.y * size.y;
  return Bounds::AroundLocalRect(*t, Vector2(left, bottom), Vector2(left + size.x, bottom + size.y));
}

// ---------------------------------------------------------------------------------------------------------
// Render system
// ---------------------------------------------------------------------------------------------------------

RenderSystem::RenderSystem(Engine& engine, Renderer& renderer) : engine_(engine), renderer_(&renderer) {
  hook_ = engine_.AddHook(FramePhase::Render, [this, alive = alive_] {
    if (*alive && schedule_ == RenderSchedule::EveryFrame) RenderFrame();
  });
  PollScreenEachFrame();
  live_systems().push_back(this);
}

RenderSystem::RenderSystem(Engine& engine, const RendererOptions& options)
    : engine_(engine), owned_(std::make_unique<Renderer>(options)), renderer_(owned_.get()) {
  hook_ = engine_.AddHook(FramePhase::Render, [this, alive = alive_] {
    if (*alive && schedule_ == RenderSchedule::EveryFrame) RenderFrame();
  });
  PollScreenEachFrame();
  live_systems().push_back(this);
}

RenderSystem::~RenderSystem() {
  // The engine may already be gone when a test tears down in the other order. When it is not the newest
  // engine its hook stays, so the hook must find out by itself that this system is gone.
  *alive_ = false;
  if (Engine::Current() == &engine_) {
    engine_.RemoveHook(hook_);
    engine_.RemoveHook(poll_hook_);
  }
  auto& systems = live_systems();
  systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

// A window resize changes the output between frames; the screen's listeners hear of it before Update.
void RenderSystem::PollScreenEachFrame() {
  poll_hook_ = engine_.AddHook(
      FramePhase::Input,
      [alive = alive_] {
        if (*alive) Screen::Poll();
      },
      -2000);
}

RenderSystem* RenderSystem::Current() {
  auto& systems = live_systems();
  return systems.empty() ? nullptr : systems.back();
}

int RenderSystem::AddBackdrop(OverlayDrawer draw, int order) {
  const int id = AddOverlay(std::move(draw), order);
  for (Overlay& o : overlays_)
    if (o.id == id) o.behind = true;
  return id;
}

int RenderSystem::AddOverlay(OverlayDrawer draw, int order) {
  const int id = next_overlay_++;
  Overlay overlay{id, order, std::move(draw)};
  // Keep the list sorted by order; equal orders keep registration order.
  auto at = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                             [](int o, const Overlay& existing) { return o < existing.order; });
  overlays_.insert(at, std::move(overlay));
  return id;
}

void RenderSystem::RemoveOverlay(int id) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; }),
                  overlays_.end());
}

void RenderSystem::DrawSprite(const SpriteRenderer& renderer, const Camera& camera) {
  const Sprite* sprite = renderer.sprite.get();
  if (!sprite || !sprite->texture) return;
  const Transform* t = renderer.transform();
  const Vector3 position = t->position();
  const Vector3 scale = t->lossyScale();
  const float angle = t->eulerAngles().z;
  const float ppu = camera.PixelsPerUnit();
  const Vector2 size = sprite->WorldSize();
  const float w = size.x * scale.x * ppu;
  const float h = size.y * scale.y * ppu;
  const Vector3 at = camera.WorldToScreenPoint(position);
  // The sprite's pivot counts from its lower-left corner; the quad's from its top-left.
  const float pivot_x = sprite->pivot.x;
  const float pivot_y = 1.0f - sprite->pivot.y;
  Renderer::Quad quad;
  quad.sprite = sprite;
  quad.rect = Rect(at.x - pivot_x * w, at.y - pivot_y * h, w, h);
  quad.pivot = Vector2(pivot_x, pivot_y);
  quad.angle = angle;
  int flip = 0;
  if (renderer.flipX) flip |= static_cast<int>(Renderer::Flip::Horizontal);
  if (renderer.flipY) flip |= static_cast<int>(Renderer::Flip::Vertical);
  quad.flip = static_cast<Renderer::Flip>(flip);
  quad.color = renderer.color;
  renderer_->DrawQuad(quad);
}

std::vector<WorldRenderer*> RenderSystem::SortedWorld() const {
  struct Entry {
    int layer = 0;
    int order = 0;
    float z = 0.0f;
    std::uint64_t created = 0;
    WorldRenderer* renderer = nullptr;
    bool drawn = false;
  };
  const auto before = [](const Entry& a, const Entry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // farther first
    return a.created < b.created;
  };
  const WorldList& list = world_list();
  if (ranked_generation_ != list.generation) {
    // Renderers came or went: take this engine's anew (the order below is total, so it does not matter
    // in which order they come).
    ranked_.clear();
    for (WorldRenderer* r : list.all)
      if (r->engine() == &engine_) ranked_.push_back(r);
    ranked_generation_ = list.generation;
  }
  // Kept between frames: ten thousand renderers would otherwise allocate and free two lists each frame.
  thread_local std::vector<Entry> entries;
  thread_local std::vector<Entry> drawn;
  entries.clear();
  drawn.clear();
  entries.reserve(ranked_.size());
  for (std::size_t i = 0; i < ranked_.size(); ++i) {
    PrefetchAhead(ranked_, i);
    WorldRenderer* r = ranked_[i];
    const GameObject* g = r->gameObject();
    Entry e;
    e.renderer = r;
    e.created = r->creationIndex();
    // What the walk over the loaded scenes found: attached, alive, enabled, on an active object.
    e.drawn = g && r->IsAlive() && g->activeInHierarchy() && r->enabled() && r->HasSomethingToDraw();
    if (e.drawn) {
      e.layer = SortingLayers::ValueOf(r->sortingLayerName);
      e.order = r->sortingOrder;
      e.z = r->transform()->position().z;
    }
    entries.push_back(e);
  }
  // Only the drawn ones are ordered; the others keep their place until they are drawn again.
  drawn.reserve(entries.size());
  for (const Entry& e : entries)
    if (e.drawn) drawn.push_back(e);
  if (!std::is_sorted(drawn.begin(), drawn.end(), before)) {
    std::sort(drawn.begin(), drawn.end(), before);
    // Keep the new order for the next frame: the drawn ones first, in draw order, then the rest.
    std::vector<WorldRenderer*> ranked;
    ranked.reserve(ranked_.size());
    for (const Entry& e : drawn) ranked.push_back(e.renderer);
    for (const Entry& e : entries)
      if (!e.drawn) ranked.push_back(e.renderer);
    ranked_ = std::move(ranked);
  }
  std::vector<WorldRenderer*> out;
  out.reserve(drawn.size());
  for (const Entry& e : drawn) out.push_back(e.renderer);
  return out;
}

void RenderSystem::DrawOverlays(bool behind) {
  // Drawers may add or remove drawers while drawing: walk a copy, skipping the ones removed meanwhile
  // (their owners may be gone).
  const std::vector<Overlay> overlays = overlays_;
  for (const Overlay& overlay : overlays) {
    if (overlay.behind != behind) continue;
    const bool still =
        std::any_of(overlays_.begin(), overlays_.end(), [&](const Overlay& o) { return o.id == overlay.id; });
    if (!still) continue;
    try {
      overlay.draw(*renderer_);
    } catch (const std::exception& e) {
      Log::Exception(std::string("Overlay drawer failed: ") + e.what());
    }
  }
}

void RenderSystem::RenderFrame() {
  const std::vector<Camera*> cameras = Camera::allCameras();
  renderer_->Clear(cameras.empty() || cameras.front()->clearFlags != CameraClear::SolidColor
                       ? Color(0, 0, 0, 1)
                       : cameras.front()->backgroundColor);

  DrawOverlays(true);

  // Collect and sort once per frame; every camera draws the same list.
  last_drawn_world_ = SortedWorld();
  last_drawn_.clear();
  for (WorldRenderer* r : last_drawn_world_) {
    if (auto* sprite = r->As<SpriteRenderer>()) last_drawn_.push_back(sprite);
  }

  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const Camera* camera = cameras[i];
    if (i > 0 && camera->clearFlags == CameraClear::SolidColor) {
      renderer_->FillRect(Rect(0, 0, static_cast<float>(renderer_->width()), static_cast<float>(renderer_->height())),
                          camera->backgroundColor);
    }
    for (std::size_t k = 0; k < last_drawn_world_.size(); ++k) {
      PrefetchAhead(last_drawn_world_, k);
      WorldRenderer* r = last_drawn_world_[k];
      try {
        r->DrawWorld(*this, *camera);
      } catch (const std::exception& e) {
        Log::Exception(std::string("World renderer failed: ") + e.what());
      }
    }
  }

  DrawOverlays(false);
  renderer_->Present();
}

}  // namespace lumo
