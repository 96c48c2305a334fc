/*
 * Turns a prefix and postfix into path text by plain concatenation with the language, platform and
 * version. GetRoot picks the root from the loaded settings, and Path branches on whether that root
 * is empty; PathResource chooses its root itself, because local content there keeps part of it. No
 * slash is added after the root or the language, so the prefix and postfix must bring their own
 * where one is wanted.
 */
#include "framework/foundation/path_info.h"

#include "framework/foundation/kelo_settings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace kelo {

namespace {

using lumo::EqualsIgnoreCase;

// Whether `lang` is one of the languages whose content is stored locally.
bool IsLocalLanguage(const KeloSettingsData& s, std::string_view lang) {
  if (lang.empty()) return false;
  for (const std::string& l : s.localized_local_storage)
    if (EqualsIgnoreCase(l, lang)) return true;
  return false;
}

}  // namespace

std::optional<std::string> PathInfo::GetRoot(std::string_view lang, LocalLanguages local_langs) const {
  const KeloSettingsData& s = KeloSettings::settings();
  // Tested before the prefix, so a locally stored language overrides even "main".
  if (local_langs == LocalLanguages::Allow && IsLocalLanguage(s, lang)) return std::nullopt;
  if (prefix == main_project_folder) return s.global_bundle_storage_path;
  return prefix;
}

bool PathInfo::IsHttps(std::string_view lang, LocalLanguages local_langs) const {
  auto root = GetRoot(lang, local_langs);
  return root && root->starts_with("https://");
}

bool PathInfo::IsLocal(std::string_view lang, LocalLanguages local_langs) const {
  auto root = GetRoot(lang, local_langs);
  return !root || !root->starts_with("https://");
}

std::string PathInfo::Path(std::string_view lang) const {
  return Path(lang, lumo::Files::StreamingAssetsPath().string(), GetPlatformFolderName(),
              KeloSettings::settings().global_assets_version_folder(), EditorRedirect::Yes, LocalLanguages::Allow);
}

std::string PathInfo::Path(std::string_view lang, std::string_view platform, std::string_view version,
                           EditorRedirect editor_redirect) const {
  return Path(lang, lumo::Files::StreamingAssetsPath().string(), platform, version, editor_redirect,
              LocalLanguages::Allow);
}

std::string PathInfo::Path(std::string_view lang, std::string_view local_root, std::string_view platform,
                           std::string_view version, EditorRedirect editor_redirect, LocalLanguages local_langs) const {
  (void)editor_redirect;  // the editor redirect never applies in a player
  std::string out;
  // No root and an empty root are treated alike from here on: both take the local branch.
  std::string root = GetRoot(lang, local_langs).value_or("");
  // Root "cdn/", platform "AndroidBundles", version "7", language "English" and postfix "/ui" give
  // "cdn/AndroidBundles/7/english/ui". Without a root, local root "data" gives
  // "data/AndroidBundles/english/ui": the version is used only under a root.
  if (!root.empty()) {
    out = root;
    if (!platform.empty()) out += std::string(platform) + "/";
    if (!version.empty()) out += std::string(version) + "/";
  } else {
    if (!local_root.empty()) out += std::string(local_root) + "/";
    if (!platform.empty()) out += std::string(platform) + "/";
  }
  out += lumo::ToLowerAscii(lang);
  out += postfix;
  return out;
}

std::string PathInfo::PathResource(std::string_view lang, LocalLanguages local_langs, ForceLocal force_local) const {
  const KeloSettingsData& s = KeloSettings::settings();
  std::optional<std::string> root;
  if (prefix == main_project_folder)
    root = s.global_bundle_storage_path;
  else if (!prefix.empty())
    root = prefix;
  bool local = force_local == ForceLocal::Yes || (local_langs == LocalLanguages::Allow && IsLocalLanguage(s, lang));
  if (local && root) {
    // Keeps the text after the second-last slash: "store/game/text/" has slashes at 5, 10 and 15,
    // so the cut after 10 leaves "text/". A root with fewer than two slashes stays whole. The
    // check for last > 0 keeps last - 1 from wrapping round to a search of the whole string.
    std::size_t last = root->rfind('/');
    if (last != std::string::npos && last > 0) {
      std::size_t before = root->rfind('/', last - 1);
      if (before != std::string::npos) *root = root->substr(before + 1);
    }
  }
  std::string out = root.value_or("");
  out += lumo::ToLowerAscii(lang);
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

// For "main" the text shows the configured storage path, so two unequal records can print the
// same; compare records with ==, not by this text.
std::string PathInfo::ToString() const { return Path("", "", "", "", EditorRedirect::No, LocalLanguages::Allow); }

std::int32_t PathInfo::StringHash(std::string_view text) {
  std::uint32_t h = 2166136261u;
  // Bytes are read as unsigned because a signed char above 127 would be sign-extended and change
  // the hash between platforms. Empty text skips the loop and gives 2166136261, which is
  // -2128831035 as a signed value.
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

}  // namespace kelo
