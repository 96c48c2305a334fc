/*
 * Turns language names into values and back through one fixed table, and works out which language
 * the game should speak. The names in the project settings are parsed afresh at each query, so a
 * changed setting takes effect at the next call. Detection goes from the stored preference to the
 * device language, then to a related language, then to the main one. Changing the language,
 * reading the current one and keeping the change handlers are passed on to LocalizationManager.
 * SaveSetting writes the preference that DetectLanguage reads back.
 */
#include "framework/localization/languages.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/kelo_settings.h"
#include "framework/foundation/next_frame_call.h"
#include "framework/localization/localization_manager.h"
#include "platform/android.h"
#include "platform/app.h"
#include "platform/prefs.h"
#include "platform/text.h"

namespace kelo {
namespace {

struct NamedLanguage {
  std::string_view name;
  Language value;
};

// The members with their names, in value order. The names are data (see the header).
constexpr std::array<NamedLanguage, 44> kLanguages = {{
    {"None", Language::None},
    {"Arabic", Language::Arabic},
    {"Basque", Language::Basque},
    {"Belarusian", Language::Belarusian},
    {"Bulgarian", Language::Bulgarian},
    {"Catalan", Language::Catalan},
    {"Chinese", Language::Chinese},
    {"Czech", Language::Czech},
    {"Danish", Language::Danish},
    {"Dutch", Language::Dutch},
    {"English", Language::English},
    {"Estonian", Language::Estonian},
    {"Faroese", Language::Faroese},
    {"Finnish", Language::Finnish},
    {"French", Language::French},
    {"German", Language::German},
    {"Greek", Language::Greek},
    {"Hebrew", Language::Hebrew},
    {"Hungarian", Language::Hungarian},
    {"Icelandic", Language::Icelandic},
    {"Indonesian", Language::Indonesian},
    {"Italian", Language::Italian},
    {"Japanese", Language::Japanese},
    {"Korean", Language::Korean},
    {"Latvian", Language::Latvian},
    {"Lithuanian", Language::Lithuanian},
    {"Norwegian", Language::Norwegian},
    {"Polish", Language::Polish},
    {"Portuguese", Language::Portuguese},
    {"Romanian", Language::Romanian},
    {"Russian", Language::Russian},
    {"SerboCroatian", Language::SerboCroatian},
    {"Slovak", Language::Slovak},
    {"Slovenian", Language::Slovenian},
    {"Spanish", Language::Spanish},
    {"Swedish", Language::Swedish},
    {"Thai", Language::Thai},
    {"Turkish", Language::Turkish},
    {"Ukrainian", Language::Ukrainian},
    {"Vietnamese", Language::Vietnamese},
    {"Hindi", Language::Hindi},
    {"Filipino", Language::Filipino},
    {"Kazakh", Language::Kazakh},
    {"Taiwanese", Language::Taiwanese},
}};

// Settings lists hold names; a name that is no member cannot be spoken and is left out.
std::vector<Language> ParseList(const std::vector<std::string>& names, std::string_view field) {
  // Order and duplicates are kept, while an unknown name leaves no gap: "English", "Klingon",
  // "French" gives English at 0 and French at 1. Matching ignores case, and "None" is a name in
  // the table, so it is accepted as Language::None.
  std::vector<Language> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    if (auto lang = LanguageFromName(name))
      out.push_back(*lang);
    else
      KeloDebugExtensions::Warning(KeloDebug::Localization, std::string(field) + ": \"" + name + "\" is no language");
  }
  return out;
}

// The default locale's language name in English, asked of the Android runtime. Every object the bridge
// hands out is released before returning, on success and on failure.
Language AndroidLocaleLanguage() {
  // Declared outside the try so that the release loop sees whatever was obtained, at whichever
  // step the query threw.
  lumo::AndroidObject locale;
  lumo::AndroidObject us;
  Language result = Language::English;
  try {
    std::optional<lumo::AndroidClass> cls = lumo::Android::FindClass(Languages::kLocaleClass);
    if (!cls) throw lumo::AndroidError("no class java/util/Locale");
    lumo::AndroidValue got = lumo::Android::CallStaticValue(*cls, "getDefault");
    if (auto* o = std::get_if<lumo::AndroidObject>(&got)) locale = *o;
    got = lumo::Android::GetStatic(*cls, "US");
    if (auto* o = std::get_if<lumo::AndroidObject>(&got)) us = *o;
    if (locale.handle == 0 || us.handle == 0) throw lumo::AndroidError("no locale object");
    // Passing the US locale makes Android answer in English. Without it a German device would say
    // "Deutsch", which matches no member, instead of "German".
    const lumo::AndroidValue args[] = {us};
    lumo::AndroidValue name = lumo::Android::Call(locale, "getDisplayLanguage", args);
    if (auto* text = std::get_if<std::string>(&name)) result = LanguageFromName(*text).value_or(Language::English);
  } catch (const std::exception&) {
    result = Language::English;  // the locale query never fails outward
  }
  for (lumo::AndroidObject o : {locale, us}) {
    if (o.handle == 0) continue;
    // Each release has its own try, so a failure on the first object does not keep the second from
    // being released.
    try {
      lumo::Android::Release(o);
    } catch (const std::exception&) {
    }
  }
  return result;
}

}  // namespace

