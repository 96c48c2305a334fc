// Particle systems: many small sprites born at an emitter, moving, fading and dying on game time, drawn in
// the sorted world pass like any sprite.
//
// Sections
//   1. Settings       - ranges, bursts, shapes, spaces.
//   2. ParticleSystem - the component: emission, simulation, drawing, control.
//
// The cycle. Play starts a cycle of `duration` seconds (game time): the rate emits over it, each burst fires
// once when the cycle reaches its time, and a looping system starts the next cycle at the end (bursts fire
// again). Play while playing starts a new cycle at once. Stop ends emission; the live particles finish
// their lives. isPlaying is true from Play until Stop, or until a non-looping cycle has ended and its last
// particle died.
//
// The room. No particle is born while `maxParticles` are alive: rate, bursts and Emit are all cut to the
// room under the maximum, however long the frame was (time beyond the room is dropped, not saved up). A
// maximum of 0 stops emission and lets the live ones finish. kMaxParticlesCap is the hard ceiling.
//
// Randomness. Each system draws its own numbers from a generator seeded by one draw of the engine's random
// source when it wakes: a run with the same seed repeats every particle, and particles never shift the
// game's own draws after that one.
//
// Bad settings. A value out of its range (negative duration, lifetime, rate, size or count, a maximum above
// the cap, a non-finite number) is clamped when the system next steps, with one warning per system and
// setting naming the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Settings
// ---------------------------------------------------------------------------------------------------------

// A value picked uniformly from [min, max] for each particle.
struct FloatRange {
  float min = 0;
  float max = 0;
  FloatRange() = default;
  FloatRange(float both) : min(both), max(both) {}
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// A colour picked between two colours (one random fraction for all channels) for each particle.
struct ColorRange {
  Color min = Color::white();
  Color max = Color::white();
  ColorRange() = default;
  ColorRange(Color both) : min(both), max(both) {}
  ColorRange(Color lo, Color hi) : min(lo), max(hi) {}
};

// `count` particles at once when the cycle reaches `time` seconds.
struct ParticleBurst {
  double time = 0;
  int count = 0;
};

// Where particles are born and which way they go.
enum class ParticleShape {
  Point,   // at the emitter, in a random direction
  Circle,  // anywhere inside a circle of `radius`, moving outwards from the centre
  Cone,    // at the emitter (within `radius` across), moving up within `angle` degrees of the emitter's up
};

// Whether live particles move with the emitter (Local) or stay where they were born (World).
enum class SimulationSpace { Local, World };

// ---------------------------------------------------------------------------------------------------------
// 2. ParticleSystem
// ---------------------------------------------------------------------------------------------------------

// Hard ceiling of maxParticles.
inline constexpr int kMaxParticlesCap = 100000;

class ParticleSystem : public WorldRenderer {
 public:
  std::string_view TypeName() const override { return "ParticleSystem"; }

  // Cycle.
  double duration = 5.0;  // seconds per cycle (at least 0.01)
  bool looping = true;
  bool playOnAwake = true;  // Play when it wakes
  // Emission.
  float rateOverTime = 10;  // particles per second while playing
  std::vector<ParticleBurst> bursts;
  int maxParticles = 1000;  // 0..kMaxParticlesCap
  // Shape.
  ParticleShape shape = ParticleShape::Cone;
  float radius = 1;  // world units (Circle: the circle; Cone: the width of the mouth)
  float angle = 25;  // degrees (Cone: the half-angle of the spread, 0..90)
  // Start values of each particle.
  FloatRange startLifetime{5};  // seconds
  FloatRange startSpeed{5};     // world units per second
  FloatRange startSize{1};      // world units across
  FloatRange startRotation{0};  // degrees
  ColorRange startColor;
  // Over its life.
  Vector2 gravity{0, 0};                          // world units per second squared
  Color colorOverLifetimeStart = Color::white();  // multiplies the start colour, from birth...
  Color colorOverLifetimeEnd = Color::white();    // ...to death, linearly
  float sizeOverLifetimeStart = 1;                // multiplies the start size likewise
  float sizeOverLifetimeEnd = 1;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  // The picture of every particle (a resource path, Pictures::Load); a solid square without one.
  std::string spritePath;
  std::shared_ptr<Sprite> sprite;

  // Control.
  void Play();
  void Stop();
  // Removes every live particle (the cycle goes on).
  void Clear();
  // Emits `count` particles now, within the room under the maximum; a negative count is refused with a
  // warning.
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  // Seconds into the current cycle.
  double time() const { return cycleTime_; }

  // One particle as tools and tests see it.
  struct Particle {
    Vector3 position;  // in the simulation space (relative to the emitter for Local)
    Vector2 velocity;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    float rotation = 0;
    Color startColor = Color::white();
  };
  const std::vector<Particle>& particles() const { return particles_; }
  // World position of a particle.
  Vector3 WorldPosition(const Particle& p) const;
  // Current colour and size of a particle (start values times the over-life curves).
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  // Advances by `dt` seconds: what Update does with the frame's game time (tests and benchmarks call it).
  void Simulate(double dt);

  // World renderer.
  std::string_view worldKind() const override { return "particles"; }
  bool HasSomethingToDraw() const override { return !particles_.empty(); }
  void DrawWorld(RenderSystem& system, const Camera& camera) const override;
  Bounds bounds() const override;
  std::string pictureName() const override;

  void Awake() override;
  void Update() override;

 private:
  void Validate();
  void Warn(const char* setting, const std::string& what);
  // Brings a setting found out of range back into it, with a warning.
  void Clamp(float& value, float lo, float hi, const char* setting);
  void EmitOne();
  double Uniform();
  float Pick(const FloatRange& r);

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  double cycleTime_ = 0;
  double emitDebt_ = 0;
  std::vector<bool> burstFired_;
  std::unique_ptr<SeededRandom> random_;
  std::vector<std::string> warned_;
  std::string loadedPath_;
};

}  // namespace lumo
