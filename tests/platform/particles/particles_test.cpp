// Particle systems: the seeded run, emission (rate, bursts, the room under the maximum), lives and the
// over-life curves, simulation spaces, control, bad settings and drawing in the world pass.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/app.h"
#include "platform/particles.h"
#include "platform/render.h"

namespace lumo::testing {
namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  // The engine is held by pointer so that it can be created after the log and screen are reset,
  // and destroyed in TearDown before the screen is reset again.
  void SetUp() override {
    Log::Reset();
    Log::SetStderr(false);
    Screen::Reset();
    engine = std::make_unique<Engine>(EngineOptions{.seed = 7});
  }
  void TearDown() override {
    engine.reset();
    Screen::Reset();
  }

  // A stopped system with long-lived, still particles (tests set what they look at).
  static ParticleSystem* Make(const char* name = "Stars") {
    auto* ps = GameObject::Create(name)->AddComponent<ParticleSystem>();
    // A new system plays by itself, as the first test shows by never calling Play. Stopping it
    // here keeps particles from appearing before a test has chosen its settings.
    ps->Stop();
    ps->startLifetime = 100;
    ps->startSpeed = 0;
    ps->duration = 1;
    ps->rateOverTime = 0;
    return ps;
  }

  std::unique_ptr<Engine> engine;
};

std::vector<float> Xs(const ParticleSystem& ps) {
  std::vector<float> xs;
  for (const auto& p : ps.particles()) xs.push_back(p.position.x);
  return xs;
}

TEST_F(ParticlesTest, SameSeedSameRunAndTheGameDrawsStayPut) {
  // The last element of the result is the game's own draw and the rest are particle positions.
  // With simulate off no frame is run, which gives the draw that an untouched random source would
  // make.
  auto run = [](std::uint64_t seed, bool simulate) {
    Engine e(EngineOptions{.seed = seed});
    auto* ps = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
    ps->shape = ParticleShape::Circle;
    ps->rateOverTime = 50;
    if (simulate) e.RunFrames(30);
    std::vector<float> xs = Xs(*ps);
    xs.push_back(Random::value());  // the game's next draw
    return xs;
  };
  const std::vector<float> a = run(3, true);
  EXPECT_EQ(a, run(3, true));
  EXPECT_NE(a, run(4, true));
  // However much a system has drawn, the game's next draw is the same.
  EXPECT_EQ(a.back(), run(3, false).back());
  EXPECT_GT(a.size(), 20u);
}

TEST_F(ParticlesTest, RateBurstsAndCycles) {
  ParticleSystem* ps = Make();
  ps->rateOverTime = 10;
  ps->bursts = {{0, 5}, {0.5, 3}};
  ps->Play();
  // At 10 per second a quarter of a second gives 2.5 particles: 2 appear and the half is carried
  // over. The next step makes 0.5 + 2.5 = 3, plus the burst of 3. Steps that are binary fractions
  // keep these sums exact.
  ps->Simulate(0.25);
  EXPECT_EQ(ps->particleCount(), 5 + 2);  // the burst at 0, 2.5 by the rate
  ps->Simulate(0.25);
  EXPECT_EQ(ps->particleCount(), 7 + 3 + 3);  // the burst at 0.5 is due at the end of this frame
  // This step ends exactly at the end of the cycle. The rate adds 5, and the burst at 0 of the
  // next cycle has to wait for the following step.
  ps->Simulate(0.5);
  EXPECT_EQ(ps->particleCount(), 13 + 5);
  ps->Simulate(0.125);  // the next cycle fires its bursts again
  EXPECT_EQ(ps->particleCount(), 18 + 5 + 1);
  // Play while playing: a new cycle at once, with its bursts.
  ps->Simulate(0.5);
  const int before = ps->particleCount();
  ps->Play();
  // The step of 1/128 s adds only 0.08 of a particle by the rate, too little to complete one, so
  // the growth by 5 is the burst alone. The time equals the step because Play started the cycle
  // from 0.
  ps->Simulate(0.0078125);
  EXPECT_EQ(ps->particleCount(), before + 5);
  EXPECT_DOUBLE_EQ(ps->time(), 0.0078125);
}

