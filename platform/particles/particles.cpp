// Particle systems: emission, simulation and drawing.
#include "platform/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/app.h"

namespace lumo {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;

// More loop cycles than this in one frame are not worth counting: the room is full long before.
constexpr int kMaxCyclesPerStep = 1000;

// Walks up the parents, putting each name in front, so a nested object reads like
// "Root/Arm/Spark".
std::string PathOf(const GameObject* go) {
  std::string path = go->name();
  for (const Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Control
// ---------------------------------------------------------------------------------------------------------

void ParticleSystem::Play() {
  // Live particles are kept, and bursts already fired become due again.
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0;
  emitDebt_ = 0;
  burstFired_.assign(bursts.size(), false);
}

// Simulate goes on ageing and moving particles whatever these flags say, so the live ones still
// finish. The cycle time stays where it stopped.
void ParticleSystem::Stop() {
  emitting_ = false;
  playing_ = false;
  emitDebt_ = 0;
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  if (count < 0) {
    Log::Warning("ParticleSystem '" + PathOf(gameObject()) + "': Emit(" + std::to_string(count) + ") refused");
    return;
  }
  // Settings may have changed since the last step, so the maximum must be back in range before the
  // room is computed from it.
  Validate();
  const int room = std::max(0, maxParticles - particleCount());
  const int n = std::min(count, room);
  for (int i = 0; i < n; ++i) EmitOne();
}

// ---------------------------------------------------------------------------------------------------------
// Randomness and birth
// ---------------------------------------------------------------------------------------------------------

double ParticleSystem::Uniform() {
  // Covers use before Awake, which then keeps this generator; without a running engine the seed is
  // 0.
  if (!random_) random_ = std::make_unique<SeededRandom>(Engine::Current() ? Engine::Current()->random().Next() : 0);
  // The divisor is 2^53, so a 64-bit draw shifted down to 53 bits lands in [0, 1) without
  // rounding.
  return static_cast<double>(random_->Next() >> 11) * (1.0 / 9007199254740992.0);
}

float ParticleSystem::Pick(const FloatRange& r) { return r.min + (r.max - r.min) * static_cast<float>(Uniform()); }

// Adds one particle without checking the room; callers do that. The order of the draws matters:
// adding or moving one changes every later particle of the same seed.
void ParticleSystem::EmitOne() {
  Particle p;
  Vector2 at{0, 0};
  Vector2 dir{0, 1};
  switch (shape) {
    case ParticleShape::Point: {
      const float a = static_cast<float>(Uniform()) * 2 * kPi;
      dir = Vector2(std::cos(a), std::sin(a));
      break;
    }
    case ParticleShape::Circle: {
      const float a = static_cast<float>(Uniform()) * 2 * kPi;
      // The square root spreads births evenly over the area. A draw of 0.25 gives half the radius,
      // and that inner circle holds a quarter of the area; without the root the centre would be
      // crowded.
      const float r = radius * std::sqrt(static_cast<float>(Uniform()));
      dir = Vector2(std::cos(a), std::sin(a));
      at = dir * r;
      break;
    }
    case ParticleShape::Cone: {
      // Maps the draw to -angle..+angle: with angle 25, a draw of 0.75 leans 12.5 degrees and 0.5
      // goes straight up.
      const float spread = (static_cast<float>(Uniform()) * 2 - 1) * angle * kDegrees;
      dir = Vector2(-std::sin(spread), std::cos(spread));
      // The radius is the full width here, so radius 1 gives births from -0.5 to 0.5.
      at = Vector2((static_cast<float>(Uniform()) * 2 - 1) * radius * 0.5f, 0);
      break;
    }
  }
  p.lifetime = Pick(startLifetime);
  const float speed = Pick(startSpeed);
  p.startSize = Pick(startSize);
  p.rotation = Pick(startRotation);
  p.startColor = Color::Lerp(startColor.min, startColor.max, static_cast<float>(Uniform()));
  p.position = Vector3(at.x, at.y, 0);
  p.velocity = dir * speed;
  // World particles are converted once, at birth, so later moves of the emitter leave them alone.
  // The velocity is only rotated, because it is a direction and must not pick up the emitter's
  // position.
  if (simulationSpace == SimulationSpace::World) {
    const Transform* t = transform();
    p.position = t->TransformPoint(p.position);
    const Vector3 v = t->rotation() * Vector3(p.velocity.x, p.velocity.y, 0);
    p.velocity = Vector2(v.x, v.y);
  }
  particles_.push_back(p);
}

// ---------------------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------------------

void ParticleSystem::Warn(const char* setting, const std::string& what) {
  // Names are never removed from the list, so a setting that goes bad again is clamped silently.
  // Both gravity components share one name and thus one warning.
  if (std::find(warned_.begin(), warned_.end(), setting) != warned_.end()) return;
  warned_.emplace_back(setting);
  Log::Warning("ParticleSystem '" + PathOf(gameObject()) + "': " + setting + " " + what);
}

void ParticleSystem::Clamp(float& v, float lo, float hi, const char* setting) {
  const float was = v;
  // std::clamp would let NaN through, so every non-finite value takes the lower bound: an infinite
  // rateOverTime becomes 0, not 1e6.
  v = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
  Warn(setting, "out of range (" + std::to_string(was) + "), clamped to " + std::to_string(v));
}

void ParticleSystem::Validate() {
  // Runs every frame: a setting in range (never NaN or infinite, the bounds being finite) costs two
  // compares and no call.
  auto clampF = [this](float& v, float lo, float hi, const char* name) {
    // Written as a negation because comparisons with NaN are false, which sends NaN to Clamp as
    // well.
    if (!(v >= lo && v <= hi)) [[unlikely]]
      Clamp(v, lo, hi, name);
  };
  auto clampRange = [&](FloatRange& r, float lo, float hi, const char* name) {
    clampF(r.min, lo, hi, name);
    clampF(r.max, lo, hi, name);
  };
  // Simulate relies on a positive duration, both to advance through cycles and as the divisor of
  // fmod.
  if (!std::isfinite(duration) || duration < 0.01) {
    Warn("duration", "out of range, clamped to 0.01 s");
    duration = 0.01;
  }
  if (maxParticles < 0 || maxParticles > kMaxParticlesCap) {
    Warn("maxParticles", "out of range (" + std::to_string(maxParticles) + ")");
    maxParticles = std::clamp(maxParticles, 0, kMaxParticlesCap);
  }
  clampF(rateOverTime, 0, 1e6f, "rateOverTime");
  clampF(radius, 0, 1e6f, "radius");
  clampF(angle, 0, 90, "angle");
  clampRange(startLifetime, 0, 1e6f, "startLifetime");
  clampRange(startSpeed, -1e6f, 1e6f, "startSpeed");
  clampRange(startSize, 0, 1e6f, "startSize");
  clampRange(startRotation, -1e6f, 1e6f, "startRotation");
  clampF(gravity.x, -1e6f, 1e6f, "gravity");
  clampF(gravity.y, -1e6f, 1e6f, "gravity");
  clampF(sizeOverLifetimeStart, 0, 1e6f, "sizeOverLifetime");
  clampF(sizeOverLifetimeEnd, 0, 1e6f, "sizeOverLifetime");
  for (ParticleBurst& b : bursts) {
    if (!std::isfinite(b.time) || b.time < 0) {
      Warn("bursts", "time out of range, clamped to 0");
      b.time = 0;
    }
    if (b.count < 0) {
      Warn("bursts", "count out of range, clamped to 0");
      b.count = 0;
    }
  }
  // Keeps the flags in step with a list edited during play, since Simulate indexes both together.
  // An added burst starts unfired, so one whose time has already passed goes off in the next step.
  if (burstFired_.size() != bursts.size()) burstFired_.resize(bursts.size(), false);
}

// ---------------------------------------------------------------------------------------------------------
// Simulation
// ---------------------------------------------------------------------------------------------------------

void ParticleSystem::Awake() {
  // One draw from the game's source, whatever the system does later.
  if (!random_) random_ = std::make_unique<SeededRandom>(Engine::Require().random().Next());
  if (playOnAwake) Play();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Simulate(double dt) {
  if (!std::isfinite(dt) || dt <= 0) return;
  Validate();
  // The path is remembered whatever Load answers, so a picture is requested once per path, not
  // every frame. With an empty path, a sprite assigned directly is left alone.
  if (!spritePath.empty() && spritePath != loadedPath_) {
    sprite = Pictures::Load(spritePath);
    loadedPath_ = spritePath;
  }

  // Age and move the live ones first, so newborns start at the emitter.
  const float fdt = static_cast<float>(dt);
  const Vector2 dv = gravity * fdt;
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += fdt;
    if (p.age >= p.lifetime) {
      // The last particle fills the gap, which makes removal cheap but does not keep the order.
      // The index stays put so that the moved particle is aged in this step too.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Velocity changes before position, so this step's movement already includes its gravity.
    p.velocity += dv;
    p.position.x += p.velocity.x * fdt;
    p.position.y += p.velocity.y * fdt;
    ++i;
  }

  if (emitting_) {
    double left = dt;
    // Splits the frame at cycle ends: with duration 5, time 4.9 and dt 0.3, a step of 0.1 closes
    // the cycle and one of 0.2 opens the next.
    for (int cycles = 0; left > 0 && emitting_ && cycles < kMaxCyclesPerStep; ++cycles) {
      const double step = std::min(left, duration - cycleTime_);
      const double end = cycleTime_ + step;
      // Bursts due in this span (one at the very end of the cycle counts too).
      for (std::size_t b = 0; b < bursts.size(); ++b) {
        if (burstFired_[b] || bursts[b].time > end) continue;
        // Marked even if Emit finds no room, so a burst cut short is not made up later in the
        // cycle.
        burstFired_[b] = true;
        Emit(bursts[b].count);
      }
      // The fraction carries over between frames: rate 10 at 0.016 s adds 0.16 a frame, so the
      // first particle comes on the seventh, leaving 0.12.
      emitDebt_ += rateOverTime * step;
      const int room = std::max(0, maxParticles - particleCount());
      // Limiting to the room while still in double keeps a huge debt from overflowing the
      // conversion to int.
      const int due = static_cast<int>(std::min<double>(std::floor(emitDebt_), room));
      for (int i = 0; i < due; ++i) EmitOne();
      emitDebt_ -= due;
      // Time beyond the room is dropped, not saved up for later.
      if (particleCount() >= maxParticles) emitDebt_ = std::min(emitDebt_, 1.0);
      cycleTime_ = end;
      left -= step;
      // The tolerance absorbs rounding in the sums, which could otherwise leave a sliver of a
      // cycle to step through.
      if (cycleTime_ >= duration - 1e-9) {
        if (looping) {
          cycleTime_ = 0;
          burstFired_.assign(bursts.size(), false);
        } else {
          emitting_ = false;
        }
      }
    }
    // Reached with time left only after the cycle limit. At duration 0.01 the loop covers 10 s;
    // the rest moves the clock on without emitting.
    if (left > 0 && emitting_) cycleTime_ = std::fmod(cycleTime_ + left, duration);
  }
  // Checked after emission, so particles born in the final step still keep the system playing.
  if (!emitting_ && playing_ && particles_.empty()) playing_ = false;
}

// ---------------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------------

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == SimulationSpace::Local ? transform()->TransformPoint(p.position) : p.position;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  // Zero lifetime counts as the end of life, avoiding a division by zero. Such a particle can
  // exist until the next step removes it.
  const float t = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
  return p.startColor * Color::Lerp(colorOverLifetimeStart, colorOverLifetimeEnd, t);
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return p.startSize * (sizeOverLifetimeStart + (sizeOverLifetimeEnd - sizeOverLifetimeStart) * t);
}

void ParticleSystem::DrawWorld(RenderSystem& system, const Camera& camera) const {
  const float ppu = camera.PixelsPerUnit();
  Renderer& renderer = system.renderer();
  // A sprite without a texture is treated like no sprite at all.
  const Sprite* picture = sprite && sprite->texture ? sprite.get() : nullptr;
  for (const Particle& p : particles_) {
    const float size = SizeOf(p) * ppu;
    if (!(size > 0)) continue;
    const Vector3 at = camera.WorldToScreenPoint(WorldPosition(p));
    Renderer::Quad quad;
    quad.sprite = picture;
    // The projected point is the particle's centre, so half the pixel size is taken off to get the
    // corner.
    quad.rect = Rect(at.x - size * 0.5f, at.y - size * 0.5f, size, size);
    quad.angle = p.rotation;
    quad.color = ColorOf(p);
    renderer.DrawQuad(quad);
  }
}

Bounds ParticleSystem::bounds() const {
  Bounds box;
  box.center = transform()->position();
  // Without this return the starting extremes would survive and give a box turned inside out.
  if (particles_.empty()) return box;
  Vector3 lo(1e30f, 1e30f, 1e30f);
  Vector3 hi(-1e30f, -1e30f, -1e30f);
  for (const Particle& p : particles_) {
    const Vector3 w = WorldPosition(p);
    // Half the size is added in x and y only; a particle has no depth.
    const float h = SizeOf(p) * 0.5f;
    lo = Vector3(std::min(lo.x, w.x - h), std::min(lo.y, w.y - h), std::min(lo.z, w.z));
    hi = Vector3(std::max(hi.x, w.x + h), std::max(hi.y, w.y + h), std::max(hi.z, w.z));
  }
  box.center = (lo + hi) * 0.5f;
  box.size = hi - lo;
  return box;
}

std::string ParticleSystem::pictureName() const {
  // The path stands in until a sprite is there, for instance before the first step has loaded it.
  if (sprite) return sprite->name;
  return spritePath;
}

}  // namespace lumo
