// WeightedRandom: picks an index with probability proportional to its weight.
#pragma once

#include <vector>

namespace kelo {

class WeightedRandom {
 public:
  // Cumulative normalised weights: entry i = (w0 + … + wi) / sum, as a running sum of wi / sum, the last
  // entry exactly 1. A total weight of 0 or less gives a table of zeros.
  static std::vector<float> CalcLookups(const std::vector<float>& weights);
  // The index of `needle` in a lookup table (0 for fewer than 2 entries).
  static int BinarySearch(float needle, const std::vector<float>& lookups);
  // −1 for an empty table or one without weight, else BinarySearch of a uniform value in [0, 1], at most
  // the last index.
  static int PrecalculatedRandomW(const std::vector<float>& lookups);
  // PrecalculatedRandomW(CalcLookups(weights)).
  static int RandomW(const std::vector<float>& weights);
};

}  // namespace kelo
