// Tweening: values that move over time towards a goal, sequences of such moves, and one-shot delayed calls.
//
// Sections
//   1. Eases          - the shape of a move over its duration; the default ease is out-quad.
//   2. Settings       - the library's options: safe mode, log level, default ease and auto-kill.
//   3. Value plumbing - how a value type is interpolated, and the channel a tweener writes through.
//   4. Tween handles  - Tween (one tween of any kind) and Sequence (a timeline of tweens and calls).
//   5. Manager        - Tweens: the per-frame update, kill/pause/play of many tweens at once, lists.
//   6. Engine shortcuts - moves of transforms (DOMove, DOScale, DORotate, punches, shakes, DOAnchorPos),
//                        colour blending, and InstallTweens (the per-frame wiring to an Engine).
//
// Ownership and lifetime. The manager owns every tween. Callers hold a Tween or Sequence: a small value
// handle (a slot index with a generation counter, like the engine's Ref) that reads as absent as soon as
// the tween is killed; any call on an absent handle does nothing and answers "not active". A tween dies
// when it is killed, when it completes with auto-kill on (the default), when its target is gone (its
// liveness check answers false: dropped silently, no callback at all), or when a callback or setter of it
// throws in safe mode (logged, then dropped). A tween placed in a sequence belongs to that sequence: it is
// driven by the sequence's timeline only and dies with it; pausing or killing it on its own is refused.
//
// Time. Tweens::Update(scaled, unscaled) is called once per frame (InstallTweens does this for the engine,
// after the update pass). A tween uses game (scaled) time unless SetUpdate(UpdateType::Unscaled) is
// given; a frame with zero delta leaves a tween untouched, so default tweens freeze at time scale 0.
// Tweens created during an update pass are first stepped in the next pass. A tween starts (captures its
// start value and calls OnStart) on its first step after its delay. Everything is deterministic. The
// library belongs to the main thread: work finishing elsewhere posts to it through the engine.
//
// Callbacks. OnStart (once, on start), OnUpdate (every step), OnStepComplete (end of every loop),
// OnComplete (end of the last loop; never for an endless tween, never for a tween killed without
// completion), OnKill (whenever the tween dies, except when its target is gone or in safe-mode drops).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Eases
// ---------------------------------------------------------------------------------------------------------

// The shape of a move. `Unset` stands for the library's default ease (Settings::default_ease, out-quad
// unless changed), chosen because a move that starts fast and settles softly suits most UI and toy motion.
// One row of names per line reads better than one name per line.
// clang-format off
enum class Ease {
  Unset,
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  InElastic, OutElastic, InOutElastic,
};
// clang-format on

// The default ease of a tweener when none is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// A caller's own ease curve: maps progress 0..1 to eased progress (0 -> 0 and 1 -> 1 expected).
using EaseFunction = std::function<double(double)>;

// Eased progress of `ease` at progress t in [0, 1] (t is clamped). Unset evaluates the current default.
double EaseValue(Ease ease, double t);

// "OutQuad", "Linear", ... (for logs and the developer menu).
std::string_view EaseName(Ease ease);

// ---------------------------------------------------------------------------------------------------------
// 2. Settings
// ---------------------------------------------------------------------------------------------------------

// What a loop does when it starts again: jump back, go back the way it came, or go on from where it ended.
enum class LoopType { Restart, Yoyo, Incremental };

// Which clock drives a tween: game time (scaled, stops at time scale 0) or real time (keeps running while
// the game is paused; the "independent update").
enum class UpdateType { Normal, Unscaled };

// Whether a kill first sends the tween to its end (applying end values and calling OnComplete).
enum class Completion { Skip, Complete };

// Whether Goto leaves the tween paused there or playing on from there.
enum class AfterGoto { Pause, Play };

// How much the library writes to lumo::Log: everything, warnings and errors, or errors only.
enum class LogBehaviour { Verbose, Default, ErrorsOnly };

// Safe mode catches an exception thrown by a setter or callback, logs it and kills the tween; without it
// the exception leaves Tweens::Update (or the call that ran the callback) with the library kept consistent.
enum class SafeMode { Off, On };

// Recycling of tween objects. Only "off" exists: a killed tween's storage is never handed to a new tween
// behind a live handle; handles are generation-checked instead.
enum class Recycling { Off };

