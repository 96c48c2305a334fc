// Game objects, components, transforms, templates, and the scene and time facades.
#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/engine_impl.h"

namespace lumo {

namespace {
Engine::Impl& Core() { return Engine::Require().impl(); }
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Component, Behaviour
// ---------------------------------------------------------------------------------------------------------

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

// It returns a reference, so an unattached component needs a string that outlives the call; the
// static empty one serves for that.
const std::string& Component::name() const {
  static const std::string none;
  return gameObject_ ? gameObject_->name() : none;
}

// The returned view points into the static map. Entries are never erased and unordered_map keeps
// its elements in place when it rehashes, so a view stays valid after other types are added.
std::string_view Component::TypeName() const {
  // Demangled once per type; main thread only, like every other engine call.
  static std::unordered_map<std::type_index, std::string> names;
  std::type_index key(typeid(*this));
  auto it = names.find(key);
  if (it != names.end()) return it->second;
  int status = 0;
  char* raw = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  std::string full = (status == 0 && raw) ? raw : typeid(*this).name();
  // The demangler allocates its result with malloc, so it must go back through free. On failure
  // raw is null and free does nothing.
  std::free(raw);
  // Strip the namespaces of the outer name (not inside template arguments).
  std::size_t angle = full.find('<');
  // The search runs backwards from the first '<', so only qualifiers in front of the template
  // arguments count. For "a::Box<b::Item>" the '<' is at 6, the match is at 1, and the name
  // becomes "Box<b::Item>". Without a '<' the whole string is searched.
  std::size_t colon = full.rfind("::", angle == std::string::npos ? std::string::npos : angle);
  std::string shortName = colon == std::string::npos ? full : full.substr(colon + 2);
  return names.emplace(key, std::move(shortName)).first->second;
}

Behaviour::~Behaviour() = default;

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && IsAlive() && gameObject() && gameObject()->activeInHierarchy();
}

// The flag is stored in every case, but callbacks run only for an awoken behaviour on a live,
// active object that is not under construction. For the others just the flag, the layout mark and
// the wake count change here.
void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (IsAlive() && gameObject()) gameObject()->transform()->MarkLayoutChanged();
  // This uses Current() and not Core(), so a behaviour can be switched on when no engine exists.
  // The count also rises for behaviours that get no callback below.
  if (on)
    if (Engine* engine = Engine::Current()) ++engine->impl().wakes;
  if (!IsAlive() || !gameObject() || !awoken_) return;
  GameObject* g = gameObject();
  if (!g->activeInHierarchy() || g->constructing_) return;
  Engine::Impl& e = Core();
  if (on) {
    // enabledCalled_ guards against a second enable call for a behaviour that has already had one.
    if (!enabledCalled_) e.EnableNow(this);
  } else {
    e.CallDisable(this);
  }
}

// ---------------------------------------------------------------------------------------------------------
// GameObject
// ---------------------------------------------------------------------------------------------------------

GameObject* GameObject::Create(std::string name, ParentRef parent) {
  return Core().NewObject(std::move(name), parent.transform, false);
}

GameObject* GameObject::CreateUI(std::string name, ParentRef parent) {
  return Core().NewObject(std::move(name), parent.transform, true);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  return Engine::Require().FindObject(nameOrPath, Inactive::Exclude);
}

int detail::NextTypeIndex() {
  // Numbers start at 0 and are handed out once each; the atomic keeps them distinct even when two
  // threads ask at the same time.
  static std::atomic<int> next{0};
  return next.fetch_add(1);
}

detail::ComponentType* detail::ComponentTypeOf(const std::type_info& type) {
  // Main thread only, like every object operation; the tables only ever grow and hold no object.
  static std::unordered_map<std::type_index, std::unique_ptr<ComponentType>> tables;
  // Indexing inserts a null pointer for a type seen for the first time, which the next line fills.
  // The table lives on the heap, so the returned pointer survives a rehash of the map.
  auto& table = tables[std::type_index(type)];
  if (!table) table = std::make_unique<ComponentType>();
  return table.get();
}

