#include "framework/foundation/kelo_settings.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <type_traits>

#include "framework/foundation/awake_static.h"
#include "framework/foundation/const_settings.h"
#include "framework/foundation/kelo_debug.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kelo {

namespace {

using lumo::EqualsIgnoreCase;
using lumo::Json;

constexpr std::string_view kTransitionNames[] = {"Default", "Tween", "None"};
constexpr std::string_view kTextFormatNames[] = {"none",     "JsonSingleRoot",  "XmlSingleRoot",
                                                 "Obsolete", "JsonSeveralRoot", "XmlSeveralRoot"};

// The record, once loaded; only the main thread touches it.
std::optional<KeloSettingsData> g_settings;

// ---------------------------------------------------------------------------------------------------------
// Field tables
// ---------------------------------------------------------------------------------------------------------
//
// Every stored record (the settings, a path, an audio group) has one table of its fields: the key as the
// file spells it and how the value goes to and from JSON. ToJson and FromJson walk the same table, so the
// keys are written once. A plain field takes the codec of its type; a field with a rule of its own (a limit
// that must be positive) adds a check. Reading answers false for a value it cannot use and leaves the field
// as it was.

template <class Record>
struct Field {
  std::string_view key;
  Json (*write)(const Record&);
  bool (*read)(const Json&, Record&);
};

// How a value of type T is written and read.
template <class T>
struct Codec;

// A value JSON holds as it is, read when the JSON value is of the kind `Is` asks for.
template <class T, bool (Json::*Is)() const noexcept>
struct DirectCodec {
  static Json Write(const T& v) { return v; }
  static bool Read(const Json& j, T& v) {
    if (!(j.*Is)()) return false;
    v = j.get<T>();
    return true;
  }
};
template <>
struct Codec<std::string> : DirectCodec<std::string, &Json::is_string> {};
template <>
struct Codec<bool> : DirectCodec<bool, &Json::is_boolean> {};
template <>
struct Codec<float> : DirectCodec<float, &Json::is_number> {};
template <>
struct Codec<int> : DirectCodec<int, &Json::is_number_integer> {};

template <>
struct Codec<std::uint32_t> {
  static Json Write(std::uint32_t v) { return v; }
  static bool Read(const Json& j, std::uint32_t& v) {
    if (!j.is_number_integer() || j.get<std::int64_t>() < 0 || j.get<std::int64_t>() > 4294967295LL) return false;
    v = static_cast<std::uint32_t>(j.get<std::int64_t>());
    return true;
  }
};

// An enumeration stored by its member name (any case); its number is read too.
template <class E, const auto& Names>
struct NamedEnumCodec {
  static Json Write(E v) {
    auto i = static_cast<std::size_t>(v);
    return std::string(i < std::size(Names) ? Names[i] : "");
  }
  static bool Read(const Json& j, E& v) {
    if (j.is_string()) {
      for (std::size_t i = 0; i < std::size(Names); ++i)
        if (EqualsIgnoreCase(Names[i], j.get<std::string>())) {
          v = static_cast<E>(i);
          return true;
        }
      return false;
    }
    if (!j.is_number_integer() || j.get<std::int64_t>() < 0 ||
        j.get<std::int64_t>() >= static_cast<std::int64_t>(std::size(Names)))
      return false;
    v = static_cast<E>(j.get<std::int64_t>());
    return true;
  }
};
template <>
struct Codec<TransitionMethod> : NamedEnumCodec<TransitionMethod, kTransitionNames> {};
template <>
struct Codec<TextFormat> : NamedEnumCodec<TextFormat, kTextFormatNames> {};

// A key is stored by its name only ("F12").
template <>
struct Codec<lumo::KeyCode> {
  static Json Write(lumo::KeyCode v) { return std::string(lumo::KeyName(v)); }
  static bool Read(const Json& j, lumo::KeyCode& v) {
    if (!j.is_string()) return false;
    auto k = lumo::KeyFromName(j.get<std::string>());
    if (k) v = *k;
    return k.has_value();
  }
};

// A list: every element must be readable, or the list keeps what it had.
template <class T>
struct Codec<std::vector<T>> {
  static Json Write(const std::vector<T>& v) {
    Json list = Json::array();
    for (const T& e : v) list.push_back(Codec<T>::Write(e));
    return list;
  }
  static bool Read(const Json& j, std::vector<T>& v) {
    if (!j.is_array()) return false;
    std::vector<T> read;
    for (const Json& e : j) {
      T element{};
      if (!Codec<T>::Read(e, element)) return false;
      read.push_back(std::move(element));
    }
    v = std::move(read);
    return true;
  }
};

// A record inside a record, by its own table: missing keys keep the fresh record's defaults, any present
// key that cannot be read refuses the whole record, other keys are ignored.
template <class Record, const auto& Fields>
struct RecordCodec {
  static Json Write(const Record& v) {
    Json j = Json::object();
    for (const Field<Record>& f : Fields) j[std::string(f.key)] = f.write(v);
    return j;
  }
  static bool Read(const Json& j, Record& v) {
    if (!j.is_object()) return false;
    Record read{};
    for (const Field<Record>& f : Fields) {
      auto it = j.find(f.key);
      if (it != j.end() && !f.read(*it, read)) return false;
    }
    v = std::move(read);
    return true;
  }
};

template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
  using Value = T;
};

