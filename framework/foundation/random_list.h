// RandomList<T>: a list handed out in a shuffled cycle.
//
// Get walks a shuffled order: after a shuffle the element at position 1 comes first and position 0 last.
// The cycle is not reshuffled at its end, only when the count has changed by more than one since the last
// shuffle (so adding a single element keeps the order) or after ForceShuffle.
#pragma once

#include <cstdlib>
#include <vector>

#include "framework/foundation/utils.h"

namespace kelo {

template <class T>
class RandomList {
 public:
  RandomList() = default;
  explicit RandomList(std::size_t capacity) { items.reserve(capacity); }
  explicit RandomList(std::vector<T> source) : items(std::move(source)) {}

  // The next element of the shuffled cycle; T{} for an empty list.
  T Get() {
    int count = static_cast<int>(items.size());
    if (count == 0) return T{};
    if (std::abs(last_shuffled - count) > 1) {
      Utils::ShuffleThis(items);
      last_shuffled = count;
      index = 0;
    }
    index = (index + 1) % count;
    return items[static_cast<std::size_t>(index)];
  }
  // The next Get shuffles.
  void ForceShuffle() { last_shuffled = -3; }

  void Add(T value) { items.push_back(std::move(value)); }
  std::size_t Count() const { return items.size(); }

  // The elements (in their current order).
  std::vector<T> items;
  // The count at the last shuffle (−3: shuffle at the next Get).
  int last_shuffled = -3;
  // The cursor.
  int index = 0;
};

}  // namespace kelo
