/*
 * Builds tweens that animate the position, scale and rotation of a Transform and the anchored
 * position of a RectTransform. The public functions check the pointer and hold the object in a
 * Ref, then give the tween core either a channel object or getter and setter lambdas. The core
 * captures start values when a tween first runs and afterwards sends it eased progress, which is
 * turned into a value and written to the object. InstallTweens connects that core to an engine's
 * frame loop by hooking Tweens::Update into the PostUpdate phase.
 */
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "platform/tween.h"

namespace lumo {
namespace {

template <class T>
Ref<T> Require(T* t, const char* what) {
  // Thrown before the core is asked for a tween, so a null pointer leaves no half-built entry
  // behind.
  if (!t) throw std::invalid_argument(std::string(what) + ": no transform given");
  return Ref<T>(t);
}

// The channel of a whole property of an engine object, read and written through its members directly.
template <class T, class V, class Get, class Set>
class PropertyChannel final : public tween_detail::Channel {
 public:
  // The goal is kept raw in given_, because whether it is an end value, an offset or a starting
  // value is only settled by the later Capture or MakeFrom call.
  PropertyChannel(Ref<T> object, Get get, Set set, V goal)
      : object_(std::move(object)), get_(get), set_(set), given_(goal) {}
  // The core calls this once, after any delay, so the start is the value the object has at that
  // moment and not at creation. With a current value of 2 and 3 given, the end is 5 when relative
  // and 3 otherwise.
  void Capture(bool relative) override {
    if (from_) return;  // start and end were fixed by MakeFrom
    T* o = object_.get();
    if (!o) return;
    start_ = (o->*get_)();
    end_ = relative ? TweenMath<V>::Add(start_, given_) : given_;
  }
  // Turns the tween round: it ends at the present value and starts from the given one, which is
  // written at once, before any delay. With 10 present and 3 given it runs 3 to 10, or 13 to 10
  // when relative.
  void MakeFrom(bool relative) override {
    T* o = object_.get();
    if (!o) return;
    // SetRelative may call this a second time, when the object already holds the start value
    // written by the first call. Reading again would lose the original: 10 would be replaced by 3,
    // and the relative run would become 6 to 3 instead of 13 to 10.
    if (!from_) base_ = (o->*get_)();
    from_ = true;
    end_ = base_;
    start_ = relative ? TweenMath<V>::Add(base_, given_) : given_;
    (o->*set_)(start_);
  }
  // The core passes the loop index as loop_offset for Incremental loops and 0 otherwise. Halfway
  // through loop 2 the factor is 2.5, so a 0 to 10 tween asks for 25.
  void Apply(double eased, int loop_offset) override {
    // A sequence may rewind a child before it learns that the child's object is gone.
    if (T* o = object_.get()) (o->*set_)(TweenMath<V>::Lerp(start_, end_, eased + loop_offset));
  }