// A field read and written by the codec of its type.
template <auto Member>
constexpr Field<typename MemberOf<decltype(Member)>::Record> Plain(std::string_view key) {
  using Record = typename MemberOf<decltype(Member)>::Record;
  using Value = typename MemberOf<decltype(Member)>::Value;
  return {key, [](const Record& r) { return Codec<Value>::Write(r.*Member); },
          [](const Json& j, Record& r) { return Codec<Value>::Read(j, r.*Member); }};
}

// A field whose value must also pass `Check`; one that does not keeps what the field had.
template <auto Member, auto Check>
constexpr Field<typename MemberOf<decltype(Member)>::Record> Checked(std::string_view key) {
  using Record = typename MemberOf<decltype(Member)>::Record;
  using Value = typename MemberOf<decltype(Member)>::Value;
  return {key, [](const Record& r) { return Codec<Value>::Write(r.*Member); },
          [](const Json& j, Record& r) {
            Value v = r.*Member;
            if (!Codec<Value>::Read(j, v) || !Check(v)) return false;
            r.*Member = std::move(v);
            return true;
          }};
}

// A limit of zero or less (or one too large for its type) would refuse or never bound every download or
// covered wait, so it keeps its default.
template <class T>
bool PositiveFinite(const T& v) {
  if constexpr (std::is_floating_point_v<T>)
    return v > 0 && std::isfinite(v);
  else
    return v > 0;
}

constexpr Field<PathInfo> kPathFields[] = {
    Plain<&PathInfo::prefix>("prefix"),
    Plain<&PathInfo::postfix>("postfix"),
};
template <>
struct Codec<PathInfo> : RecordCodec<PathInfo, kPathFields> {};

constexpr Field<AudioGroupSettings> kAudioGroupFields[] = {
    Plain<&AudioGroupSettings::isMusicLike>("isMusicLike"),
    Plain<&AudioGroupSettings::isSoloGroup>("isSoloGroup"),
    Plain<&AudioGroupSettings::volume_multiplier>("volume_multiplier"),
};
template <>
struct Codec<AudioGroupSettings> : RecordCodec<AudioGroupSettings, kAudioGroupFields> {};

