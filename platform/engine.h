// The engine core: objects with components in a parent/child tree, scenes, the frame loop with game and real
// time, frame routines, object templates, start-up phases, and the random source and wall clock.
//
// Sections
//   1. Value types           - Vector2, Vector3, Quaternion, Rect, Color (platform/engine/math_types.h)
//   2. Handles               - what every handle answers and what a stale one does; Object, Ref<T> (a weak
//                              handle that reads as null once its object is destroyed)
//   3. Frame routines        - Yield and the wait types, Enumerator, Routine (C++20 coroutine), RoutineHandle,
//                              CustomYield, AsyncOperation
//   4. Components            - Component, Behaviour (the lifecycle callbacks), Transform, RectTransform
//   5. Game objects          - GameObject, ParentRef, Inactive
//   6. Templates             - Template, Templates (builders of object trees by resource path)
//   7. Scenes                - Scene, SceneManager, LoadSceneMode
//   8. Time                  - Time (scaled, unscaled and real time, time scale, fixed step)
//   9. Random source, clock  - RandomSource, Random, DateTime, ClockSource, Clock
//  10. Engine                - EngineOptions, FramePhase, StartupPhase, Engine (the frame loop)
//  11. Free functions        - Destroy, DestroyImmediate, DontDestroyOnLoad, Instantiate
//
// The frame, in this fixed order (Engine::Step):
//   1. Input hooks (FramePhase::Input).
//   2. Start of components that are enabled and not yet started.
//   3. Fixed steps: 0..n per frame, as many as whole fixed steps fit into the scaled time that passed
//      (capped at EngineOptions::maxFixedStepsPerFrame; excess time is dropped). Each step: FixedUpdate of
//      every component, FramePhase::PostFixedUpdate hooks, then routines waiting for the fixed step.
//   4. FramePhase::PreUpdate hooks, Start of components not yet started, Update of every component.
//   5. FramePhase::PostUpdate hooks (the tween library runs here).
//   6. Routine resumptions: jobs posted from other threads (Engine::Post), asynchronous operations advance
//      (scene loads activate here), component-bound delayed invokes, then routines waiting for the next
//      frame, scaled or real seconds, an operation, another routine, or a custom wait.
//   7. LateUpdate of every component, then FramePhase::PostLateUpdate hooks.
//   8. Deferred destroys (Destroy calls of this frame, and delayed destroys that are due), then a
//      synchronous scene load requested during the frame.
//   9. FramePhase::Render hooks.
//  10. Routines waiting for the end of the frame, then FramePhase::EndOfFrame hooks.
// Components take their callbacks in creation order. Every callback of a frame reads the same time values.
// A failure (exception) raised by any callback, hook or routine is caught, logged as Log::Exception with the
// exception's what() text, and the frame goes on.
#pragma once

#include <array>
#include <bit>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/math_types.h"

namespace lumo {

class Engine;
class GameObject;
class Component;
class Behaviour;
class Transform;
class RectTransform;
class AsyncOperation;
class Enumerator;
class Scene;
class Template;
struct ParentRef;
GameObject* Instantiate(const Template& t, ParentRef parent);

// ---------------------------------------------------------------------------------------------------------
// 2. Handles
// ---------------------------------------------------------------------------------------------------------
//
// One vocabulary for every handle of the program: Ref<T> (objects and components), RoutineHandle (frame
// routines, section 3), Scene (section 7), Tween and Sequence (platform/tween.h) and the framework's
// PlayingSound (a started sound). A handle is a small value that names a thing without owning it, and
// carries what it needs to notice that the thing is gone (a shared life token, a generation, a record):
// it never reaches a destroyed or reused thing. On every kind, IsValid() and `explicit operator bool`
// answer the same question, "does this handle name a live thing": an object not destroyed, a routine not
// ended or stopped, a scene that is loaded, a tween not killed or completed away, a sound that has not
// stopped. A default-made handle names nothing.
//
// What a call through a stale handle (one whose thing is gone) does, per kind:
//   Ref<T>         get() answers nullptr and comparisons treat it as null; `->` and `*` throw
//                  std::logic_error (a caller that dereferences without asking has a fault, and the frame
//                  loop logs it as a failure of that callback).
//   RoutineHandle  StopCoroutine does nothing; yielding it resumes the waiter in the next routine phase.
//                  WasStarted() still tells a routine that ended from a start that failed.
//   Scene          name() and buildIndex() still answer (the engine keeps the record of every scene it
//                  made); isLoaded() is false, there are no root objects, SetActiveScene answers false,
//                  UnloadSceneAsync answers nullptr with an error line, MoveGameObjectToScene throws
//                  std::invalid_argument (an argument error).
//   Tween          setters and controls are ignored (a verbose line of the tween library says so); queries
//                  answer neutral values (not playing, 0 seconds, no id).
//   PlayingSound   getters answer neutral values (not playing, volume 1, time 0; a line in the Audio log
//                  when the handle was made on a playing sound), changes and Stop do nothing, and
//                  OnComplete / OnStop actions run on the next frame instead of being lost.

namespace detail {
// The life token shared by an object and every Ref to it. Destruction clears `alive`; the token itself
// lives as long as the last Ref, so a stale Ref reads a cleared flag instead of freed memory.
struct Life {
  bool alive = true;
};
}  // namespace detail

// Base of everything the engine creates and destroys: game objects and components.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique id of this object for the run (never reused).
  int GetInstanceID() const { return instanceId_; }
  // False once the object has been destroyed (its memory is released later, at the end of the frame).
  bool IsAlive() const { return life_->alive; }

  // Destroys `target` at the end of the update pass, or after `delay` seconds of game time.
  static void Destroy(Object* target, double delay = 0);
  // Destroys `target` now (callbacks run at once). For tests and tools; game code uses Destroy.
  static void DestroyImmediate(Object* target);
  // Keeps the object (the root of its tree) across scene changes.
  static void DontDestroyOnLoad(Object* target);

 protected:
  template <class T>
  friend class Ref;
  friend class Engine;
  std::shared_ptr<detail::Life> life_ = std::make_shared<detail::Life>();
  int instanceId_ = 0;
};