// Takes ownership of the component. Behaviours are registered first and activated at once only if
// the object is active and not being constructed; otherwise activation is left for later.
void GameObject::Attach(std::unique_ptr<Component> c) {
  Engine::Impl& e = Core();
  if (!IsAlive()) throw std::logic_error("AddComponent on a destroyed object");
  if (dynamic_cast<Transform*>(c.get())) {
    // An object has one transform; asking for a RectTransform turns the plain one into it.
    if (dynamic_cast<RectTransform*>(c.get()) && !rectTransform()) {
      // The component passed in is only a request here: AddRectTransform builds its own, and the
      // passed one is destroyed on return. A caller must not keep a raw pointer to it and should
      // read the object's transform instead.
      AddRectTransform();
      return;
    }
    throw std::invalid_argument("an object has exactly one transform");
  }
  Component* raw = c.get();
  // The owner is set before registration and activation, since code run from there may ask the
  // component for its object.
  raw->gameObject_ = this;
  components_.push_back(std::move(c));
  ForgetLookups();
  transform_->MarkLayoutChanged();
  if (auto b = dynamic_cast<Behaviour*>(raw)) {
    e.Register(b);
    if (activeInHierarchy_ && !constructing_) e.Activate(b);
  }
}

// Swaps the plain transform for a RectTransform while keeping rotation, scale, children, sibling
// place and local position. An object that already has one gets it back unchanged. Pointers to the
// old transform refer to a dead component afterwards and have to be fetched again.
RectTransform* GameObject::AddRectTransform() {
  if (RectTransform* r = rectTransform()) return r;
  Engine::Impl& e = Core();
  Transform* old = transform_;
  // Read before the swap as a plain value. A RectTransform does not store x and y directly, so the
  // position can only be put back at the end, once the new transform knows its parent.
  Vector3 local = old->localPosition();
  auto r = std::make_unique<RectTransform>();
  r->gameObject_ = this;
  r->localRotation_ = old->localRotation_;
  r->localScale_ = old->localScale_;
  r->parent_ = old->parent_;
  r->children_ = old->children_;
  for (Transform* c : r->children_) c->parent_ = r.get();
  // Replacing the pointer in the parent's list, instead of removing and appending it, keeps the
  // sibling index. A root has no such list to fix: the scene holds its game object, which does not
  // change.
  if (r->parent_)
    std::replace(r->parent_->children_.begin(), r->parent_->children_.end(), old, static_cast<Transform*>(r.get()));
  RectTransform* raw = r.get();
  transform_ = raw;
  old->life_->alive = false;
  old->parent_ = nullptr;
  // The old transform gives up its links so that it no longer claims children that now belong to
  // the new one.
  old->children_.clear();
  // The old transform must be moved out before slot 0 is overwritten, or the assignment would
  // destroy it on the spot. Slot 0 is the transform's place in components_.
  e.componentGraveyard.push_back(std::move(components_[0]));
  components_[0] = std::move(r);
  ForgetLookups();
  raw->MarkLayoutChanged();
  // For a RectTransform this converts the saved x and y into an anchored position, which needs
  // parent_, set above, to find the parent's rectangle.
  raw->SetLocalPosition(local);
  return raw;
}

// Only the object's own flag is set here; whether it is active in the hierarchy also depends on
// its ancestors and is worked out by RefreshActive, which therefore has to run after the flag
// changes.
void GameObject::SetActive(bool active) {
  if (!IsAlive() || activeSelf_ == active) return;
  activeSelf_ = active;
  transform_->MarkLayoutChanged();
  Core().RefreshActive(this);
}

Scene GameObject::scene() const { return Scene(sceneId_); }

std::vector<Component*> GameObject::GetAllComponents() const {
  std::vector<Component*> out;
  for (auto& c : components_)
    if (c->IsAlive()) out.push_back(c.get());
  return out;
}