 private:
  Ref<T> object_;
  Get get_;
  Set set_;
  V given_;
  V start_{};
  V end_{};
  V base_{};
  bool from_ = false;
};

template <class T>
std::function<bool()> AliveOf(const Ref<T>& ref) {
  // The core tests this before stepping: false drops a top-level tween, while a sequence skips the
  // child from then on.
  return [ref] { return static_cast<bool>(ref); };
}

// A tween of a whole Vector3 property of a transform.
template <class T, class V, class Get, class Set>
Tween Property(const char* what, T* t, Get get, Set set, V goal, double duration) {
  // V follows from the goal, so the same code serves the Vector2 anchored position.
  Ref<T> ref = Require(t, what);
  auto channel = std::make_unique<PropertyChannel<T, V, Get, Set>>(ref, get, set, goal);
  // The Ref given to the core decides whether the tween still has an object. The pointer given to
  // SetTarget is a plain tag, compared when tweens are looked up or killed by target.
  return Tween(tween_detail::CreateTweener(std::move(channel), duration, Ref<const Object>(ref))).SetTarget(t);
}

// A tween of one axis (0 x, 1 y, 2 z) of a vector property; the other axes are read fresh every step so
// tweens of different axes of one transform can run together.
template <class T, class V, class Get, class Set>
Tween Axis(const char* what, T* t, Get get, Set set, int axis, float goal, double duration) {
  Ref<T> ref = Require(t, what);
  // Returns a reference into the caller's own copy of the vector, so assigning through it changes
  // that copy and the setter must still be called.
  auto component = [axis](V& v) -> float& {
    // Decided at compile time so that v.z is not instantiated for Vector2, where every axis other
    // than 0 means y.
    if constexpr (std::is_same_v<V, Vector2>)
      return axis == 0 ? v.x : v.y;
    else
      return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
  };
  return Tween::To(
             AliveOf(ref),
             [ref, get, component]() {
               V v = (ref.get()->*get)();
               return component(v);
             },
             [ref, get, set, component](const float& value) {
               V v = (ref.get()->*get)();
               component(v) = value;
               (ref.get()->*set)(v);
             },
             goal, duration)
      .SetTarget(t);
}

float Wrap360(float degrees) {
  // fmod keeps the sign of its input, hence the correction below: 725 gives 5, and -30 stays -30
  // until 360 is added to make 330.
  float w = std::fmod(degrees, 360.f);
  return w < 0 ? w + 360.f : w;
}

// Signed turn in the range above -180 up to and including 180. From 350 to 10 the raw difference
// of -340 becomes 20; an exact half turn comes out as positive 180 either way.
float ShortestDelta(float from, float to) {
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d <= -180.f) d += 360.f;
  return d;
}

// Euler rotation: blends angles (not quaternions), so turns of more than half a circle and endless
// incremental spins work; the written angles are wrapped to keep them small.
class EulerChannel final : public tween_detail::Channel {
 public:
  EulerChannel(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 goal, RotateMode mode)
      : get_(std::move(get)), set_(std::move(set)), given_(goal), mode_(mode) {}
  // For a start of 350 and a given angle of 10, Fast ends at 370 and turns 20 degrees forward,
  // while the other modes end at 10 and sweep back through 340. Relative is tested first, so it
  // ends at 360 whatever the mode.
  void Capture(bool relative) override {
    if (from_) return;
    start_ = get_();
    if (relative) {
      end_ = start_ + given_;
    } else if (mode_ == RotateMode::Fast) {
      // Each axis picks its own direction. The end may lie outside 0 to 360 and must stay so,
      // since wrapping it here would bring back the long way round.
      end_ = {start_.x + ShortestDelta(start_.x, given_.x), start_.y + ShortestDelta(start_.y, given_.y),
              start_.z + ShortestDelta(start_.z, given_.z)};
    } else {
      end_ = given_;
    }
  }
  // Follows the same scheme as PropertyChannel, including the single read of base_. The mode plays
  // no part: angles blend straight from the start to base_.
  void MakeFrom(bool relative) override {
    if (!from_) base_ = get_();
    from_ = true;
    end_ = base_;
    start_ = relative ? base_ + given_ : given_;
    set_(start_);
  }
  void Apply(double eased, int loop_offset) override {
    Vector3 v = TweenMath<Vector3>::Lerp(start_, end_, eased + loop_offset);
    // Wrapping comes after the blend, so the path is unaffected: halfway from 350 to 370 is 360,
    // written as 0.
    set_({Wrap360(v.x), Wrap360(v.y), Wrap360(v.z)});
  }

 private:
  std::function<Vector3()> get_;
  std::function<void(Vector3)> set_;
  Vector3 given_;
  RotateMode mode_;
  Vector3 start_{}, end_{}, base_{};
  bool from_ = false;
};

Tween Rotation(const char* what, Transform* t, bool local, Vector3 euler, double duration, RotateMode mode) {
  Ref<Transform> ref = Require(t, what);
  std::function<Vector3()> get = [ref, local] {
    return local ? ref.get()->localEulerAngles() : ref.get()->eulerAngles();
  };
  std::function<void(Vector3)> set = [ref, local](Vector3 e) {
    if (local)
      ref.get()->SetLocalEulerAngles(e);
    else
      ref.get()->SetEulerAngles(e);
  };
  return Tween(tween_detail::CreateTweener(std::make_unique<EulerChannel>(get, set, euler, mode), duration,
                                           Ref<const Object>(ref)))
      .SetTarget(t);
}

// Offset of a punch at progress t: swings of falling size, the first one towards the punch.
Vector3 PunchOffset(Vector3 punch, int vibrato, float elasticity, double t) {
  // At least one half swing, and always a whole number of them, so the sine is back at zero when t
  // reaches 1. A vibrato of 1 gives two halves, one towards the punch and one back.
  const double half_swings = std::max(1, vibrato + 1);
  double wave = std::sin(std::numbers::pi * half_swings * t);
  // Only swings away from the punch are scaled: elasticity 0 removes them and 1 keeps them whole.
  // With vibrato 1 and elasticity 0.5, t = 0.75 gives -1 * 0.5 * 0.25, or -0.125 of the punch.
  if (wave < 0) wave *= std::clamp(elasticity, 0.f, 1.f);
  return punch * static_cast<float>(wave * (1.0 - t));
}

Tween Punch(const char* what, Transform* t, Vector3 (Transform::*get)() const, void (Transform::*set)(Vector3),
            Vector3 punch, double duration, int vibrato, float elasticity) {
  Ref<Transform> ref = Require(t, what);
  // The ease is Linear because PunchOffset shapes the motion from raw progress; another ease would
  // shift the timing of the swings.
  return Tween::ToOffset<Vector3>(
             AliveOf(ref), [ref, get] { return (ref.get()->*get)(); },
             [ref, set](const Vector3& v) { (ref.get()->*set)(v); },
             [punch, vibrato, elasticity](double p) { return PunchOffset(punch, vibrato, elasticity, p); }, duration)
      .SetEase(Ease::Linear)
      .SetTarget(t);
}

}  // namespace