// A weak handle to a game object or component. It reads as null (operator bool false, get() nullptr) once
// the object is destroyed, however long the Ref outlives it; `->` on a destroyed object throws
// std::logic_error instead of touching freed memory. Store Refs, never raw pointers, in anything that may
// outlive the object. Copying is cheap (a shared token and a pointer).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Handle to a live object (null for nullptr).
  Ref(T* object) : ptr_(object) {
    if (object) life_ = static_cast<const Object*>(object)->life_;
  }
  // Upcast from a handle of a derived type.
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : life_(other.life_), ptr_(other.ptr_) {}

  // The object, or nullptr once it is destroyed (or for an empty handle).
  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  // True while the object lives.
  bool IsValid() const { return get() != nullptr; }
  explicit operator bool() const { return IsValid(); }
  // The object; throws std::logic_error when it is absent.
  T* operator->() const {
    T* p = get();
    if (!p) throw std::logic_error("access to a destroyed or absent object");
    return p;
  }
  T& operator*() const { return *operator->(); }
  // Handle of the same object as another type (null when it is not one).
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }
  // Forgets the object.
  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }
  // Two handles are equal when they name the same live object or are both absent.
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<detail::Life> life_;
  T* ptr_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Frame routines
// ---------------------------------------------------------------------------------------------------------
//
// Ownership and resumption. A routine is an Enumerator: something with a step (MoveNext) that either ends
// (returns false) or says, through Current(), what it waits for before its next step. Routines are run by
// the engine's runner on a host Behaviour (Behaviour::StartCoroutine). The runner owns the routine from then
// on; the caller keeps a RoutineHandle, which only observes and can stop it. A routine ends when its last
// step returns, when it fails (the exception is logged and the routine dropped), when it is stopped by
// handle or by StopAllCoroutines, when its host is destroyed, or when its host's object is deactivated.
// Disabling the host component does not stop it. A stopped routine is never stepped again; its frames are
// released once no step of it is running.
//
// The first step runs inside StartCoroutine. Yielding a nested Enumerator (or co_awaiting a Routine) runs
// the child's first step at once; the parent resumes in the same frame, right after the child's last step.
// Yielding a RoutineHandle waits for that routine to end; the waiter resumes right when it ends.
// Other waits resume in the routine phase (or at the fixed step / end of frame for those waits) of a later
// frame than the one in which they were yielded, except end-of-frame waits, which resume at the end of the
// same frame. Scaled waits count game time (they freeze at time scale 0); real-time waits do not.
//
// Framework code may advance an Enumerator itself (MoveNext, inspect Current, flatten nested ones, catch a
// failure per level); Routine::MoveNext rethrows a failure of the coroutine body for exactly that use.

// Wait until the next frame (also what `co_await nullptr` means).
struct NextFrame {};
// Wait for this many seconds of scaled game time (from the moment it is yielded).
struct WaitForSeconds {
  double seconds = 0;
};
// Wait for this many seconds of real time, regardless of the time scale.
struct WaitForSecondsRealtime {
  double seconds = 0;
};
// Wait for the end of the current frame (after rendering).
struct WaitForEndOfFrame {};
// Wait for the next fixed step.
struct WaitForFixedUpdate {};

// Observer of a routine started on the runner. Empty when the start failed. Copyable.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  // True while the routine has not ended or been stopped: the handle names a live routine.
  bool IsRunning() const;
  bool IsValid() const { return IsRunning(); }
  explicit operator bool() const { return IsRunning(); }
  // True for a handle of a routine that was started, whether or not it has ended since (false for an
  // empty handle, whose start failed).
  bool WasStarted() const { return record_ != nullptr; }
  bool operator==(const RoutineHandle& o) const { return record_ == o.record_; }

 private:
  friend class Engine;
  friend class Behaviour;
  struct Record;
  explicit RoutineHandle(std::shared_ptr<Record> r) : record_(std::move(r)) {}
  std::shared_ptr<Record> record_;
};

// What a routine waits for before its next step: a small value.
class Yield {
 public:
  using Value = std::variant<NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame, WaitForFixedUpdate,
                             std::shared_ptr<AsyncOperation>, std::shared_ptr<Enumerator>, RoutineHandle>;

  Yield() = default;
  Yield(std::nullptr_t) {}
  Yield(NextFrame v) : value_(v) {}
  Yield(WaitForSeconds v) : value_(v) {}
  Yield(WaitForSecondsRealtime v) : value_(v) {}
  Yield(WaitForEndOfFrame v) : value_(v) {}
  Yield(WaitForFixedUpdate v) : value_(v) {}
  Yield(RoutineHandle v) : value_(std::move(v)) {}
  // An operation (wait until done) or a nested Enumerator (run it, resume when it ends). A null pointer
  // reads as the next frame.
  template <class T>
  requires(std::is_base_of_v<AsyncOperation, T> || std::is_base_of_v<Enumerator, T>) Yield(std::shared_ptr<T> p) {
    if (!p) return;
    if constexpr (std::is_base_of_v<AsyncOperation, T>)
      value_ = std::shared_ptr<AsyncOperation>(std::move(p));
    else
      value_ = std::shared_ptr<Enumerator>(std::move(p));
  }

  // True when the value is of kind T (one of the Value alternatives).
  template <class T>
  bool Is() const {
    return std::holds_alternative<T>(value_);
  }
  // The value of kind T, or nullptr when it is another kind.
  template <class T>
  const T* Get() const {
    return std::get_if<T>(&value_);
  }
  // The nested Enumerator, or nullptr.
  Enumerator* Nested() const {
    auto p = std::get_if<std::shared_ptr<Enumerator>>(&value_);
    return p ? p->get() : nullptr;
  }
  const Value& value() const { return value_; }

 private:
  Value value_;
};

// A stepwise routine. Framework code derives its own (with a real Reset); Routine is the coroutine form.
class Enumerator {
 public:
  virtual ~Enumerator() = default;
  // Runs the next step. False when the routine has ended (Current is then meaningless).
  virtual bool MoveNext() = 0;
  // What the last step waits for.
  virtual const Yield& Current() const = 0;
  // Starts the routine over. The default throws std::logic_error (not every routine can restart).
  virtual void Reset();
};