// Visits parents before children. A false result from fn skips the subtree below that object but
// does not stop the walk: its siblings are still visited.
void GameObject::VisitTree(const std::function<bool(GameObject&)>& fn) {
  if (!IsAlive()) return;
  if (!fn(*this)) return;
  for (Transform* c : transform_->children()) {
    if (c->IsAlive()) c->gameObject()->VisitTree(fn);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Transform
// ---------------------------------------------------------------------------------------------------------

Vector3 Transform::localPosition() const {
  // A RectTransform derives x and y from its anchors and its parent's rectangle, so they follow
  // when the parent is resized. Only z is taken from the stored field.
  if (isRect_) {
    Vector2 xy = static_cast<const RectTransform*>(this)->DerivedLocalXY();
    return {xy.x, xy.y, localPosition_.z};
  }
  return localPosition_;
}

void Transform::SetLocalPosition(Vector3 p) {
  if (isRect_) {
    static_cast<RectTransform*>(this)->SetFromLocalXY({p.x, p.y});
    localPosition_.z = p.z;
    return;
  }
  localPosition_ = p;
}

// Goes from this transform up to the root, and at each level scales, then rotates, then moves.
// With no rotation, a point at x = 1 under scale 2 and position 10 becomes 12; a parent at the
// origin with scale 3 makes it 36.
Vector3 Transform::TransformPoint(Vector3 p) const {
  for (const Transform* t = this; t; t = t->parent_)
    p = t->localRotation_ * Vector3::Scale(t->localScale_, p) + t->localPosition();
  return p;
}

namespace {
// An axis scaled to zero has lost its coordinate, so the result is 0 instead of an infinity or NaN
// that would spread through later positions.
float SafeDivide(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }
}  // namespace

// Undoes TransformPoint, so the levels must be taken from the root down, with each step reversed:
// move back, rotate back, divide by scale. The example there returns from 36 to 12 at the parent,
// then to 2 and to 1 here. The chain is collected first because links only lead upwards.
Vector3 Transform::InverseTransformPoint(Vector3 w) const {
  std::vector<const Transform*> chain;
  for (const Transform* t = this; t; t = t->parent_) chain.push_back(t);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Transform* t = *it;
    w = Quaternion::Inverse(t->localRotation_) * (w - t->localPosition());
    w = {SafeDivide(w.x, t->localScale_.x), SafeDivide(w.y, t->localScale_.y), SafeDivide(w.z, t->localScale_.z)};
  }
  return w;
}

// The local position is expressed in the parent's space, so the transform's own rotation and scale
// play no part in it.
Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition()) : localPosition(); }

void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quaternion Transform::rotation() const {
  Quaternion q = localRotation_;
  // In a * b the right side acts first, so each ancestor is multiplied on the left: the own
  // rotation applies first and the root's last.
  for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
  return q;
}

// Solves parent * local = q for the local rotation. Quaternion::Inverse only negates x, y and z,
// which is the true inverse only for unit quaternions, so rotations must be kept at unit length.
void Transform::SetRotation(Quaternion q) {
  localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
}

// Multiplies the scales per axis and ignores rotations between the levels. Under a parent with
// scale (2, 1, 1), a child turned by 90 degrees around z still reports (2, 1, 1), although its own
// y axis is the stretched one.
Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) s = Vector3::Scale(s, t->localScale_);
  return s;
}

