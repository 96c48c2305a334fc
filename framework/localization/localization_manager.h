// Making a language ready: its voice clips, its text table, look-ups by key and by sound name.
//
// Sections
//   1. LocalizationStorage   - the ready language and the two clip dictionaries (abstract).
//   2. LocalizationResources - the storage filled from the resource folders "Sounds/MultiLanguage/<Lang>/"
//                              and "Sounds/NonLanguage/".
//   3. LocalizationManager   - the static front: storage, current text table, GetString, GetSound.
//
// The single point where a language becomes ready is LocalizationStorage::SetReadyLanguage: it records
// the language, starts the load of its text table, stores the choice and tells the OnLanguageLoaded
// handlers, in that order. The text table may arrive later (a download always does); until it does, the
// previous table stays in force.
//
// Clips are kept by lower-case name in one name space per dictionary: the language's clips are asked
// first, the common ones second. A clip found on disk is decoded on its first look-up, not at start-up, so
// a language change costs a folder listing rather than the decoding of every phrase.
//
// A text result is taken only when it is for the language last asked for: a table of the language the
// player has just left (a slow download finishing after a change) is dropped, so the labels never end up
// in the old language.
//
// Everything here is class-level state of the main thread; ResetForTests returns it to the start.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/foundation/kelo_settings.h"
#include "framework/foundation/safe_event.h"
#include "framework/foundation/save_prefs.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_text.h"
#include "platform/audio.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. LocalizationStorage
// ---------------------------------------------------------------------------------------------------------

// A clip dictionary entry: a clip already decoded, or the file it is decoded from on first use.
struct SoundEntry {
  lumo::ClipPtr clip;  // set once decoded (or when added as a clip)
  std::string path;    // file to decode from; empty for an added clip
  std::string name;    // the clip's name as found (case kept)
};

// Lower-case clip name to entry.
using SoundDictionary = std::map<std::string, SoundEntry>;

class LocalizationStorage {
 public:
  // Handlers told each time a language has become ready (also Languages' OnLangChange).
  static SafeEvent<void(Language)>& OnLanguageLoaded();

  virtual ~LocalizationStorage() = default;

  // Makes the detected language ready (DetectLanguage with the availability check).
  virtual void InitLanguage() = 0;
  // Makes `required_lang` ready; nothing when it is the ready language already.
  virtual void InitLanguage(Language required_lang) = 0;
  // The ready language; while there is none, DetectLanguage without the availability check.
  virtual Language GetLoadedLang() const;
  // True once a language is ready.
  virtual bool IsLanguageReady() const;
  // Looks up the lower-cased name among the language's clips. True when found (`clip` may still be none
  // when its file fails to decode; that failure is logged).
  virtual bool TryGetSoundLang(std::string_view name, lumo::ClipPtr& clip);
  // With no common clips at all: no clip, and true. Otherwise looks up the lower-cased name among them.
  virtual bool TryGetSoundNonLang(std::string_view name, lumo::ClipPtr& clip);

  // Records `lang` as ready; for a language other than None also starts its text table, stores the choice
  // when `save_prefs` is Yes, and tells OnLanguageLoaded.
  void SetReadyLanguage(Language lang, SavePrefs save_prefs);
  // Adds the clip under its lower-cased name; a name already present is logged and the first kept.
  void AddSound(lumo::ClipPtr clip, SoundDictionary& dictionary);
  // Adds a clip file (decoded on first use) under the lower-cased `name`; duplicates as in AddSound.
  void AddSoundFile(std::string name, std::string path, SoundDictionary& dictionary);

  SoundDictionary language_sounds;     // the ready language's clips
  SoundDictionary nonlanguage_sounds;  // clips that do not depend on the language
  Language loaded_lang = Language::None;

 protected:
  // Decodes an entry on first use; none (logged) when the file cannot be decoded.
  static lumo::ClipPtr Resolve(SoundEntry& entry);
};

// ---------------------------------------------------------------------------------------------------------
// 2. LocalizationResources
// ---------------------------------------------------------------------------------------------------------

class LocalizationResources final : public LocalizationStorage {
 public:
  // Resource folders of the per-language and of the common clips.
  static constexpr std::string_view multilanguage_path = "Sounds/MultiLanguage/";
  static constexpr std::string_view nonlanguage_path = "Sounds/NonLanguage/";

  // Finds every clip under "Sounds/NonLanguage/".
  LocalizationResources();

  void InitLanguage() override;
  void InitLanguage(Language required_lang) override;

 private:
  // Replaces the language's clips by those under "Sounds/MultiLanguage/<Lang>/" and makes it ready.
  void InitLanguageSounds(Language lang);
};

// ---------------------------------------------------------------------------------------------------------
// 3. LocalizationManager
// ---------------------------------------------------------------------------------------------------------

class LocalizationManager {
 public:
  // Tail of every "too early" error.
  static constexpr std::string_view earlyTryMessage =
      "Resources are still being analyzed. Everything should be ready during the transition from the "
      "initialization scene.";

  // Takes `storage_handler` as the storage, then makes `target` ready (the detected language for None).
  static void Initialize(std::unique_ptr<LocalizationStorage> storage_handler, Language target);
  // The storage's InitLanguage(lang). Without a storage: an error, nothing else.
  static void SetLanguage(Language lang);
  // The storage's loaded language; DetectLanguage without the availability check while there is none.
  static Language GetLanguage();

  // Starts loading the text table of `lang` (nothing for a project without tables, or when that table is
  // already in force).
  static void InitLanguageText(Language lang);
  // Completion of a text load: success sets the table (when `lang` is still wanted); failure falls back to
  // the main language's table and warns.
  static void ResultLoadTextHandler(std::optional<LocalizationText> result, bool successfully, Language lang);

  // The text of `key` in the current table; `defValue` (with the "early" error in a project with tables)
  // while none is loaded. A missing key answers `defValue`, or "####" with an error when it is empty.
  static std::string GetString(std::string_view key, std::string_view defValue);
  static std::string GetString(std::string_view key) { return GetString(key, LocalizationText::empty); }

  // ".json", ".xml" or "".
  static std::string_view FileExtension(TextFormat format) { return TextFormatExtension(format); }

  // Adds a clip to the language's clips (`multilanguage` Yes) or to the common ones.
  enum class Multilanguage { No, Yes };
  static void AddSound(lumo::ClipPtr clip, Multilanguage multilanguage);
  // The clip of `name`: the language's first, then the common ones; none (with an error) when unknown.
  static lumo::ClipPtr GetSound(std::string_view name);

  // The current storage, text table and the table's language (None while there is none).
  static LocalizationStorage* storage();
  static const std::optional<LocalizationText>& localization_text();
  static Language loaded_text_lang();
  // The language whose table was asked for last (None before any).
  static Language wanted_text_lang();

  // OnLanguageLoaded: the storage's event.
  static std::uint64_t AddOnLanguageLoaded(Languages::LangHandler handler);
  static void RemoveOnLanguageLoaded(const Languages::LangHandler& handler);
  static void RemoveOnLanguageLoaded(std::uint64_t token);

  // Tests: no storage, no table, no handlers.
  static void ResetForTests();
};

}  // namespace kelo