// A wait object asked once per frame whether to keep waiting (true) or let the waiting routine go on.
// As an Enumerator, each step asks keepWaiting() and yields the next frame while it is true.
class CustomYield : public Enumerator {
 public:
  // True while the routine that yields this must keep waiting.
  virtual bool keepWaiting() = 0;
  bool MoveNext() override { return keepWaiting(); }
  const Yield& Current() const override { return current_; }
  // Restarts the wait; the default does nothing.
  void Reset() override {}

 private:
  Yield current_;
};

// Waits until `condition` returns true (asked once per frame; at once when yielded).
std::shared_ptr<CustomYield> WaitUntil(std::function<bool()> condition);
// Waits while `condition` returns true.
std::shared_ptr<CustomYield> WaitWhile(std::function<bool()> condition);

// A C++20 coroutine that is an Enumerator. Write `Routine Walk() { co_await WaitForSeconds{1}; ... }`.
// `co_await` (or `co_yield`) of any Yield value suspends the body and makes it Current; `co_await` of
// another Routine runs it as a nested routine. A failure thrown in the body ends it and propagates out of
// MoveNext. Reset throws std::logic_error: a coroutine cannot restart.
// Lifetime: the body keeps only its parameters and locals; a lambda's captures are NOT kept, so pass data as
// parameters (a member function coroutine keeps `this`, which is safe because the routine dies with its host).
class Routine final : public Enumerator {
 public:
  struct promise_type {
    Yield current;
    std::exception_ptr failure;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
    template <class Y>
    requires std::is_constructible_v<Yield, Y> std::suspend_always await_transform(Y&& y) {
      current = Yield(std::forward<Y>(y));
      return {};
    }
    std::suspend_always await_transform(Routine&& child) {
      current = Yield(std::make_shared<Routine>(std::move(child)));
      return {};
    }
    template <class Y>
    requires std::is_constructible_v<Yield, Y> std::suspend_always yield_value(Y&& y) {
      current = Yield(std::forward<Y>(y));
      return {};
    }
    std::suspend_always yield_value(Routine&& child) { return await_transform(std::move(child)); }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept;
  ~Routine() override;

