/*
 * Sends vibration requests to a native Android class and keeps the on/off switch for them.
 * Vibrate, VibratePattern and Cancel share NativeCall, which checks platform, switch and class in
 * that order before calling. The state is loaded on first need, and a failed call marks it
 * invalid, which blocks further calls until ResetForTests. SetEnabled changes the switch and tells
 * subscribers one by one.
 */
#include "framework/audio/vibration.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "platform/android.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace kelo {
namespace {

// valid_state starts unknown, becomes enabled or disabled, and turns invalid after a failure.
// class_looked_up tells a class not yet searched for from one that was not found.
struct State {
  int valid_state = Vibration::code_unknown;
  bool class_looked_up = false;
  std::optional<lumo::AndroidClass> native_android_class;
};

State& S() {
  static State state;
  return state;
}

constexpr std::string_view kFailurePrefix = "Vibration: com.keloplugins.nativevibration.Vibration class not found!\n";

// Only the unknown state is replaced, so a value already set by SetEnabled, or an invalid state,
// is not overwritten from the preferences. With nothing saved, vibration is on.
void ReadSwitchOnce() {
  if (S().valid_state != Vibration::code_unknown) return;
  S().valid_state = lumo::Prefs::GetInt(Vibration::settings_enabled, Vibration::code_enabled) == 1
                        ? Vibration::code_enabled
                        : Vibration::code_disabled;
}

// The preferences are written on the next frame, so a settings screen flicking the switch writes once.
void SaveOnNextFrame() {
  // Without an engine there is no next frame to wait for, so the save happens at once.
  if (lumo::Engine* engine = lumo::Engine::Current())
    engine->Post([] { lumo::Prefs::Save(); });
  else
    lumo::Prefs::Save();
}

}  // namespace

SafeEvent<void(bool)> Vibration::OnVibroEnabled;

void Vibration::NativeCall(std::string_view method, const std::function<void(std::string_view)>& call) {
  if (!IsAllowPlatform(lumo::Application::Platform())) return;
  ReadSwitchOnce();
  if (S().valid_state != code_enabled) return;
  try {
    if (!S().class_looked_up) {
      // Set before the lookup, so a lookup that throws is not repeated.
      S().class_looked_up = true;
      S().native_android_class = lumo::Android::FindClass(native_android_class_name);
    }
    // Thrown to share the handling below: a missing class and a failing call both log and turn
    // vibration off for the run.
    if (!S().native_android_class) throw lumo::AndroidError("the class is not available");
    call(method);
  } catch (const std::exception& e) {
    S().valid_state = code_invalid;
    lumo::Log::Exception(std::string(kFailurePrefix) + e.what());
  } catch (...) {
    S().valid_state = code_invalid;
    lumo::Log::Exception(std::string(kFailurePrefix) + "unknown failure");
  }
}

void Vibration::Vibrate(std::int64_t milliseconds) {
  NativeCall("Vibrate", [milliseconds](std::string_view method) {
    // Dereferencing is valid because NativeCall runs this only after checking that the class was
    // found.
    lumo::Android::CallStatic(*S().native_android_class, method, milliseconds);
  });
}

void Vibration::VibratePattern(std::span<const std::int64_t> pattern) {
  // Capturing the span is enough because NativeCall runs the callback before it returns.
  NativeCall("VibratePattern", [pattern](std::string_view method) {
    lumo::Android::CallStatic(*S().native_android_class, method, pattern);
  });
}

void Vibration::Cancel() {
  // The native method is called Stop, unlike this one.
  NativeCall("Stop", [](std::string_view method) { lumo::Android::CallStatic(*S().native_android_class, method); });
}

bool Vibration::IsEnabled() {
  ReadSwitchOnce();
  return S().valid_state == code_enabled;
}

void Vibration::SetEnabled(bool enabled, SavePrefs save_prefs) {
  if (save_prefs == SavePrefs::Yes) {
    lumo::Prefs::SetInt(settings_enabled, enabled ? 1 : 0);
    SaveOnNextFrame();
  }
  // An invalid state is kept, so after a failure IsEnabled stays false whatever is set here, while
  // the preference is still written and subscribers still hear the requested value.
  if (S().valid_state != code_invalid) S().valid_state = enabled ? code_enabled : code_disabled;
  // The handlers are called here rather than through OnVibroEnabled.Invoke so that a failure carries this
  // service's name and does not cost the handler its subscription.
  for (const auto& handler : OnVibroEnabled.GetInvocationList()) {
    if (!OnVibroEnabled.Contains(handler)) continue;  // removed by an earlier handler of this pass
    try {
      if (handler) handler(enabled);
    } catch (const std::exception& e) {
      lumo::Log::Exception(std::string("Vibration: ") + e.what());
    } catch (...) {
      lumo::Log::Exception("Vibration: unknown failure in a subscriber");
    }
  }
}

bool Vibration::IsAllowPlatform(lumo::RuntimePlatform platform) { return platform == lumo::RuntimePlatform::Android; }

int Vibration::valid_state() { return S().valid_state; }

std::uint64_t Vibration::SubscribeVibroEnabled(SafeEvent<void(bool)>::Handler handler) {
  return OnVibroEnabled.Add(std::move(handler));
}

void Vibration::UnsubscribeVibroEnabled(std::uint64_t token) { OnVibroEnabled.Remove(token); }

void Vibration::ResetForTests() {
  // Back to the unknown state, so the next use reads the preference and looks up the class again.
  S() = State{};
  OnVibroEnabled.Clear();
}

}  // namespace kelo
