// WeightedRandom: picks an index with probability proportional to its weight.
#pragma once

#include <vector>

namespace kelo {

class WeightedRandom {
 public:
  // Cumulative normalised weights: entry i = (w0 + … + wi) / sum, as a running sum of wi / sum.
  static std::vector<float> CalcLookups(const std::vector<float>& weights);
  // The index of `needle` in a lookup table (0 for fewer than 2 entries).
  static int BinarySearch(float needle, const std::vector<float>& lookups);
  // −1 for an empty table, else BinarySearch of a uniform value in [0, 1].
  static int PrecalculatedRandomW(const std::vector<float>& lookups);
  // PrecalculatedRandomW(CalcLookups(weights)).
  static int RandomW(const std::vector<float>& weights);
};

}  // namespace kelo
