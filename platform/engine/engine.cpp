// The engine instance: object lifecycle, destruction, scenes, the frame loop.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/engine/engine_impl.h"

namespace lumo {

namespace {

// Live engines, newest last; Current() is the last one.
std::vector<Engine*>& LiveEngines() {
  // Created on first call, so an engine built during static initialisation still finds the list
  // ready.
  static std::vector<Engine*> engines;
  return engines;
}

// The first object gets id 1. The increment is atomic, so two objects constructed at once on
// different threads still get different ids.
std::atomic<int> nextInstanceId{1};

// Tolerance of time comparisons: sums of frame times are not exact.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

std::string FoldCase(std::string_view s) { return ToLowerAscii(s); }

// ---------------------------------------------------------------------------------------------------------
// Object
// ---------------------------------------------------------------------------------------------------------

Object::Object() : instanceId_(nextInstanceId++) {}
// The life record is shared with whoever copied life_, so they can still read the flag after the
// object's memory is gone.
Object::~Object() { life_->alive = false; }

void Object::Destroy(Object* target, double delay) {
  if (!target || !target->IsAlive()) return;
  Engine::Impl& e = *Engine::Require().impl_;
  // A NaN, infinite or negative delay counts as zero, which makes the request due at the next
  // ProcessDestroys.
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  // The due time is in scaled game time: while time stands still, a delayed request does not come
  // due. The life record travels with the raw pointer because the target may be destroyed and
  // freed by other means first; ProcessDestroys checks it before touching the pointer.
  e.destroyQueue.push_back({target, target->life_, e.time + delay});
}

void Object::DestroyImmediate(Object* target) {
  if (!target || !target->IsAlive()) return;
  // The callbacks run before this returns, but the memory is kept until the graveyard is emptied,
  // so a behaviour may destroy itself from its own method.
  Engine::Require().impl_->DestroyNow(target);
}

void Object::DontDestroyOnLoad(Object* target) {
  if (!target || !target->IsAlive()) return;
  Engine::Impl& e = *Engine::Require().impl_;
  GameObject* g = dynamic_cast<GameObject*>(target);
  if (!g) {
    if (auto c = dynamic_cast<Component*>(target)) g = c->gameObject();
  }
  if (!g) return;
  // Only whole trees move between scenes, so the root of the object's tree is what persists.
  GameObject* root = g->transform()->root()->gameObject();
  if (root->scene().handle() == e.persistentScene) return;
  // Detach comes before the scene id changes: DetachFromPlace uses the root's current scene id to
  // find the list it must be taken from.
  e.DetachFromPlace(root);
  e.SceneById(e.persistentScene)->roots.push_back(root);
  e.SetSceneOfTree(root, e.persistentScene);
}

// ---------------------------------------------------------------------------------------------------------
// Engine: construction and facades
// ---------------------------------------------------------------------------------------------------------

Engine::Engine(EngineOptions options) : options_(options), impl_(std::make_unique<Impl>(*this)) {
  // The negated comparisons also catch NaN, which a plain "<= 0" would let through.
  if (!(options_.frameRate > 0)) options_.frameRate = 60;
  if (!(options_.fixedDeltaTime > 0)) options_.fixedDeltaTime = 0.02;
  if (options_.maxFixedStepsPerFrame < 1) options_.maxFixedStepsPerFrame = 1;
  if (options_.asyncLoadFrames < 1) options_.asyncLoadFrames = 1;
  impl_->fixedDeltaTime = options_.fixedDeltaTime;
  impl_->random = std::make_unique<SeededRandom>(options_.seed);
  impl_->clock = std::make_unique<SystemClock>();
  SceneData& persistent = impl_->NewScene("DontDestroyOnLoad", -1);
  persistent.persistent = true;
  impl_->persistentScene = persistent.id;
  impl_->activeScene = impl_->NewScene("Untitled", -1).id;
  // Entry 0 is the scene Boot loads. With its empty builder it is an empty scene until AddScene
  // supplies a builder under the same name.
  impl_->build.emplace_back("InitScene", SceneBuilder{});
  LiveEngines().push_back(this);
}

Engine::~Engine() {
  Impl& e = *impl_;
  // OnDestroy may make new objects; a few rounds clear those too.
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    for (auto& s : e.scenes) {
      if (!s->loaded) continue;
      // A copy, because DestroyObjectNow takes each root out of s->roots. Roots destroyed earlier
      // in the round still have their memory here, and DestroyObjectNow returns at once for them.
      auto roots = s->roots;
      for (GameObject* g : roots) {
        any = true;
        e.DestroyObjectNow(g);
      }
    }
    if (!any) break;
  }
  // Records are marked finished before they are dropped, so anyone still sharing one sees that it
  // has ended.
  for (auto& r : e.routines) {
    r->finished = true;
    r->stack.clear();
  }
  e.routines.clear();
  e.hosted.clear();
  // Component destructors run here, while this engine is still in the live list, so
  // Engine::Require can still be used in them.
  e.FreeGraveyard();
  auto& live = LiveEngines();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Engines may be nested: the newest one is current, and when it is destroyed the one before it
// becomes current again.
Engine* Engine::Current() {
  auto& live = LiveEngines();
  return live.empty() ? nullptr : live.back();
}

Engine& Engine::Require() {
  Engine* e = Current();
  if (!e) throw std::logic_error("no engine is running");
  return *e;
}

// Builds the place named in a log entry. For a behaviour of type Door on object Gate and what =
// "Awake" it gives "in Door.Awake of 'Gate'".
std::string Engine::Impl::Context(const Behaviour* b, const char* what) const {
  std::string s = "in ";
  s += b ? std::string(b->TypeName()) : std::string("?");
  s += ".";
  s += what;
  if (b && b->gameObject()) {
    s += " of '";
    s += b->gameObject()->name();
    s += "'";
  }
  return s;
}

// ---------------------------------------------------------------------------------------------------------
// Objects and the lifecycle
// ---------------------------------------------------------------------------------------------------------

SceneData& Engine::Impl::NewScene(std::string name, int buildIndex) {
  auto s = std::make_unique<SceneData>();
  // The id is the list index plus one. Unloading clears the loaded flag and leaves the entry in
  // the list, so an old Scene handle is not mistaken for a newer scene.
  s->id = static_cast<int>(scenes.size()) + 1;
  s->name = std::move(name);
  s->buildIndex = buildIndex;
  s->loadTime = time;
  // The scene data lives on the heap, so references to it survive when this list grows.
  scenes.push_back(std::move(s));
  return *scenes.back();
}

// Makes an object with its transform as the first component and hangs it under the parent, or in
// the roots of the target scene. No callbacks run here.
GameObject* Engine::Impl::NewObject(std::string name, Transform* parent, bool ui) {
  if (parent && !parent->IsAlive()) throw std::invalid_argument("parent object is destroyed");
  std::unique_ptr<GameObject> owned(new GameObject());
  GameObject* g = owned.release();  // owned by the tree from here; freed through the graveyard
  g->name_ = std::move(name);
  std::unique_ptr<Transform> t(ui ? new RectTransform() : new Transform());
  t->gameObject_ = g;
  g->transform_ = t.get();
  g->components_.push_back(std::move(t));
  g->ForgetLookups();
  if (parent) {
    g->transform_->parent_ = parent;
    parent->children_.push_back(g->transform_);
    g->transform_->MarkLayoutChanged();
    // A child takes over its parent's scene and active state, so one made under an inactive parent
    // starts inactive and its behaviours wait for a later RefreshActive.
    g->sceneId_ = parent->gameObject()->sceneId_;
    g->activeInHierarchy_ = parent->gameObject()->activeInHierarchy_;
  } else {
    g->sceneId_ = TargetSceneId();
    SceneById(g->sceneId_)->roots.push_back(g);
  }
  // While a scene builder runs, objects are held back: Activate ignores them as long as
  // constructing_ is set, and FinishBuild releases them together. Awake therefore sees the whole
  // built scene, not a half-made one.
  if (building > 0) {
    g->constructing_ = true;
    constructed.push_back(g);
  }
  // Balanced by the decrement in DestroyObjectNow.
  ++engine.objectCount_;
  return g;
}

// Appending keeps the list in creation order, which is the order of the update passes. The new
// value of behaviourSlots tells the phase lists in Step to rebuild.
void Engine::Impl::Register(Behaviour* b) {
  b->slot_ = behaviours.size();
  behaviours.push_back(b);
  ++behaviourSlots;
}

// Awake once, then OnEnable when enabled; for a component of an object active in the hierarchy.
void Engine::Impl::Activate(Behaviour* b) {
  GameObject* g = b->gameObject();
  if (!b->IsAlive() || !g->activeInHierarchy_ || g->constructing_) return;
  // The flag is set before the call, so an Awake that leads back to Activate for the same
  // behaviour does not run twice.
  if (!b->awoken_) {
    b->awoken_ = true;
    Guarded([&] { b->Awake(); }, [&] { return Context(b, "Awake"); });
  }
  // Everything is tested again because Awake may have destroyed, disabled or deactivated the
  // behaviour, or may already have caused its OnEnable.
  if (b->IsAlive() && b->enabled_ && g->activeInHierarchy_ && !b->enabledCalled_) EnableNow(b);
}

void Engine::Impl::EnableNow(Behaviour* b) {
  b->enabledCalled_ = true;
  Guarded([&] { b->OnEnable(); }, [&] { return Context(b, "OnEnable"); });
  // OnEnable may have destroyed the behaviour, so its life is checked first. Start is queued
  // rather than called; started_ and pendingStart_ keep it to a single entry, and enabling again
  // after Start queues nothing.
  if (b->IsAlive() && !b->started_ && !b->pendingStart_) {
    b->pendingStart_ = true;
    pendingStart.push_back(b);
  }
}

void Engine::Impl::CallDisable(Behaviour* b) {
  // Pairs each OnDisable with an earlier OnEnable. Deactivation and destruction both come through
  // here, and the second call does nothing.
  if (!b->enabledCalled_) return;
  b->enabledCalled_ = false;
  Guarded([&] { b->OnDisable(); }, [&] { return Context(b, "OnDisable"); });
}

// Brings activeInHierarchy of g's subtree up to date and runs the enable or disable cascade over the objects
// whose state changed. All flags change first, so every callback sees the final state of the tree.
void Engine::Impl::RefreshActive(GameObject* g) {
  Transform* p = g->transform_->parent_;
  bool now = g->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now == g->activeInHierarchy_) return;
  std::vector<GameObject*> changed;
  std::function<void(GameObject*)> walk = [&](GameObject* o) {
    bool want = o->activeSelf_ && (!o->transform_->parent_ || o->transform_->parent_->gameObject()->activeInHierarchy_);
    // An object whose state stays the same ends the walk there: its children depend on it, so
    // theirs stays the same too. An inactive child of a reactivated parent stops the walk in this
    // way.
    if (want == o->activeInHierarchy_) return;
    // Set before the children are walked, because each child reads its parent's flag.
    o->activeInHierarchy_ = want;
    // Tells the running pass in Step that its list of awake behaviours is out of date.
    if (want) ++wakes;
    changed.push_back(o);
    for (Transform* c : o->transform_->children_) walk(c->gameObject());
  };
  walk(g);
  // A callback may destroy objects further down the list, so their life records are held
  // separately and checked before each object is used.
  std::vector<std::shared_ptr<detail::Life>> lives;
  for (GameObject* o : changed) lives.push_back(o->life_);
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (!lives[i]->alive) continue;
    GameObject* o = changed[i];
    if (o->constructing_) continue;
    // The callbacks run over a snapshot, since they may add or remove components. A removed
    // component stays in the graveyard for now, so its pointer can still be asked whether it is
    // alive.
    std::vector<Behaviour*> bs;
    for (auto& c : o->components_)
      if (auto b = dynamic_cast<Behaviour*>(c.get())) bs.push_back(b);
    for (Behaviour* b : bs) {
      if (!lives[i]->alive) break;
      if (!b->IsAlive()) continue;
      if (now) {
        Activate(b);
      } else {
        // Deactivating an object stops the routines hosted on it.
        StopHosted(b);
        CallDisable(b);
      }
    }
  }
}