void Transform::SetParent(Transform* parent, ParentMode mode) {
  if (parent == parent_) return;
  if (parent && !parent->IsAlive()) throw std::invalid_argument("SetParent: the parent is destroyed");
  // IsChildOf also returns true for the transform itself, so this rejects both a parent from the
  // own subtree and the object as its own parent. Both checks come before any change, so a throw
  // leaves the tree as it was.
  if (parent && parent->IsChildOf(this)) throw std::invalid_argument("SetParent: an object cannot go below itself");
  Engine::Impl& e = Core();
  GameObject* g = gameObject();
  // The world pose has to be read while the old parent is still linked; after the detach it could
  // no longer be computed.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  // The object must leave its old list before it enters a new one, or it would be listed twice.
  // The branch for a null parent does not assign parent_ itself and relies on this call for that.
  e.DetachFromPlace(g);
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(this);
    // This subtree may carry stamps of the generation already: the new parent's line gets its own.
    StampLayout(parent);
    e.SetSceneOfTree(g, parent->gameObject()->sceneId_);
  } else {
    SceneData* s = e.SceneById(g->sceneId_);
    // A new root stays in its own scene. If that scene is gone or no longer loaded, the active
    // scene takes it.
    if (!s || !s->loaded) s = e.SceneById(e.activeScene);
    s->roots.push_back(g);
    e.SetSceneOfTree(g, s->id);
  }
  // Local values are recomputed against the new parent so that the object stays where it was. A
  // world scale of 6 below a parent scale of 3 gives a local scale of 2; a zero parent scale gives
  // 0. In the other mode the local values stay and the object may move in the world.
  if (mode == ParentMode::KeepWorld) {
    SetLocalPosition(parent ? parent->InverseTransformPoint(worldPos) : worldPos);
    localRotation_ = parent ? Quaternion::Inverse(parent->rotation()) * worldRot : worldRot;
    Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
    localScale_ = {SafeDivide(worldScale.x, ps.x), SafeDivide(worldScale.y, ps.y), SafeDivide(worldScale.z, ps.z)};
  }
  MarkLayoutChanged();
  // The new ancestors may be active where the old ones were not, or the reverse. This comes last
  // so that it sees the finished place in the tree.
  e.RefreshActive(g);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) throw std::out_of_range("GetChild: index out of range");
  return children_[static_cast<std::size_t>(index)];
}

// Follows one path part per level, looking at direct children only and taking the first match in
// sibling order. It does not go back: with two children "A", "A/B" is searched only below the
// first. Inactive objects are found as well.
Transform* Transform::Find(std::string_view nameOrPath) const {
  const Transform* t = this;
  std::size_t start = 0;
  while (t && start <= nameOrPath.size()) {
    std::size_t slash = nameOrPath.find('/', start);
    if (slash == std::string_view::npos) slash = nameOrPath.size();
    std::string_view part = nameOrPath.substr(start, slash - start);
    // Moves past the slash, or past the end after the last part, which ends the loop. For
    // "Panel/Button" start goes 0, 6, 13, and 13 exceeds the length 12.
    start = slash + 1;
    // Empty parts are skipped, so leading, doubled and trailing slashes have no effect.
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->gameObject()->name() == part) {
        next = c;
        break;
      }
    t = next;
  }
  // If no part was used, as with an empty path, t never left this transform; that counts as not
  // found.
  return t == this ? nullptr : const_cast<Transform*>(t);
}