// Library options (Tweens::Init).
struct TweenSettings {
  Recycling recycling = Recycling::Off;                // the only mode
  SafeMode safe_mode = SafeMode::On;                   // catch throwing setters and callbacks
  LogBehaviour log_behaviour = LogBehaviour::Default;  // what reaches the log
  Ease default_ease = kDefaultEase;                    // the ease of a tweener that sets none
  bool default_auto_kill = true;                       // a completed tween dies unless SetAutoKill(false)
};

// ---------------------------------------------------------------------------------------------------------
// 3. Value plumbing
// ---------------------------------------------------------------------------------------------------------

// How values of T are blended. Lerp(a, b, s) must extrapolate linearly for s outside [0, 1] (incremental
// loops and overshooting eases use that); Add makes relative goals. The general form needs `a + b`,
// `a - b` and `a * float`; numbers blend in double and round back for integer types. Specialise this
// for a value type without those operators.
template <class T, class Enable = void>
struct TweenMath {
  static T Lerp(const T& a, const T& b, double s) { return a + (b - a) * static_cast<float>(s); }
  static T Add(const T& a, const T& b) { return a + b; }
};

template <class T>
struct TweenMath<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static T Lerp(const T& a, const T& b, double s) {
    double v = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * s;
    if constexpr (std::is_integral_v<T>)
      return static_cast<T>(std::llround(v));
    else
      return static_cast<T>(v);
  }
  static T Add(const T& a, const T& b) { return static_cast<T>(a + b); }
};

namespace tween_detail {

// Identity of a tween in the manager's table: slot index and the generation it was made in.
struct Key {
  std::uint32_t index = 0;       // slot in the manager's table
  std::uint32_t generation = 0;  // 0 never names a live tween
};

// The value side of a tweener: reads the start, writes blended values. Made by the To* factories.
class Channel {
 public:
  virtual ~Channel() = default;
  // Reads the start value at the tween's start (goal made relative when asked).
  virtual void Capture(bool relative) = 0;
  // From(): the current value becomes the goal and the given one the start, applied at once.
  virtual void MakeFrom(bool relative) = 0;
  // Writes the value at eased progress `eased` of loop `loop_offset` (non-zero only for incremental loops).
  virtual void Apply(double eased, int loop_offset) = 0;
};

// The usual channel: getter/setter over any blendable T.
template <class T>
class ValueChannel final : public Channel {
 public:
  ValueChannel(std::function<T()> get, std::function<void(const T&)> set, T goal)
      : get_(std::move(get)), set_(std::move(set)), given_(std::move(goal)) {}
  void Capture(bool relative) override {
    if (from_) return;  // start and end were fixed by MakeFrom
    start_ = get_();
    end_ = relative ? TweenMath<T>::Add(start_, given_) : given_;
  }
  void MakeFrom(bool relative) override {
    if (!from_) base_ = get_();
    from_ = true;
    end_ = base_;
    start_ = relative ? TweenMath<T>::Add(base_, given_) : given_;
    set_(start_);
  }
  void Apply(double eased, int loop_offset) override { set_(TweenMath<T>::Lerp(start_, end_, eased + loop_offset)); }

 private:
  std::function<T()> get_;
  std::function<void(const T&)> set_;
  T given_;
  T start_{};
  T end_{};
  T base_{};
  bool from_ = false;
};

// A channel whose value is a function of eased progress around the start value (punch, shake):
// value = Add(start, offset(eased)).
template <class T>
class OffsetChannel final : public Channel {
 public:
  OffsetChannel(std::function<T()> get, std::function<void(const T&)> set, std::function<T(double)> offset)
      : get_(std::move(get)), set_(std::move(set)), offset_(std::move(offset)) {}
  void Capture(bool) override { start_ = get_(); }
  void MakeFrom(bool) override {}
  void Apply(double eased, int) override { set_(TweenMath<T>::Add(start_, offset_(eased))); }

