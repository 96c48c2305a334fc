// Generic helpers of the framework: failure logging, shuffles and random picks, array copies, debug text,
// the installation id, digests, stored times, and a few engine conveniences.
//
// Sections
//   1. Failures      - LogException.
//   2. Random        - ShuffleThis, Shuffle, GetRandomElement, GetRandomIndex, GetRandomEnum, RandomBool.
//   3. Copies        - CopyArray, CopyList, CopyAndAddToEnd, CopyAndRemoveAt.
//   4. Enumerations  - ToEnum, Add (by a table of member names: C++ has no reflection of names).
//   5. Debug text    - ConvertToString, EnumerableToString.
//   6. Numbers       - CalcMultiplier, GetAspectDelta.
//   7. Identity      - GetUID, Md5Sum.
//   8. Stored times  - SetCurrentTimeToPref, HasTimePassed.
//   9. Engine        - GetClipLength, UnencodeHtml, FadeAction, the editor answers.
//
// Stored times. SetCurrentTimeToPref stores the moment as the decimal text of a signed 64-bit count of
// milliseconds since 1970-01-01 UTC (the invariant number format). A moment, not a wall-clock reading, so
// a time-zone change or a daylight-saving switch never moves it; HasTimePassed reads the same count back.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app.h"
#include "platform/engine.h"

namespace lumo {
class CanvasGroup;
class Animator;
}  // namespace lumo

namespace kelo {

class Utils {
 public:
  // -------------------------------------------------------------------------------------------------------
  // 1. Failures
  // -------------------------------------------------------------------------------------------------------
  // Logs CatchedException(prefix, e) as an exception entry.
  static void LogException(std::exception_ptr e, std::string_view prefix = "");
  static void LogException(const std::exception& e, std::string_view prefix = "");

  // -------------------------------------------------------------------------------------------------------
  // 2. Random (the engine's random source)
  // -------------------------------------------------------------------------------------------------------
  // Fisher–Yates in place: for n from count down to 2, swap the elements at n − 1 and a random i in [0, n).
  template <class T>
  static void ShuffleThis(std::vector<T>& list) {
    for (int n = static_cast<int>(list.size()); n >= 2; --n) {
      int i = lumo::Random::Range(0, n);
      std::swap(list[static_cast<std::size_t>(n - 1)], list[static_cast<std::size_t>(i)]);
    }
  }
  // A shuffled copy (or the argument itself, shuffled, when `create_copy` is false).
  template <class T>
  static std::vector<T> Shuffle(std::vector<T>& list, bool create_copy = true) {
    if (!create_copy) {
      ShuffleThis(list);
      return list;
    }
    std::vector<T> copy = list;
    ShuffleThis(copy);
    return copy;
  }
  // The element at a random index; std::out_of_range for an empty list.
  template <class T>
  static const T& GetRandomElement(const std::vector<T>& list) {
    return list.at(static_cast<std::size_t>(lumo::Random::Range(0, static_cast<int>(list.size()))));
  }
  // From a random start, the first index (walking forward cyclically) whose element satisfies
  // `predicate`; -1 when none does. std::invalid_argument "Get Random Element from empty list" for an empty
  // list.
  template <class T, class P>
  static int GetRandomIndex(const std::vector<T>& list, P&& predicate) {
    if (list.empty()) throw std::invalid_argument("Get Random Element from empty list");
    int count = static_cast<int>(list.size());
    int start = lumo::Random::Range(0, count);
    for (int k = 0; k < count; ++k) {
      int i = (start + k) % count;
      if (predicate(list[static_cast<std::size_t>(i)])) return i;
    }
    return -1;
  }
  // The element at GetRandomIndex; std::out_of_range when no element satisfies `predicate`.
  template <class T, class P>
  static const T& GetRandomElement(const std::vector<T>& list, P&& predicate) {
    int i = GetRandomIndex(list, std::forward<P>(predicate));
    if (i < 0) throw std::out_of_range("No element of the list matches");
    return list[static_cast<std::size_t>(i)];
  }
  // Over the children of `container`: from a random child, cyclically, the first non-null selector(child);
  // nullptr when there are no children or none yields one.
  template <class R>
  static R* GetRandomElement(const lumo::Transform* container, const std::function<R*(lumo::Transform*)>& selector) {
    if (!container || container->childCount() == 0) return nullptr;
    int count = container->childCount();
    int start = lumo::Random::Range(0, count);
    for (int k = 0; k < count; ++k)
      if (R* r = selector(container->GetChild((start + k) % count))) return r;
    return nullptr;
  }
  // A uniform random member of an enumeration whose members are 0 .. count − 1.
  template <class E>
  static E GetRandomEnum(int count) {
    return static_cast<E>(lumo::Random::Range(0, count));
  }
  // True when a uniform value in [0, 1] is above 0.5.
  static bool RandomBool();