// Searches depth first: everything below one child is tried before the next child, so a deep match
// under the first child wins over a direct child further on.
Transform* Transform::FindDescendant(std::string_view name) const {
  for (Transform* c : children_) {
    if (c->gameObject()->name() == name) return c;
    if (Transform* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  SceneData* s = Core().SceneById(gameObject()->sceneId_);
  if (!s) return 0;
  auto it = std::find(s->roots.begin(), s->roots.end(), gameObject());
  return static_cast<int>(it - s->roots.begin());
}

// The item is removed before the index is applied, so the index is its final place. Moving A to 1
// in [A, B, C] goes through [B, C] to [B, A, C]. Values out of range are clamped to the ends. The
// lambda is generic because children are transforms while scene roots are game objects.
void Transform::SetSiblingIndex(int index) {
  auto move = [&](auto& list, auto item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    int n = static_cast<int>(list.size());
    int at = std::clamp(index, 0, n);
    list.insert(list.begin() + at, item);
    MarkLayoutChanged();
  };
  if (parent_) {
    move(parent_->children_, this);
  } else if (SceneData* s = Core().SceneById(gameObject()->sceneId_)) {
    move(s->roots, gameObject());
  }
}

// The large index is clamped to the end of the list by SetSiblingIndex.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Counts a transform as a child of itself, which SetParent relies on.
bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// RectTransform
// ---------------------------------------------------------------------------------------------------------

Rect RectTransform::parentRect() const {
  // Without a RectTransform as parent the rectangle is all zeros, so anchors contribute nothing
  // and the size is just sizeDelta_. The parent's rect() asks its own parent in turn, so the cost
  // grows with the depth.
  if (parent_ && parent_->isRect()) return static_cast<const RectTransform*>(parent_)->rect();
  return {};
}

// The result is relative to the own pivot, which sits at the origin. With a parent of 800 x 600,
// anchors from (0, 0) to (1, 1), a sizeDelta_ of (-20, -20) and a centred pivot, the size is 780 x
// 580 and the minimum corner (-390, -290).
Rect RectTransform::rect() const {
  Rect pr = parentRect();
  Vector2 size = Vector2::Scale(pr.size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The reference point lies between the anchors at the fraction given by the pivot. In an 800 x 600
// parent with a centred pivot, both anchors at (1, 1) give (400, 300); an anchored position of
// (-50, -50) then yields (350, 250).
Vector2 RectTransform::DerivedLocalXY() const {
  Rect pr = parentRect();
  Vector2 ref = pr.min() + Vector2::Scale(pr.size(), anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_));
  return ref + anchoredPosition_;
}

void RectTransform::SetFromLocalXY(Vector2 xy) {
  // Subtracting the anchored position leaves the bare reference point, which does not depend on
  // it. With the reference at (400, 300), a wanted local (300, 250) is stored as (-100, -50).
  Vector2 zeroRef = DerivedLocalXY() - anchoredPosition_;
  SetAnchoredPosition(xy - zeroRef);
}

// The distance of the rectangle's minimum corner from the minimum anchor corner. The parent's size
// cancels out, so it is not needed here.
Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

// Moves the minimum corner and keeps the maximum one. With pivot 0.5, sizeDelta_ 100 and position
// 0 on an axis, changing the offset from -50 to -30 gives d = 20, size 80 and position 10, so the
// far side stays at 50. d has to be taken before either field changes.
void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 d = v - offsetMin();
  SetSizeDelta(sizeDelta_ - d);
  SetAnchoredPosition(anchoredPosition_ + Vector2::Scale(d, Vector2::one() - pivot_));
}

// The mirror case: the size grows by d and the position moves by the pivot's share, which leaves
// offsetMin as it was.
void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 d = v - offsetMax();
  SetSizeDelta(sizeDelta_ + d);
  SetAnchoredPosition(anchoredPosition_ + Vector2::Scale(d, pivot_));
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  // The anchors already supply part of the size, so only the rest goes into sizeDelta_. A width of
  // 500 in a parent 800 wide with anchors at 0.25 and 0.75 needs 500 - 400 = 100.
  Vector2 ps = parentRect().size();
  Vector2 sd = sizeDelta_;
  if (axis == Axis::Horizontal)
    sd.x = size - ps.x * (anchorMax_.x - anchorMin_.x);
  else
    sd.y = size - ps.y * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(sd);
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
  Rect r = rect();
  // The corners run from the minimum corner up the xMin side, across, and down the xMax side.
  // Callers depend on this order.
  out[0] = TransformPoint({r.xMin(), r.yMin(), 0});
  out[1] = TransformPoint({r.xMin(), r.yMax(), 0});
  out[2] = TransformPoint({r.xMax(), r.yMax(), 0});
  out[3] = TransformPoint({r.xMax(), r.yMin(), 0});
}

// ---------------------------------------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------------------------------------

void Templates::Register(std::string_view path, Template t) { Engine::Require().RegisterTemplate(path, std::move(t)); }
Template Templates::Load(std::string_view path) { return Engine::Require().LoadTemplate(path); }
bool Templates::Has(std::string_view path) { return static_cast<bool>(Engine::Require().LoadTemplate(path)); }
void Templates::Remove(std::string_view path) { Engine::Require().RemoveTemplate(path); }
void Templates::Clear() { Engine::Require().ClearTemplates(); }

// Builds an object from a template. Returns null for a missing template, and also when the builder
// destroyed the root, so callers must check the result.
GameObject* Instantiate(const Template& t, ParentRef parent) {
  Engine::Impl& e = Core();
  if (!t) {
    Log::Error("Instantiate: the template is missing");
    return nullptr;
  }
  // Counts nested builds, since a builder may call Instantiate itself. Only the outermost one,
  // which brings the count back to 0, runs FinishBuild.
  ++e.building;
  GameObject* root = nullptr;
  try {
    root = e.NewObject(t.name(), parent.transform, false);
  } catch (...) {
    // Without this a failed creation would leave the count raised, and no later build would reach
    // FinishBuild.
    --e.building;
    throw;
  }
  // The flags are written directly, not through SetActive, so that no activation pass starts on a
  // half-built object. They are set before the builder runs so that it sees the right state.
  root->activeSelf_ = t.active();
  Transform* p = root->transform()->parent();
  root->activeInHierarchy_ = root->activeSelf_ && (!p || p->gameObject()->activeInHierarchy());
  Guarded([&] { t.builder()(*root); }, "in the builder of template '" + t.name() + "'");
  --e.building;
  if (e.building == 0) e.FinishBuild();
  return root->IsAlive() ? root : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Scene, SceneManager
// ---------------------------------------------------------------------------------------------------------

namespace {
SceneData* Data(int id) {
  // Uses Current() so that a Scene handle can still be queried without an engine; it then reads as
  // invalid, with an empty name and build index -1.
  Engine* e = Engine::Current();
  return e ? e->impl().SceneById(id) : nullptr;
}
}  // namespace

bool Scene::IsValid() const {
  SceneData* s = Data(id_);
  return s && s->loaded;
}
std::string Scene::name() const {
  SceneData* s = Data(id_);
  return s ? s->name : std::string();
}
int Scene::buildIndex() const {
  SceneData* s = Data(id_);
  return s ? s->buildIndex : -1;
}
bool Scene::isLoaded() const {
  SceneData* s = Data(id_);
  return s && s->loaded;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  SceneData* s = Data(id_);
  if (!s || !s->loaded) return out;
  // Destroyed objects can still be in the list and are left out, so rootCount() counts only live
  // roots.
  for (GameObject* g : s->roots)
    if (g->IsAlive()) out.push_back(g);
  return out;
}
int Scene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

Scene SceneManager::GetActiveScene() { return Scene(Core().activeScene); }

bool SceneManager::SetActiveScene(Scene scene) {
  Engine::Impl& e = Core();
  SceneData* s = e.SceneById(scene.id_);
  // The persistent scene can never become the active one.
  if (!s || !s->loaded || s->persistent) return false;
  if (e.activeScene == s->id) return true;
  Scene previous(e.activeScene);
  // Set before the notification so that handlers calling GetActiveScene see the new scene.
  // Choosing the scene that is already active succeeds without notifying.
  e.activeScene = s->id;
  e.NotifyActiveChanged(previous, scene);
  return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
  for (auto& s : Core().scenes)
    if (s->loaded && !s->persistent && EqualsIgnoreCase(s->name, name)) return Scene(s->id);
  return {};
}

Scene SceneManager::GetSceneByBuildIndex(int index) {
  // Scenes made by CreateScene carry build index -1; without the check for index >= 0, asking for
  // -1 would return one of them.
  for (auto& s : Core().scenes)
    if (s->loaded && !s->persistent && s->buildIndex == index && index >= 0) return Scene(s->id);
  return {};
}

// The index counts the same scenes as sceneCount(), so positions shift when an earlier scene is
// unloaded. An index out of range gives a default Scene.
Scene SceneManager::GetSceneAt(int index) {
  int i = 0;
  for (auto& s : Core().scenes) {
    if (!s->loaded || s->persistent) continue;
    if (i++ == index) return Scene(s->id);
  }
  return {};
}

int SceneManager::sceneCount() {
  int n = 0;
  for (auto& s : Core().scenes)
    if (s->loaded && !s->persistent) ++n;
  return n;
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Core().build.size()); }

int SceneManager::BuildIndexOf(std::string_view name) {
  auto& build = Core().build;
  for (std::size_t i = 0; i < build.size(); ++i)
    if (EqualsIgnoreCase(build[i].first, name)) return static_cast<int>(i);
  return -1;
}

std::string SceneManager::SceneNameOfBuildIndex(int index) {
  auto& build = Core().build;
  if (index < 0 || index >= static_cast<int>(build.size())) return {};
  return build[static_cast<std::size_t>(index)].first;
}

bool SceneManager::CanLoad(std::string_view name) { return !name.empty() && BuildIndexOf(name) >= 0; }

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  Engine& engine = Engine::Require();
  if (!CanLoad(name)) {
    Log::Error("Scene '" + std::string(name) + "' is not in the build and cannot be loaded");
    return;
  }
  // Inside a frame the switch waits for the end of the update pass, so no caller loses its own object
  // in the middle of a callback.
  if (engine.InFrame())
    engine.impl().pendingLoads.emplace_back(std::string(name), mode);
  else
    engine.impl().LoadNow(std::string(name), mode, false);
}

