// Which language the game speaks: the project's list, the device language, the player's stored choice and
// the change of language at run time.
//
// Sections
//   1. Language  - the enumeration (its member names are data) and its names.
//   2. Languages - the static service.
//
// Languages holds no text and no sound. Making a language ready (its clips and its text table) is the
// localization manager's work; Languages forwards a change of language to it and reads back the language
// it has loaded. The only state of its own is the preference "CurrentLanguage".
//
// The member names of Language are part of the data: a name heads its column in a comma-separated table,
// names the voice-clip folder "Sounds/MultiLanguage/<Name>", appears in lower case in the text table's path
// and is what the Android locale's English display name is matched against. Never rename a member.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/foundation/delegate.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Language
// ---------------------------------------------------------------------------------------------------------

// A language, stored as a 32-bit integer. 1..39 are exactly the engine's device-language codes; 0 is None
// (the engine's 0, Afrikaans, is not supported); 40..49 have no member; 50..53 only the Android locale names.
enum class Language : std::int32_t {
  None = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  Hindi = 50,
  Filipino = 51,
  Kazakh = 52,
  Taiwanese = 53,
};

// The member name ("English", "SerboCroatian"); a value without a member prints as its decimal number.
std::string LanguageName(Language lang);
// The member of this name, compared case-insensitively (ASCII); none for any other text, numbers included.
std::optional<Language> LanguageFromName(std::string_view name);
// The member of exactly this name (case-sensitive); none otherwise.
std::optional<Language> LanguageFromExactName(std::string_view name);
// Every member, in value order (None first).
const std::vector<Language>& AllLanguages();

// ---------------------------------------------------------------------------------------------------------
// 2. Languages
// ---------------------------------------------------------------------------------------------------------

class Languages {
 public:
  // The preference key of the player's choice (an int; absent means None).
  static constexpr std::string_view kCurrentLanguageKey = "CurrentLanguage";
  // The Android runtime's locale class.
  static constexpr std::string_view kLocaleClass = "java/util/Locale";

  // Handler of a language that has become ready.
  using LangHandler = Delegate<void(Language)>;

  // The project's languages (settings `available_languages`, in order; names that are no member are left
  // out with a warning).
  static std::vector<Language> available_languages();
  // True when `lang` is in available_languages.
  static bool IsAvailable(Language lang);
  // -1 for None; else the first index of `lang` in the settings' localized_local_storage, or -1.
  static int IndexOfLocalStorage(Language lang);
  // IndexOfLocalStorage(lang) >= 0.
  static bool IsLocalStorage(Language lang);

  // Stores `lang` under "CurrentLanguage" and asks for the preferences to be written on the next frame.
  static void SaveSetting(Language lang);
  // Logs the change and asks the localization manager to make `lang` ready.
  static void SetLanguage(Language lang);
  // SetLanguage of the first available language whose member name equals `lname` exactly; else nothing.
  static void SetLanguageByName(std::string_view lname);

  // The language the localization storage has loaded; DetectLanguage(false) while none is loaded.
  static Language GetLanguage();
  // Member name of GetLanguage().
  static std::string GetLanguageName();
  // English when available_languages is empty or holds English; otherwise its first entry.
  static Language GetMainLanguage();
  // The entry after the current language in available_languages (wrapping); the current language itself
  // when it is not listed.
  static Language GetNextLanguage();

  // GetOSLanguage(), logging "Device language is <name>".
  static Language GetSystemLanguage();
  // The device language: Catalan reads as Spanish, Chinese Simplified/Traditional as Chinese; an unknown
  // language on Android is asked of the Android locale (English when that fails).
  static Language GetOSLanguage();
  // The stored choice when it is available; else the device language, mapped to an available one when
  // `checkAvailable` (see the source for the steps).
  enum class CheckAvailable { No, Yes };
  static Language DetectLanguage(CheckAvailable checkAvailable);
  static Language DetectLanguage(bool checkAvailable) {
    return DetectLanguage(checkAvailable ? CheckAvailable::Yes : CheckAvailable::No);
  }

  // Belarusian, Latvian, Lithuanian and Ukrainian give Russian; every other value is returned unchanged.
  static Language GetOverrideLanguage(Language target);
  // On an engine device-language code: Catalan (5) gives Spanish; 40 and 41 give Chinese; others unchanged.
  static Language FinlterNotSupported(Language target);
  // True when the device language is Arabic, Indonesian, Turkish or Kazakh.
  static bool IsMuslim();

  // The handlers told each time a language has become ready; the same list as the localization manager's
  // OnLanguageLoaded. Add answers the handler's token (for removing a lambda).
  static std::uint64_t AddOnLangChange(LangHandler handler);
  static void RemoveOnLangChange(const LangHandler& handler);
  static void RemoveOnLangChange(std::uint64_t token);
};

}  // namespace kelo
