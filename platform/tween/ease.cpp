/*
 * Turns linear progress into eased progress and gives each curve a printable name. EaseValue
 * settles both ends first, then evaluates one closed formula per curve, with the bounce curves
 * sharing one helper. The only state read is the default ease in the library settings, looked up
 * on each call that passes Unset. Back and elastic curves leave 0..1 on the way, so callers must
 * be able to extrapolate.
 */
#include <cmath>
#include <numbers>

#include "platform/tween.h"

namespace lumo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;  // the classic back overshoot (about 10%)
constexpr double kBackInOut = kBack * 1.525;

// Four parabolas of the same steepness, each shifted to its own low point. Since n equals d
// squared, neighbouring pieces meet at exactly 1: t = 1/2.75 gives 1 from the first and 0.25 +
// 0.75 from the second.
double OutBounce(double t) {
  constexpr double n = 7.5625;
  constexpr double d = 2.75;
  if (t < 1.0 / d) return n * t * t;
  if (t < 2.0 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

}  // namespace

// NaN progress fails the first comparison and gives 0.
double EaseValue(Ease ease, double t) {
  // Ends are exact for every curve, so a finished tween sits exactly on its goal.
  if (!(t > 0.0)) return 0.0;
  if (t >= 1.0) return 1.0;
  switch (ease) {
    case Ease::Unset: {
      const Ease fallback = Tweens::Settings().default_ease;
      // Swapping a default of Unset for kDefaultEase keeps this recursion one level deep.
      return EaseValue(fallback == Ease::Unset ? kDefaultEase : fallback, t);
    }
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0 - std::cos(t * kPi / 2.0);
    case Ease::OutSine: return std::sin(t * kPi / 2.0);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0) / 2.0;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0 - (1.0 - t) * (1.0 - t);
    case Ease::InOutQuad: return t < 0.5 ? 2.0 * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 2) / 2.0;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0 - std::pow(1.0 - t, 3);
    case Ease::InOutCubic: return t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3) / 2.0;
    case Ease::InBack: return (kBack + 1.0) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      double u = t - 1.0;
      return 1.0 + (kBack + 1.0) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      double u = 2.0 * t;
      // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
      if (t < 0.5) return u * u * ((kBackInOut + 1.0) * u - kBackInOut) / 2.0;
      u -= 2.0;
      return (u * u * ((kBackInOut + 1.0) * u + kBackInOut) + 2.0) / 2.0;
    }
    case Ease::InBounce: return 1.0 - OutBounce(1.0 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      // Each half plays a whole bounce at double speed and half height: t = 0.25 gives (1 -
      // 0.765625) / 2, about 0.117.
      return t < 0.5 ? (1.0 - OutBounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + OutBounce(2.0 * t - 1.0)) / 2.0;
    case Ease::InElastic: return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * (2.0 * kPi / 3.0));
    // Near t = 1 this tends to about 1.0005, which is why the early return for t >= 1 matters.
    case Ease::OutElastic: return std::pow(2.0, -10.0 * t) * std::sin((10.0 * t - 0.75) * (2.0 * kPi / 3.0)) + 1.0;
    case Ease::InOutElastic: {
      double s = std::sin((20.0 * t - 11.125) * (2.0 * kPi / 4.5));
      return t < 0.5 ? -(std::pow(2.0, 20.0 * t - 10.0) * s) / 2.0 : std::pow(2.0, -20.0 * t + 10.0) * s / 2.0 + 1.0;
    }
  }
  // Reached only by a value outside the enumerators, which then moves linearly.
  return t;
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view EaseName(Ease ease) {
  switch (ease) {
    case Ease::Unset: return "Unset";
    case Ease::Linear: return "Linear";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    case Ease::InOutBack: return "InOutBack";
    case Ease::InBounce: return "InBounce";
    case Ease::OutBounce: return "OutBounce";
    case Ease::InOutBounce: return "InOutBounce";
    case Ease::InElastic: return "InElastic";
    case Ease::OutElastic: return "OutElastic";
    case Ease::InOutElastic: return "InOutElastic";
  }
  return "Unset";
}

}  // namespace lumo