  // -------------------------------------------------------------------------------------------------------
  // 3. Copies
  // -------------------------------------------------------------------------------------------------------
  template <class T>
  static std::vector<T> CopyArray(const std::vector<T>& array) {
    return array;
  }
  template <class T>
  static std::vector<T> CopyList(const std::vector<T>& list) {
    return list;
  }
  // A new array one longer with `element` last.
  template <class T>
  static std::vector<T> CopyAndAddToEnd(const std::vector<T>& array, T element) {
    std::vector<T> out = array;
    out.push_back(std::move(element));
    return out;
  }
  // A new array without the element at `index`; a plain copy for an index outside the array.
  template <class T>
  static std::vector<T> CopyAndRemoveAt(const std::vector<T>& array, int index) {
    std::vector<T> out = array;
    if (index >= 0 && index < static_cast<int>(out.size())) out.erase(out.begin() + index);
    return out;
  }

  // -------------------------------------------------------------------------------------------------------
  // 4. Enumerations
  // -------------------------------------------------------------------------------------------------------
  // A table of an enumeration's member names.
  template <class E>
  using EnumNames = std::vector<std::pair<std::string_view, E>>;
  // The member named `value` (ASCII case ignored), else `defaultValue`.
  template <class E>
  static E ToEnum(std::string_view value, E defaultValue, const EnumNames<E>& names) {
    for (auto& [name, member] : names)
      if (EqualsIgnoreCase(name, value)) return member;
    return defaultValue;
  }
  // Adds the member's name to the set (nothing for a member without a name in the table).
  template <class E>
  static void Add(std::set<std::string>& set, E value, const EnumNames<E>& names) {
    for (auto& [name, member] : names)
      if (member == value) set.insert(std::string(name));
  }

  // -------------------------------------------------------------------------------------------------------
  // 5. Debug text
  // -------------------------------------------------------------------------------------------------------
  // "Length = N" and then one line per element: "index:\tvalue".
  template <class T>
  static std::string ConvertToString(const std::vector<T>& list) {
    std::ostringstream out;
    out << "Length = " << list.size();
    for (std::size_t i = 0; i < list.size(); ++i) out << "\n" << i << ":\t" << list[i];
    return out.str();
  }
  // "Length = N" and then one line per entry: "key:\tvalue".
  template <class K, class V>
  static std::string ConvertToString(const std::map<K, V>& map) {
    std::ostringstream out;
    out << "Length = " << map.size();
    for (auto& [k, v] : map) out << "\n" << k << ":\t" << v;
    return out.str();
  }
  // One line per element, "index:\tvalue", without the length line.
  template <class C>
  static std::string EnumerableToString(const C& collection) {
    std::ostringstream out;
    std::size_t i = 0;
    for (auto& v : collection) {
      if (i) out << "\n";
      out << i << ":\t" << v;
      ++i;
    }
    return out.str();
  }

  // -------------------------------------------------------------------------------------------------------
  // 6. Numbers
  // -------------------------------------------------------------------------------------------------------
  // 0 for a zero duration, else |target − current| / duration (the distance for vectors).
  static float CalcMultiplier(float current, float target, float duration);
  static float CalcMultiplier(lumo::Vector3 current, lumo::Vector3 target, float duration);
  // Where the main camera's aspect lies between the bounds, in [0, 1]; 0 without a main camera.
  static float GetAspectDelta(float min_aspect = 1.3333334f, float max_aspect = 1.7777778f);
  // The same for a given aspect.
  static float AspectDelta(float aspect, float min_aspect, float max_aspect);

  // -------------------------------------------------------------------------------------------------------
  // 7. Identity
  // -------------------------------------------------------------------------------------------------------
  // The installation id kept under the preference "UID" (made and saved on first use).
  static std::string GetUID();
  // MD5 of the UTF-8 bytes as 32 lower-case hex digits.
  static std::string Md5Sum(std::string_view strToEncrypt);

  // -------------------------------------------------------------------------------------------------------
  // 8. Stored times
  // -------------------------------------------------------------------------------------------------------
  // Stores now under `prefKey` (see the top) and requests a preference write.
  static void SetCurrentTimeToPref(std::string_view prefKey);
  // True when the stored time plus `days` (or `delay`) lies strictly before now; `defVal` when nothing is
  // stored or the text cannot be read.
  static bool HasTimePassed(std::string_view prefKey, int days, bool defVal = true);
  static bool HasTimePassed(std::string_view prefKey, std::chrono::duration<double> delay, bool defVal = true);
  // The stored moment in milliseconds since 1970 UTC, or none.
  static std::optional<std::int64_t> ReadStoredTime(std::string_view prefKey);

  // -------------------------------------------------------------------------------------------------------
  // 9. Engine
  // -------------------------------------------------------------------------------------------------------
  // Seconds of the animator's clip of that name; 0 and an error when there is none.
  static double GetClipLength(const lumo::Animator* animator, std::string_view clipName);
  // Removes every "&#...;" numeric character reference.
  static std::string UnencodeHtml(std::string_view str);
  // A routine fading a canvas group's alpha to `target` over `duration` seconds of real time; activates
  // the object first (target above 0.99) and deactivates it at the end (target below 0.01) when
  // `toggle_object`; then calls `callback`.
  enum class ToggleObject { No, Yes };
  static lumo::Routine FadeAction(lumo::CanvasGroup* group, float target, float duration,
                                  std::function<void()> callback, ToggleObject toggle_object = ToggleObject::Yes);
  static bool isEditor();
  static lumo::RuntimePlatform GetTargetPlatform();
  static std::string GetApplicationBundle(lumo::RuntimePlatform platform);

  // ASCII case-insensitive comparison.
  static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};

}  // namespace kelo