 private:
  std::function<T()> get_;
  std::function<void(const T&)> set_;
  std::function<T(double)> offset_;
  T start_{};
};

// Registers a tweener over `channel` and returns its key (see Tween::To).
Key CreateTweener(std::unique_ptr<Channel> channel, double duration, std::function<bool()> alive);
// The same bound to an engine object: dropped once it is destroyed, checked without a call each frame.
Key CreateTweener(std::unique_ptr<Channel> channel, double duration, Ref<const Object> target);

// Operations behind the handles; each checks the key and does nothing for an absent tween.
void SetEase(Key k, Ease ease);
void SetEaseFunction(Key k, EaseFunction ease);
void SetDelay(Key k, double seconds);
void SetLoops(Key k, int loops, LoopType type);
void SetUpdate(Key k, UpdateType type);
void SetRelative(Key k, bool relative);
void SetAutoKill(Key k, bool auto_kill);
void SetId(Key k, std::string id);
void SetTarget(Key k, const void* target);
void SetAlive(Key k, std::function<bool()> alive);
void MakeFrom(Key k);
enum class Hook { Start, Update, StepComplete, Complete, Kill };
void SetCallback(Key k, Hook hook, std::function<void()> fn);
void Pause(Key k);
void Play(Key k);
void Restart(Key k);
void Complete(Key k);
void Kill(Key k, Completion completion);
void Goto(Key k, double position, AfterGoto after);
bool IsActive(Key k);
bool IsPlaying(Key k);
bool IsComplete(Key k);
bool IsSequence(Key k);
double Elapsed(Key k);
double Duration(Key k);
double FullDuration(Key k);
double Delay(Key k);
int Loops(Key k);
int CompletedLoops(Key k);
std::string Id(Key k);
const void* Target(Key k);

}  // namespace tween_detail

// ---------------------------------------------------------------------------------------------------------
// 4. Tween handles
// ---------------------------------------------------------------------------------------------------------

// The chainable settings and controls shared by Tween and Sequence (each setter returns the same handle
// type, so `Tween::To(...).SetEase(Ease::OutBack).SetDelay(0.2).OnComplete(f)` reads top-down). Settings
// are meant to be made before the tween starts; delay, loops and ease changed later apply from then on.
template <class Self>
class TweenControls {
 public:
  // Ease of the move (a sequence's ease warps its whole timeline; sequences default to linear).
  Self& SetEase(Ease ease) {
    tween_detail::SetEase(key_, ease);
    return self();
  }
  // A caller's own ease curve.
  Self& SetEase(EaseFunction ease) {
    tween_detail::SetEaseFunction(key_, std::move(ease));
    return self();
  }
  // Seconds to wait before the start (once, not per loop).
  Self& SetDelay(double seconds) {
    tween_detail::SetDelay(key_, seconds);
    return self();
  }
  // Number of loops (1 = play once, -1 = endless; 0 is taken as 1) and what each new loop does.
  Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
    tween_detail::SetLoops(key_, loops, type);
    return self();
  }
  // Clock of the tween: game time (default) or real time.
  Self& SetUpdate(UpdateType type) {
    tween_detail::SetUpdate(key_, type);
    return self();
  }
  // The goal is taken as an offset from the start value.
  Self& SetRelative(bool relative = true) {
    tween_detail::SetRelative(key_, relative);
    return self();
  }
  // Whether the tween dies when it completes (default from the settings, normally true).
  Self& SetAutoKill(bool auto_kill = true) {
    tween_detail::SetAutoKill(key_, auto_kill);
    return self();
  }
  // A name for KillById / the lists.
  Self& SetId(std::string id) {
    tween_detail::SetId(key_, std::move(id));
    return self();
  }
  Self& SetId(long long id) {
    tween_detail::SetId(key_, std::to_string(id));
    return self();
  }
  // The object moved, for Tweens::Kill(target) and Tweens::IsTweening(target). Identity only.
  Self& SetTarget(const void* target) {
    tween_detail::SetTarget(key_, target);
    return self();
  }
  // The target's liveness: once it answers false the tween is dropped silently.
  Self& SetAlive(std::function<bool()> alive) {
    tween_detail::SetAlive(key_, std::move(alive));
    return self();
  }
  // Callbacks (see the header's opening comment for when each fires).
  Self& OnStart(std::function<void()> fn) { return Hook(tween_detail::Hook::Start, std::move(fn)); }
  Self& OnUpdate(std::function<void()> fn) { return Hook(tween_detail::Hook::Update, std::move(fn)); }
  Self& OnStepComplete(std::function<void()> fn) { return Hook(tween_detail::Hook::StepComplete, std::move(fn)); }
  Self& OnComplete(std::function<void()> fn) { return Hook(tween_detail::Hook::Complete, std::move(fn)); }
  Self& OnKill(std::function<void()> fn) { return Hook(tween_detail::Hook::Kill, std::move(fn)); }

  // Pauses / resumes this tween (refused for a tween inside a sequence).
  void Pause() const { tween_detail::Pause(key_); }
  void Play() const { tween_detail::Play(key_); }
  // Back to the start (delay included) and playing; OnStart fires again.
  void Restart() const { tween_detail::Restart(key_); }
  // Jumps to the end: end values applied, OnComplete called, then killed if auto-kill. Inner callbacks
  // of a sequence are not called on the way. Does nothing for an endless tween.
  void Complete() const { tween_detail::Complete(key_); }
  // Kills the tween; with Completion::Complete it first completes it. OnKill fires.
  void Kill(Completion completion = Completion::Skip) const { tween_detail::Kill(key_, completion); }
  // Jumps to `position` seconds (loops included, delay excluded) without inner callbacks; reaching the end
  // completes the tween.
  void Goto(double position, AfterGoto after = AfterGoto::Pause) const { tween_detail::Goto(key_, position, after); }

  // Alive (not killed, not dropped): the handle names a live tween.
  bool IsActive() const { return tween_detail::IsActive(key_); }
  bool IsValid() const { return IsActive(); }
  explicit operator bool() const { return IsActive(); }
  // Active, not paused and not complete (a tween in its delay is playing).
  bool IsPlaying() const { return tween_detail::IsPlaying(key_); }
  // Active and at its end (only seen with auto-kill off).
  bool IsComplete() const { return tween_detail::IsComplete(key_); }
  // Seconds played, loops included, delay excluded.
  double Elapsed() const { return tween_detail::Elapsed(key_); }
  // Seconds of one loop.
  double Duration() const { return tween_detail::Duration(key_); }
  // Seconds of all loops (infinity when endless), delay excluded.
  double FullDuration() const { return tween_detail::FullDuration(key_); }
  double Delay() const { return tween_detail::Delay(key_); }
  int Loops() const { return tween_detail::Loops(key_); }
  int CompletedLoops() const { return tween_detail::CompletedLoops(key_); }
  std::string Id() const { return tween_detail::Id(key_); }
  const void* Target() const { return tween_detail::Target(key_); }

  // Same tween (both absent counts as the same).
  friend bool operator==(const TweenControls& a, const TweenControls& b) {
    return a.key_.index == b.key_.index && a.key_.generation == b.key_.generation;
  }

  // The identity behind the handle (for the library's own use).
  tween_detail::Key key() const { return key_; }

 protected:
  TweenControls() = default;
  explicit TweenControls(tween_detail::Key key) : key_(key) {}
  tween_detail::Key key_;

 private:
  Self& self() { return static_cast<Self&>(*this); }
  Self& Hook(tween_detail::Hook hook, std::function<void()> fn) {
    tween_detail::SetCallback(key_, hook, std::move(fn));
    return self();
  }
};

