/*
 * Routes each static call of the Android class to one process-wide back-end, which is the desktop
 * one until SetBridge installs another. The back-end in use sits behind a mutex and is fetched
 * anew through Bridge() for each request. The second half is the recording back-end for tests: its
 * tables of classes, answers and failures are filled first, then calls made through the bridge are
 * logged and looked up in them.
 */
#include "platform/android.h"

#include <algorithm>
#include <mutex>

namespace lumo {
namespace {

// Desktop: there is no Android runtime, so no class is ever found and every call fails.
class DesktopBridge : public AndroidBridge {
 public:
  bool HasClass(std::string_view) override { return false; }
  AndroidValue CallStatic(const AndroidClass& cls, std::string_view method, std::span<const AndroidValue>) override {
    throw AndroidError("no Android runtime: " + cls.name + "." + std::string(method));
  }
  AndroidValue GetStatic(const AndroidClass& cls, std::string_view field) override {
    throw AndroidError("no Android runtime: " + cls.name + "." + std::string(field));
  }
  AndroidValue Call(AndroidObject, std::string_view method, std::span<const AndroidValue>) override {
    throw AndroidError("no Android runtime: " + std::string(method));
  }
  // Does nothing instead of throwing, so clean-up code can run unchanged on desktop.
  void Release(AndroidObject) override {}
  AndroidObject CurrentActivity() override { return {}; }
};

struct State {
  std::mutex mutex;
  std::shared_ptr<AndroidBridge> bridge;
};

// Built on first use, so it is ready even for a call made during static initialisation of another
// file.
State& TheState() {
  static State state;
  return state;
}

// Handle 7 becomes "#7", the target text that Answer and Fail must be given for an object.
std::string ObjectName(AndroidObject object) {
  // Appended rather than "#" + text: GCC 12 warns falsely (-Wrestrict) about that form in release builds.
  std::string name = "#";
  name += std::to_string(object.handle);
  return name;
}

}  // namespace

std::optional<AndroidClass> Android::FindClass(std::string_view name) {
  if (name.empty() || !Bridge()->HasClass(name)) return std::nullopt;
  return AndroidClass{std::string(name)};
}

void Android::CallStatic(const AndroidClass& cls, std::string_view method) { Bridge()->CallStatic(cls, method, {}); }

void Android::CallStatic(const AndroidClass& cls, std::string_view method, std::int64_t value) {
  AndroidValue args[] = {value};
  Bridge()->CallStatic(cls, method, args);
}

void Android::CallStatic(const AndroidClass& cls, std::string_view method, std::span<const std::int64_t> values) {
  // The whole array travels as one argument: values 1, 2, 3 give an argument list of length 1, and
  // an empty span still gives one argument, an empty array.
  AndroidValue args[] = {std::vector<std::int64_t>(values.begin(), values.end())};
  Bridge()->CallStatic(cls, method, args);
}

AndroidValue Android::CallStaticValue(const AndroidClass& cls, std::string_view method,
                                      std::span<const AndroidValue> args) {
  return Bridge()->CallStatic(cls, method, args);
}

AndroidValue Android::GetStatic(const AndroidClass& cls, std::string_view field) {
  return Bridge()->GetStatic(cls, field);
}

AndroidValue Android::Call(AndroidObject object, std::string_view method, std::span<const AndroidValue> args) {
  return Bridge()->Call(object, method, args);
}

void Android::Release(AndroidObject object) {
  // Handle 0 means no object, so it is dropped here and the back-end is not asked.
  if (object.handle != 0) Bridge()->Release(object);
}

AndroidObject Android::CurrentActivity() { return Bridge()->CurrentActivity(); }

void Android::SetBridge(std::shared_ptr<AndroidBridge> bridge) {
  std::lock_guard lock(TheState().mutex);
  TheState().bridge = std::move(bridge);
}

std::shared_ptr<AndroidBridge> Android::Bridge() {
  std::lock_guard lock(TheState().mutex);
  // A null pointer stands for the desktop back-end, which is made here on demand; this is how
  // SetBridge(nullptr) and Reset take effect.
  if (!TheState().bridge) TheState().bridge = std::make_shared<DesktopBridge>();
  // The caller gets its own shared pointer, so a back-end replaced during a call lives until that
  // call ends, and the call itself runs outside the lock.
  return TheState().bridge;
}

void Android::Reset() { SetBridge(nullptr); }

void FakeAndroidBridge::AddClass(std::string_view name) { classes_.emplace_back(name); }

// The key is target plus name only, so a static method and a field of the same name in one class
// share one answer.
void FakeAndroidBridge::Answer(std::string_view target, std::string_view method, AndroidValue value) {
  answers_[{std::string(target), std::string(method)}] = std::move(value);
}

// A failure outranks an answer for the same pair, whichever was set first.
void FakeAndroidBridge::Fail(std::string_view target, std::string_view method, std::string message) {
  failures_[{std::string(target), std::string(method)}] = std::move(message);
}

void FakeAndroidBridge::SetActivity(AndroidObject activity) { activity_ = activity; }

bool FakeAndroidBridge::HasClass(std::string_view name) {
  return std::find(classes_.begin(), classes_.end(), name) != classes_.end();
}

AndroidValue FakeAndroidBridge::Respond(std::string kind, std::string target, std::string_view method,
                                        std::span<const AndroidValue> args) {
  // Recorded before the lookup, so a call told to fail still appears in Calls().
  calls_.push_back({std::move(kind), target, std::string(method), {args.begin(), args.end()}});
  std::pair<std::string, std::string> key{target, std::string(method)};
  if (auto f = failures_.find(key); f != failures_.end()) throw AndroidError(f->second);
  if (auto a = answers_.find(key); a != answers_.end()) return a->second;
  // With nothing set for the pair, the answer is the empty value (monostate), as from a void
  // method.
  return {};
}

AndroidValue FakeAndroidBridge::CallStatic(const AndroidClass& cls, std::string_view method,
                                           std::span<const AndroidValue> args) {
  // Thrown ahead of Respond, so a call on a class not added leaves no record.
  if (!HasClass(cls.name)) throw AndroidError("no class " + cls.name);
  return Respond("static", cls.name, method, args);
}

AndroidValue FakeAndroidBridge::GetStatic(const AndroidClass& cls, std::string_view field) {
  if (!HasClass(cls.name)) throw AndroidError("no class " + cls.name);
  return Respond("field", cls.name, field, {});
}

AndroidValue FakeAndroidBridge::Call(AndroidObject object, std::string_view method,
                                     std::span<const AndroidValue> args) {
  if (object.handle == 0) throw AndroidError("call on no object: " + std::string(method));
  return Respond("call", ObjectName(object), method, args);
}

// Bypasses Respond, so answers and failures set for the object have no effect on its release.
void FakeAndroidBridge::Release(AndroidObject object) { calls_.push_back({"release", ObjectName(object), "", {}}); }

}  // namespace lumo
