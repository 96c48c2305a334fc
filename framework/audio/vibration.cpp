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

struct Subscriber {
  int id = 0;
  std::function<void(bool)> fn;
};

struct State {
  int valid_state = Vibration::code_unknown;
  bool class_looked_up = false;
  std::optional<lumo::AndroidClass> native_android_class;
  std::vector<Subscriber> subscribers;
  int next_id = 0;
};

State& S() {
  static State state;
  return state;
}

constexpr std::string_view kFailurePrefix = "Vibration: com.keloplugins.nativevibration.Vibration class not found!\n";

void ReadSwitchOnce() {
  if (S().valid_state != Vibration::code_unknown) return;
  S().valid_state = lumo::Prefs::GetInt(Vibration::settings_enabled, Vibration::code_enabled) == 1
                        ? Vibration::code_enabled
                        : Vibration::code_disabled;
}

// The preferences are written on the next frame, so a settings screen flicking the switch writes once.
void SaveOnNextFrame() {
  if (lumo::Engine* engine = lumo::Engine::Current())
    engine->Post([] { lumo::Prefs::Save(); });
  else
    lumo::Prefs::Save();
}

}  // namespace

void Vibration::NativeCall(std::string_view method, const std::function<void(std::string_view)>& call) {
  if (!IsAllowPlatform(lumo::Application::Platform())) return;
  ReadSwitchOnce();
  if (S().valid_state != code_enabled) return;
  try {
    if (!S().class_looked_up) {
      S().class_looked_up = true;
      S().native_android_class = lumo::Android::FindClass(native_android_class_name);
    }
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
    lumo::Android::CallStatic(*S().native_android_class, method, milliseconds);
  });
}

void Vibration::VibratePattern(std::span<const std::int64_t> pattern) {
  NativeCall("VibratePattern", [pattern](std::string_view method) {
    lumo::Android::CallStatic(*S().native_android_class, method, pattern);
  });
}

void Vibration::Cancel() {
  NativeCall("Stop", [](std::string_view method) { lumo::Android::CallStatic(*S().native_android_class, method); });
}

bool Vibration::IsEnabled() {
  ReadSwitchOnce();
  return S().valid_state == code_enabled;
}

void Vibration::SetEnabled(bool enabled, SaveSettings save_settings) {
  if (save_settings == SaveSettings::Yes) {
    lumo::Prefs::SetInt(settings_enabled, enabled ? 1 : 0);
    SaveOnNextFrame();
  }
  if (S().valid_state != code_invalid) S().valid_state = enabled ? code_enabled : code_disabled;
  auto snapshot = S().subscribers;
  for (const Subscriber& s : snapshot) {
    try {
      if (s.fn) s.fn(enabled);
    } catch (const std::exception& e) {
      lumo::Log::Exception(std::string("Vibration: ") + e.what());
    } catch (...) {
      lumo::Log::Exception("Vibration: unknown failure in a subscriber");
    }
  }
}

bool Vibration::IsAllowPlatform(lumo::RuntimePlatform platform) { return platform == lumo::RuntimePlatform::Android; }

int Vibration::valid_state() { return S().valid_state; }

int Vibration::SubscribeVibroEnabled(std::function<void(bool)> handler) {
  int id = ++S().next_id;
  S().subscribers.push_back({id, std::move(handler)});
  return id;
}

void Vibration::UnsubscribeVibroEnabled(int id) {
  auto& v = S().subscribers;
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->id == id) {
      v.erase(it);
      return;
    }
}

void Vibration::ResetForTests() { S() = State{}; }

}  // namespace kelo