class Sequence;

// A handle to one tween of any kind (a tweener, a sequence or a delayed call). Default: absent.
class Tween : public TweenControls<Tween> {
 public:
  Tween() = default;
  explicit Tween(tween_detail::Key key) : TweenControls(key) {}

  // The start value becomes `value` and the current value the goal; applied at once (a tweener only).
  // With SetRelative given before or after, `value` is an offset from the current value.
  Tween& From() {
    tween_detail::MakeFrom(key_);
    return *this;
  }

  // Moves a value from what `getter` reads at the start to `goal` over `duration` seconds, writing through
  // `setter`. The value type is what the getter returns: float, double, int, or any type with + - and
  // * float (the engine's vectors) or with a TweenMath specialisation (Color has one, in section 6).
  template <class Get, class Set>
  static Tween To(Get getter, Set setter, std::decay_t<std::invoke_result_t<Get&>> goal, double duration) {
    return To(std::function<bool()>{}, std::move(getter), std::move(setter), std::move(goal), duration);
  }

  // The same bound to a target's liveness: once `alive` answers false the tween is dropped silently.
  // This is the door for the render and UI shortcuts, e.g. a sprite fade:
  //   Tween::ToAlpha([ref]{ return bool(ref); }, [ref]{ return ref->color; },
  //                  [ref](const Color& c){ ref->color = c; }, 0.f, 0.3).SetTarget(ref.get());
  template <class Get, class Set>
  static Tween To(std::function<bool()> alive, Get getter, Set setter, std::decay_t<std::invoke_result_t<Get&>> goal,
                  double duration) {
    using T = std::decay_t<std::invoke_result_t<Get&>>;
    auto channel = std::make_unique<tween_detail::ValueChannel<T>>(
        std::function<T()>(std::move(getter)), std::function<void(const T&)>(std::move(setter)), std::move(goal));
    return Tween(tween_detail::CreateTweener(std::move(channel), duration, std::move(alive)));
  }

