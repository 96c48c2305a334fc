/*
 * Turns the running platform and the settings record into a version number, store links and icon
 * cache paths. The link methods build on each other: GetApplicationMarketURL passes the app's
 * alias to GetUTMLink, which asks GetMarketURL for the plain page before adding campaign
 * parameters. An empty string stands for "no link" all the way up that chain. Nothing here keeps
 * state between calls.
 */
#include "framework/foundation/const_settings.h"

#include <charconv>
#include <stdexcept>

#include "framework/foundation/kelo_settings.h"
#include "framework/foundation/utils.h"
#include "platform/files.h"

namespace kelo {

std::uint32_t ConstSettings::GetVersionNumber() { return GetVersionNumber(lumo::Application::Version()); }

std::uint32_t ConstSettings::GetVersionNumber(std::string_view version_str) {
  std::string digits;
  // Drops letters as well as dots, so "2.0b3" is read as 203.
  for (char c : version_str)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.empty()) return 1;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Overflow is reported through ec: "42.94.96.72.96" becomes 4294967296, one above the 32-bit
  // limit, and answers 1.
  if (ec != std::errc() || end != digits.data() + digits.size()) return 1;
  return value;
}

std::string ConstSettings::GetApplicationAlias() { return GetApplicationAlias(lumo::Application::Platform()); }

std::string ConstSettings::GetApplicationAlias(lumo::RuntimePlatform platform) {
  if (platform == lumo::RuntimePlatform::IPhonePlayer) return "";
  return lumo::Application::BundleId();
}

std::string ConstSettings::GetMarketURL(std::string_view app_alias) {
  // Checked before the platform, so a short alias is logged as an error even on desktop, where the
  // answer is "" anyway.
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
  // Desktop players and short aliases stop here, so campaign parameters are never attached to an
  // empty page.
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
      // The whole campaign text is the value of the single referrer parameter, so its inner "="
      // and "&" are written as %3D and %26. A plain "&" would end referrer early. Source "a" with
      // medium "b" gives "&referrer=utm_source%3Da%26utm_medium%3Db".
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
    Utils::LogException(std::runtime_error(made.error()), "Create storage icon");
    return std::nullopt;
  }
  // Cuts the alias at its first slash, which would otherwise name a subfolder that was not
  // created: "com.app/extra" is stored as "com.app.png". Without a slash the whole alias is kept.
  std::string_view name = alias.substr(0, alias.find('/'));
  return folder + std::string(name) + ".png";
}

}  // namespace kelo
