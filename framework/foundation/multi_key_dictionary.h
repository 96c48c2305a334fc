// MultiKeyDictionary<K1, K2, V>: a map from K1 to an inner map from K2 to V.
#pragma once

#include <map>

namespace kelo {

template <class K1, class K2, class V>
class MultiKeyDictionary {
 public:
  // The inner map of `key1`, made (empty) if there is none.
  std::map<K2, V>& operator[](const K1& key1) { return maps_[key1]; }
  // True when an inner map of `key1` exists and holds `key2`.
  bool ContainsKey(const K1& key1, const K2& key2) const {
    auto it = maps_.find(key1);
    return it != maps_.end() && it->second.count(key2) > 0;
  }
  // True when an inner map of `key1` exists.
  bool ContainsKey(const K1& key1) const { return maps_.count(key1) > 0; }
  std::size_t Count() const { return maps_.size(); }
  void Clear() { maps_.clear(); }

 private:
  std::map<K1, std::map<K2, V>> maps_;
};

}  // namespace kelo
