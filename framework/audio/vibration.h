// Haptic ticks through the native vibration plug-in of Android, behind a user switch kept in the
// preferences. On every other platform nothing is called.
//
// Sections
//   1. Codes and names - the plug-in's class, the preference key, the states of the switch.
//   2. Vibration       - vibrate, pattern, cancel; the switch; its change event; reset for tests.
//
// State. `valid_state` starts unknown (-1), becomes on (1) or off (0) once the preference is read or the
// switch is set, and becomes invalid (-5) after any failure of the plug-in: from then on, for the rest of
// the run, nothing is called even if the child switches vibration on again (the preference is still
// written and the event still raised). A broken plug-in must never turn every button press into a logged
// failure.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/foundation/safe_event.h"
#include "framework/foundation/save_prefs.h"
#include "platform/app.h"

namespace kelo {

class Vibration {
 public:
  // -------------------------------------------------------------------------------------------------------
  // 1. Codes and names
  // -------------------------------------------------------------------------------------------------------

  // Java class of the plug-in.
  static constexpr std::string_view native_android_class_name = "com.keloplugins.nativevibration.Vibration";
  // Preference key of the switch (int 1 on, 0 off; absent means on).
  static constexpr std::string_view settings_enabled = "vibroEnabled";
  // The plug-in is unusable for this run.
  static constexpr int code_invalid = -5;
  // The switch has not been read yet.
  static constexpr int code_unknown = -1;
  static constexpr int code_disabled = 0;
  static constexpr int code_enabled = 1;

  // -------------------------------------------------------------------------------------------------------
  // 2. Vibration
  // -------------------------------------------------------------------------------------------------------

  // Vibrates for `milliseconds` (native "Vibrate" with one int64).
  static void Vibrate(std::int64_t milliseconds);
  // Vibrates a pattern (native "VibratePattern" with the int64 array unchanged).
  static void VibratePattern(std::span<const std::int64_t> pattern);
  // Stops a running vibration (native "Stop").
  static void Cancel();

  // True when the switch is on: reads the preference on first use (default on).
  static bool IsEnabled();
  // Sets the switch; with SavePrefs::Yes writes the preference and asks for a save on the next frame.
  // Raises OnVibroEnabled(enabled) afterwards.
  static void SetEnabled(bool enabled, SavePrefs save_prefs = SavePrefs::Yes);
  // True only for Android.
  static bool IsAllowPlatform(lumo::RuntimePlatform platform);

  // The current state code (one of the codes above).
  static int valid_state();

  // Change of the switch, raised by SetEnabled with the new value. A failing subscriber is logged with the
  // prefix "Vibration" and the others still hear; it stays subscribed, since a settings screen that failed
  // once may well work the next time it is shown.
  static SafeEvent<void(bool)> OnVibroEnabled;
  // OnVibroEnabled.Add / Remove: Subscribe answers the token of the handler for Unsubscribe.
  static std::uint64_t SubscribeVibroEnabled(SafeEvent<void(bool)>::Handler handler);
  static void UnsubscribeVibroEnabled(std::uint64_t token);

  // Back to the start of a run: state unknown, class not looked up, no subscribers (tests).
  static void ResetForTests();

 private:
  static void NativeCall(std::string_view method, const std::function<void(std::string_view)>& call);
};

}  // namespace kelo
