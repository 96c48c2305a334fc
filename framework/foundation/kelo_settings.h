// The project settings record and its holder. The storage path record is in path_info.h, the framework's
// constants and store links in const_settings.h.
//
// Sections
//   1. Enumerations     - TransitionMethod, TextFormat, AudioGroupSettings.
//   2. KeloSettingsData - every project setting with its default, in declaration order.
//   3. KeloSettings     - loads the resource "ProjectSettings" once per run.
//
// The record is stored as JSON, one key per field, named as the fields are (assets/ProjectSettings.json).
// One field table in kelo_settings.cpp names every key once, and both directions walk it: a key added
// there is written and read alike.
//
// Loading is forgiving: a missing or unreadable file, or one that is not a JSON object, gives the defaults
// and one error line; a field of the wrong type (or a limit that is not positive) keeps its default and
// gets a warning; unknown keys are reported and ignored; a list of fewer than three audio groups is
// completed with the default groups, with a warning. Nothing here throws to the caller.
//
// Languages are held by their enumeration names ("English", "Russian", ...): the language enumeration
// belongs to the localization subsystem above this one, and the names are what the file stores anyway.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/foundation/path_info.h"
#include "platform/input.h"
#include "platform/json.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Enumerations
// ---------------------------------------------------------------------------------------------------------

// How a scene switch fades (meaning in the scene loader).
enum class TransitionMethod : int { Default = 0, Tween = 1, None = 2 };
// Layout of the localized text tables (meaning in the localization subsystem).
enum class TextFormat : std::uint8_t {
  none = 0,
  JsonSingleRoot = 1,
  XmlSingleRoot = 2,
  Obsolete = 3,
  JsonSeveralRoot = 4,
  XmlSeveralRoot = 5,
};

// Member names ("Tween", "JsonSingleRoot", ...) and their inverse (case-insensitive; none when unknown).
std::string_view TransitionMethodName(TransitionMethod m);
std::optional<TransitionMethod> TransitionMethodFromName(std::string_view name);
std::string_view TextFormatName(TextFormat f);
std::optional<TextFormat> TextFormatFromName(std::string_view name);

// Settings of one audio group (index = group: FX 0, VOICE 1, MUSIC 2).
struct AudioGroupSettings {
  bool isMusicLike = false;        // stops like music on a scene change
  bool isSoloGroup = false;        // one sound at a time
  float volume_multiplier = 1.0f;  // applied to every sound of the group
  bool operator==(const AudioGroupSettings&) const = default;
};

// ---------------------------------------------------------------------------------------------------------
// 2. KeloSettingsData
// ---------------------------------------------------------------------------------------------------------

// The project settings record. Fields in declaration order with the defaults of a new record.
struct KeloSettingsData {
  // Policy and terms pages (no runtime reader here).
  std::string android_policy_url = "https://kelo-games.example/privacy_policy_app.html";
  std::string ios_policy_url = "https://kelo-games.example/privacy_policy_appstore_clear_invest.html";
  std::string android_terms_url = "https://kelo-games.example/terms_of_use_app.html";
  std::string ios_terms_url = "https://kelo-games.example/terms_of_use_appstore_clear_invest.html";
  // Sound of a button click.
  std::string click_btn_sound = "Button - Click";
  // Default of the Audio log category; audio streams.
  bool audio_controller_debug = false;
  // Language name (no runtime reader).
  std::string audio_standard_lang = "Russian";
  // One entry per audio group: FX, VOICE, MUSIC.
  std::vector<AudioGroupSettings> audio_groups = {
      {.isMusicLike = false, .isSoloGroup = false, .volume_multiplier = 0.8f},
      {.isMusicLike = false, .isSoloGroup = false, .volume_multiplier = 1.0f},
      {.isMusicLike = true, .isSoloGroup = true, .volume_multiplier = 0.3f}};
  // Default of the SceneLoader log category.
  bool scene_loader_debug = false;
  // Seconds of each fade of a default transition.
  float transition_duration = 0.5f;
  // The scene the boot scene hands over to.
  std::string first_scene_name = "MainMenu";
  std::string video_player_scene_name = "VideoPlayer";
  // Splash video played at start ("" = none).
  std::string splash_video_path;
  TransitionMethod transition_method = TransitionMethod::Tween;
  // Language names offered to the player.
  std::vector<std::string> available_languages = {"English", "Russian"};
  // Languages whose texts are stored locally.
  std::vector<std::string> localized_local_storage;
  TextFormat locale_text_format = TextFormat::none;
  PathInfo localized_text_path{"LanguageText/Text", ""};
  bool asset_bundle_storage_enabled = false;
  // Root of PathInfo paths whose prefix is "main".
  std::string global_bundle_storage_path;
  // 4294967295: no version folder; 0: the app version's digits; anything else: that number.
  std::uint32_t custom_global_assets_version = 4294967295u;
  int asset_bundle_request_timeout = 30;
  std::vector<PathInfo> asssetbundle_pathes;
  bool interstitial_ad_startup_delay = true;
  bool experimental_logic = false;
  bool portrait_orientation_only = false;
  // Copied into AwakeStatic::enabled when the record is first loaded.
  bool static_awake_initialization = true;
  lumo::KeyCode resized_capture_hotkey = lumo::KeyCode::F12;
  bool locking_capture_aspects = false;

