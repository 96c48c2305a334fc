// Rotations, the seeded random source and the wall clock.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/engine/engine_impl.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// Quaternion
// ---------------------------------------------------------------------------------------------------------

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float Wrap360(float degrees) {
  // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 on the next line.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0;  // -0.00001 and 359.99999 both read as 0
  return d;
}
}  // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 a = axis.normalized();
  // A unit quaternion holds half the angle: 90 degrees around y gives about (0, 0.7071, 0,
  // 0.7071).
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // Around z first, then x, then y.
  return AngleAxis(ey, {0, 1, 0}) * AngleAxis(ex, {1, 0, 0}) * AngleAxis(ez, {0, 0, 1});
}

Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 q{x, y, z};
  // Rotates with two cross products instead of building a matrix. The shortcut holds only for a
  // quaternion of length 1.
  Vector3 t = Vector3::Cross(q, v) * 2.0f;
  return v + t * w + Vector3::Cross(q, t);
}

Vector3 Quaternion::eulerAngles() const {
  // Rotation matrix entries of R = Ry * Rx * Rz.
  float m00 = 1 - 2 * (y * y + z * z);
  float m02 = 2 * (x * z + w * y);
  float m10 = 2 * (x * y + w * z);
  float m11 = 1 - 2 * (x * x + z * z);
  float m12 = 2 * (y * z - w * x);
  float m20 = 2 * (x * z - w * y);
  float m22 = 1 - 2 * (x * x + y * y);
  // Rounding can push the entry slightly past 1, where asin would return NaN.
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ax = std::asin(sx);
  float ay, az;
  if (std::fabs(sx) < 0.99999f) {
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // With x near 90 or -90 degrees, y and z turn around the same line and only their combination
    // can be known. All of it goes to y and z is set to 0.
    ay = std::atan2(-m20, m00);
    az = 0;
  }
  return {Wrap360(ax * kRadToDeg), Wrap360(ay * kRadToDeg), Wrap360(az * kRadToDeg)};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // b and -b are the same rotation. Flipping the sign makes the blend take the shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa, wb;
  // For nearly equal rotations sin(theta) is close to 0 and the division below would be unstable,
  // so plain linear weights are used. This also keeps a dot product rounded above 1 away from
  // acos. The normalization at the end restores unit length.
  if (d > 0.9995f) {
    wa = 1 - t;
    wb = t;
  } else {
    float theta = std::acos(d);
    float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// ---------------------------------------------------------------------------------------------------------
// Random
// ---------------------------------------------------------------------------------------------------------

namespace {
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// k must lie between 1 and 63, as a shift by 64 is undefined; the callers pass 7 and 45.
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

SeededRandom::SeededRandom(std::uint64_t seed) {
  std::uint64_t state = seed;
  // Spreads the seed over the four state words. An all-zero state would produce zeros forever.
  // SplitMix maps different states to different outputs, so at most one of these words can be 0,
  // whatever the seed.
  for (auto& s : s_) s = SplitMix(state);
}

std::uint64_t SeededRandom::Next() {
  // The result comes from the state before it is advanced. The lines below build on each other's
  // updated words, so reordering them changes the sequence that a seed gives.
  std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns the minimum without drawing a number.
  if (maxExclusive <= minInclusive) return minInclusive;
  RandomSource& r = Engine::Require().random();
  // Widened first because the span of the full int range does not fit an int.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection keeps every value equally likely.
  std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  std::uint64_t v;
  // limit is a multiple of span. For span 10, UINT64_MAX leaves a remainder of 5, so the six
  // highest raw values are drawn again.
  do v = r.Next();
  while (v >= limit);
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(v % span));
}

float Random::value() {
  // 24 bits over 2^24 - 1 steps: both ends can come out.
  std::uint64_t bits = Engine::Require().random().Next() >> 40;
  return static_cast<float>(bits) / 16777215.0f;
}

// Unlike the int version, the upper end belongs to the range, because value() can be exactly 1.
float Random::Range(float min, float max) { return min + (max - min) * value(); }

std::string Random::Guid() {
  RandomSource& r = Engine::Require().random();
  std::uint64_t hi = r.Next(), lo = r.Next();
  // Puts 4 into bits 12 to 15, which print as the first digit of the third group. The next line
  // makes the fourth group start with 8, 9, a or b.
  hi = (hi & ~0x000000000000F000ull) | 0x0000000000004000ull;  // version 4
  lo = (lo & ~0xC000000000000000ull) | 0x8000000000000000ull;  // variant 10xx
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return buf;
}

void Random::InitState(std::uint64_t seed) { Engine::Require().SetRandom(std::make_unique<SeededRandom>(seed)); }

// ---------------------------------------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------------------------------------

namespace {
// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  // Moves day 0 to March 1 of year 0, so a leap day falls at the end of its year. For z = 0 this
  // gives 719468: era 4, year 369 of the era, day 306 of that year, mp 10, and so 1970-01-01.
  z += 719468;
  // Division truncates toward zero; the shift makes it round down for negative days.
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February still count to the previous March-based year.
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}
}  // namespace

DateTime DateTime::FromUnixSeconds(double unix, int offsetSeconds) {
  DateTime t;
  t.unixSeconds = unix;
  t.offsetSeconds = offsetSeconds;
  double local = unix + offsetSeconds;
  // floor keeps times before 1970 right: -1 second is day -1 with 86399 seconds left, thus
  // 1969-12-31 23:59:59.
  double days = std::floor(local / 86400.0);
  double rest = local - days * 86400.0;
  CivilFromDays(static_cast<long long>(days), t.year, t.month, t.day);
  // The small addition absorbs rounding noise, so 1499.9999999 ms reads as 1500. It could also
  // reach a full day, which the cap below prevents from showing as hour 24.
  long long ms = static_cast<long long>(std::floor(rest * 1000.0 + 1e-6));
  if (ms >= 86400000) ms = 86399999;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

std::string DateTime::ToIsoString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

double SystemClock::UtcNowSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::LocalOffsetSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC for the present moment, with summer time included if it is in force.
  return static_cast<int>(local.tm_gmtoff);
}

double SimulatedClock::UtcNowSeconds() {
  Engine* e = Engine::Current();
  // Advances with the engine's real time since startup; without an engine it stands still at the
  // start value.
  return start_ + (e ? Time::realtimeSinceStartup() : 0.0);
}

DateTime Clock::Now() {
  ClockSource& c = Engine::Require().clock();
  return DateTime::FromUnixSeconds(c.UtcNowSeconds(), c.LocalOffsetSeconds());
}

DateTime Clock::UtcNow() { return DateTime::FromUnixSeconds(Engine::Require().clock().UtcNowSeconds(), 0); }

}  // namespace lumo