TEST_F(ParticlesTest, EmissionNeverExceedsTheRoom) {
  ParticleSystem* ps = Make();
  ps->startLifetime = 1;
  ps->rateOverTime = 1000;
  ps->bursts = {{0, 50}};
  ps->maxParticles = 20;
  ps->Play();
  // The rate asks for 30000 particles in this step, but the room is 20. Emit by hand is held to
  // the same maximum.
  ps->Simulate(30);  // one very long frame
  EXPECT_EQ(ps->particleCount(), 20);
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), 20);
  // The time that found no room is not saved up for later.
  ps->bursts.clear();
  ps->Clear();
  ps->maxParticles = 100000;
  // A hundredth of a second at 1000 per second gives 10 particles, and a carried fraction can add
  // one more. Anything above 11 would come from time saved up while there was no room.
  ps->Simulate(0.01);
  EXPECT_LE(ps->particleCount(), 11);

  // A maximum of 0 stops emission; the live ones finish their lives.
  ps->Clear();
  ps->Simulate(0.5);
  const int alive = ps->particleCount();
  ASSERT_GT(alive, 0);
  ps->maxParticles = 0;
  // The oldest particles are at most 0.9 s old after this step and live for 1 s, so the count
  // stays the same. After another 0.7 s even the youngest are past their end.
  ps->Simulate(0.4);
  EXPECT_EQ(ps->particleCount(), alive);
  ps->Simulate(0.7);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying()) << "a looping system still plays at maximum 0";
}

TEST_F(ParticlesTest, StopClearAndTheEndOfAOneShot) {
  ParticleSystem* ps = Make();
  ps->looping = false;
  ps->startLifetime = 0.5f;
  ps->bursts = {{0, 4}};
  ps->Play();
  ps->Simulate(0.1);
  EXPECT_EQ(ps->particleCount(), 4);
  // The time is now 0.6 s. The particles lived for 0.5 s and are gone, but the cycle lasts 1 s, so
  // the system ends only with the next step, at 1.1 s.
  ps->Simulate(0.5);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying()) << "the cycle of 1 s still runs";
  ps->Simulate(0.5);
  EXPECT_FALSE(ps->isPlaying()) << "a one-shot stops when its cycle ended and its last particle died";

  ps->startLifetime = 10;
  // Play works again on a one-shot that has finished and fires its burst anew. The long lifetime
  // lets the particles outlast the Stop.
  ps->Play();
  ps->Simulate(0.1);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 4) << "live particles finish after Stop";
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Emit(3);
  EXPECT_EQ(ps->particleCount(), 3) << "Emit works on a stopped system";
}

TEST_F(ParticlesTest, LivesMotionAndOverLifeCurves) {
  ParticleSystem* ps = Make();
  ps->shape = ParticleShape::Cone;
  ps->angle = 0;
  ps->radius = 0;
  ps->startLifetime = 2;
  ps->startSpeed = 4;
  ps->startSize = 1;
  ps->gravity = {0, -2};
  ps->startColor = ColorRange(Color(1, 1, 0, 1));
  ps->colorOverLifetimeEnd = Color(1, 1, 1, 0);
  ps->sizeOverLifetimeEnd = 3;
  ps->Emit(1);
  // Gravity is applied before the move: the speed becomes 4 - 2 = 2, and the particle then travels
  // 2. Moving first would have put it at 4.
  ps->Simulate(1);
  ASSERT_EQ(ps->particleCount(), 1);
  const auto& p = ps->particles()[0];
  EXPECT_NEAR(p.velocity.y, 2, 1e-5);
  EXPECT_NEAR(p.position.y, 2, 1e-5);  // moved at the speed after gravity's step
  EXPECT_NEAR(ps->ColorOf(p).a, 0.5f, 1e-5);
  // At half of its life the alpha is halfway from 1 to 0 and the size halfway from 1 to 3. Blue
  // stays 0 because the over-life colour multiplies the start colour; a blend between the two
  // would give 0.5.
  EXPECT_NEAR(ps->ColorOf(p).b, 0, 1e-5);
  EXPECT_NEAR(ps->SizeOf(p), 2, 1e-5);
  // The age now equals the lifetime of 2, and that already counts as dead.
  ps->Simulate(1);
  EXPECT_EQ(ps->particleCount(), 0);

  // Ranges pick within their bounds.
  ps->startLifetime = FloatRange(1, 3);
  ps->Emit(50);
  for (const auto& q : ps->particles()) {
    EXPECT_GE(q.lifetime, 1);
    EXPECT_LE(q.lifetime, 3);
  }
}