// Only queues the load. A name outside the build list returns null instead of an operation, so
// callers must check before using it.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  Engine::Impl& e = Core();
  if (!CanLoad(name)) {
    Log::Error("Scene '" + std::string(name) + "' is not in the build and cannot be loaded");
    return nullptr;
  }
  Engine::Impl::SceneOp op;
  op.kind = Engine::Impl::SceneOp::Kind::Load;
  op.name = std::string(name);
  op.mode = mode;
  op.op = std::make_shared<AsyncOperation>();
  op.createdFrame = e.frame;
  // The queue receives a copy, but both copies share one AsyncOperation, so the caller's handle
  // and the queue's refer to the same progress.
  e.sceneOps.push_back(op);
  return op.op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  Scene s = GetSceneByName(name);
  if (!s.IsValid()) {
    Log::Error("Scene '" + std::string(name) + "' is not loaded and cannot be unloaded");
    return nullptr;
  }
  return UnloadSceneAsync(s);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
  Engine::Impl& e = Core();
  SceneData* s = e.SceneById(scene.id_);
  if (!s || !s->loaded || s->persistent) {
    Log::Error("Unload: the scene is not loaded");
    return nullptr;
  }
  // sceneCount() leaves out the persistent scene, so that scene does not count as a remaining one.
  if (sceneCount() <= 1) {
    Log::Error("Unload: the last loaded scene '" + s->name + "' cannot be unloaded");
    return nullptr;
  }
  Engine::Impl::SceneOp op;
  op.kind = Engine::Impl::SceneOp::Kind::Unload;
  op.name = s->name;
  op.sceneId = s->id;
  op.op = std::make_shared<AsyncOperation>();
  op.createdFrame = e.frame;
  e.sceneOps.push_back(op);
  return op.op;
}