  // A float (an alpha, a fill amount, a volume).
  static Tween ToFloat(std::function<bool()> alive, std::function<float()> getter, std::function<void(float)> setter,
                       float goal, double duration) {
    return To(
        std::move(alive), std::move(getter), [set = std::move(setter)](const float& v) { set(v); }, goal, duration);
  }

  // A colour (any type with + - * float, e.g. the engine's Color), all channels.
  template <class Get, class Set>
  static Tween ToColor(std::function<bool()> alive, Get getter, Set setter,
                       std::decay_t<std::invoke_result_t<Get&>> goal, double duration) {
    return To(std::move(alive), std::move(getter), std::move(setter), std::move(goal), duration);
  }

  // Only the alpha (member `a`) of a colour; the other channels are read fresh at every step.
  template <class Get, class Set>
  static Tween ToAlpha(std::function<bool()> alive, Get getter, Set setter, float goal, double duration) {
    using C = std::decay_t<std::invoke_result_t<Get&>>;
    std::function<C()> get(std::move(getter));
    std::function<void(const C&)> set(std::move(setter));
    return To(
        std::move(alive), [get] { return static_cast<float>(get().a); },
        [get, set](const float& a) {
          C c = get();
          c.a = a;
          set(c);
        },
        goal, duration);
  }

  // A value that moves around its start by `offset(eased progress)` and is back at the start when the
  // offset function returns zero at 1 (the punch and shake shortcuts are built on it).
  template <class T>
  static Tween ToOffset(std::function<bool()> alive, std::function<T()> getter, std::function<void(const T&)> setter,
                        std::function<T(double)> offset, double duration) {
    auto channel =
        std::make_unique<tween_detail::OffsetChannel<T>>(std::move(getter), std::move(setter), std::move(offset));
    return Tween(tween_detail::CreateTweener(std::move(channel), duration, std::move(alive)));
  }

  // A new empty sequence.
  static Sequence NewSequence();

  // Calls `fn` once after `delay` seconds of game time (or real time with UpdateType::Unscaled). The call
  // is the tween's completion: killing the handle without completion cancels it.
  static Tween DelayedCall(double delay, std::function<void()> fn, UpdateType update = UpdateType::Normal);

  // A tween that does nothing for `duration` seconds (a timer to hang callbacks on).
  static Tween Interval(double duration);
};

// A timeline of tweens, intervals and callbacks, played as one tween. Items are placed when added:
// Append at the current end, Join at the start of the last placed tween, Insert at a given time.
// A tween's own delay and loops (an endless one counts once) take room on the timeline; each starts
// (captures its start value) when the timeline reaches it, so appended moves chain. Building is refused
// once the sequence has started; a tween that already started or sits in another sequence is refused.
// Timeline callbacks fire in time order, also when a yoyo loop plays them backwards.
class Sequence : public TweenControls<Sequence> {
 public:
  Sequence() = default;
  explicit Sequence(tween_detail::Key key) : TweenControls(key) {}
  // The same tween as a plain handle (to append a sequence to another one, or to keep it in a list).
  operator Tween() const { return Tween(key_); }  // NOLINT: implicit on purpose, a sequence is a tween

  Sequence& Append(const Tween& tween);
  Sequence& Join(const Tween& tween);
  Sequence& Insert(double at, const Tween& tween);
  Sequence& Prepend(const Tween& tween);
  Sequence& AppendInterval(double seconds);
  // Pushes everything placed so far later by `seconds`.
  Sequence& PrependInterval(double seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(double at, std::function<void()> fn);
  Sequence& PrependCallback(std::function<void()> fn);
};

// ---------------------------------------------------------------------------------------------------------
// 5. Manager
// ---------------------------------------------------------------------------------------------------------

// The class-level store of all tweens. Lists answer top-level tweens only (not the ones inside sequences),
// in creation order.
class Tweens {
 public:
  // Sets the library options (may be called again; applies to later events and new tweens' defaults).
  static void Init(const TweenSettings& settings = {});
  static const TweenSettings& Settings();

  // Steps every playing tween by the delta of its clock. Called once per frame.
  static void Update(double scaled_delta, double unscaled_delta);