  bool MoveNext() override;
  const Yield& Current() const override;
  // Throws std::logic_error.
  void Reset() override;
  // True when the body has run to its end (or failed), or for an empty Routine.
  bool Done() const { return !handle_ || handle_.done(); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// An operation that finishes over frames (scene loads and unloads, resource requests). The party that runs
// it reports progress and completes it; routines can yield it to wait until it is done.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  // Progress in [0, 1]. Scene loads hold at 0.9 while allowSceneActivation is false.
  float progress() const { return progress_; }
  // True once the operation has finished.
  bool isDone() const { return done_; }
  // Scene loads: when false the load stops at progress 0.9 without finishing until it is set again.
  bool allowSceneActivation = true;
  // Order hint kept for callers; operations of the engine finish in request order.
  int priority = 0;

  // Adds a completion handler, called once when the operation finishes (at once if it already has).
  // A failure of a handler is logged; the others still run.
  void OnCompleted(std::function<void(AsyncOperation&)> handler);

  // For the party that runs the operation: sets the progress (clamped to [0, 1]).
  void ReportProgress(float p);
  // For the party that runs the operation: marks it done (progress 1) and calls the completion handlers.
  void Complete();

 private:
  float progress_ = 0;
  bool done_ = false;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

// ---------------------------------------------------------------------------------------------------------
// 4. Components
// ---------------------------------------------------------------------------------------------------------

// Whether lookups include inactive objects (and disabled components' objects).
enum class Inactive { Exclude, Include };

namespace detail {
// A type's identity for component lookups: a small number handed out the first time the type is asked for.
int NextTypeIndex();
template <class T>
int TypeIndex() {
  static const int index = NextTypeIndex();
  return index;
}

// What one concrete component type is, by type index: "is it a T" is answered by a dynamic_cast the first
// time it is asked for that type and read from this table afterwards, so lookups by type read one byte per
// component (derived types keep working: the table holds every base that was asked for).
struct ComponentType {
  static constexpr int kInPlace = 512;  // type indices answered in place; later ones in `more`
  std::int8_t answers[kInPlace];        // 1: it is one, 0: it is not, -1: not asked yet
  std::vector<std::int8_t> more;

  ComponentType() {
    for (std::int8_t& a : answers) a = -1;
  }
  int Find(int index) const {
    if (index < kInPlace) return answers[index];
    const auto at = static_cast<std::size_t>(index - kInPlace);
    return at < more.size() ? more[at] : -1;
  }
  void Add(int index, bool is) {
    if (index < kInPlace) {
      answers[index] = is ? 1 : 0;
      return;
    }
    const auto at = static_cast<std::size_t>(index - kInPlace);
    if (more.size() <= at) more.resize(at + 1, -1);
    more[at] = is ? 1 : 0;
  }
};
// The table of a concrete type (made on first use; lives for the program).
ComponentType* ComponentTypeOf(const std::type_info& type);
}  // namespace detail

// Something attached to a game object. Other kinds (render, UI, audio) define their own components; the
// engine calls lifecycle callbacks only on Behaviours.
class Component : public Object {
 public:
  // The object this component is attached to.
  GameObject* gameObject() const { return gameObject_; }
  // The object's transform.
  Transform* transform() const;
  // The object's name.
  const std::string& name() const;
  // Type name for tools (the driver's find/tree commands); defaults to the demangled C++ class name
  // without namespace. Override for a stable name.
  virtual std::string_view TypeName() const;

  // Shortcuts to the same lookups on the object.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(Inactive inactive = Inactive::Exclude) const;
  template <class T>
  T* GetComponentInParent(Inactive inactive = Inactive::Exclude) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(Inactive inactive = Inactive::Exclude) const;

  // This component as a T, or nullptr when it is none (the type table above, no string compares).
  template <class T>
  T* As() {
    using U = std::remove_cv_t<T>;
    return AsIndexed<U>(detail::TypeIndex<U>());
  }
  // The same with U's type index already at hand (a lookup over several components asks for it once).
  template <class U>
  U* AsIndexed(int key) {
    if (!type_) type_ = detail::ComponentTypeOf(typeid(*this));
    const int known = type_->Find(key);
    if (known == 0) return nullptr;
    if (known < 0) {
      U* p = dynamic_cast<U*>(this);
      type_->Add(key, p != nullptr);
      return p;
    }
    if constexpr (requires(Component * c) { static_cast<U*>(c); })
      return static_cast<U*>(this);
    else
      return dynamic_cast<U*>(this);  // an interface beside the component: only when it is one
  }

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  detail::ComponentType* type_ = nullptr;  // set on the first lookup, when the object is complete
};

// A component with an `enabled` flag and the lifecycle callbacks. Script components derive from it.
//
// Lifecycle, per component:
//   Awake      once, when the object is (or first becomes) active in the hierarchy; for an object built by a
//              scene or template, after the whole tree is built.
//   OnEnable   each time it becomes enabled and active in the hierarchy (right after Awake the first time).
//   Start      once, before its first FixedUpdate/Update, only while enabled and active.
//   FixedUpdate, Update, LateUpdate   each frame while enabled and active, after Start.
//   OnDisable  each time it stops being enabled and active (also before OnDestroy).
//   OnDestroy  once, when destroyed, if Awake ran.
// OnApplicationPause/Focus/Quit go to every awoken Behaviour of an active object.
class Behaviour : public Component {
 public:
  ~Behaviour() override;

  // The enabled flag; gates update, start and OnEnable/OnDisable.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Starts a routine hosted here; its first step runs inside this call. Returns an empty handle (and logs an
  // error) when the object is inactive.
  RoutineHandle StartCoroutine(Routine routine);
  RoutineHandle StartCoroutine(std::shared_ptr<Enumerator> routine);
  // Stops one routine of this host (nothing for an empty or ended handle).
  void StopCoroutine(const RoutineHandle& handle);
  // Stops every routine hosted here.
  void StopAllCoroutines();

  // Calls `fn` after `delay` seconds of game time (at a later frame's routine phase), while this lives.
  void Invoke(std::function<void()> fn, double delay);
  // Calls `fn` after `delay`, then every `rate` seconds of game time, until cancelled or destroyed.
  // Throws std::invalid_argument for a rate that is not positive.
  void InvokeRepeating(std::function<void()> fn, double delay, double rate);
  // Cancels every pending invoke of this component.
  void CancelInvoke();
  // True when an invoke of this component is pending.
  bool IsInvoking() const;

  // Lifecycle callbacks (see above). The defaults do nothing.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The empty Update, FixedUpdate and LateUpdate mark the behaviour as having none, so later frames pass it
  // by without a call; an override does not call these (they do nothing anyway).
  virtual void Update() { lacks_ |= kLacksUpdate; }
  virtual void FixedUpdate() { lacks_ |= kLacksFixedUpdate; }
  virtual void LateUpdate() { lacks_ |= kLacksLateUpdate; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationFocus(bool focused) { (void)focused; }
  virtual void OnApplicationQuit() {}
  // Pointer messages of a 2D collider on this object (platform/touch.h), to every enabled Behaviour of the
  // pressed object: the press over its collider, each later frame while the pointer stays down (also off
  // the box), the release wherever it happens. None once the object is destroyed or inactive.
  virtual void OnMouseDown() {}
  virtual void OnMouseDrag() {}
  virtual void OnMouseUp() {}

 private:
  friend class Engine;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool pendingStart_ = false;
  static constexpr std::uint8_t kLacksUpdate = 1, kLacksFixedUpdate = 2, kLacksLateUpdate = 4;
  std::uint8_t lacks_ = 0;  // the per-frame callbacks it does not override
  std::size_t slot_ = 0;    // index in the engine's update list
};

// Whether SetParent keeps the world placement (adjusting local values) or the local values.
enum class ParentMode { KeepWorld, KeepLocal };

// Position, rotation and scale of an object, and its place in the tree. Every object has exactly one (a
// RectTransform for UI objects).
class Transform : public Component {
 public:
  // Local placement (relative to the parent).
  Vector3 localPosition() const;
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    if (!SameBits(s.x, localScale_.x) || !SameBits(s.y, localScale_.y) || !SameBits(s.z, localScale_.z))
      MarkLayoutChanged();
    localScale_ = s;
  }
  // localRotation = localRotation * q.
  void MultiplyLocalRotation(Quaternion q) { localRotation_ = localRotation_ * q; }
  // Rotates by Euler angles in local space.
  void Rotate(Vector3 euler) { MultiplyLocalRotation(Quaternion::Euler(euler)); }

  // World placement.
  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  // World scale as the product of the local scales up the tree.
  Vector3 lossyScale() const;
  // Local point to world, and back.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // The tree.
  Transform* parent() const { return parent_; }
  // Moves under `parent` (nullptr: to the scene root) as the last child. With KeepWorld the world placement
  // stays and the local values change. Refuses (throws std::invalid_argument) to make a cycle.
  void SetParent(Transform* parent, ParentMode mode = ParentMode::KeepWorld);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  // Child by index; throws std::out_of_range.
  Transform* GetChild(int index) const;
  // Direct child by name, or by path "a/b/c" of direct children; nullptr when missing.
  Transform* Find(std::string_view nameOrPath) const;
  // First descendant (depth-first, pre-order, any depth) with this name; nullptr when missing.
  Transform* FindDescendant(std::string_view name) const;
  // Index among the siblings (among the scene's roots for a root).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // True when this is `other` or below it.
  bool IsChildOf(const Transform* other) const;
  // The children in order (a copy: safe to iterate while the tree changes).
  std::vector<Transform*> children() const { return children_; }

  // True for a RectTransform.
  bool isRect() const { return isRect_; }

  // Layout bookkeeping of the UI kind. A change that can move a rectangle a layout reads (placement, scale,
  // the tree, the active and enabled flags, components) stamps this transform and its ancestors with the
  // current layout generation, stopping at one already stamped in it, so a canvas tells at a glance whether
  // anything under it changed since it was last laid out.
  void MarkLayoutChanged() { StampLayout(this); }
  std::uint64_t layoutStamp() const { return layoutStamp_; }
  static std::uint64_t layoutGeneration() { return layoutGeneration_; }
  // Starts a new generation (the UI kind, around its layout passes); answers it.
  static std::uint64_t NextLayoutGeneration() { return ++layoutGeneration_; }

 protected:
  Transform() = default;
  bool isRect_ = false;
  Vector3 localPosition_{};  // for a RectTransform only z is used; x, y come from the anchored data
  // Exact comparison for the change marks: -0 and 0 print differently, so only equal bits are no change.
  static bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
  static bool SameBits(Vector2 a, Vector2 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y); }
  // Stamps `from` and its ancestors up to the first already stamped in this generation (whose ancestors
  // are stamped too).
  static void StampLayout(Transform* from) {
    for (Transform* t = from; t && t->layoutStamp_ != layoutGeneration_; t = t->parent_)
      t->layoutStamp_ = layoutGeneration_;
  }

 private:
  friend class GameObject;
  friend class Engine;
  friend class RectTransform;
  Quaternion localRotation_{};
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t layoutStamp_ = 0;
  static inline std::uint64_t layoutGeneration_ = 1;
};

// Rectangle layout of a UI object. The rectangle is placed relative to the parent's rectangle: the anchors
// (fractions of the parent's rectangle) span a region, sizeDelta adds to its size, the pivot is the point of
// the rectangle that sits at anchoredPosition from the anchors' reference point. With no RectTransform
// parent, the parent rectangle is empty at the parent's origin (the UI kind sizes its canvases' roots).
// localPosition of a RectTransform is derived: anchoredPosition is what stays fixed when the parent
// rectangle changes. An object gets one through GameObject::CreateUI or AddRectTransform.
class RectTransform final : public Transform {
 public:
  RectTransform() { isRect_ = true; }

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v) {
    if (!SameBits(v, anchorMin_)) MarkLayoutChanged();
    anchorMin_ = v;
  }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v) {
    if (!SameBits(v, anchorMax_)) MarkLayoutChanged();
    anchorMax_ = v;
  }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v) {
    if (!SameBits(v, pivot_)) MarkLayoutChanged();
    pivot_ = v;
  }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v) {
    if (!SameBits(v, anchoredPosition_)) MarkLayoutChanged();
    anchoredPosition_ = v;
  }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v) {
    if (!SameBits(v, sizeDelta_)) MarkLayoutChanged();
    sizeDelta_ = v;
  }
  // Lower-left and upper-right corner offsets from the anchors.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);
  // Axis for SetSizeWithCurrentAnchors.
  enum class Axis { Horizontal, Vertical };
  // Makes the rectangle this size along `axis`, keeping anchors and pivot.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local space (relative to the pivot).
  Rect rect() const;
  // The four corners in world space: lower-left, upper-left, upper-right, lower-right.
  void GetWorldCorners(Vector3 out[4]) const;
  // The parent's rectangle in its local space (empty at the origin when the parent is no RectTransform).
  Rect parentRect() const;

 private:
  friend class Transform;
  // Local x, y of the pivot derived from the anchored data.
  Vector2 DerivedLocalXY() const;
  void SetFromLocalXY(Vector2 xy);
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
};

