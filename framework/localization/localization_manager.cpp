/*
 * Switches the program from one language to another and answers look-ups of texts and clips by
 * name. A switch goes from the manager into the storage's InitLanguage, which refills the
 * language's clips and ends in SetReadyLanguage; that calls back into the manager for the text
 * table, whose result comes in through ResultLoadTextHandler. Storage, table and wanted language
 * share one state object reached through M(), with no locking. Initialize has to run before sounds
 * can be added or found, while GetString depends only on a table being loaded.
 */
#include "framework/localization/localization_manager.h"

#include <stdexcept>
#include <utility>

#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/utils.h"
#include "framework/localization/loadable_lang_text.h"
#include "platform/app.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kelo {
namespace {

struct ManagerState {
  std::unique_ptr<LocalizationStorage> storage;
  // Independent of the storage: Initialize may replace the storage while this table goes on
  // answering GetString.
  std::optional<LocalizationText> text;
  Language wanted = Language::None;
};

// Built on the first call, so code that runs during the start-up of other static objects still
// gets a finished state.
ManagerState& M() {
  static ManagerState state;
  return state;
}

void Info(std::string_view message) { KeloDebugExtensions::Log(KeloDebug::Localization, message); }
void Error(std::string_view message) { KeloDebugExtensions::Error(KeloDebug::Localization, message); }
void Warning(std::string_view message) { KeloDebugExtensions::Warning(KeloDebug::Localization, message); }

std::string Early(std::string_view what) {
  return "You try to " + std::string(what) + " early. " + std::string(LocalizationManager::earlyTryMessage);
}

// The last path segment of a resource path ("Sounds/NonLanguage/Click" gives "Click").
std::string LastSegment(std::string_view path) {
  auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Every clip file directly inside a resource folder, added to `dictionary` by its file name.
void AddFolder(LocalizationStorage& storage, std::string_view folder, SoundDictionary& dictionary) {
  std::string_view trimmed = folder;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  for (const std::string& resource : lumo::Resources::List(trimmed, lumo::kSoundExtensions)) {
    auto file = lumo::Resources::FindPath(resource, lumo::kSoundExtensions);
    // A listed resource without a file path is skipped without a log entry, and the rest of the
    // folder is still added.
    if (!file) continue;
    storage.AddSoundFile(LastSegment(resource), file->string(), dictionary);
  }
}

// The one line of the log that shows which texts are in force (also how a run proves its language).
void LogSample(const LocalizationText& table, Language lang) {
  std::string line = "Localization: language " + LanguageName(lang);
  if (const LocalTextData* title = table.Find("Title"))
    line += ", Title = " + title->text;
  else
    line += ", " + std::to_string(table.data.size()) + " texts";
  lumo::Log::Info(line);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// LocalizationStorage
// ---------------------------------------------------------------------------------------------------------

SafeEvent<void(Language)>& LocalizationStorage::OnLanguageLoaded() {
  // One event for the whole class rather than one per storage, so handlers stay registered when
  // Initialize puts another storage in place.
  static SafeEvent<void(Language)> event;
  return event;
}

Language LocalizationStorage::GetLoadedLang() const {
  // The detected language is only returned, not recorded, so IsLanguageReady stays false after
  // this call.
  return loaded_lang == Language::None ? Languages::DetectLanguage(Languages::CheckAvailable::No) : loaded_lang;
}

bool LocalizationStorage::IsLanguageReady() const { return loaded_lang != Language::None; }

bool LocalizationStorage::TryGetSoundLang(std::string_view name, lumo::ClipPtr& clip) {
  auto it = language_sounds.find(lumo::ToLowerAscii(name));
  if (it == language_sounds.end()) return false;
  // Resolve gets the stored entry itself, not a copy, so the decoded clip is kept for the next
  // look-up. When the name is not found, `clip` is left as the caller passed it.
  clip = Resolve(it->second);
  return true;
}

bool LocalizationStorage::TryGetSoundNonLang(std::string_view name, lumo::ClipPtr& clip) {
  // Counts as an answer, so GetSound returns no clip here without reaching its "not found" error.
  if (nonlanguage_sounds.empty()) {
    clip = nullptr;
    return true;
  }
  auto it = nonlanguage_sounds.find(lumo::ToLowerAscii(name));
  if (it == nonlanguage_sounds.end()) return false;
  clip = Resolve(it->second);
  return true;
}

void LocalizationStorage::SetReadyLanguage(Language lang, SavePrefs save_prefs) {
  // Recorded before anything is called, so a handler that asks GetLanguage already sees the new
  // language.
  loaded_lang = lang;
  if (lang == Language::None) return;
  // Comes before the handlers are told, so a table that can be read at once is in force when they
  // refresh their labels.
  LocalizationManager::InitLanguageText(lang);
  if (save_prefs == SavePrefs::Yes) Languages::SaveSetting(lang);
  OnLanguageLoaded().Invoke(lang);
}

void LocalizationStorage::AddSound(lumo::ClipPtr clip, SoundDictionary& dictionary) {
  if (!clip) return;
  std::string key = lumo::ToLowerAscii(clip->Name());
  if (dictionary.contains(key)) {
    // The exception is only built to be logged, not thrown, so one duplicate does not stop
    // AddFolder from adding the remaining files. "Click" and "click" count as duplicates, as both
    // give the key "click".
    Utils::LogException(
        std::make_exception_ptr(std::invalid_argument("An item with the same key has already been added. Key: " + key)),
        "Can't add sound [" + clip->Name() + "]");
    return;
  }
  // `clip` is copied, not moved: the fields are filled from left to right, so a move into the
  // first would leave nothing for clip->Name() in the last.
  dictionary.emplace(std::move(key), SoundEntry{clip, {}, clip->Name()});
}

void LocalizationStorage::AddSoundFile(std::string name, std::string path, SoundDictionary& dictionary) {
  std::string key = lumo::ToLowerAscii(name);
  if (dictionary.contains(key)) {
    Utils::LogException(
        std::make_exception_ptr(std::invalid_argument("An item with the same key has already been added. Key: " + key)),
        "Can't add sound [" + name + "]");
    return;
  }
  dictionary.emplace(std::move(key), SoundEntry{nullptr, std::move(path), std::move(name)});
}

lumo::ClipPtr LocalizationStorage::Resolve(SoundEntry& entry) {
  // Clips added ready-made have an empty path and skip this step. After a failed decoding both
  // fields are empty, so later calls return no clip straight away.
  if (!entry.clip && !entry.path.empty()) {
    entry.clip = lumo::AudioClip::Load(entry.path, entry.name);  // a damaged file is logged by the loader
    entry.path.clear();                                          // and not decoded again on every look-up
  }
  return entry.clip;
}

// ---------------------------------------------------------------------------------------------------------
// LocalizationResources
// ---------------------------------------------------------------------------------------------------------

LocalizationResources::LocalizationResources() { AddFolder(*this, nonlanguage_path, nonlanguage_sounds); }

void LocalizationResources::InitLanguage() { InitLanguage(Languages::DetectLanguage(Languages::CheckAvailable::Yes)); }

void LocalizationResources::InitLanguage(Language required_lang) {
  // Also covers None while no language is ready: the two are equal and nothing happens.
  if (required_lang == loaded_lang) return;
  if (Languages::IsAvailable(required_lang)) {
    InitLanguageSounds(required_lang);
    return;
  }
  Error("Language are not available for project " + LanguageName(required_lang));
  // The language that was ready stays so. Its handlers are told again and its text table is asked
  // for again if it is not in force, but the saved choice is not touched. If no language was
  // ready, this does nothing further.
  SetReadyLanguage(loaded_lang, SavePrefs::No);
}

void LocalizationResources::InitLanguageSounds(Language lang) {
  // Without this, a phrase present in both languages would be refused as a duplicate and the old
  // language's clip kept.
  language_sounds.clear();
  Info("Initialization resources for " + LanguageName(lang));
  AddFolder(*this, std::string(multilanguage_path) + LanguageName(lang) + "/", language_sounds);
  // Comes last, so handlers told of the language find its clips already listed.
  SetReadyLanguage(lang, SavePrefs::Yes);
}

// ---------------------------------------------------------------------------------------------------------
// LocalizationManager
// ---------------------------------------------------------------------------------------------------------

void LocalizationManager::Initialize(std::unique_ptr<LocalizationStorage> storage_handler, Language target) {
  if (!storage_handler) throw std::invalid_argument("LocalizationManager::Initialize: storage_handler is null");
  // Stored before InitLanguage runs, because the handlers it triggers may call back into the
  // manager. The previous storage is destroyed here, and pointers got from storage() end with it.
  M().storage = std::move(storage_handler);
  if (target != Language::None)
    M().storage->InitLanguage(target);
  else
    M().storage->InitLanguage();
}

void LocalizationManager::SetLanguage(Language lang) {
  if (!M().storage) {
    Error("SetLanguage(" + LanguageName(lang) + ") before the localization storage exists");
    return;
  }
  M().storage->InitLanguage(lang);
}

Language LocalizationManager::GetLanguage() {
  if (!M().storage) return Languages::DetectLanguage(Languages::CheckAvailable::No);
  return M().storage->GetLoadedLang();
}

void LocalizationManager::InitLanguageText(Language lang) {
  const KeloSettingsData& settings = KeloSettings::settings();
  if (settings.locale_text_format == TextFormat::none) return;
  // Wanted first: a load of another language still under way must not win after this call, even when the
  // table asked for is already in force.
  M().wanted = lang;
  // Example: the English table is in force, a Russian one is downloading and English is chosen
  // again. Wanted becomes English, this line returns, and the Russian result is dropped when it
  // arrives.
  if (M().text && static_cast<Language>(M().text->loaded_lang) == lang) return;
  auto loadable = std::make_shared<LoadableLangText>(settings.localized_text_path, settings.locale_text_format, lang,
                                                     &LocalizationManager::ResultLoadTextHandler);
  if (loadable->IsNetworkAddress()) {
    loadable->LoadOnZeroScene();
  } else {
    // A table among the resources is read in the first step of its routine; there is nothing to wait for,
    // so it is read now rather than at the next transition, and labels of the boot scene have texts.
    loadable->LoadAsync();
  }
}

void LocalizationManager::ResultLoadTextHandler(std::optional<LocalizationText> result, bool successfully,
                                                Language lang) {
  if (lang != M().wanted) {
    Info("Text table for " + LanguageName(lang) + " dropped: " + LanguageName(M().wanted) + " is wanted now");
    return;
  }
  if (successfully && result) {
    // Parsing leaves this field at 0, so it is stamped here; InitLanguageText compares it to tell
    // whether a table is already in force.
    result->loaded_lang = static_cast<std::int32_t>(lang);
    M().text = std::move(result);
    LogSample(*M().text, lang);
    return;
  }
  Language main = Languages::GetMainLanguage();
  // The test ends the chain: when the main language's own table fails, nothing more is tried and
  // the table in force stays. Otherwise wanted becomes the main language, while the storage keeps
  // `lang` and its clips, so GetLanguage and loaded_text_lang can differ.
  if (lang != main) InitLanguageText(main);
  Warning("Text file for " + LanguageName(lang) + " not found !");
}

std::string LocalizationManager::GetString(std::string_view key, std::string_view defValue) {
  if (!M().text) {
    if (KeloSettings::settings().locale_text_format != TextFormat::none)
      Error(Early("get the string [" + std::string(key) + "]"));
    return std::string(defValue);
  }
  // Returned as a copy, since the entry belongs to a table that the next successful load replaces.
  if (const LocalTextData* entry = M().text->Find(key)) return entry->text;
  // A default that is not empty is returned without an error. The one-argument GetString passes
  // "####" as its default, so its missing keys end here too.
  if (!defValue.empty()) return std::string(defValue);
  Error("Text with key '" + std::string(key) + "'  does not exist .");
  return std::string(LocalizationText::empty);
}

void LocalizationManager::AddSound(lumo::ClipPtr clip, Multilanguage multilanguage) {
  // Tested before the storage, because the "early" message below reads the clip's name.
  if (!clip) {
    Error("You try to add the NULL AudioClip");
    return;
  }
  if (!M().storage) {
    Error(Early("add the AudioClip [" + clip->Name() + "]"));
    return;
  }
  LocalizationStorage& s = *M().storage;
  // A clip added to the language's dictionary lasts until the next language change clears it; one
  // added to the common dictionary stays as long as the storage.
  s.AddSound(std::move(clip), multilanguage == Multilanguage::Yes ? s.language_sounds : s.nonlanguage_sounds);
}

lumo::ClipPtr LocalizationManager::GetSound(std::string_view name) {
  if (!M().storage) {
    Error(Early("get the AudioClip [" + std::string(name) + "]"));
    return nullptr;
  }
  lumo::ClipPtr clip;
  // A language clip whose file fails to decode still counts as found: the result is no clip, and
  // the common clips are not asked.
  if (M().storage->TryGetSoundLang(name, clip)) return clip;
  if (M().storage->TryGetSoundNonLang(name, clip)) return clip;
  Error("Sound [" + std::string(name) + "] not found!");
  return nullptr;
}

LocalizationStorage* LocalizationManager::storage() { return M().storage.get(); }
const std::optional<LocalizationText>& LocalizationManager::localization_text() { return M().text; }
Language LocalizationManager::loaded_text_lang() {
  return M().text ? static_cast<Language>(M().text->loaded_lang) : Language::None;
}
Language LocalizationManager::wanted_text_lang() { return M().wanted; }

std::uint64_t LocalizationManager::AddOnLanguageLoaded(Languages::LangHandler handler) {
  return LocalizationStorage::OnLanguageLoaded().Add(std::move(handler));
}
void LocalizationManager::RemoveOnLanguageLoaded(const Languages::LangHandler& handler) {
  LocalizationStorage::OnLanguageLoaded().Remove(handler);
}
void LocalizationManager::RemoveOnLanguageLoaded(std::uint64_t token) {
  LocalizationStorage::OnLanguageLoaded().Remove(token);
}

void LocalizationManager::ResetForTests() {
  M().storage.reset();
  M().text.reset();
  // With None wanted, the result of a load still running for a real language is dropped when it
  // arrives.
  M().wanted = Language::None;
  // Needed as its own step, because the event does not belong to the storage released above.
  LocalizationStorage::OnLanguageLoaded().Clear();
}

}  // namespace kelo
