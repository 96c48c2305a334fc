#include "framework/foundation/kelo_settings.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "framework/foundation/awake_static.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/utils.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kelo {

namespace {

using lumo::EqualsIgnoreCase;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::string_view kTransitionNames[] = {"Default", "Tween", "None"};
constexpr std::string_view kTextFormatNames[] = {"none",       "JsonSingleRoot", "XmlSingleRoot",
                                                 "Obsolete",   "JsonSeveralRoot", "XmlSeveralRoot"};

// The record, once loaded; only the main thread touches it.
std::optional<KeloSettingsData> g_settings;

lumo::Json PathJson(const PathInfo& p) { return lumo::Json{{"prefix", p.prefix}, {"postfix", p.postfix}}; }

// Reads one field. A value of the wrong type keeps the default and is reported.
class FieldReader {
 public:
  FieldReader(const lumo::Json& json, std::string_view source) : json_(json), source_(source) {}

  template <class F>
  void Field(const char* name, F&& read) {
    seen_.insert(name);
    auto it = json_.find(name);
    if (it == json_.end()) return;
    bool ok = false;
    try {
      ok = read(*it);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok)
      KeloDebugExtensions::Warning(KeloDebug::Game, "KeloSettings: field '" + std::string(name) + "' of " + std::string(source_) +
                         " has an unusable value; the default is used");
  }
  void ReportUnknown() const {
    for (auto it = json_.begin(); it != json_.end(); ++it)
      if (!seen_.count(it.key()))
        KeloDebugExtensions::Warning(KeloDebug::Game, "KeloSettings: unknown field '" + it.key() + "' in " + std::string(source_) + " ignored");
  }