// The settings record, in declaration order. The keys are the file format: never rename one.
using S = KeloSettingsData;
constexpr Field<S> kSettingsFields[] = {
    Plain<&S::android_policy_url>("android_policy_url"),
    Plain<&S::ios_policy_url>("ios_policy_url"),
    Plain<&S::android_terms_url>("android_terms_url"),
    Plain<&S::ios_terms_url>("ios_terms_url"),
    Plain<&S::click_btn_sound>("click_btn_sound"),
    Plain<&S::audio_controller_debug>("audio_controller_debug"),
    Plain<&S::audio_standard_lang>("audio_standard_lang"),
    Plain<&S::audio_groups>("audio_groups"),
    Plain<&S::scene_loader_debug>("scene_loader_debug"),
    Plain<&S::transition_duration>("transition_duration"),
    Plain<&S::first_scene_name>("first_scene_name"),
    Plain<&S::video_player_scene_name>("video_player_scene_name"),
    Plain<&S::splash_video_path>("splash_video_path"),
    Plain<&S::transition_method>("transition_method"),
    Plain<&S::available_languages>("available_languages"),
    Plain<&S::localized_local_storage>("localized_local_storage"),
    Plain<&S::locale_text_format>("locale_text_format"),
    Plain<&S::localized_text_path>("localized_text_path"),
    Plain<&S::asset_bundle_storage_enabled>("asset_bundle_storage_enabled"),
    Plain<&S::global_bundle_storage_path>("global_bundle_storage_path"),
    Plain<&S::custom_global_assets_version>("custom_global_assets_version"),
    Plain<&S::asset_bundle_request_timeout>("asset_bundle_request_timeout"),
    Plain<&S::asssetbundle_pathes>("asssetbundle_pathes"),
    Plain<&S::interstitial_ad_startup_delay>("interstitial_ad_startup_delay"),
    Plain<&S::experimental_logic>("experimental_logic"),
    Plain<&S::portrait_orientation_only>("portrait_orientation_only"),
    Plain<&S::static_awake_initialization>("static_awake_initialization"),
    Plain<&S::resized_capture_hotkey>("resized_capture_hotkey"),
    Plain<&S::locking_capture_aspects>("locking_capture_aspects"),
    Plain<&S::data_server_url>("data_server_url"),
    Plain<&S::data_server_alt_url>("data_server_alt_url"),
    Plain<&S::data_server_folder>("data_server_folder"),
    Plain<&S::apple_store_url>("apple_store_url"),
    Plain<&S::apple_campaign_url>("apple_campaign_url"),
    Plain<&S::dynamic_link_url>("dynamic_link_url"),
    Checked<&S::covered_wait_time_limit, PositiveFinite<float>>("covered_wait_time_limit"),
    Plain<&S::fullscreen_ad_wait_limit>("fullscreen_ad_wait_limit"),
    Checked<&S::text_download_connect_timeout, PositiveFinite<float>>("text_download_connect_timeout"),
    Checked<&S::text_download_max_bytes, PositiveFinite<std::uint32_t>>("text_download_max_bytes"),
};

}  // namespace

std::string_view TransitionMethodName(TransitionMethod m) {
  auto i = static_cast<std::size_t>(m);
  return i < std::size(kTransitionNames) ? kTransitionNames[i] : "";
}
std::optional<TransitionMethod> TransitionMethodFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kTransitionNames); ++i)
    if (EqualsIgnoreCase(kTransitionNames[i], name)) return static_cast<TransitionMethod>(i);
  return std::nullopt;
}
std::string_view TextFormatName(TextFormat f) {
  auto i = static_cast<std::size_t>(f);
  return i < std::size(kTextFormatNames) ? kTextFormatNames[i] : "";
}
std::optional<TextFormat> TextFormatFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kTextFormatNames); ++i)
    if (EqualsIgnoreCase(kTextFormatNames[i], name)) return static_cast<TextFormat>(i);
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// KeloSettingsData
// ---------------------------------------------------------------------------------------------------------

std::uint32_t KeloSettingsData::global_assets_version() const {
  if (custom_global_assets_version == PathInfo::without_version_folder) return 1;
  if (custom_global_assets_version != 0) return custom_global_assets_version;
  return ConstSettings::GetVersionNumber();
}

