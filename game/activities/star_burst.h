// The golden star burst the game plays when something is done: a toy on its silhouette, a painted page.
#pragma once

#include <string>

#include "platform/particles.h"

namespace game {

// How big a burst is; everything else (colours, fading, the star picture) is the same for all of them.
struct StarBurst {
  int count = 20;
  double duration = 0.6;
  lumo::FloatRange lifetime{0.4f, 0.6f};
  lumo::FloatRange speed{2, 4.5f};
  lumo::FloatRange size{0.25f, 0.45f};
  float radius = 0;  // 0: from one point; else from a circle of that radius
  int sortingOrder = 20;
};

// A burst that waits for Play() at `place`, on an object of its own named `name`.
lumo::ParticleSystem* BuildStarBurst(const std::string& name, lumo::Vector3 place, const StarBurst& burst);

}  // namespace game