 private:
  const lumo::Json& json_;
  std::string_view source_;
  std::set<std::string> seen_;
};

bool ReadString(const lumo::Json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}
bool ReadBool(const lumo::Json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}
bool ReadFloat(const lumo::Json& j, float& out) {
  if (!j.is_number()) return false;
  out = j.get<float>();
  return true;
}
bool ReadInt(const lumo::Json& j, int& out) {
  if (!j.is_number_integer()) return false;
  out = j.get<int>();
  return true;
}
bool ReadStrings(const lumo::Json& j, std::vector<std::string>& out) {
  if (!j.is_array()) return false;
  std::vector<std::string> v;
  for (auto& e : j) {
    if (!e.is_string()) return false;
    v.push_back(e.get<std::string>());
  }
  out = std::move(v);
  return true;
}
bool ReadPath(const lumo::Json& j, PathInfo& out) {
  if (!j.is_object()) return false;
  PathInfo p;
  if (j.contains("prefix") && !ReadString(j["prefix"], p.prefix)) return false;
  if (j.contains("postfix") && !ReadString(j["postfix"], p.postfix)) return false;
  out = std::move(p);
  return true;
}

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
// PathInfo
// ---------------------------------------------------------------------------------------------------------

std::optional<std::string> PathInfo::GetRoot(std::string_view lang, bool allow_local_lang) const {
  const KeloSettingsData& s = KeloSettings::settings();
  if (allow_local_lang && !lang.empty())
    for (auto& l : s.localized_local_storage)
      if (EqualsIgnoreCase(l, lang)) return std::nullopt;
  if (prefix == main_project_folder) return s.global_bundle_storage_path;
  return prefix;
}

bool PathInfo::IsHttps(std::string_view lang, bool allow_local_lang) const {
  auto root = GetRoot(lang, allow_local_lang);
  return root && root->starts_with("https://");
}

bool PathInfo::IsLocal(std::string_view lang, bool allow_local_lang) const {
  auto root = GetRoot(lang, allow_local_lang);
  return !root || !root->starts_with("https://");
}

std::string PathInfo::Path(std::string_view lang) const {
  return Path(lang, lumo::Files::StreamingAssetsPath().string(), GetPlatformFolderName(),
              KeloSettings::settings().global_assets_version_folder(), true, true);
}

std::string PathInfo::Path(std::string_view lang, std::string_view platform, std::string_view version,
                           bool allow_editor_redirect) const {
  return Path(lang, lumo::Files::StreamingAssetsPath().string(), platform, version, allow_editor_redirect, true);
}

std::string PathInfo::Path(std::string_view lang, std::string_view local_root, std::string_view platform,
                           std::string_view version, bool allow_editor_redirect, bool allow_local_lang) const {
  (void)allow_editor_redirect;  // the editor redirect never applies in a player
  std::string out;
  std::string root = GetRoot(lang, allow_local_lang).value_or("");
  if (!root.empty()) {
    out = root;
    if (!platform.empty()) out += std::string(platform) + "/";
    if (!version.empty()) out += std::string(version) + "/";
  } else {
    if (!local_root.empty()) out += std::string(local_root) + "/";
    if (!platform.empty()) out += std::string(platform) + "/";
  }
  if (!lang.empty()) out += Lower(lang);
  out += postfix;
  return out;
}

std::string PathInfo::PathResource(std::string_view lang, bool allow_local_lang, bool force_local) const {
  const KeloSettingsData& s = KeloSettings::settings();
  std::optional<std::string> root;
  if (prefix == main_project_folder) root = s.global_bundle_storage_path;
  else if (!prefix.empty()) root = prefix;
  bool local = force_local;
  if (!local && allow_local_lang && !lang.empty())
    for (auto& l : s.localized_local_storage)
      if (EqualsIgnoreCase(l, lang)) local = true;
  if (local && root) {
    std::size_t last = root->rfind('/');
    if (last != std::string::npos && last > 0) {
      std::size_t before = root->rfind('/', last - 1);
      if (before != std::string::npos) *root = root->substr(before + 1);
    }
  }
  std::string out = root.value_or("");
  if (!lang.empty()) out += Lower(lang);
  out += postfix;
  return out;
}

std::string PathInfo::GetPlatformFolderName() { return GetPlatformFolderName(lumo::Application::Platform()); }

std::string PathInfo::GetPlatformFolderName(lumo::RuntimePlatform platform) {
  using P = lumo::RuntimePlatform;
  std::string word;
  switch (platform) {
    case P::OSXEditor:
    case P::OSXPlayer: word = osx_folder; break;
    case P::WindowsEditor:
    case P::WindowsPlayer: word = windows_folder; break;
    case P::IPhonePlayer: word = ios_folder; break;
    case P::Android: word = android_folder; break;
    default: word = std::string(lumo::RuntimePlatformName(platform)); break;
  }
  return word + std::string(platform_suffix);
}

std::string PathInfo::ToString() const { return Path("", "", "", "", false, true); }

std::int32_t PathInfo::StringHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

std::int32_t PathInfo::GetHashCode() const {
  // Unsigned arithmetic wraps by definition; the result is the same bits as the signed 32-bit formula.
  auto h1 = static_cast<std::uint32_t>(StringHash(prefix));
  auto h2 = static_cast<std::uint32_t>(StringHash(postfix));
  std::uint32_t r = h2 - h1 * 1521134295u + 1637367427u;
  return static_cast<std::int32_t>(r);
}

void PathInfo::ClearOtherCachedVersions(std::string_view bundle, std::string_view version) {
  (void)bundle, (void)version;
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

lumo::Json KeloSettingsData::ToJson() const {
  lumo::Json groups = lumo::Json::array();
  for (auto& g : audio_groups)
    groups.push_back({{"isMusicLike", g.isMusicLike}, {"isSoloGroup", g.isSoloGroup},
                      {"volume_multiplier", g.volume_multiplier}});
  lumo::Json paths = lumo::Json::array();
  for (auto& p : asssetbundle_pathes) paths.push_back(PathJson(p));
  lumo::Json j = lumo::Json::object();
  j["android_policy_url"] = android_policy_url;
  j["ios_policy_url"] = ios_policy_url;
  j["android_terms_url"] = android_terms_url;
  j["ios_terms_url"] = ios_terms_url;
  j["click_btn_sound"] = click_btn_sound;
  j["audio_controller_debug"] = audio_controller_debug;
  j["audio_standard_lang"] = audio_standard_lang;
  j["audio_groups"] = groups;
  j["scene_loader_debug"] = scene_loader_debug;
  j["transition_duration"] = transition_duration;
  j["first_scene_name"] = first_scene_name;
  j["video_player_scene_name"] = video_player_scene_name;
  j["splash_video_path"] = splash_video_path;
  j["transition_method"] = std::string(TransitionMethodName(transition_method));
  j["available_languages"] = available_languages;
  j["localized_local_storage"] = localized_local_storage;
  j["locale_text_format"] = std::string(TextFormatName(locale_text_format));
  j["localized_text_path"] = PathJson(localized_text_path);
  j["asset_bundle_storage_enabled"] = asset_bundle_storage_enabled;
  j["global_bundle_storage_path"] = global_bundle_storage_path;
  j["custom_global_assets_version"] = custom_global_assets_version;
  j["asset_bundle_request_timeout"] = asset_bundle_request_timeout;
  j["asssetbundle_pathes"] = paths;
  j["interstitial_ad_startup_delay"] = interstitial_ad_startup_delay;
  j["experimental_logic"] = experimental_logic;
  j["portrait_orientation_only"] = portrait_orientation_only;
  j["static_awake_initialization"] = static_awake_initialization;
  j["resized_capture_hotkey"] = std::string(lumo::KeyName(resized_capture_hotkey));
  j["locking_capture_aspects"] = locking_capture_aspects;
  j["data_server_url"] = data_server_url;
  j["data_server_alt_url"] = data_server_alt_url;
  j["data_server_folder"] = data_server_folder;
  j["apple_store_url"] = apple_store_url;
  j["apple_campaign_url"] = apple_campaign_url;
  j["dynamic_link_url"] = dynamic_link_url;
  j["covered_wait_time_limit"] = covered_wait_time_limit;
  j["fullscreen_ad_wait_limit"] = fullscreen_ad_wait_limit;
  j["text_download_connect_timeout"] = text_download_connect_timeout;
  j["text_download_max_bytes"] = text_download_max_bytes;
  return j;
}

KeloSettingsData KeloSettingsData::FromJson(const lumo::Json& json, std::string_view source) {
  KeloSettingsData d;
  if (!json.is_object()) {
    KeloDebugExtensions::Error(KeloDebug::Game, "KeloSettings: " + std::string(source) + " is not a settings record; the defaults are used");
    return d;
  }
  FieldReader r(json, source);
  auto str = [&](const char* n, std::string& f) { r.Field(n, [&](const lumo::Json& j) { return ReadString(j, f); }); };
  auto boolean = [&](const char* n, bool& f) { r.Field(n, [&](const lumo::Json& j) { return ReadBool(j, f); }); };
  auto strings = [&](const char* n, std::vector<std::string>& f) {
    r.Field(n, [&](const lumo::Json& j) { return ReadStrings(j, f); });
  };
  auto real = [&](const char* n, float& f) { r.Field(n, [&](const lumo::Json& j) { return ReadFloat(j, f); }); };

  str("android_policy_url", d.android_policy_url);
  str("ios_policy_url", d.ios_policy_url);
  str("android_terms_url", d.android_terms_url);
  str("ios_terms_url", d.ios_terms_url);
  str("click_btn_sound", d.click_btn_sound);
  boolean("audio_controller_debug", d.audio_controller_debug);
  str("audio_standard_lang", d.audio_standard_lang);
  r.Field("audio_groups", [&](const lumo::Json& j) {
    if (!j.is_array()) return false;
    std::vector<AudioGroupSettings> v;
    for (auto& e : j) {
      if (!e.is_object()) return false;
      AudioGroupSettings g;
      if (e.contains("isMusicLike") && !ReadBool(e["isMusicLike"], g.isMusicLike)) return false;
      if (e.contains("isSoloGroup") && !ReadBool(e["isSoloGroup"], g.isSoloGroup)) return false;
      if (e.contains("volume_multiplier") && !ReadFloat(e["volume_multiplier"], g.volume_multiplier)) return false;
      v.push_back(g);
    }
    d.audio_groups = std::move(v);
    return true;
  });
  boolean("scene_loader_debug", d.scene_loader_debug);
  real("transition_duration", d.transition_duration);
  str("first_scene_name", d.first_scene_name);
  str("video_player_scene_name", d.video_player_scene_name);
  str("splash_video_path", d.splash_video_path);
  r.Field("transition_method", [&](const lumo::Json& j) {
    std::optional<TransitionMethod> m;
    if (j.is_string()) m = TransitionMethodFromName(j.get<std::string>());
    else if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 2) m = static_cast<TransitionMethod>(j.get<int>());
    if (m) d.transition_method = *m;
    return m.has_value();
  });
  strings("available_languages", d.available_languages);
  strings("localized_local_storage", d.localized_local_storage);
  r.Field("locale_text_format", [&](const lumo::Json& j) {
    std::optional<TextFormat> f;
    if (j.is_string()) f = TextFormatFromName(j.get<std::string>());
    else if (j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 5) f = static_cast<TextFormat>(j.get<int>());
    if (f) d.locale_text_format = *f;
    return f.has_value();
  });
  r.Field("localized_text_path", [&](const lumo::Json& j) { return ReadPath(j, d.localized_text_path); });
  boolean("asset_bundle_storage_enabled", d.asset_bundle_storage_enabled);
  str("global_bundle_storage_path", d.global_bundle_storage_path);
  r.Field("custom_global_assets_version", [&](const lumo::Json& j) {
    if (!j.is_number_integer() || j.get<std::int64_t>() < 0 || j.get<std::int64_t>() > 4294967295LL) return false;
    d.custom_global_assets_version = static_cast<std::uint32_t>(j.get<std::int64_t>());
    return true;
  });
  r.Field("asset_bundle_request_timeout", [&](const lumo::Json& j) { return ReadInt(j, d.asset_bundle_request_timeout); });
  r.Field("asssetbundle_pathes", [&](const lumo::Json& j) {
    if (!j.is_array()) return false;
    std::vector<PathInfo> v;
    for (auto& e : j) {
      PathInfo p;
      if (!ReadPath(e, p)) return false;
      v.push_back(std::move(p));
    }
    d.asssetbundle_pathes = std::move(v);
    return true;
  });
  boolean("interstitial_ad_startup_delay", d.interstitial_ad_startup_delay);
  boolean("experimental_logic", d.experimental_logic);
  boolean("portrait_orientation_only", d.portrait_orientation_only);
  boolean("static_awake_initialization", d.static_awake_initialization);
  r.Field("resized_capture_hotkey", [&](const lumo::Json& j) {
    if (!j.is_string()) return false;
    auto k = lumo::KeyFromName(j.get<std::string>());
    if (k) d.resized_capture_hotkey = *k;
    return k.has_value();
  });
  boolean("locking_capture_aspects", d.locking_capture_aspects);
  str("data_server_url", d.data_server_url);
  str("data_server_alt_url", d.data_server_alt_url);
  str("data_server_folder", d.data_server_folder);
  str("apple_store_url", d.apple_store_url);
  str("apple_campaign_url", d.apple_campaign_url);
  str("dynamic_link_url", d.dynamic_link_url);
  real("covered_wait_time_limit", d.covered_wait_time_limit);
  real("fullscreen_ad_wait_limit", d.fullscreen_ad_wait_limit);
  // A download limit of zero or less would refuse or never bound every download, so it keeps its default.
  r.Field("text_download_connect_timeout", [&](const lumo::Json& j) {
    if (!j.is_number() || !(j.get<double>() > 0)) return false;
    d.text_download_connect_timeout = j.get<float>();
    return true;
  });
  r.Field("text_download_max_bytes", [&](const lumo::Json& j) {
    if (!j.is_number_integer() || j.get<std::int64_t>() <= 0 || j.get<std::int64_t>() > 4294967295LL) return false;
    d.text_download_max_bytes = static_cast<std::uint32_t>(j.get<std::int64_t>());
    return true;
  });
  r.ReportUnknown();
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
      KeloDebugExtensions::Error(KeloDebug::Game, "KeloSettings: the resource \"ProjectSettings\" is missing; the default settings are used");
    } else {
      std::string error;
      std::optional<lumo::Json> json = lumo::ParseJson(*text, &error);
      if (!json)
        KeloDebugExtensions::Error(KeloDebug::Game, "KeloSettings: the resource \"ProjectSettings\" is damaged (" + error +
                         "); the default settings are used");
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

// ---------------------------------------------------------------------------------------------------------
// ConstSettings
// ---------------------------------------------------------------------------------------------------------

std::uint32_t ConstSettings::GetVersionNumber() { return GetVersionNumber(lumo::Application::Version()); }

std::uint32_t ConstSettings::GetVersionNumber(std::string_view version_str) {
  std::string digits;
  for (char c : version_str)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.empty()) return 1;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 1;
  return value;
}

std::string ConstSettings::GetApplicationAlias() { return GetApplicationAlias(lumo::Application::Platform()); }

std::string ConstSettings::GetApplicationAlias(lumo::RuntimePlatform platform) {
  if (platform == lumo::RuntimePlatform::IPhonePlayer) return "";
  return lumo::Application::BundleId();
}

std::string ConstSettings::GetMarketURL(std::string_view app_alias) {
  if (app_alias.size() < 2) {
    lumo::Log::Error("ConstSettings: GetMarketURL( app_alias ) is empty");
    return "";
  }
  using P = lumo::RuntimePlatform;
  switch (lumo::Application::Platform()) {
    case P::OSXPlayer:
    case P::WindowsPlayer: return "";
    case P::IPhonePlayer: return KeloSettings::settings().apple_store_url + "/us/app/id" + std::string(app_alias);
    default: return "market://details?id=" + std::string(app_alias);
  }
}

std::string ConstSettings::GetUTMLink(std::string_view app_alias, std::string_view utm_source,
                                      std::string_view utm_medium, std::string_view utm_campaign,
                                      std::string_view bundleName) {
  std::string market = GetMarketURL(app_alias);
  if (market.empty() || utm_source.empty()) return market;
  std::string alias(app_alias);
  switch (lumo::Application::Platform()) {
    case lumo::RuntimePlatform::IPhonePlayer: {
      const KeloSettingsData& s = KeloSettings::settings();
      std::string link = s.dynamic_link_url + "/?link=" + s.apple_campaign_url + "/app/apple-store/id" + alias;
      if (!bundleName.empty()) link += "&ibi=" + std::string(bundleName) + "&isi=" + alias;
      link += "&utm_source=" + std::string(utm_source);
      if (!utm_medium.empty()) link += "&utm_medium=" + std::string(utm_medium);
      if (!utm_campaign.empty()) link += "&utm_campaign=" + std::string(utm_campaign);
      return link + "&efr=1";
    }
    case lumo::RuntimePlatform::Android: {
      std::string link = market + "&referrer=utm_source%3D" + std::string(utm_source);
      if (!utm_medium.empty()) link += "%26utm_medium%3D" + std::string(utm_medium);
      if (!utm_campaign.empty()) link += "%26utm_campaign%3D" + std::string(utm_campaign);
      return link;
    }
    default: return market;
  }
}

std::string ConstSettings::GetApplicationMarketURL() {
  std::string alias = GetApplicationAlias();
  return GetUTMLink(alias, "OpenSelf", "kelo_referral", "", alias);
}

std::optional<std::string> ConstSettings::GetStorageIconPath(std::string_view alias) {
  if (alias.empty()) return std::nullopt;
  std::string folder = lumo::Files::DataPath().string() + "/" + std::string(cacheIconsFolder) + "/";
  lumo::FileResult made = lumo::Files::CreateFolder(folder);
  if (!made) {
    Utils::LogException(std::runtime_error(made.error), "Create storage icon");
    return std::nullopt;
  }
  std::string_view name = alias.substr(0, alias.find('/'));
  return folder + std::string(name) + ".png";
}

}  // namespace kelo
