// Fault injection: breaks one thing on purpose, the way the world breaks it (work that never ends, a
// callback that fails, a scene that is not there, an advert that never closes, a full disk), so a test can
// prove that every covered screen still ends and nothing is lost. For tests and for people who build on the
// framework; the test driver offers it as {"cmd":"fault","kind":K} in development builds only.
//
// Sections
//   1. FaultKind      - what can be broken, and the names the driver knows them by.
//   2. FaultInjection - arming a fault, and the driver's command and pointer probe.
//
// Every fault strikes once, at its next chance: the next transition (loadables, the scene load, the
// advert offer), the next fade that ends, the next save or the next read of the preferences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. FaultKind
// ---------------------------------------------------------------------------------------------------------

enum class FaultKind : std::uint8_t {
  LoadableNeverFinishes,  // the next transition gets a loadable whose work never ends
  LoadableThrows,         // the next transition gets a loadable whose work fails
  FadeCallbackThrows,     // the next fade that ends fails in its callback
  SceneMissing,           // the next transition can load neither its target nor the first scene
  AdStaysVisible,         // the next transition shows a stand-in full-screen advert that never closes
  PrefsWriteFails,        // the next save of the preferences fails as on a full disk
  PrefsReadFailsOnce,     // the preferences are read back from their file, meeting one passing read error
};

// "loadable_never_finishes", "loadable_throws", "fade_callback_throws", "scene_missing", "ad_stays_visible",
// "prefs_write_fails", "prefs_read_fails_once".
std::string_view FaultKindName(FaultKind kind);
// The kind of a name (exact spelling), or none.
std::optional<FaultKind> FaultKindFromName(std::string_view name);
// Every name, comma-separated (for error lines).
std::string FaultKindNames();

// ---------------------------------------------------------------------------------------------------------
// 2. FaultInjection
// ---------------------------------------------------------------------------------------------------------

// Whether a fault could be armed, and why not.
struct [[nodiscard]] FaultResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
};

class FaultInjection {
 public:
  // Identifiers of the injected loadables (they show in the scene loader's log lines).
  static constexpr std::string_view never_finishing_loadable = "FaultLoadableNeverFinishes";
  static constexpr std::string_view failing_loadable = "FaultLoadableThrows";
  // Name of the stand-in advert's panel on the service canvas.
  static constexpr std::string_view stand_in_advert = "StandInAdvert";

  // Arms `kind` for its next chance (logged as a warning, so a log shows what was broken on purpose).
  static FaultResult Inject(FaultKind kind);

  // Registers with the test driver: the command {"cmd":"fault","kind":K} (an error outside a development
  // build) and the probe that tells the driver when the service views take the pointer (the cover, a
  // panel above the scene, a full-screen advert).
  static void RegisterDriverSupport();
  // True while the service views take the pointer (the driver's "interactive" is false then).
  static bool ServiceViewsTakePointer();
};

}  // namespace kelo
