/*
 * Makes a new object with a particle system that throws out all its stars in one go, once the
 * caller plays it.
 */
#include "game/activities/star_burst.h"

#include "platform/engine.h"

namespace game {

lumo::ParticleSystem* BuildStarBurst(const std::string& name, lumo::Vector3 place, const StarBurst& burst) {
  lumo::GameObject* g = lumo::GameObject::Create(name);
  g->transform()->SetPosition(place);
  auto* ps = g->AddComponent<lumo::ParticleSystem>();
  ps->playOnAwake = false;
  ps->looping = false;
  ps->duration = burst.duration;
  // No steady stream: the stars come only from the burst at time 0, 20 of them by default.
  ps->rateOverTime = 0;
  ps->bursts = {{0, burst.count}};
  ps->maxParticles = burst.count;
  // Radius 0 means a point and leaves the system's own radius alone; 0.5 gives a circle of that
  // radius.
  ps->shape = burst.radius > 0 ? lumo::ParticleShape::Circle : lumo::ParticleShape::Point;
  if (burst.radius > 0) ps->radius = burst.radius;
  ps->startLifetime = burst.lifetime;
  ps->startSpeed = burst.speed;
  ps->startSize = burst.size;
  ps->startRotation = lumo::FloatRange(0, 360);
  ps->startColor = lumo::ColorRange(lumo::Color(1, 0.82f, 0.15f, 1), lumo::Color(1, 0.95f, 0.45f, 1));
  ps->colorOverLifetimeEnd = lumo::Color(1, 1, 1, 0);
  ps->sizeOverLifetimeEnd = 0.5f;
  ps->simulationSpace = lumo::SimulationSpace::World;
  ps->spritePath = "Pictures/Particles/Star";
  ps->sortingOrder = burst.sortingOrder;
  return ps;
}

}  // namespace game