std::string LanguageName(Language lang) {
  for (const NamedLanguage& l : kLanguages)
    if (l.value == lang) return std::string(l.name);
  return std::to_string(static_cast<std::int32_t>(lang));
}

std::optional<Language> LanguageFromName(std::string_view name) {
  for (const NamedLanguage& l : kLanguages)
    if (lumo::EqualsIgnoreCase(l.name, name)) return l.value;
  return std::nullopt;
}

std::optional<Language> LanguageFromExactName(std::string_view name) {
  for (const NamedLanguage& l : kLanguages)
    if (l.name == name) return l.value;
  return std::nullopt;
}

const std::vector<Language>& AllLanguages() {
  static const std::vector<Language> all = [] {
    std::vector<Language> out;
    for (const NamedLanguage& l : kLanguages) out.push_back(l.value);
    return out;
  }();
  return all;
}

std::vector<Language> Languages::available_languages() {
  // The list is rebuilt at each call, and the warning for an unknown name is repeated with it;
  // keep the result when it is needed more than once.
  return ParseList(KeloSettings::settings().available_languages, "available_languages");
}

bool Languages::IsAvailable(Language lang) {
  std::vector<Language> list = available_languages();
  return std::find(list.begin(), list.end(), lang) != list.end();
}

int Languages::IndexOfLocalStorage(Language lang) {
  // Needed because a settings entry "None" would parse to a member and be found in the list.
  if (lang == Language::None) return -1;
  std::vector<Language> list = ParseList(KeloSettings::settings().localized_local_storage, "localized_local_storage");
  auto it = std::find(list.begin(), list.end(), lang);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool Languages::IsLocalStorage(Language lang) { return IndexOfLocalStorage(lang) >= 0; }

void Languages::SaveSetting(Language lang) {
  // The number itself is persisted, so renumbering a member of Language would change the meaning
  // of choices already stored.
  lumo::Prefs::SetInt(kCurrentLanguageKey, static_cast<int>(lang));
  NextFrameCall::SavePrefs();
}

void Languages::SetLanguage(Language lang) {
  KeloDebugExtensions::Log(KeloDebug::Localization, "SetLanguage: " + LanguageName(lang));
  LocalizationManager::SetLanguage(lang);
}

void Languages::SetLanguageByName(std::string_view lname) {
  for (Language lang : available_languages()) {
    if (LanguageName(lang) == lname) {
      SetLanguage(lang);
      return;
    }
  }
}

Language Languages::GetLanguage() { return LocalizationManager::GetLanguage(); }

std::string Languages::GetLanguageName() { return LanguageName(GetLanguage()); }

Language Languages::GetMainLanguage() {
  std::vector<Language> list = available_languages();
  // The empty test comes first because front() on an empty vector is undefined. With French,
  // German the answer is French; with French, English it is English.
  if (list.empty() || std::find(list.begin(), list.end(), Language::English) != list.end()) return Language::English;
  return list.front();
}

Language Languages::GetNextLanguage() {
  Language cur = GetLanguage();
  std::vector<Language> list = available_languages();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] != cur) continue;
    // The last entry wraps to the first: with English, French, German, a current German gives
    // English. A list of one gives the same language again.
    return i + 1 == list.size() ? list.front() : list[i + 1];
  }
  return cur;
}