Scene SceneManager::CreateScene(std::string_view name) {
  if (name.empty()) throw std::invalid_argument("CreateScene: empty name");
  // The lookup ignores case, so "Menu" is refused while "menu" is loaded.
  if (GetSceneByName(name).IsValid())
    throw std::invalid_argument("CreateScene: a scene named '" + std::string(name) + "' is already loaded");
  return Scene(Core().NewScene(std::string(name), -1).id);
}

void SceneManager::MoveGameObjectToScene(GameObject* object, Scene scene) {
  Engine::Impl& e = Core();
  SceneData* s = e.SceneById(scene.id_);
  // A null or destroyed object is ignored before the scene is checked, so no exception is thrown
  // for it even with a bad scene. Unlike SetActiveScene, the persistent scene is accepted as a
  // target.
  if (!object || !object->IsAlive()) return;
  if (!s || !s->loaded) throw std::invalid_argument("MoveGameObjectToScene: the scene is not loaded");
  if (object->transform()->parent()) throw std::invalid_argument("MoveGameObjectToScene: only root objects move");
  e.DetachFromPlace(object);
  s->roots.push_back(object);
  e.SetSceneOfTree(object, s->id);
}

namespace {
template <class Map, class H>
int Subscribe(Map& map, H handler) {
  Engine::Impl& e = Core();
  // All three events draw from one counter, so an id belongs to a single subscription.
  // Unsubscribing it from the wrong event removes nothing.
  int id = e.nextEventId++;
  map[id] = std::move(handler);
  return id;
}
}  // namespace