  // Addresses the framework needs whose hosts are the project's own (kept here, not in code).
  // The project's data server, its alternative, and the data folder path on it.
  std::string data_server_url = "https://data.kelo-games.example";
  std::string data_server_alt_url = "https://data2.kelo-games.example";
  std::string data_server_folder = "/KeloData/";
  // The Apple store's web pages: the app page base (+ "/us/app/id" + id) and the campaign page base.
  std::string apple_store_url = "https://apps.apple.com";
  std::string apple_campaign_url = "https://apps.apple.com";
  // The dynamic-link endpoint of iOS campaign links.
  std::string dynamic_link_url = "https://kelo-games.example/link";
  // Seconds of real time any wait behind a covered screen may take before it is abandoned (positive).
  float covered_wait_time_limit = 10.0f;
  // Seconds of real time a scene change waits at most for a full-screen ad that says it is on screen.
  float fullscreen_ad_wait_limit = 120.0f;
  // Limits of a text-table download: seconds to reach the server, and the body cap in bytes (a table is
  // far smaller; a longer body is refused). Both must be positive; the whole transfer is bounded by
  // covered_wait_time_limit.
  float text_download_connect_timeout = 5.0f;
  std::uint32_t text_download_max_bytes = 2u << 20;

  // 1 when custom_global_assets_version is 4294967295; the custom value if not 0; if 0, the digits of the
  // app's version (ConstSettings::GetVersionNumber).
  std::uint32_t global_assets_version() const;
  // "" when custom_global_assets_version is 4294967295; otherwise the decimal text of global_assets_version.
  std::string global_assets_version_folder() const;

  // The record as JSON (every field) and read back from JSON (see the top for the rules; `source` names
  // the origin in log lines).
  lumo::Json ToJson() const;
  static KeloSettingsData FromJson(const lumo::Json& json, std::string_view source);
};

// ---------------------------------------------------------------------------------------------------------
// 3. KeloSettings
// ---------------------------------------------------------------------------------------------------------

class KeloSettings {
 public:
  // The resource the record is loaded from.
  static constexpr std::string_view resource_path = "ProjectSettings";

  // The loaded record; the first access loads it (and sets AwakeStatic::enabled).
  static const KeloSettingsData& settings();
  static const KeloSettingsData& container() { return settings(); }
  // True once the record has been loaded in this run.
  static bool IsLoaded();
  // Set by the developer-menu toggle "Unlock progress"; nothing else reads it here.
  static bool isUnlockedProgress;
  // The asset-bundle storage switch (the player has no editor override).
  static bool AllowedAssetBundles();

  // Tests: use this record as if it had been loaded (AwakeStatic::enabled follows it).
  static void SetForTests(KeloSettingsData data);
  // Tests: forget the record (the next access loads the resource again) and the unlock flag.
  static void ResetForTests();
};

}  // namespace kelo
