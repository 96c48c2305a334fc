// Bridge to the Android runtime: find a class by name, call its static methods, read static fields, call
// methods of objects it hands out.
//
// Sections
//   1. Values  - what crosses the bridge: nothing, bool, int, int64, double, text, int64 array, object.
//   2. Bridge  - the back-end interface; the desktop one finds no class.
//   3. Android - the calls the framework makes (class lookup, static calls) and the back-end in use.
//   4. Fake    - a recording back-end for tests: knows the classes it is told, records every call, answers
//                what it is told, fails where it is told.
//
// Failures of a call (no such method, an exception on the other side) are thrown as AndroidError; the
// framework catches them where it calls and logs them as its design says.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Values
// ---------------------------------------------------------------------------------------------------------

// An object living on the Android side, by handle; 0 is no object.
struct AndroidObject {
  std::int64_t handle = 0;
  bool operator==(const AndroidObject&) const = default;
};

// A value passed to or answered by a call.
using AndroidValue = std::variant<std::monostate, bool, int, std::int64_t, double, std::string,
                                  std::vector<std::int64_t>, AndroidObject>;

// A found class, by name.
struct AndroidClass {
  std::string name;
  bool operator==(const AndroidClass&) const = default;
};

// A call that failed on the Android side or could not be made.
class AndroidError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Bridge
// ---------------------------------------------------------------------------------------------------------

// Back-end of the bridge. Calls come from the main thread.
class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  // True when the class can be used.
  virtual bool HasClass(std::string_view name) = 0;
  // Static method call; throws AndroidError on failure.
  virtual AndroidValue CallStatic(const AndroidClass& cls, std::string_view method,
                                  std::span<const AndroidValue> args) = 0;
  // Static field read; throws AndroidError on failure.
  virtual AndroidValue GetStatic(const AndroidClass& cls, std::string_view field) = 0;
  // Method call on an object; throws AndroidError on failure.
  virtual AndroidValue Call(AndroidObject object, std::string_view method, std::span<const AndroidValue> args) = 0;
  // The object is no longer used by this side.
  virtual void Release(AndroidObject object) = 0;
  // The running activity (no object when there is none).
  virtual AndroidObject CurrentActivity() = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Android
// ---------------------------------------------------------------------------------------------------------

class Android {
 public:
  // The class of that name; none when the runtime does not have it (always, on desktop).
  static std::optional<AndroidClass> FindClass(std::string_view name);

  // Static void calls with no argument, an int64 or an int64 array. Throw AndroidError on failure.
  static void CallStatic(const AndroidClass& cls, std::string_view method);
  static void CallStatic(const AndroidClass& cls, std::string_view method, std::int64_t value);
  static void CallStatic(const AndroidClass& cls, std::string_view method, std::span<const std::int64_t> values);
  // Any static call; answers what the method returned.
  static AndroidValue CallStaticValue(const AndroidClass& cls, std::string_view method,
                                      std::span<const AndroidValue> args = {});
  // Static field read, method call on an object, release of an object.
  static AndroidValue GetStatic(const AndroidClass& cls, std::string_view field);
  static AndroidValue Call(AndroidObject object, std::string_view method, std::span<const AndroidValue> args = {});
  static void Release(AndroidObject object);
  // The running activity, passed first to some plug-in calls.
  static AndroidObject CurrentActivity();

  // Back-end in use (the desktop one unless a test installs another); null goes back to the desktop one.
  static void SetBridge(std::shared_ptr<AndroidBridge> bridge);
  static std::shared_ptr<AndroidBridge> Bridge();
  static void Reset();
};

// ---------------------------------------------------------------------------------------------------------
// 4. Fake
// ---------------------------------------------------------------------------------------------------------

// A recording back-end for tests.
class FakeAndroidBridge : public AndroidBridge {
 public:
  // One recorded call. `kind` is "static", "field", "call" or "release"; `target` the class name, or
  // "#<handle>" for an object.
  struct Record {
    std::string kind;
    std::string target;
    std::string method;
    std::vector<AndroidValue> args;
  };

  // Makes a class findable.
  void AddClass(std::string_view name);
  // `method` (or field) of class or object `target` answers `value` from now on.
  void Answer(std::string_view target, std::string_view method, AndroidValue value);
  // `method` (or field) of `target` throws AndroidError(`message`) from now on.
  void Fail(std::string_view target, std::string_view method, std::string message);
  // Sets the activity object.
  void SetActivity(AndroidObject activity);

  // Every call so far, in order.
  const std::vector<Record>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  bool HasClass(std::string_view name) override;
  AndroidValue CallStatic(const AndroidClass& cls, std::string_view method,
                          std::span<const AndroidValue> args) override;
  AndroidValue GetStatic(const AndroidClass& cls, std::string_view field) override;
  AndroidValue Call(AndroidObject object, std::string_view method, std::span<const AndroidValue> args) override;
  void Release(AndroidObject object) override;
  AndroidObject CurrentActivity() override { return activity_; }

 private:
  AndroidValue Respond(std::string kind, std::string target, std::string_view method,
                       std::span<const AndroidValue> args);

  std::vector<std::string> classes_;
  std::map<std::pair<std::string, std::string>, AndroidValue> answers_;
  std::map<std::pair<std::string, std::string>, std::string> failures_;
  std::vector<Record> calls_;
  AndroidObject activity_;
};

}  // namespace lumo