// ---------------------------------------------------------------------------------------------------------
// 5. Game objects
// ---------------------------------------------------------------------------------------------------------

// Where a new object goes: under a transform, under an object, or (nullptr) at the root of the scene being
// built, else of the active scene.
struct ParentRef {
  Transform* transform = nullptr;
  ParentRef(std::nullptr_t) {}
  ParentRef(Transform* t) : transform(t) {}
  ParentRef(GameObject* g);
  ParentRef(Component* c) : transform(c ? c->transform() : nullptr) {}
};

// A named object in a scene with a transform and components. Created with Create/CreateUI or Instantiate;
// owned by the engine; destroyed with Destroy. Requires a live Engine (throws std::logic_error without).
class GameObject final : public Object {
 public:
  // A new active object with a plain Transform, under `parent` (keeping local placement zero).
  static GameObject* Create(std::string name, ParentRef parent = nullptr);
  // A new active UI object with a RectTransform.
  static GameObject* CreateUI(std::string name, ParentRef parent = nullptr);
  // First active object with this name (or path "Root/Child/Child") in the loaded scenes; nullptr if none.
  static GameObject* Find(std::string_view nameOrPath);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  Transform* transform() const { return transform_; }
  // The RectTransform, or nullptr for a plain object.
  RectTransform* rectTransform() const {
    return transform_ && transform_->isRect() ? static_cast<RectTransform*>(transform_) : nullptr;
  }
  // Replaces the plain Transform by a RectTransform (keeping placement and tree); returns it.
  RectTransform* AddRectTransform();

  // Own active flag, and whether the object and all its ancestors are active.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Changes the own flag; the awake/enable or disable cascade runs over the subtree whose state changes.
  void SetActive(bool active);

  // The scene the object is in.
  Scene scene() const;

  // Adds a component, constructed from `args`. Awake and OnEnable run at once when the object is active
  // (after building when inside a scene or template build).
  template <class T, class... Args>
  requires std::is_base_of_v<Component, T> T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* p = c.get();
    Attach(std::move(c));
    return p;
  }
  // First component of type T (exact or derived) on this object, or nullptr.
  template <class T>
  T* GetComponent() const {
    using U = std::remove_cv_t<T>;
    const int key = detail::TypeIndex<U>();
    // The last answers are kept (until the components change): a lookup asked every frame costs one read.
    Lookup& memo = lookups_[static_cast<std::size_t>(key) % lookups_.size()];
    if (memo.key == key && (!memo.owner || memo.owner->IsAlive())) return static_cast<U*>(memo.found);
    U* found = nullptr;
    Component* owner = nullptr;
    for (auto& c : components_)
      if (U* p = c->template AsIndexed<U>(key); p && c->IsAlive()) {
        found = p;
        owner = c.get();
        break;
      }
    memo = Lookup{key, owner, found};
    return found;
  }
  // Every component of type T on this object.
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto p = c->template As<T>(); p && c->IsAlive()) out.push_back(p);
    return out;
  }
  // First T on this object or its descendants (depth-first, pre-order); inactive objects only with Include.
  template <class T>
  T* GetComponentInChildren(Inactive inactive = Inactive::Exclude) const;
  // Every T on this object and its descendants, in tree order.
  template <class T>
  std::vector<T*> GetComponentsInChildren(Inactive inactive = Inactive::Exclude) const;
  // First T on this object or its ancestors (nearest first); inactive objects only with Include.
  template <class T>
  T* GetComponentInParent(Inactive inactive = Inactive::Exclude) const;
  // Every component, in the order added (the transform first).
  std::vector<Component*> GetAllComponents() const;

  // Visits this object and its descendants in tree order (pre-order); return false from `fn` to skip
  // the children of that object.
  void VisitTree(const std::function<bool(GameObject&)>& fn);

 private:
  friend class Engine;
  friend class Transform;
  friend class Behaviour;
  friend GameObject* Instantiate(const Template&, ParentRef);
  GameObject() = default;
  void Attach(std::unique_ptr<Component> c);
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  // GetComponent's last answers by type index; `owner` is the component found (nullptr: none was).
  struct Lookup {
    int key = -1;
    Component* owner = nullptr;
    void* found = nullptr;
  };
  mutable std::array<Lookup, 4> lookups_{};
  void ForgetLookups() { lookups_.fill(Lookup{}); }
  int sceneId_ = 0;
  bool constructing_ = false;  // built by a scene or template builder that has not returned yet
};