Tween DOMove(Transform* t, Vector3 goal, double duration) {
  return Property("DOMove", t, &Transform::position, &Transform::SetPosition, goal, duration);
}
Tween DOMoveX(Transform* t, float goal, double duration) {
  // The vector type is spelled out because Axis takes a float goal and has no parameter to deduce
  // it from.
  return Axis<Transform, Vector3>("DOMoveX", t, &Transform::position, &Transform::SetPosition, 0, goal, duration);
}
Tween DOMoveY(Transform* t, float goal, double duration) {
  return Axis<Transform, Vector3>("DOMoveY", t, &Transform::position, &Transform::SetPosition, 1, goal, duration);
}
Tween DOMoveZ(Transform* t, float goal, double duration) {
  return Axis<Transform, Vector3>("DOMoveZ", t, &Transform::position, &Transform::SetPosition, 2, goal, duration);
}
Tween DOLocalMove(Transform* t, Vector3 goal, double duration) {
  return Property("DOLocalMove", t, &Transform::localPosition, &Transform::SetLocalPosition, goal, duration);
}
Tween DOLocalMoveX(Transform* t, float goal, double duration) {
  return Axis<Transform, Vector3>("DOLocalMoveX", t, &Transform::localPosition, &Transform::SetLocalPosition, 0, goal,
                                  duration);
}
Tween DOLocalMoveY(Transform* t, float goal, double duration) {
  return Axis<Transform, Vector3>("DOLocalMoveY", t, &Transform::localPosition, &Transform::SetLocalPosition, 1, goal,
                                  duration);
}
// All three axes head for the same number, so a scale of 1, 2, 1 with goal 2 ends at 2, 2, 2.
Tween DOScale(Transform* t, float goal, double duration) { return DOScale(t, Vector3{goal, goal, goal}, duration); }
Tween DOScale(Transform* t, Vector3 goal, double duration) {
  return Property("DOScale", t, &Transform::localScale, &Transform::SetLocalScale, goal, duration);
}
Tween DOScaleX(Transform* t, float goal, double duration) {
  return Axis<Transform, Vector3>("DOScaleX", t, &Transform::localScale, &Transform::SetLocalScale, 0, goal, duration);
}
Tween DOScaleY(Transform* t, float goal, double duration) {
  return Axis<Transform, Vector3>("DOScaleY", t, &Transform::localScale, &Transform::SetLocalScale, 1, goal, duration);
}
Tween DORotate(Transform* t, Vector3 euler, double duration, RotateMode mode) {
  return Rotation("DORotate", t, false, euler, duration, mode);
}
Tween DOLocalRotate(Transform* t, Vector3 euler, double duration, RotateMode mode) {
  return Rotation("DOLocalRotate", t, true, euler, duration, mode);
}
Tween DOPunchScale(Transform* t, Vector3 punch, double duration, int vibrato, float elasticity) {
  return Punch("DOPunchScale", t, &Transform::localScale, &Transform::SetLocalScale, punch, duration, vibrato,
               elasticity);
}
Tween DOPunchPosition(Transform* t, Vector3 punch, double duration, int vibrato, float elasticity) {
  return Punch("DOPunchPosition", t, &Transform::localPosition, &Transform::SetLocalPosition, punch, duration, vibrato,
               elasticity);
}