TEST_F(ParticlesTest, LocalParticlesFollowTheEmitterWorldOnesStay) {
  for (SimulationSpace space : {SimulationSpace::Local, SimulationSpace::World}) {
    ParticleSystem* ps = Make();
    ps->shape = ParticleShape::Point;
    ps->simulationSpace = space;
    ps->transform()->SetPosition({1, 1, 0});
    ps->Emit(1);
    // Moving the emitter after the emission tells the spaces apart: a local particle is carried
    // along to x = 5, while a world one stays at x = 1 where it was born.
    ps->transform()->SetPosition({5, 1, 0});
    const Vector3 at = ps->WorldPosition(ps->particles()[0]);
    EXPECT_NEAR(at.x, space == SimulationSpace::Local ? 5 : 1, 1e-5);
    DestroyImmediate(ps->gameObject());
  }
}

TEST_F(ParticlesTest, BadSettingsClampWithOneWarningEach) {
  ParticleSystem* ps = Make("Broken");
  ps->duration = -1;
  ps->maxParticles = 1000000000;
  ps->startLifetime = FloatRange(NAN, 2);
  ps->rateOverTime = -5;
  ps->bursts = {{-1, -3}};
  ps->Play();
  // Two steps are run on purpose. The settings are corrected in place and the warnings must not
  // repeat with the second frame, which the count of six at the end depends on.
  ps->Simulate(0.1);
  ps->Simulate(0.1);
  EXPECT_GE(ps->duration, 0.01);
  EXPECT_EQ(ps->maxParticles, kMaxParticlesCap);
  EXPECT_EQ(ps->startLifetime.min, 0);
  EXPECT_EQ(ps->rateOverTime, 0);
  EXPECT_EQ(ps->bursts[0].count, 0);
  // A negative count is refused with a warning of its own, the sixth, and is not treated as 0 in
  // silence.
  ps->Emit(-2);
  int warnings = 0;
  // The log was reset in SetUp, so reading from 0 sees the entries of this test. The quoted object
  // name picks out the warnings about this system.
  for (const LogEntry& e : Log::Since(0))
    if (e.type == LogType::Warning && e.text.find("'Broken'") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 6) << "duration, maxParticles, startLifetime, rateOverTime, bursts, Emit";
  EXPECT_TRUE(Log::Contains("Emit(-2) refused"));
}

TEST_F(ParticlesTest, DrawnInTheWorldPass) {
  RenderSystem system(*engine, RendererOptions{RenderOutput::Offscreen, 200, 100});
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 0, -10});
  // The orthographic size is half the view's height, so 10 units fill 100 pixels, or 10 pixels per
  // unit.
  cam->AddComponent<Camera>()->orthographicSize = 5;
  ParticleSystem* ps = Make();
  ps->shape = ParticleShape::Point;
  ps->startSize = 2;
  ps->startColor = ColorRange(Color(1, 0, 0, 1));
  EXPECT_TRUE(system.SortedWorld().empty()) << "nothing to draw without a live particle";
  ps->Emit(1);
  const auto world = system.SortedWorld();
  ASSERT_EQ(world.size(), 1u);
  EXPECT_EQ(world[0]->worldKind(), "particles");
  EXPECT_NEAR(ps->bounds().size.x, 2, 1e-5);
  system.RenderFrame();
  auto frame = system.renderer().CaptureFrame();
  const Color32 centre = frame->GetPixel32(100, 50);
  EXPECT_EQ(centre, (Color32{255, 0, 0, 255}));
  // The particle of size 2 covers 20 pixels, 10 to either side of the centre row 50. Row 80 is
  // well outside and must show the same background as the corner.
  EXPECT_EQ(frame->GetPixel32(100, 80).r, frame->GetPixel32(0, 0).r) << "a 20-pixel particle ends near the centre";
}

}  // namespace
}  // namespace lumo::testing
