// Result<T>: the answer of an operation whose failure is expected (data missing, damaged or refused): a
// value, or a one-line message the log can show. It is [[nodiscard]], so an answer cannot be dropped by
// accident.
//
// Sections
//   1. Failure   - the message of a failed answer, and Fail() to make one.
//   2. Result    - a value or a failure; Result<void> for operations with nothing to answer.
//   3. LUMO_TRY  - the one-line early return of a failure.
//
// What goes where. Data that may be missing or wrong (a file, a downloaded body, a layout table) answers a
// Result, and the caller decides how loudly to say so. A wrong argument of a direct call (an absent callback,
// a repeat rate of zero) is the caller's fault and stays an exception. A failure raised by a callback or
// handler stays caught and logged where the framework calls it.
//
// A message names what is wrong as exactly as the reader knows it ("key 'icons': entry 3 has no 'id'"); a
// caller that adds context puts it in front (Failure::In).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Failure
// ---------------------------------------------------------------------------------------------------------

// Why an operation failed: one line, no trailing full stop, ready to be embedded in a log line.
struct Failure {
  std::string message;

  // The same failure seen from an outer place: "context: message".
  Failure In(std::string_view context) && { return Failure{std::string(context) + ": " + std::move(message)}; }
};

// A failure with this message.
inline Failure Fail(std::string message) { return Failure{std::move(message)}; }

// ---------------------------------------------------------------------------------------------------------
// 2. Result
// ---------------------------------------------------------------------------------------------------------

// A value of type T, or a Failure. Reads like std::optional (bool test, *, ->, value_or) plus error().
// value() and * on a failed result throw std::logic_error: asking a failure for its value is a fault of
// the caller, not an expected failure.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  bool has_value() const { return ok(); }
  explicit operator bool() const { return ok(); }

  // The value; throws std::logic_error on a failure.
  T& value() & { return std::get<0>(Checked()); }
  const T& value() const& { return std::get<0>(Checked()); }
  T&& value() && { return std::get<0>(std::move(Checked())); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The value, or `fallback` on a failure.
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }
  T value_or(T fallback) && { return ok() ? std::get<0>(std::move(state_)) : std::move(fallback); }

  // The failure's message ("" when ok).
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_).message;
  }
  // The failure itself, for passing it on (an empty message when ok).
  Failure failure() const { return Failure{error()}; }

  // The value as an optional (the message is dropped).
  std::optional<T> optional() const& { return ok() ? std::optional<T>(std::get<0>(state_)) : std::nullopt; }
  std::optional<T> optional() && { return ok() ? std::optional<T>(std::get<0>(std::move(state_))) : std::nullopt; }

  // A result equals a plain value when it holds that value.
  friend bool operator==(const Result& r, const T& v) { return r.ok() && std::get<0>(r.state_) == v; }

 private:
  std::variant<T, Failure>& Checked() {
    if (!ok()) throw std::logic_error("value of a failed result: " + std::get<1>(state_).message);
    return state_;
  }
  const std::variant<T, Failure>& Checked() const {
    if (!ok()) throw std::logic_error("value of a failed result: " + std::get<1>(state_).message);
    return state_;
  }

  std::variant<T, Failure> state_;
};

// Success with nothing to answer, or a Failure. Default: success.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    static const std::string none;
    return failure_ ? failure_->message : none;
  }
  Failure failure() const { return Failure{error()}; }

 private:
  std::optional<Failure> failure_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. LUMO_TRY
// ---------------------------------------------------------------------------------------------------------

// LUMO_TRY(target, expression): evaluates `expression` (a Result); on a failure returns that failure from
// the enclosing function (which answers a Result of any type), otherwise moves the value into `target`,
// which may be a declaration: LUMO_TRY(Vector2 at, ReadPoint(j["title"]));
#define LUMO_TRY(target, ...)                                                                   \
  auto LUMO_TRY_NAME(lumo_try_, __LINE__) = (__VA_ARGS__);                                      \
  if (!LUMO_TRY_NAME(lumo_try_, __LINE__)) return LUMO_TRY_NAME(lumo_try_, __LINE__).failure(); \
  target = std::move(LUMO_TRY_NAME(lumo_try_, __LINE__)).value()

// LUMO_CHECK(expression): the same for a Result whose value is not needed (Result<void> included).
#define LUMO_CHECK(...)                                                               \
  do {                                                                                \
    if (auto lumo_check_ = (__VA_ARGS__); !lumo_check_) return lumo_check_.failure(); \
  } while (false)

#define LUMO_TRY_NAME(a, b) LUMO_TRY_NAME_(a, b)
#define LUMO_TRY_NAME_(a, b) a##b

}  // namespace lumo