std::string KeloSettingsData::global_assets_version_folder() const {
  if (custom_global_assets_version == PathInfo::without_version_folder) return "";
  // The loaded record's version, as the folder belongs to the running project.
  return std::to_string(KeloSettings::settings().global_assets_version());
}

Json KeloSettingsData::ToJson() const {
  Json j = Json::object();
  for (const Field<S>& f : kSettingsFields) j[std::string(f.key)] = f.write(*this);
  return j;
}

KeloSettingsData KeloSettingsData::FromJson(const Json& json, std::string_view source) {
  KeloSettingsData d;
  if (!json.is_object()) {
    KeloDebugExtensions::Error(
        KeloDebug::Game, "KeloSettings: " + std::string(source) + " is not a settings record; the defaults are used");
    return d;
  }
  // A field of the wrong type keeps its default; the others still load.
  std::set<std::string, std::less<>> known;
  for (const Field<S>& f : kSettingsFields) {
    known.emplace(f.key);
    auto it = json.find(f.key);
    if (it == json.end()) continue;
    bool ok = false;
    try {
      ok = f.read(*it, d);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok)
      KeloDebugExtensions::Warning(KeloDebug::Game, "KeloSettings: field '" + std::string(f.key) + "' of " +
                                                        std::string(source) +
                                                        " has an unusable value; the default is used");
  }
  // The audio controller makes one group per entry and sounds address FX, VOICE and MUSIC by index: a
  // shorter list is completed with the default groups.
  const std::vector<AudioGroupSettings> default_groups = KeloSettingsData{}.audio_groups;
  if (d.audio_groups.size() < default_groups.size()) {
    KeloDebugExtensions::Warning(KeloDebug::Game, "KeloSettings: audio_groups of " + std::string(source) + " has " +
                                                      std::to_string(d.audio_groups.size()) +
                                                      " groups; the missing ones take their defaults");
    d.audio_groups.insert(d.audio_groups.end(),
                          default_groups.begin() + static_cast<std::ptrdiff_t>(d.audio_groups.size()),
                          default_groups.end());
  }
  for (auto it = json.begin(); it != json.end(); ++it)
    if (!known.contains(it.key()))
      KeloDebugExtensions::Warning(
          KeloDebug::Game, "KeloSettings: unknown field '" + it.key() + "' in " + std::string(source) + " ignored");
  return d;
}

// ---------------------------------------------------------------------------------------------------------
// KeloSettings
// ---------------------------------------------------------------------------------------------------------

bool KeloSettings::isUnlockedProgress = false;

const KeloSettingsData& KeloSettings::settings() {
  if (!g_settings) {
    // Set first, so that anything the loading logs (tagged lines read the settings) sees a record.
    g_settings.emplace();
    std::optional<std::string> text = lumo::Resources::LoadText(resource_path);
    if (!text) {
      KeloDebugExtensions::Error(
          KeloDebug::Game, "KeloSettings: the resource \"ProjectSettings\" is missing; the default settings are used");
    } else {
      lumo::Result<lumo::Json> json = lumo::ParseJson(*text);
      if (!json)
        KeloDebugExtensions::Error(KeloDebug::Game, "KeloSettings: the resource \"ProjectSettings\" is damaged (" +
                                                        json.error() + "); the default settings are used");
      else
        *g_settings = KeloSettingsData::FromJson(*json, "the resource \"ProjectSettings\"");
    }
    AwakeStatic::SetEnabled(g_settings->static_awake_initialization);
  }
  return *g_settings;
}

bool KeloSettings::IsLoaded() { return g_settings.has_value(); }

bool KeloSettings::AllowedAssetBundles() { return settings().asset_bundle_storage_enabled; }

void KeloSettings::SetForTests(KeloSettingsData data) {
  g_settings = std::move(data);
  AwakeStatic::SetEnabled(g_settings->static_awake_initialization);
}

void KeloSettings::ResetForTests() {
  g_settings.reset();
  isUnlockedProgress = false;
  AwakeStatic::ResetForTests();
}

}  // namespace kelo