// ---------------------------------------------------------------------------------------------------------
// 6. Templates
// ---------------------------------------------------------------------------------------------------------

// Builds the content of an instance: it receives the new root object (already named and placed) and adds
// components and children. Callbacks (Awake, OnEnable) of the built tree run after it returns.
using TemplateBuilder = std::function<void(GameObject& root)>;

// An object template: the C++ form of a prefab. A value; an empty Template (no builder) is "none".
class Template {
 public:
  Template() = default;
  // A template named `name`; `active` is the root's own active flag in every instance.
  Template(std::string name, TemplateBuilder build, bool active = true)
      : name_(std::move(name)), build_(std::move(build)), active_(active) {}

  // The template's name (instances are called the same).
  const std::string& name() const { return name_; }
  // Whether instances start active.
  bool active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  explicit operator bool() const { return static_cast<bool>(build_); }
  const TemplateBuilder& builder() const { return build_; }

 private:
  std::string name_;
  TemplateBuilder build_;
  bool active_ = true;
};

// The registry of resource templates by path (case-insensitive, ASCII folding) of the current engine.
class Templates {
 public:
  // Adds or replaces the template at `path`.
  static void Register(std::string_view path, Template t);
  // The template at `path`; an empty Template (none) when there is none.
  static Template Load(std::string_view path);
  static bool Has(std::string_view path);
  // Removes one template (tests use this to make a resource missing).
  static void Remove(std::string_view path);
  // Removes all.
  static void Clear();
};

// Makes an instance of `t`: a new object tree under `parent` (nullptr: scene root) keeping the builder's
// local placement. An inactive template gives an inactive instance. Returns nullptr (and logs an error) for
// an empty template. A failure inside the builder is logged; the partial instance stays.
GameObject* Instantiate(const Template& t, ParentRef parent = nullptr);

// ---------------------------------------------------------------------------------------------------------
// 7. Scenes
// ---------------------------------------------------------------------------------------------------------

// Builds a scene's objects. Objects created inside it (GameObject::Create with no parent, Instantiate)
// go to the scene being built. Callbacks run after it returns.
using SceneBuilder = std::function<void()>;

// A small value handle to a scene of the current engine. Default: invalid.
class Scene {
 public:
  Scene() = default;
  // True while the scene is loaded (see the handles section for what a handle of an unloaded one does).
  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }
  // The scene's name ("" for an invalid handle).
  std::string name() const;
  // Index in the build list, or -1 (created scenes, the persistent scene).
  int buildIndex() const;
  bool isLoaded() const;
  // The root objects in order (empty when not loaded).
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const;
  int handle() const { return id_; }
  bool operator==(const Scene& o) const = default;

 private:
  friend class Engine;
  friend class SceneManager;
  friend class GameObject;
  explicit Scene(int id) : id_(id) {}
  int id_ = 0;
};

// How a scene load treats the loaded scenes.
enum class LoadSceneMode { Single, Additive };

// Static facade over the current engine's scenes. The build list maps names to indices; "InitScene" is 0.
class SceneManager {
 public:
  static Scene GetActiveScene();
  // Makes a loaded scene active (notifies the change); false when it is not loaded.
  static bool SetActiveScene(Scene scene);
  // Loaded scene by name (ASCII case-insensitive) or invalid.
  static Scene GetSceneByName(std::string_view name);
  // Loaded scene by build index or invalid.
  static Scene GetSceneByBuildIndex(int index);
  // Loaded scene by position, 0..sceneCount()-1 (the persistent scene is not counted).
  static Scene GetSceneAt(int index);
  static int sceneCount();
  // The build list.
  static int sceneCountInBuildSettings();
  static int BuildIndexOf(std::string_view name);       // -1 when not in the build
  static std::string SceneNameOfBuildIndex(int index);  // "" when out of range
  // True when a scene of this name is in the build.
  static bool CanLoad(std::string_view name);

  // Loads now when called outside a frame; during a frame, at the end of its update pass (step 8).
  // Logs an error and does nothing for a name not in the build.
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  // Starts an asynchronous load; nullptr (and an error log) for a name not in the build. It takes at least
  // one frame; progress rises over frames to 0.9, holds there while allowSceneActivation is false, then the
  // scene activates (Single: every non-persistent object is destroyed, the new scene's objects are built,
  // awoken, enabled and started, it becomes active and the change is notified) and the operation is done.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                        LoadSceneMode mode = LoadSceneMode::Single);
  // Unloads a loaded scene over frames; nullptr when it is not loaded or it is the only loaded scene.
  // Unloading the active scene makes the first other loaded scene active.
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);
  // A new empty loaded scene (not active). Throws std::invalid_argument when one of that name is loaded.
  static Scene CreateScene(std::string_view name);
  // Moves a root object (with its tree) to a loaded scene.
  static void MoveGameObjectToScene(GameObject* object, Scene scene);

  // Active scene changed: (previous, new). Returns an id for the matching unsubscribe.
  static int SubscribeActiveSceneChanged(std::function<void(Scene, Scene)> handler);
  static void UnsubscribeActiveSceneChanged(int id);
  // A scene finished loading: (scene, mode).
  static int SubscribeSceneLoaded(std::function<void(Scene, LoadSceneMode)> handler);
  static void UnsubscribeSceneLoaded(int id);
  // A scene was unloaded.
  static int SubscribeSceneUnloaded(std::function<void(Scene)> handler);
  static void UnsubscribeSceneUnloaded(int id);
};

