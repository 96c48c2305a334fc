#include "framework/foundation/weighted_random.h"

#include "platform/engine.h"

namespace kelo {

std::vector<float> WeightedRandom::CalcLookups(const std::vector<float>& weights) {
  float sum = 0;
  for (float w : weights) sum += w;
  std::vector<float> out(weights.size());
  float running = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += sum != 0 ? weights[i] / sum : 0.0f;
    out[i] = running;
  }
  return out;
}

int WeightedRandom::BinarySearch(float needle, const std::vector<float>& lookups) {
  if (lookups.size() < 2) return 0;
  int lo = 0, hi = static_cast<int>(lookups.size()) - 1, mid = 0;
  while (lo < hi) {
    mid = (lo + hi) / 2;
    float at = lookups[static_cast<std::size_t>(mid)];
    if (at < needle) lo = mid + 1;
    else if (needle < at) hi = mid - 1;
    else return mid;
  }
  if (lo == hi) return needle <= lookups[static_cast<std::size_t>(lo)] ? lo : lo + 1;
  return mid;
}

int WeightedRandom::PrecalculatedRandomW(const std::vector<float>& lookups) {
  if (lookups.empty()) return -1;
  return BinarySearch(lumo::Random::value(), lookups);
}

int WeightedRandom::RandomW(const std::vector<float>& weights) { return PrecalculatedRandomW(CalcLookups(weights)); }

}  // namespace kelo