Tween DOShakePosition(Transform* t, double duration, Vector3 strength, int vibrato, std::uint32_t seed) {
  Ref<Transform> ref = Require(t, "DOShakePosition");
  // Offsets at evenly spaced points, shrinking towards the end, with rest at both ends; blended linearly.
  const int points = std::max(2, vibrato);
  // Shared so that copies of the sampling lambda below use one table.
  auto offsets = std::make_shared<std::vector<Vector3>>();
  // Xorshift never leaves zero, so a zero seed is replaced; seeds 0 and 1 therefore give the same
  // shake.
  std::uint32_t state = seed ? seed : 1;
  auto next = [&state] {  // xorshift32: small, deterministic, good enough for a wobble
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state to the range -1 to 1.
    return static_cast<float>(state) / 4294967295.f * 2.f - 1.f;
  };
  offsets->push_back({});
  for (int i = 1; i < points; ++i) {
    // With 4 points the inner offsets are scaled by 0.75, 0.5 and 0.25.
    float fall = 1.f - static_cast<float>(i) / points;
    // Braces evaluate left to right, which fixes the order of the x, y and z draws and keeps a
    // seed repeatable.
    offsets->push_back({strength.x * next() * fall, strength.y * next() * fall, strength.z * next() * fall});
  }
  // This closing rest brings the table to points + 1 entries, which the i + 1 lookup below relies
  // on.
  offsets->push_back({});
  return Tween::ToOffset<Vector3>(
             AliveOf(ref), [ref] { return ref.get()->localPosition(); },
             [ref](const Vector3& v) { ref.get()->SetLocalPosition(v); },
             [offsets, points](double p) {
               double at = std::clamp(p, 0.0, 1.0) * points;
               // At p = 1 with 4 points, at is 4; holding i to 3 gives f = 1 and lands on the last
               // entry, where index 4 would make the lookup read past the end. At p = 0.6, at is
               // 2.4 and entries 2 and 3 blend by 0.4.
               int i = std::min(static_cast<int>(at), points - 1);
               float f = static_cast<float>(at - i);
               return TweenMath<Vector3>::Lerp((*offsets)[i], (*offsets)[i + 1], f);
             },
             duration)
      .SetEase(Ease::Linear)
      .SetTarget(t);
}

Tween DOAnchorPos(RectTransform* t, Vector2 goal, double duration) {
  return Property("DOAnchorPos", t, &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition, goal,
                  duration);
}
Tween DOAnchorPosX(RectTransform* t, float goal, double duration) {
  return Axis<RectTransform, Vector2>("DOAnchorPosX", t, &RectTransform::anchoredPosition,
                                      &RectTransform::SetAnchoredPosition, 0, goal, duration);
}
Tween DOAnchorPosY(RectTransform* t, float goal, double duration) {
  return Axis<RectTransform, Vector2>("DOAnchorPosY", t, &RectTransform::anchoredPosition,
                                      &RectTransform::SetAnchoredPosition, 1, goal, duration);
}

namespace {

// Proof that an engine carries the tween hook: owned by the hook's function, so it dies with the engine
// (or the hook), and a later engine at the same address is not mistaken for an installed one.
struct InstallMark {
  // Used only for comparing addresses, not for reaching the engine.
  Engine* engine = nullptr;
};

// Holds weak references so that the list itself does not keep a mark alive after its hook is gone.
std::vector<std::weak_ptr<InstallMark>>& Installed() {
  static std::vector<std::weak_ptr<InstallMark>> marks;
  return marks;
}

}  // namespace

// Calling this again for an engine that still has its hook does nothing; a second hook would
// advance every tween twice a frame.
void InstallTweens(Engine& engine) {
  auto& marks = Installed();
  // Expired marks go first, which also keeps the list from growing as engines come and go.
  std::erase_if(marks, [](const std::weak_ptr<InstallMark>& m) { return m.expired(); });
  for (const auto& m : marks)
    if (auto mark = m.lock(); mark && mark->engine == &engine) return;
  auto mark = std::make_shared<InstallMark>(InstallMark{&engine});
  marks.push_back(mark);
  // The body does not use mark, but the capture must stay: it is the only owner once this function
  // returns. Without it the mark would expire at once and the next call would add another hook.
  engine.AddHook(FramePhase::PostUpdate, [mark] { Tweens::Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
}

}  // namespace lumo