// ---------------------------------------------------------------------------------------------------------
// 8. Time
// ---------------------------------------------------------------------------------------------------------

// Static facade over the current engine's clocks, in double seconds. Values change only between frames
// (and during fixed steps, where deltaTime reads the fixed step and time the fixed time).
class Time {
 public:
  // Scaled duration of this frame (the fixed step during FixedUpdate).
  static double deltaTime();
  // Real duration of this frame.
  static double unscaledDeltaTime();
  // Scaled game time since start.
  static double time();
  // Unscaled game time since start.
  static double unscaledTime();
  // Real time since the engine started.
  static double realtimeSinceStartup();
  // Scaled time since the active scene was loaded.
  static double timeSinceLevelLoad();
  // Game time multiplier; 0 freezes scaled time, scaled waits and fixed steps.
  static double timeScale();
  // Throws std::invalid_argument for a negative or non-finite value.
  static void SetTimeScale(double scale);
  // The fixed step (default 0.02 s); throws std::invalid_argument when not positive.
  static double fixedDeltaTime();
  static void SetFixedDeltaTime(double step);
  // Scaled time of the last fixed step.
  static double fixedTime();
  // Frames begun since start (1 during the first frame).
  static long long frameCount();
  // True inside FixedUpdate and the fixed-step waits.
  static bool inFixedTimeStep();
};

// ---------------------------------------------------------------------------------------------------------
// 9. Random source, clock
// ---------------------------------------------------------------------------------------------------------

// A source of random 64-bit draws. The engine's default is seeded (EngineOptions::seed); tests may inject
// their own through Engine::SetRandom.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual std::uint64_t Next() = 0;
};

// The seeded default: xoshiro256** seeded by splitmix64, the same sequence on every platform.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed);
  std::uint64_t Next() override;

 private:
  std::uint64_t s_[4] = {};
};

// Static facade over the current engine's random source. Draws map raw bits to ranges without library
// distributions, so a seed gives the same values everywhere.
class Random {
 public:
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // Float in [min, max] (both inclusive).
  static float Range(float min, float max);
  // Float in [0, 1] (both inclusive).
  static float value();
  // A random (version 4 form) GUID: 8-4-4-4-12 lowercase hex digits.
  static std::string Guid();
  // Replaces the source by a SeededRandom with this seed.
  static void InitState(std::uint64_t seed);
};

// A calendar time. `offsetSeconds` is the offset from UTC it is expressed in (0 for UTC).
struct DateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int offsetSeconds = 0;
  // Seconds since 1970-01-01 UTC of this moment.
  double unixSeconds = 0;

  // The moment `unix` expressed with the given offset.
  static DateTime FromUnixSeconds(double unix, int offsetSeconds = 0);
  // "YYYY-MM-DDTHH:MM:SS" (local form without offset).
  std::string ToIsoString() const;
};

// A source of wall-clock time.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Seconds since 1970-01-01 UTC.
  virtual double UtcNowSeconds() = 0;
  // Offset of local time from UTC in seconds.
  virtual int LocalOffsetSeconds() = 0;
};

// The system's clock and time zone (the default).
class SystemClock final : public ClockSource {
 public:
  double UtcNowSeconds() override;
  int LocalOffsetSeconds() override;
};

// A deterministic clock for headless runs and tests: starts at `startUnix` and advances with the engine's
// real time (realtimeSinceStartup); Advance moves it further.
class SimulatedClock final : public ClockSource {
 public:
  explicit SimulatedClock(double startUnix, int offsetSeconds = 0) : start_(startUnix), offset_(offsetSeconds) {}
  double UtcNowSeconds() override;
  int LocalOffsetSeconds() override { return offset_; }
  void Advance(double seconds) { start_ += seconds; }

 private:
  double start_;
  int offset_;
};

// Static facade over the current engine's clock.
class Clock {
 public:
  static DateTime Now();
  static DateTime UtcNow();
};

// ---------------------------------------------------------------------------------------------------------
// 10. Engine
// ---------------------------------------------------------------------------------------------------------

// Settings of an engine instance. Headless defaults.
struct EngineOptions {
  double frameRate = 60;          // frames per second of Step() without an argument
  double fixedDeltaTime = 0.02;   // seconds per fixed step
  int maxFixedStepsPerFrame = 8;  // cap; time beyond it is dropped
  int asyncLoadFrames = 3;        // frames an asynchronous scene operation takes to reach 0.9
  std::uint64_t seed = 0;         // seed of the default random source
};

// Places in the frame where other kinds plug in (see the frame order at the top).
enum class FramePhase { Input, PostFixedUpdate, PreUpdate, PostUpdate, PostLateUpdate, Render, EndOfFrame, Quit };

// Start-up phases of Engine::Boot.
enum class StartupPhase {
  BeforeSceneLoad,  // before the first scene's objects are created
  AfterSceneLoad,   // after they are created and enabled, before the first update
};

