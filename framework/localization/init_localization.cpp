/*
 * Starts localization after the scene has loaded, with either a forced language or one left to
 * detection. The forced choice lives in one process-wide slot that the setters write and Init
 * reads, so it must be set before Init runs to have an effect.
 */
#include "framework/localization/init_localization.h"

#include <memory>

#include "framework/foundation/awake_static.h"
#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/kelo_settings.h"
#include "framework/localization/localization_manager.h"

namespace kelo {
namespace {

std::optional<Language>& Forced() {
  static std::optional<Language> forced;
  return forced;
}

}  // namespace

void InitLocalization::Init() {
  AwakeStatic::Done(typeid(InitLocalization));
  // With bundle storage enabled the manager is not initialized here, and a forced language goes
  // unused.
  if (KeloSettings::settings().asset_bundle_storage_enabled) return;
  // None asks the manager to detect the language; it also stands when the forced one is
  // unavailable.
  Language target = Language::None;
  if (Forced()) {
    if (Languages::IsAvailable(*Forced())) {
      target = *Forced();
    } else {
      KeloDebugExtensions::Warning(KeloDebug::Localization, "Forced language " + LanguageName(*Forced()) +
                                                                " is not available for project; detecting instead");
    }
  }
  LocalizationManager::Initialize(std::make_unique<LocalizationResources>(), target);
}

void InitLocalization::Register(lumo::Engine& engine) {
  // Init itself is guarded by the start-up switch; registering it unguarded keeps one check.
  AddStartup(engine, lumo::StartupPhase::AfterSceneLoad, "InitLocalization.Init", StartupGuard::Unguarded,
             [] { Init(); });
}

bool InitLocalization::SetForcedLanguage(std::string_view name) {
  std::optional<Language> lang = LanguageFromName(name);
  // An unknown name or None leaves an earlier choice in place.
  if (!lang || *lang == Language::None) return false;
  Forced() = lang;
  return true;
}

// Stored unchecked, since Init tests availability; an empty optional clears the choice.
void InitLocalization::SetForcedLanguage(std::optional<Language> lang) { Forced() = lang; }

std::optional<Language> InitLocalization::ForcedLanguage() { return Forced(); }

void InitLocalization::ResetForTests() { Forced().reset(); }

}  // namespace kelo