void Engine::Impl::FinishBuild() {
  std::vector<GameObject*> made;
  // Takes the list over, so a build started by one of the callbacks below collects its own objects
  // in an empty list.
  made.swap(constructed);
  std::vector<std::shared_ptr<detail::Life>> lives;
  for (GameObject* g : made) {
    lives.push_back(g->life_);
    // Released for all objects before the first Awake, so an Awake that activates another object
    // of the same build gets the full effect.
    g->constructing_ = false;
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (!lives[i]->alive || !made[i]->activeInHierarchy_) continue;
    std::vector<Behaviour*> bs;
    for (auto& c : made[i]->components_)
      if (auto b = dynamic_cast<Behaviour*>(c.get())) bs.push_back(b);
    // Objects go in creation order, and each gets Awake and OnEnable for its behaviours before the
    // next object begins.
    for (Behaviour* b : bs)
      if (lives[i]->alive && b->IsAlive()) Activate(b);
  }
}

void Engine::Impl::FlushStarts() {
  // The size is read again each time and entries are reached by index: a Start may enable other
  // behaviours, which are appended and started in this same flush.
  for (std::size_t i = 0; i < pendingStart.size(); ++i) {
    Behaviour* b = pendingStart[i];
    if (!b) continue;
    pendingStart[i] = nullptr;
    b->pendingStart_ = false;
    // A behaviour disabled before its Start is dropped here without being marked started, so
    // EnableNow queues it again when it is next enabled.
    if (!b->IsAlive() || b->started_ || !b->isActiveAndEnabled()) continue;
    b->started_ = true;
    // A behaviour joins the update passes once it has started, so this counts as a wake.
    ++wakes;
    Guarded([&] { b->Start(); }, [&] { return Context(b, "Start"); });
  }
  pendingStart.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------------------------------------

void Engine::Impl::DestroyNow(Object* target) {
  if (!target || !target->IsAlive()) return;
  if (auto g = dynamic_cast<GameObject*>(target)) {
    DestroyObjectNow(g);
  } else if (auto c = dynamic_cast<Component*>(target)) {
    DestroyComponentNow(c);
  }
}

void Engine::Impl::Unregister(Behaviour* b) {
  StopHosted(b);
  // The entry becomes a hole instead of being erased, because a running pass and the phase lists
  // hold slot numbers. Cleanup closes the holes later.
  if (b->slot_ < behaviours.size() && behaviours[b->slot_] == b) {
    behaviours[b->slot_] = nullptr;
    ++behaviourHoles;
  }
  if (b->pendingStart_) {
    // Nulled in place for the same reason: FlushStarts may be walking this list by index.
    std::replace(pendingStart.begin(), pendingStart.end(), b, static_cast<Behaviour*>(nullptr));
    b->pendingStart_ = false;
  }
}

void Engine::Impl::DestroyComponentNow(Component* c) {
  GameObject* g = c->gameObject();
  if (c == g->transform_) {
    Log::Error("A Transform cannot be destroyed; destroy its object instead ('" + g->name() + "')");
    return;
  }
  if (auto b = dynamic_cast<Behaviour*>(c)) {
    StopHosted(b);
    CallDisable(b);
    // OnDestroy is the counterpart of Awake; a behaviour that was never awoken does not get it.
    if (b->awoken_ && b->IsAlive()) Guarded([&] { b->OnDestroy(); }, [&] { return Context(b, "OnDestroy"); });
    // One of the callbacks may have destroyed this component or its whole object; the rest has
    // then been done already.
    if (!c->IsAlive()) return;
    Unregister(b);
  }
  c->life_->alive = false;
  g->transform_->MarkLayoutChanged();
  auto it = std::find_if(g->components_.begin(), g->components_.end(), [&](auto& p) { return p.get() == c; });
  if (it != g->components_.end()) {
    // Ownership moves to the graveyard instead of freeing the component now, since one of its own
    // methods may be on the call stack.
    componentGraveyard.push_back(std::move(*it));
    g->components_.erase(it);
    g->ForgetLookups();
  }
}

// Afterwards g is in no list and has no parent, while its sceneId_ is unchanged. The caller must
// place it elsewhere or hand it to the graveyard, or nothing owns it.
void Engine::Impl::DetachFromPlace(GameObject* g) {
  Transform* t = g->transform_;
  if (t->parent_) {
    t->parent_->MarkLayoutChanged();
    auto& kids = t->parent_->children_;
    kids.erase(std::remove(kids.begin(), kids.end(), t), kids.end());
    t->parent_ = nullptr;
  } else if (SceneData* s = SceneById(g->sceneId_)) {
    s->roots.erase(std::remove(s->roots.begin(), s->roots.end(), g), s->roots.end());
  }
}

void Engine::Impl::DestroyObjectNow(GameObject* g) {
  if (!g->IsAlive()) return;
  // Disable first (OnDisable runs while the tree is whole), then OnDestroy over the tree, then free.
  if (g->activeInHierarchy_) {
    bool self = g->activeSelf_;
    // Switching the object off for a moment lets RefreshActive run the normal disable cascade over
    // the tree. The object's own setting is then restored, so OnDestroy reads the value the
    // program gave it.
    g->activeSelf_ = false;
    RefreshActive(g);
    g->activeSelf_ = self;
  }
  // An OnDisable may have destroyed the object already.
  if (!g->IsAlive()) return;
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> collect = [&](GameObject* o) {
    tree.push_back(o);
    for (Transform* c : o->transform_->children_) collect(c->gameObject());
  };
  // Parents come before their children, so OnDestroy runs from the top of the tree down.
  collect(g);
  for (GameObject* o : tree) {
    std::vector<Behaviour*> bs;
    for (auto& c : o->components_)
      if (auto b = dynamic_cast<Behaviour*>(c.get())) bs.push_back(b);
    for (Behaviour* b : bs) {
      if (!b->IsAlive()) continue;
      StopHosted(b);
      // Normally the cascade above has done this and the call does nothing; it covers a behaviour
      // enabled again in the meantime.
      CallDisable(b);
      if (b->awoken_) Guarded([&] { b->OnDestroy(); }, [&] { return Context(b, "OnDestroy"); });
    }
  }
  if (!g->IsAlive()) return;  // an OnDestroy destroyed it already
  DetachFromPlace(g);
  // The tree may have changed during OnDestroy; free what hangs below g now.
  tree.clear();
  // Collected afresh: objects that OnDestroy moved out of the tree survive, and those it added
  // below g are freed with it.
  collect(g);
  for (GameObject* o : tree) {
    for (auto& c : o->components_) {
      if (auto b = dynamic_cast<Behaviour*>(c.get())) Unregister(b);
      c->life_->alive = false;
    }
    o->life_->alive = false;
    --engine.objectCount_;
    // The graveyard takes ownership; the pointers stay readable until FreeGraveyard.
    graveyard.emplace_back(o);
  }
}

void Engine::Impl::ProcessDestroys() {
  // Destroys requested by OnDestroy of this pass are handled in the same pass (bounded, in case of a cycle).
  for (int round = 0; round < 16 && !destroyQueue.empty(); ++round) {
    std::vector<DestroyRequest> queue;
    // Swapped out because DestroyNow runs callbacks that may push new requests onto destroyQueue.
    queue.swap(destroyQueue);
    std::vector<DestroyRequest> later;
    for (auto& r : queue) {
      // Tested through the life record, since the target itself may already be freed.
      if (!r.life->alive) continue;
      // A request made at time 2.0 with delay 0.5 is due at 2.5 and is put aside until the clock
      // gets there. The tolerance keeps a sum that falls just short of 2.5 from costing another
      // frame.
      if (r.due > time + kTimeEpsilon) {
        later.push_back(r);
        continue;
      }
      DestroyNow(r.target);
    }
    // Read before the waiting requests go back. Afterwards the queue could be non-empty because of
    // them alone, and the loop would use up its rounds for nothing.
    bool fresh = !destroyQueue.empty();
    for (auto& r : later) destroyQueue.push_back(r);
    if (!fresh) break;
  }
}

void Engine::Impl::FreeGraveyard() {
  // Destructors of components may release more objects; loop until calm.
  while (!graveyard.empty() || !componentGraveyard.empty()) {
    // Moved into locals first, so that a destructor adding to the graveyards fills other vectors
    // than the ones being cleared.
    auto objects = std::move(graveyard);
    auto comps = std::move(componentGraveyard);
    graveyard.clear();
    componentGraveyard.clear();
    comps.clear();
    objects.clear();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------------------------------------

void Engine::Impl::SetSceneOfTree(GameObject* g, int sceneId) {
  g->sceneId_ = sceneId;
  for (Transform* c : g->transform_->children_) SetSceneOfTree(c->gameObject(), sceneId);
}

void Engine::Impl::DestroySceneObjects(SceneData& s) {
  // An OnDestroy may make new objects, and while the scene is the active one they land in it; they must go
  // too, or they would live on outside every loaded scene (still updating, never found, never freed).
  for (int round = 0; round < 8 && !s.roots.empty(); ++round) {
    // A copy, because each destroyed root removes itself from s.roots.
    auto roots = s.roots;
    for (GameObject* g : roots) DestroyObjectNow(g);
  }
  if (!s.roots.empty())
    Log::Error("Scene '" + s.name + "': objects kept being made while it was unloaded; the last ones stay");
}

void Engine::Impl::NotifyActiveChanged(Scene previous, Scene now) {
  // Handlers may add or remove handlers, so the calls go over a copy.
  auto handlers = activeChanged;
  for (auto& [id, h] : handlers) Guarded([&] { h(previous, now); }, "in the active scene change handler");
}

// Runs a load from start to end: unload the old scenes in Single mode, create the new one, run its
// builder, wake its objects, then notify the handlers. An unknown name is logged before anything
// is unloaded, so a misspelt one leaves the current scenes as they are.
void Engine::Impl::LoadNow(const std::string& name, LoadSceneMode mode, bool startNow) {
  int index = -1;
  for (std::size_t i = 0; i < build.size(); ++i)
    if (EqualsIgnoreCase(build[i].first, name)) index = static_cast<int>(i);
  if (index < 0) {
    Log::Error("Scene '" + name + "' is not in the build and cannot be loaded");
    return;
  }
  Scene previous(activeScene);
  if (mode == LoadSceneMode::Single) {
    // By index with the size read each time, since callbacks run in this loop and a scene they
    // create makes the list grow.
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      SceneData& s = *scenes[i];
      if (!s.loaded || s.persistent) continue;
      DestroySceneObjects(s);
      s.loaded = false;
      s.roots.clear();
      auto handlers = sceneUnloaded;
      for (auto& [id, h] : handlers) Guarded([&] { h(Scene(s.id)); }, "in the scene unloaded handler");
    }
  }
  SceneData& s = NewScene(build[index].first, index);
  int sceneId = s.id;
  // The new scene is active before its builder and the Awakes run, although the change handlers
  // hear of it after them.
  if (mode == LoadSceneMode::Single) activeScene = sceneId;
  // Saved and restored because a builder may itself load a scene; the outer build then goes on in
  // its own scene.
  int outerScene = buildingScene;
  buildingScene = sceneId;
  ++building;
  if (build[index].second) Guarded(build[index].second, "in the builder of scene '" + build[index].first + "'");
  --building;
  buildingScene = outerScene;
  // A nested load leaves waking to the outermost one, so no Awake runs until every builder in
  // progress has returned.
  if (building == 0) FinishBuild();
  // Loads from AdvanceSceneOps run Start here. Boot and the synchronous loads at the end of Step
  // pass false, and Start then waits for the next frame.
  if (startNow) FlushStarts();
  Scene loaded(sceneId);
  if (mode == LoadSceneMode::Single) NotifyActiveChanged(previous, loaded);
  auto handlers = sceneLoaded;
  for (auto& [id, h] : handlers) Guarded([&] { h(loaded, mode); }, "in the scene loaded handler");
}

void Engine::Impl::UnloadNow(int sceneId) {
  SceneData* s = SceneById(sceneId);
  if (!s || !s->loaded || s->persistent) return;
  DestroySceneObjects(*s);
  s->loaded = false;
  s->roots.clear();
  auto handlers = sceneUnloaded;
  for (auto& [id, h] : handlers) Guarded([&] { h(Scene(sceneId)); }, "in the scene unloaded handler");
  // Tested after the handlers, which may have changed the active scene. The first loaded ordinary
  // scene in creation order takes over.
  if (activeScene == sceneId) {
    for (auto& other : scenes) {
      if (other->loaded && !other->persistent) {
        activeScene = other->id;
        NotifyActiveChanged(Scene(sceneId), Scene(other->id));
        break;
      }
    }
  }
}

void Engine::Impl::AdvanceSceneOps() {
  const int frames = engine.options_.asyncLoadFrames;
  for (auto& op : sceneOps) {
    // A request made in this frame starts to count in the next one, and a fully counted one does
    // not go further.
    if (frame <= op.createdFrame || op.frames >= frames) continue;
    ++op.frames;
    // With three frames the reports are 0.3, 0.6 and 0.9. An operation held back afterwards stays
    // at 0.9.
    op.op->ReportProgress(0.9f * static_cast<float>(op.frames) / static_cast<float>(frames));
  }
  // Operations finish in request order; a load held by allowSceneActivation holds the ones behind it.
  while (!sceneOps.empty()) {
    SceneOp& head = sceneOps.front();
    if (head.frames < frames) break;
    if (head.kind == SceneOp::Kind::Load && !head.op->allowSceneActivation) break;
    // Moved out and popped before it runs: the load calls program code that may queue further
    // operations, and head would not survive a change of the queue.
    SceneOp op = std::move(head);
    sceneOps.pop_front();
    if (op.kind == SceneOp::Kind::Load)
      LoadNow(op.name, op.mode, true);
    else
      UnloadNow(op.sceneId);
    // Completed last, so whoever waits on the operation finds the scene already loaded or
    // unloaded.
    op.op->Complete();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Hooks, posted jobs, cleanup
// ---------------------------------------------------------------------------------------------------------

void Engine::Impl::RunHooks(FramePhase phase) {
  // The hooks of the phase as it begins: one added meanwhile (it may sort before the running one and shift
  // the list) starts at the next frame, and no hook runs twice in a phase.
  PhaseHooks& cached = phaseHooks[static_cast<int>(phase)];
  // The hooks are filtered by phase again only when hooksVersion has changed; other frames reuse
  // the list. It keeps the sort order that AddHook maintains.
  if (cached.builtFor != hooksVersion) {
    auto list = std::make_shared<std::vector<std::shared_ptr<Hook>>>();
    for (auto& h : hooks)
      if (h->phase == phase) list->push_back(h);
    // A new list replaces the old one, which is not edited because a running phase may still be
    // walking it.
    cached.list = std::move(list);
    cached.builtFor = hooksVersion;
  }
  // Sharing ownership keeps this list alive through the loop, whatever a hook does to the cache.
  const auto due = cached.list;
  for (auto& h : *due) {
    // A hook removed by an earlier one in the same phase is skipped at once.
    if (h->removed) continue;
    Guarded(h->fn, "in a frame hook");
  }
}

void Engine::Impl::RunPosted() {
  std::vector<std::function<void()>> jobs;
  {
    // Spares the lock when nothing was posted. The acquire pairs with the release store in Post.
    if (!anyPosted.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(postMutex);
    // Jobs are taken under the lock but run outside it, so a job may call Post without blocking
    // itself; what it posts runs at the next call.
    jobs.swap(posted);
    // Cleared under the mutex that Post also holds when it sets the flag, so a job added just
    // after the swap is not overlooked.
    anyPosted.store(false, std::memory_order_relaxed);
  }
  for (auto& j : jobs) Guarded(j, "in a posted job");
}

void Engine::Impl::Cleanup() {
  // Closes the holes only when there are more than 64 and they exceed a quarter of the list. With
  // 400 slots, 100 holes stay (400 > 400 fails) and 101 are closed (404 > 400).
  if (behaviourHoles > 64 && behaviourHoles * 4 > behaviours.size()) {
    std::size_t w = 0;
    for (Behaviour* b : behaviours) {
      if (!b) continue;
      // Moves the survivors down in order, so creation order is kept. It must not happen during a
      // pass, which works with slot numbers; Step calls Cleanup after its passes.
      b->slot_ = w;
      behaviours[w++] = b;
    }
    behaviours.resize(w);
    behaviourHoles = 0;
    // The phase lists hold the old slot numbers and must be rebuilt.
    ++behaviourSlots;
  }
  // A record that finished during its own step is kept until that step has returned.
  routines.erase(std::remove_if(routines.begin(), routines.end(),
                                [](const std::shared_ptr<Record>& r) { return r->finished && !r->stepping; }),
                 routines.end());
  invokes.erase(std::remove_if(invokes.begin(), invokes.end(),
                               [](const InvokeEntry& i) { return i.cancelled || !i.life->alive; }),
                invokes.end());
  const auto kept = std::remove_if(hooks.begin(), hooks.end(), [](auto& h) { return h->removed; });
  if (kept != hooks.end()) {
    hooks.erase(kept, hooks.end());
    ++hooksVersion;
    for (auto& cached : phaseHooks) cached.list.reset();  // a removed hook's captures go now, as before
  }
  FreeGraveyard();
}

// ---------------------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------------------

void Engine::Step(double dt) {
  // The passes rely on lists that a nested frame would rebuild under them, so a callback may not
  // start another frame.
  if (inFrame_) throw std::logic_error("Engine::Step called inside a frame");
  Impl& e = *impl_;
  // A negative, NaN or infinite dt is replaced by one frame at the configured rate, 1/60 s at 60.
  // Zero is accepted and runs a frame in which no time passes.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 1.0 / options_.frameRate;
  inFrame_ = true;
  ++e.frame;
  e.realtime += dt;
  e.unscaledTime += dt;
  e.unscaledDeltaTime = dt;
  // Only the game clock is scaled: with dt 0.02 and timeScale 0.5, time moves by 0.01 while
  // realtime and unscaledTime move by 0.02.
  e.deltaTime = dt * e.timeScale;
  e.time += e.deltaTime;

  // Every started, enabled behaviour of an active object in creation order, as the behaviours stood when
  // the pass began (ones added meanwhile wait for the next pass; ones destroyed meanwhile are passed by).
  auto forEach = [&](int phase, std::uint8_t lacks, auto&& call) {
    Impl::PhaseList& list = e.phaseLists[phase];
    if (list.builtFor != e.behaviourSlots || list.stale) {
      list.slots.clear();
      for (std::size_t i = 0, n = e.behaviours.size(); i < n; ++i)
        if (e.behaviours[i] && !(e.behaviours[i]->lacks_ & lacks)) list.slots.push_back(i);
      list.builtFor = e.behaviourSlots;
      list.stale = false;
      // The awake list holds positions in the old slots, so it has to be rebuilt along with them.
      list.awakeFor = 0;
    }
    auto awake = [&](const Behaviour* b) {
      return b && !(b->lacks_ & lacks) && b->started_ && b->enabled_ && b->gameObject()->activeInHierarchy_;
    };
    if (list.awakeFor != e.wakes) {
      list.awake.clear();
      for (std::size_t k = 0, n = list.slots.size(); k < n; ++k)
        if (awake(e.behaviours[list.slots[k]])) list.awake.push_back(k);
      list.awakeFor = e.wakes;
    }
    const std::uint64_t wakes = e.wakes;
    auto visit = [&](std::size_t k) {
      const std::size_t slot = list.slots[k];
      Behaviour* b = e.behaviours[slot];
      // Tested again at the moment of the call, because an earlier call in the pass may have
      // disabled or destroyed this behaviour. The lists may therefore hold too many entries
      // without harm.
      if (!awake(b)) return;
      call(b);
      // Read again: the call may have destroyed it.
      if (e.behaviours[slot] == b && (b->lacks_ & lacks)) list.stale = true;
    };
    for (std::size_t a = 0, n = list.awake.size(); a < n; ++a) {
      const std::size_t k = list.awake[a];
      visit(k);
      if (e.wakes != wakes) {
        // A call woke others: the rest of the pass looks at every behaviour after this one, as they stand.
        for (std::size_t rest = k + 1, all = list.slots.size(); rest < all; ++rest) visit(rest);
        break;
      }
    }
  };

  // 1. Input.
  e.RunHooks(FramePhase::Input);
  // 2-3. Start, then fixed steps.
  e.FlushStarts();
  int steps = 0;
  // Runs as many fixed steps as fit into the game time passed. From zero, with steps of 0.02 and
  // frames of 1/60 s, the first frame has none (0.0167) and the second has one (0.0333).
  while (e.fixedTime + e.fixedDeltaTime <= e.time + kTimeEpsilon) {
    // Tested when one more step is due, so a frame that needs exactly the maximum drops nothing.
    if (steps == options_.maxFixedStepsPerFrame) {
      e.fixedTime = e.time;  // drop the backlog rather than fall further behind
      break;
    }
    ++steps;
    e.fixedTime += e.fixedDeltaTime;
    ++e.fixedSteps;
    e.inFixed = true;
    forEach(0, Behaviour::kLacksFixedUpdate, [&](Behaviour* b) {
      // Caught for each behaviour separately, so one failure is logged and the others still get
      // their call.
      try {
        b->FixedUpdate();
      } catch (const std::exception& x) {
        Log::Exception(x.what(), e.Context(b, "FixedUpdate"));
      } catch (...) {
        Log::Exception("unknown failure", e.Context(b, "FixedUpdate"));
      }
    });
    e.RunHooks(FramePhase::PostFixedUpdate);
    e.ResumeFixedWaits();
    e.inFixed = false;
  }
  // 4. Update.
  e.RunHooks(FramePhase::PreUpdate);
  // A second flush, for behaviours enabled by the fixed steps or the PreUpdate hooks; they get
  // Start before their first Update in this same frame.
  e.FlushStarts();
  forEach(1, Behaviour::kLacksUpdate, [&](Behaviour* b) {
    try {
      b->Update();
    } catch (const std::exception& x) {
      Log::Exception(x.what(), e.Context(b, "Update"));
    } catch (...) {
      Log::Exception("unknown failure", e.Context(b, "Update"));
    }
  });
  // 5. After update.
  e.RunHooks(FramePhase::PostUpdate);
  // 6. Routine resumptions.
  e.RunPosted();
  // Scene operations go before invokes and routines, so those already find a scene whose load
  // finished in this frame.
  e.AdvanceSceneOps();
  e.RunInvokes();
  e.ResumeRoutines();
  // 7. Late update.
  forEach(2, Behaviour::kLacksLateUpdate, [&](Behaviour* b) {
    try {
      b->LateUpdate();
    } catch (const std::exception& x) {
      Log::Exception(x.what(), e.Context(b, "LateUpdate"));
    } catch (...) {
      Log::Exception("unknown failure", e.Context(b, "LateUpdate"));
    }
  });
  e.RunHooks(FramePhase::PostLateUpdate);
  // 8. Deferred destroys, then a synchronous load asked for during the frame.
  e.ProcessDestroys();
  if (!e.pendingLoads.empty()) {
    // Taken out first, so a load requested while these run is kept for the next frame. Start is
    // not flushed here; the next frame does it.
    auto loads = std::move(e.pendingLoads);
    e.pendingLoads.clear();
    for (auto& [name, mode] : loads) e.LoadNow(name, mode, false);
  }
  // 9. Render.
  e.RunHooks(FramePhase::Render);
  // 10. End of frame.
  e.ResumeEndOfFrame();
  e.RunHooks(FramePhase::EndOfFrame);
  e.Cleanup();
  inFrame_ = false;
}

void Engine::RunFrames(int n) {
  for (int i = 0; i < n; ++i) Step();
}

void Engine::RunFor(double seconds) {
  // Counts real time, so a timeScale of zero does not make it run forever. Sixty frames of 1/60 s
  // may add up to just under 1; the tolerance prevents a 61st.
  double end = impl_->realtime + seconds - kTimeEpsilon;
  while (impl_->realtime < end) Step();
}

// ---------------------------------------------------------------------------------------------------------
// Start-up, build list, templates, hooks, application events
// ---------------------------------------------------------------------------------------------------------

void Engine::AddStartup(StartupPhase phase, std::string name, std::function<void()> fn) {
  // Just stored here. Boot runs the functions, phase by phase and in the order they were added.
  impl_->startups.push_back({phase, std::move(name), std::move(fn)});
}

void Engine::Boot() {
  Impl& e = *impl_;
  if (e.booted) {
    Log::Error("Engine::Boot called twice");
    return;
  }
  e.booted = true;
  auto run = [&](StartupPhase phase) {
    // A copy for each phase: a function added by a BeforeSceneLoad function for AfterSceneLoad
    // still runs, while one added for the phase in progress does not.
    auto list = e.startups;
    for (auto& s : list)
      if (s.phase == phase && s.fn) Guarded(s.fn, "in start-up function '" + s.name + "'");
  };
  run(StartupPhase::BeforeSceneLoad);
  e.LoadNow(e.build[0].first, LoadSceneMode::Single, false);
  run(StartupPhase::AfterSceneLoad);
}

void Engine::AddScene(std::string name, SceneBuilder builder) {
  // A known name, ignoring case, gets the new builder and keeps its place. Adding "initscene" thus
  // defines the scene Boot loads instead of appending a second entry.
  for (auto& [n, b] : impl_->build) {
    if (EqualsIgnoreCase(n, name)) {
      b = std::move(builder);
      return;
    }
  }
  impl_->build.emplace_back(std::move(name), std::move(builder));
}

std::vector<Scene> Engine::LoadedScenes() const {
  std::vector<Scene> out;
  for (auto& s : impl_->scenes)
    if (s->loaded && !s->persistent) out.push_back(Scene(s->id));
  // The persistent scene is listed last, and only while it holds objects.
  SceneData* p = impl_->SceneById(impl_->persistentScene);
  if (!p->roots.empty()) out.push_back(Scene(p->id));
  return out;
}

void Engine::RegisterTemplate(std::string_view path, Template t) { impl_->templates[FoldCase(path)] = std::move(t); }

Template Engine::LoadTemplate(std::string_view path) const {
  auto it = impl_->templates.find(FoldCase(path));
  // An unknown path gives an empty Template rather than an error.
  return it == impl_->templates.end() ? Template{} : it->second;
}

void Engine::RemoveTemplate(std::string_view path) { impl_->templates.erase(FoldCase(path)); }
void Engine::ClearTemplates() { impl_->templates.clear(); }

int Engine::AddHook(FramePhase phase, std::function<void()> fn, int order) {
  auto h = std::make_shared<Impl::Hook>();
  h->id = impl_->nextHookId++;
  h->phase = phase;
  h->order = order;
  h->fn = std::move(fn);
  auto& hooks = impl_->hooks;
  // Keeps the list sorted by order, with equal orders in the sequence they were added. Adding
  // order 5 to 0, 5, 9 puts the new hook between the 5 and the 9.
  auto pos = std::upper_bound(hooks.begin(), hooks.end(), order, [](int o, auto& x) { return o < x->order; });
  hooks.insert(pos, h);
  ++impl_->hooksVersion;
  return h->id;
}

void Engine::RemoveHook(int id) {
  // Only marked here, so a hook can remove itself while its function is running. RunHooks skips it
  // from now on and Cleanup erases it.
  for (auto& h : impl_->hooks)
    if (h->id == id) h->removed = true;
}

void Engine::Post(std::function<void()> job) {
  if (!job) return;
  // May be called from any thread; the job itself runs in the frame, after the PostUpdate hooks.
  std::lock_guard<std::mutex> lock(impl_->postMutex);
  impl_->posted.push_back(std::move(job));
  impl_->anyPosted.store(true, std::memory_order_release);
}

namespace {
template <class F>
void ForAwokenActive(Engine::Impl& e, const char* what, F&& f) {
  // The count is fixed at the start, so behaviours created by the callbacks are not visited.
  // Destroyed ones leave a null entry behind.
  for (std::size_t i = 0, n = e.behaviours.size(); i < n; ++i) {
    Behaviour* b = e.behaviours[i];
    if (!b || !b->IsAlive() || !b->gameObject()->activeInHierarchy()) continue;
    Guarded([&] { f(b); }, [&] { return e.Context(b, what); });
  }
}
}  // namespace

void Engine::SetPaused(bool paused) {
  if (paused == paused_) return;
  // Stored before the callbacks, so a repeated call with the same value from one of them returns
  // at once.
  paused_ = paused;
  ForAwokenActive(*impl_, "OnApplicationPause", [&](Behaviour* b) {
    if (b->awoken_) b->OnApplicationPause(paused);
  });
}

void Engine::SetFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  ForAwokenActive(*impl_, "OnApplicationFocus", [&](Behaviour* b) {
    if (b->awoken_) b->OnApplicationFocus(focused);
  });
}

void Engine::Quit() {
  // A second request does nothing. The behaviours are told first, then the Quit hooks run.
  if (quitRequested_) return;
  quitRequested_ = true;
  ForAwokenActive(*impl_, "OnApplicationQuit", [&](Behaviour* b) {
    if (b->awoken_) b->OnApplicationQuit();
  });
  impl_->RunHooks(FramePhase::Quit);
}

void Engine::SetRandom(std::unique_ptr<RandomSource> source) {
  // Null is ignored, so random() has a source to return from construction on.
  if (source) impl_->random = std::move(source);
}
RandomSource& Engine::random() { return *impl_->random; }
void Engine::SetClock(std::unique_ptr<ClockSource> clock) {
  if (clock) impl_->clock = std::move(clock);
}
ClockSource& Engine::clock() { return *impl_->clock; }

int Engine::RoutineCount() const {
  int n = 0;
  for (auto& r : impl_->routines)
    if (!r->finished) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------------------------------------

void Engine::VisitObjects(const std::function<bool(GameObject&)>& fn, Inactive inactive) const {
  for (Scene s : LoadedScenes()) {
    for (GameObject* root : s.GetRootGameObjects()) {
      root->VisitTree([&](GameObject& g) {
        // Everything below an inactive object is inactive too, so there is nothing to look for
        // beneath it.
        if (inactive == Inactive::Exclude && !g.activeInHierarchy()) return false;
        if (!fn(g)) return false;
        return true;
      });
    }
  }
}

namespace {
// Splits "a/b/c" into its parts (empty parts dropped, so a leading "/" is allowed).
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // "/a//b" gives "a" and "b". The loop still runs when start equals the size and ends after that,
  // because start moves one past the end.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}
}  // namespace

GameObject* Engine::FindObject(std::string_view nameOrPath, Inactive inactive) const {
  auto ok = [&](GameObject* g) { return inactive == Inactive::Include || g->activeInHierarchy(); };
  // A slash makes this a path that must begin at a root; a plain name is searched for at any
  // depth.
  if (nameOrPath.find('/') != std::string_view::npos) {
    auto parts = SplitPath(nameOrPath);
    if (parts.empty()) return nullptr;
    for (Scene s : LoadedScenes()) {
      for (GameObject* root : s.GetRootGameObjects()) {
        if (root->name() != parts[0] || !ok(root)) continue;
        Transform* t = root->transform();
        for (std::size_t i = 1; t && i < parts.size(); ++i) {
          Transform* next = nullptr;
          // Follows the first child that fits, without trying a later sibling of the same name if
          // the path breaks off below it. A failed descent goes on with the next root.
          for (Transform* c : t->children_)
            if (c->gameObject()->name() == parts[i] && ok(c->gameObject())) {
              next = c;
              break;
            }
          t = next;
        }
        if (t) return t->gameObject();
      }
    }
    return nullptr;
  }
  GameObject* found = nullptr;
  VisitObjects(
      [&](GameObject& g) {
        // Returning false does not stop VisitObjects from going on to the remaining roots, so the
        // first match has to be protected here.
        if (found) return false;
        if (g.name() == nameOrPath) found = &g;
        return !found;
      },
      inactive);
  return found;
}

}  // namespace lumo