Language Languages::GetSystemLanguage() {
  Language lang = GetOSLanguage();
  KeloDebugExtensions::Log(KeloDebug::Localization, "Device language is " + LanguageName(lang));
  return lang;
}

Language Languages::GetOSLanguage() {
  // The engine's codes and the members share their numbers from 1 to 39, so a cast is enough for
  // these.
  auto code = static_cast<Language>(static_cast<std::int32_t>(lumo::Application::GetSystemLanguage()));
  if (code == static_cast<Language>(lumo::SystemLanguage::Unknown) &&
      lumo::Application::Platform() == lumo::RuntimePlatform::Android)
    return AndroidLocaleLanguage();
  return FinlterNotSupported(code);
}

Language Languages::DetectLanguage(CheckAvailable checkAvailable) {
  auto stored = static_cast<Language>(lumo::Prefs::GetInt(kCurrentLanguageKey, 0));
  // None is ruled out first, since it is also what a missing preference reads as. A stored
  // language the project no longer ships is passed over, but the preference is left alone.
  if (stored != Language::None && IsAvailable(stored)) return stored;
  Language device = GetSystemLanguage();
  if (checkAvailable == CheckAvailable::Yes && !IsAvailable(device)) {
    // For a Ukrainian device, a project with English and Russian gets Russian; one with English
    // and French has no Russian, so the main language, English, is taken.
    Language mapped = GetOverrideLanguage(device);
    return IsAvailable(mapped) ? mapped : GetMainLanguage();
  }
  return device;
}

Language Languages::GetOverrideLanguage(Language target) {
  switch (target) {
    case Language::Belarusian:
    case Language::Latvian:
    case Language::Lithuanian:
    case Language::Ukrainian: return Language::Russian;
    default: return target;
  }
}

Language Languages::FinlterNotSupported(Language target) {
  // Switches on the integer because the engine's two Chinese codes, 40 and 41, are no members of
  // Language. Catalan, 5, is turned into Spanish, 34.
  switch (static_cast<std::int32_t>(target)) {
    case static_cast<std::int32_t>(lumo::SystemLanguage::Catalan): return Language::Spanish;
    case static_cast<std::int32_t>(lumo::SystemLanguage::ChineseSimplified):
    case static_cast<std::int32_t>(lumo::SystemLanguage::ChineseTraditional): return Language::Chinese;
    default: return target;
  }
}

bool Languages::IsMuslim() {
  // Asks for the device language, not the one the game currently speaks, so the answer does not
  // change when the player picks another language.
  switch (GetOSLanguage()) {
    case Language::Arabic:
    case Language::Indonesian:
    case Language::Turkish:
    case Language::Kazakh: return true;
    default: return false;
  }
}

std::uint64_t Languages::AddOnLangChange(LangHandler handler) {
  // The manager keeps the handler list; the token returned is its own and is handed back to it on
  // removal.
  return LocalizationManager::AddOnLanguageLoaded(std::move(handler));
}

void Languages::RemoveOnLangChange(const LangHandler& handler) { LocalizationManager::RemoveOnLanguageLoaded(handler); }

void Languages::RemoveOnLangChange(std::uint64_t token) { LocalizationManager::RemoveOnLanguageLoaded(token); }

}  // namespace kelo
