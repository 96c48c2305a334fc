// PathInfo: where a piece of downloadable content lives.
//
// A path is a root (the prefix) and a file part (the postfix). Between them a storage path puts the
// platform folder, the assets version folder and the language folder; a resource path only the language
// folder. The root "main" stands for the project's global storage (the settings' global_bundle_storage_path),
// an empty root means there is no remote root, and languages listed in the settings' localized_local_storage
// are always read locally. Languages are given by their enumeration names ("English"); "" means none.
//
// Sections
//   1. Constants   - platform folder names, the separator, the special values.
//   2. Roots       - GetRoot, IsHttps, IsLocal.
//   3. Paths       - Path (storage paths), PathResource (resource paths), ToString.
//   4. Identity    - equality and the stable hash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/app.h"

namespace kelo {

// A storage location: a root (prefix) and a file part (postfix). Compared by value.
struct PathInfo {
  // -------------------------------------------------------------------------------------------------------
  // 1. Constants
  // -------------------------------------------------------------------------------------------------------

  // Suffix of platform folders, their names, the separator and the special values.
  static constexpr std::string_view platform_suffix = "Bundles";
  static constexpr std::string_view osx_folder = "StandaloneOSX";
  static constexpr std::string_view windows_folder = "StandaloneWindows";
  static constexpr std::string_view ios_folder = "iOS";
  static constexpr std::string_view android_folder = "Android";
  static constexpr std::string_view separator = "/";
  static constexpr std::string_view main_project_folder = "main";
  static constexpr std::uint32_t without_version_folder = 4294967295u;

  // "main" stands for the project's global storage (global_bundle_storage_path); "" means no remote root;
  // anything else is the root itself.
  std::string prefix;
  // Appended after the optional language folder.
  std::string postfix;

  PathInfo() = default;
  PathInfo(std::string prefix_, std::string postfix_) : prefix(std::move(prefix_)), postfix(std::move(postfix_)) {}
  // Whether the path has a root of its own (prefix "") or uses the global storage ("main").
  enum class Unique { No, Yes };
  PathInfo(std::string postfix_, Unique unique)
      : prefix(unique == Unique::Yes ? "" : std::string(main_project_folder)), postfix(std::move(postfix_)) {}

  bool IsUnique() const { return prefix != main_project_folder; }
  void SetUnique(Unique unique) { prefix = unique == Unique::Yes ? "" : std::string(main_project_folder); }

  // Whether a language listed in the settings' localized_local_storage is read locally (no root).
  enum class LocalLanguages { Ignore, Allow };
  // Whether the editor may send storage paths to its buffer folder (never so in a player).
  enum class EditorRedirect { No, Yes };
  // Whether a resource path is local whatever the language.
  enum class ForceLocal { No, Yes };

  // -------------------------------------------------------------------------------------------------------
  // 2. Roots
  // -------------------------------------------------------------------------------------------------------

  // The root for `lang`: none when local languages are allowed and `lang` is stored locally; the global
  // storage path for "main"; the prefix otherwise.
  std::optional<std::string> GetRoot(std::string_view lang, LocalLanguages local_langs) const;
  // The root exists and starts with "https://" / the root is none or does not.
  bool IsHttps(std::string_view lang, LocalLanguages local_langs) const;
  bool IsLocal(std::string_view lang, LocalLanguages local_langs) const;

  // -------------------------------------------------------------------------------------------------------
  // 3. Paths
  // -------------------------------------------------------------------------------------------------------

  // Storage paths: root (or local root), platform folder, version folder, lower-case language, postfix.
  // The short forms read from the streaming-assets folder; the first also takes this platform's folder
  // and the loaded settings' version folder.
  std::string Path(std::string_view lang) const;
  std::string Path(std::string_view lang, std::string_view platform, std::string_view version,
                   EditorRedirect editor_redirect) const;
  std::string Path(std::string_view lang, std::string_view local_root, std::string_view platform,
                   std::string_view version, EditorRedirect editor_redirect, LocalLanguages local_langs) const;
  // A resource path: the root (shortened to its last folder for local content), language, postfix.
  std::string PathResource(std::string_view lang, LocalLanguages local_langs, ForceLocal force_local) const;

  // "AndroidBundles", "StandaloneWindowsBundles", "LinuxPlayerBundles", ...
  static std::string GetPlatformFolderName();
  static std::string GetPlatformFolderName(lumo::RuntimePlatform platform);

  // Path(no language, "", "", "", EditorRedirect::No, LocalLanguages::Allow).
  std::string ToString() const;

  // -------------------------------------------------------------------------------------------------------
  // 4. Identity
  // -------------------------------------------------------------------------------------------------------

  bool operator==(const PathInfo& o) const { return prefix == o.prefix && postfix == o.postfix; }
  // h2 − h1 × 1521134295 + 1637367427 in 32-bit wrapping arithmetic (h1, h2: string hashes of prefix and
  // postfix, see StringHash).
  std::int32_t GetHashCode() const;
  // The string hash used by GetHashCode: 32-bit FNV-1a of the UTF-8 bytes (stable across runs).
  static std::int32_t StringHash(std::string_view text);

  // Drops every cached version of the file named by the last component of `bundle` other than `version`.
  // This engine keeps no download cache of bundles, so there is nothing to drop.
  static void ClearOtherCachedVersions(std::string_view bundle, std::string_view version);
};

}  // namespace kelo
