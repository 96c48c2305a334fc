#include "framework/foundation/weighted_random.h"

#include <algorithm>

#include "platform/engine.h"

namespace kelo {

std::vector<float> WeightedRandom::CalcLookups(const std::vector<float>& weights) {
  float sum = 0;
  for (float w : weights) sum += w;
  std::vector<float> out(weights.size());
  // Nothing to pick from: an all-zero table, which PrecalculatedRandomW answers with -1.
  if (!(sum > 0)) return out;
  float running = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += weights[i] / sum;
    out[i] = running;
  }
  // Rounding can leave the running sum just under 1, and a draw of exactly 1 would then fall off the end.
  if (!out.empty()) out.back() = 1.0f;
  return out;
}

int WeightedRandom::BinarySearch(float needle, const std::vector<float>& lookups) {
  if (lookups.size() < 2) return 0;
  int lo = 0, hi = static_cast<int>(lookups.size()) - 1, mid = 0;
  while (lo < hi) {
    mid = (lo + hi) / 2;
    float at = lookups[static_cast<std::size_t>(mid)];
    if (at < needle)
      lo = mid + 1;
    else if (needle < at)
      hi = mid - 1;
    else
      return mid;
  }
  if (lo == hi) return needle <= lookups[static_cast<std::size_t>(lo)] ? lo : lo + 1;
  return mid;
}

int WeightedRandom::PrecalculatedRandomW(const std::vector<float>& lookups) {
  if (lookups.empty() || !(lookups.back() > 0)) return -1;
  int last = static_cast<int>(lookups.size()) - 1;
  return std::min(BinarySearch(lumo::Random::value(), lookups), last);
}

int WeightedRandom::RandomW(const std::vector<float>& weights) { return PrecalculatedRandomW(CalcLookups(weights)); }

}  // namespace kelo
