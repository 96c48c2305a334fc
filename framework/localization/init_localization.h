// Start-up of the localization subsystem: creates the storage and makes the first language ready.
//
// Init is a guarded start-up function of the after-first-scene phase: it ends at once when guarded start-up
// is switched off, and does nothing in a project that brings its own storage (asset_bundle_storage_enabled).
// A forced language (the command line's --lang) replaces detection for this run; being made ready, it is
// also stored as the player's choice, so the next run without --lang keeps it.
#pragma once

#include <optional>
#include <string_view>

#include "framework/localization/languages.h"
#include "platform/engine.h"

namespace kelo {

class InitLocalization {
 public:
  // Creates LocalizationResources and hands it to the manager with the forced language (or None).
  static void Init();
  // Adds Init to the engine's after-scene-load start-up functions.
  static void Register(lumo::Engine& engine);

  // Forces the language by member name (case-insensitive). False, and nothing forced, for a name that is
  // no language. A forced language that the project does not ship is reported and detection is used.
  static bool SetForcedLanguage(std::string_view name);
  static void SetForcedLanguage(std::optional<Language> lang);
  static std::optional<Language> ForcedLanguage();

  // Tests: nothing forced.
  static void ResetForTests();
};

}  // namespace kelo