int SceneManager::SubscribeActiveSceneChanged(std::function<void(Scene, Scene)> handler) {
  return Subscribe(Core().activeChanged, std::move(handler));
}
void SceneManager::UnsubscribeActiveSceneChanged(int id) { Core().activeChanged.erase(id); }
int SceneManager::SubscribeSceneLoaded(std::function<void(Scene, LoadSceneMode)> handler) {
  return Subscribe(Core().sceneLoaded, std::move(handler));
}
void SceneManager::UnsubscribeSceneLoaded(int id) { Core().sceneLoaded.erase(id); }
int SceneManager::SubscribeSceneUnloaded(std::function<void(Scene)> handler) {
  return Subscribe(Core().sceneUnloaded, std::move(handler));
}
void SceneManager::UnsubscribeSceneUnloaded(int id) { Core().sceneUnloaded.erase(id); }

// ---------------------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------------------

double Time::deltaTime() {
  // Inside a fixed step the fixed values are returned, here and in time(), so the same game code
  // works in both kinds of update.
  Engine::Impl& e = Core();
  return e.inFixed ? e.fixedDeltaTime : e.deltaTime;
}
double Time::unscaledDeltaTime() { return Core().unscaledDeltaTime; }
double Time::time() {
  Engine::Impl& e = Core();
  return e.inFixed ? e.fixedTime : e.time;
}
double Time::unscaledTime() { return Core().unscaledTime; }
double Time::realtimeSinceStartup() { return Core().realtime; }
double Time::timeSinceLevelLoad() {
  Engine::Impl& e = Core();
  SceneData* s = e.SceneById(e.activeScene);
  // Without an active scene the load time counts as 0, and the result is the full game time.
  return e.time - (s ? s->loadTime : 0);
}
double Time::timeScale() { return Core().timeScale; }
void Time::SetTimeScale(double scale) {
  // isfinite also catches NaN, which would pass the comparison with 0. A scale of 0 is allowed.
  if (!std::isfinite(scale) || scale < 0) throw std::invalid_argument("time scale must be a finite value >= 0");
  Core().timeScale = scale;
}
double Time::fixedDeltaTime() { return Core().fixedDeltaTime; }
void Time::SetFixedDeltaTime(double step) {
  // Zero is refused here, unlike for the time scale, because a step of 0 would never move fixed
  // time forward.
  if (!std::isfinite(step) || step <= 0) throw std::invalid_argument("fixed step must be positive");
  Core().fixedDeltaTime = step;
}
double Time::fixedTime() { return Core().fixedTime; }
long long Time::frameCount() { return Core().frame; }
bool Time::inFixedTimeStep() { return Core().inFixed; }

}  // namespace lumo
