// BufferManager: the process-wide table of variables by key.
//
// Keys are compared by value and by type: 3 and the enumeration member with the value 3 are different
// keys, and the strings "a" and std::string("a") are the same key. Keys may be integers, enumeration
// members or text. The table exists at start, is dropped when its last entry is removed and made again by
// the next SetVar. Main thread only.
#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace kelo {

class BufferManager {
 public:
  // Stores `value` under `key` (replacing an earlier one), making the table if absent.
  template <class K, class V>
  static void SetVar(const K& key, V value) {
    if (!table()) table().emplace();
    (*table())[KeyOf(key)] = std::any(std::move(value));
  }
  // The value under `key` if it is a T; `defVar` when the table, the key or the value is absent, or the
  // value is of another type.
  template <class T, class K>
  static T GetVar(const K& key, T defVar = T{}) {
    if (!table()) return defVar;
    auto it = table()->find(KeyOf(key));
    if (it == table()->end()) return defVar;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return defVar;
  }
  // Removes `key`; drops the table when it becomes empty.
  template <class K>
  static void RemoveVar(const K& key) {
    if (!table()) return;
    table()->erase(KeyOf(key));
    if (table()->empty()) table().reset();
  }
  // True while the table exists.
  static bool HasTable() { return table().has_value(); }

  // Tests: an empty table, as at start.
  static void ResetForTests() { table().emplace(); }

 private:
  using Key = std::pair<std::type_index, std::string>;
  using Table = std::map<Key, std::any>;
  static std::optional<Table>& table() {
    static std::optional<Table> t{Table{}};
    return t;
  }
  template <class K>
  static Key KeyOf(const K& key) {
    if constexpr (std::is_enum_v<K>) {
      return {typeid(K), std::to_string(static_cast<long long>(key))};
    } else if constexpr (std::is_integral_v<K>) {
      return {typeid(long long), std::to_string(static_cast<long long>(key))};
    } else {
      static_assert(std::is_convertible_v<const K&, std::string_view>, "keys are integers, enumerations or text");
      return {typeid(std::string), std::string(std::string_view(key))};
    }
  }
};

}  // namespace kelo