  // Kills every tween; returns how many top-level tweens were killed.
  static int KillAll(Completion completion = Completion::Skip);
  // Kills the tweens of a target / with an id; returns how many.
  static int Kill(const void* target, Completion completion = Completion::Skip);
  static int KillById(std::string_view id, Completion completion = Completion::Skip);

  // Pauses every playing tween / plays every paused one; returns how many changed.
  static int PauseAll();
  static int PlayAll();
  static int Pause(const void* target);
  static int Play(const void* target);

  // Active tweens that are paused / playing (a complete tween kept by auto-kill off is neither).
  static std::vector<Tween> PausedTweens();
  static std::vector<Tween> PlayingTweens();
  static std::vector<Tween> TweensOf(const void* target);
  // True when an active tween has this target.
  static bool IsTweening(const void* target);

  // Number of active top-level tweens.
  static int Count();

  // Kills everything without callbacks and restores the default settings (tests).
  static void Reset();
};

// ---------------------------------------------------------------------------------------------------------
// 6. Engine shortcuts
// ---------------------------------------------------------------------------------------------------------
//
// Each shortcut makes a tweener whose target is the transform (for Tweens::Kill(target)) and whose
// liveness is a Ref to it: when the object is destroyed the tween is dropped silently. A null transform is
// an argument error (std::invalid_argument). Other kinds build their own shortcuts on Tween::To / ToFloat /
// ToColor / ToAlpha the same way (see Tween::To).

// Colours blend channel by channel, unclamped (an overshooting ease may briefly leave 0..1).
template <>
struct TweenMath<Color> {
  static Color Lerp(const Color& a, const Color& b, double s) {
    float f = static_cast<float>(s);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
  }
  static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
};

// How a rotation to absolute angles goes: the shortest way round on each axis, or exactly from the
// current angles to the given ones (so 0 -> 720 turns twice). A relative rotation always goes the given
// amount (an endless spin is `DORotate(t, {0, 0, -360}, 2).SetRelative().SetLoops(-1, LoopType::Incremental)`
// with Ease::Linear).
enum class RotateMode { Fast, FastBeyond360 };

// World position.
Tween DOMove(Transform* t, Vector3 goal, double duration);
Tween DOMoveX(Transform* t, float goal, double duration);
Tween DOMoveY(Transform* t, float goal, double duration);
Tween DOMoveZ(Transform* t, float goal, double duration);
// Local position.
Tween DOLocalMove(Transform* t, Vector3 goal, double duration);
Tween DOLocalMoveX(Transform* t, float goal, double duration);
Tween DOLocalMoveY(Transform* t, float goal, double duration);
// Local scale: uniform, whole vector, one axis.
Tween DOScale(Transform* t, float goal, double duration);
Tween DOScale(Transform* t, Vector3 goal, double duration);
Tween DOScaleX(Transform* t, float goal, double duration);
Tween DOScaleY(Transform* t, float goal, double duration);
// World / local rotation by Euler angles in degrees.
Tween DORotate(Transform* t, Vector3 euler, double duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* t, Vector3 euler, double duration, RotateMode mode = RotateMode::Fast);
// Punches: the local scale / local position springs by `punch` and swings back to where it was, in
// `vibrato` + 1 half swings of falling size; `elasticity` (0..1) is how far each swing goes past the
// rest value compared to the push (0: never past it). Linear ease unless set otherwise.
Tween DOPunchScale(Transform* t, Vector3 punch, double duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchPosition(Transform* t, Vector3 punch, double duration, int vibrato = 10, float elasticity = 1);
// A shake of the local position: `vibrato` random offsets within ±strength on each axis, falling off to
// rest at the end. The offsets come from `seed`, so a shake is the same every run.
Tween DOShakePosition(Transform* t, double duration, Vector3 strength, int vibrato = 10, std::uint32_t seed = 1);
// The anchored position of a UI rectangle.
Tween DOAnchorPos(RectTransform* t, Vector2 goal, double duration);
Tween DOAnchorPosX(RectTransform* t, float goal, double duration);
Tween DOAnchorPosY(RectTransform* t, float goal, double duration);

// Adds the per-frame update to `engine` (a FramePhase::PostUpdate hook stepping every tween with
// Time::deltaTime and Time::unscaledDeltaTime). Calling it again for the same engine does nothing; an
// engine made later needs its own call.
void InstallTweens(Engine& engine);

}  // namespace lumo