// One engine instance: owns every object, scene, routine and hook. Tests make one per test (`Engine
// engine;`); the newest live instance is Engine::Current(), which the static facades use. Headless and
// simulated: Step(dt) runs one frame, advancing real time by dt.
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  // Destroys every object (OnDisable/OnDestroy run) and stops every routine.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current engine, or nullptr.
  static Engine* Current();
  // The current engine; throws std::logic_error when there is none.
  static Engine& Require();

  const EngineOptions& options() const { return options_; }

  // Frame loop.
  // Runs one frame of `dt` real seconds (default 1 / frameRate).
  void Step(double dt = -1);
  // Runs n frames of the default length.
  void RunFrames(int n);
  // Runs frames of the default length until `seconds` of real time have passed.
  void RunFor(double seconds);
  // True while Step runs.
  bool InFrame() const { return inFrame_; }

  // Start-up.
  // Registers a start-up function; `name` is used in the log when it fails.
  void AddStartup(StartupPhase phase, std::string name, std::function<void()> fn);
  // Runs BeforeSceneLoad functions, loads "InitScene" (index 0) as the only scene, runs AfterSceneLoad
  // functions. Each function runs isolated: a failure is logged and the next one runs.
  void Boot();

  // Scenes: the build list. "InitScene" is index 0 from the start (empty until given a builder).
  // Adds a scene at the end of the build list, or replaces the builder of a scene already in it.
  void AddScene(std::string name, SceneBuilder builder);
  // The loaded scenes, in load order, then the persistent scene if it has objects.
  std::vector<Scene> LoadedScenes() const;

  // Templates: the registry behind Templates.
  void RegisterTemplate(std::string_view path, Template t);
  Template LoadTemplate(std::string_view path) const;
  void RemoveTemplate(std::string_view path);
  void ClearTemplates();

  // Hooks: `fn` runs at `phase` every frame, by `order` then registration. Returns an id for RemoveHook.
  int AddHook(FramePhase phase, std::function<void()> fn, int order = 0);
  void RemoveHook(int id);

  // Runs `job` on the main thread at the routine phase of the next frame. Safe from any thread.
  void Post(std::function<void()> job);

  // Application events.
  // Delivers OnApplicationPause(paused) when the state changes.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  // Delivers OnApplicationFocus(focused) when the state changes.
  void SetFocused(bool focused);
  bool Focused() const { return focused_; }
  // Delivers OnApplicationQuit, runs the Quit hooks (once) and sets QuitRequested.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }

  // Random source and clock (injectable).
  void SetRandom(std::unique_ptr<RandomSource> source);
  RandomSource& random();
  void SetClock(std::unique_ptr<ClockSource> clock);
  ClockSource& clock();

  // Object lookup for tools: first object by name (depth-first over the loaded scenes, then the persistent
  // scene) or by path "Root/Child/Child".
  GameObject* FindObject(std::string_view nameOrPath, Inactive inactive = Inactive::Include) const;
  // Every object of the loaded scenes in tree order.
  void VisitObjects(const std::function<bool(GameObject&)>& fn, Inactive inactive = Inactive::Include) const;
  // First component of type T in the loaded scenes (tree order).
  template <class T>
  T* FindFirstObjectByType(Inactive inactive = Inactive::Exclude) const {
    T* found = nullptr;
    VisitObjects(
        [&](GameObject& g) {
          if (found) return false;
          if (inactive == Inactive::Exclude && !g.activeInHierarchy()) return false;
          found = g.GetComponent<T>();
          return !found;
        },
        Inactive::Include);
    return found;
  }
  // Every component of type T in the loaded scenes (tree order).
  template <class T>
  std::vector<T*> FindObjectsByType(Inactive inactive = Inactive::Exclude) const {
    std::vector<T*> out;
    VisitObjects(
        [&](GameObject& g) {
          if (inactive == Inactive::Exclude && !g.activeInHierarchy()) return false;
          for (T* c : g.GetComponents<T>()) out.push_back(c);
          return true;
        },
        Inactive::Include);
    return out;
  }
  // Number of live objects (tests).
  int ObjectCount() const { return objectCount_; }
  // Number of running routines (tests).
  int RoutineCount() const;

  // Internal state, for the sources of platform/engine/ only.
  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  friend class GameObject;
  friend class Object;
  friend class Behaviour;
  friend class Transform;
  friend class Scene;
  friend class SceneManager;
  friend class Time;
  friend class RoutineHandle;
  friend GameObject* Instantiate(const Template&, ParentRef);

  EngineOptions options_;
  std::unique_ptr<Impl> impl_;
  bool inFrame_ = false;
  bool paused_ = false;
  bool focused_ = true;
  bool quitRequested_ = false;
  int objectCount_ = 0;
  Engine* previous_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// 11. Free functions
// ---------------------------------------------------------------------------------------------------------

// Destroys at the end of the update pass, or after `delay` seconds of game time.
inline void Destroy(Object* target, double delay = 0) { Object::Destroy(target, delay); }
template <class T>
void Destroy(const Ref<T>& target, double delay = 0) {
  Object::Destroy(target.get(), delay);
}
// Destroys now.
inline void DestroyImmediate(Object* target) { Object::DestroyImmediate(target); }
// Keeps the object's tree across scene changes.
inline void DontDestroyOnLoad(Object* target) { Object::DontDestroyOnLoad(target); }
// First component of type T in the loaded scenes.
template <class T>
T* FindFirstObjectByType(Inactive inactive = Inactive::Exclude) {
  return Engine::Require().FindFirstObjectByType<T>(inactive);
}

// ---------------------------------------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------------------------------------

inline ParentRef::ParentRef(GameObject* g) : transform(g ? g->transform() : nullptr) {}

template <class T>
T* GameObject::GetComponentInChildren(Inactive inactive) const {
  if (inactive == Inactive::Exclude && !activeInHierarchy_) return nullptr;
  if (T* p = GetComponent<T>()) return p;
  for (Transform* child : transform_->children_)
    if (T* p = child->gameObject()->GetComponentInChildren<T>(inactive)) return p;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(Inactive inactive) const {
  std::vector<T*> out;
  std::function<void(const GameObject&)> walk = [&](const GameObject& g) {
    if (inactive == Inactive::Exclude && !g.activeInHierarchy_) return;
    for (T* p : g.GetComponents<T>()) out.push_back(p);
    for (Transform* child : g.transform_->children_) walk(*child->gameObject());
  };
  walk(*this);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent(Inactive inactive) const {
  for (const Transform* t = transform_; t; t = t->parent()) {
    const GameObject* g = t->gameObject();
    if (inactive == Inactive::Exclude && !g->activeInHierarchy_) continue;
    if (T* p = g->GetComponent<T>()) return p;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(Inactive inactive) const {
  return gameObject_->GetComponentInChildren<T>(inactive);
}
template <class T>
T* Component::GetComponentInParent(Inactive inactive) const {
  return gameObject_->GetComponentInParent<T>(inactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(Inactive inactive) const {
  return gameObject_->GetComponentsInChildren<T>(inactive);
}

}  // namespace lumo
