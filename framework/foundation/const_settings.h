// ConstSettings: the framework's fixed values and the store links built from them.
//
// The hosts of the store pages and of the dynamic-link endpoint are the project's own and live in the
// settings record (apple_store_url, apple_campaign_url, dynamic_link_url); everything here reads them there.
//
// Sections
//   1. Version       - the framework's version, the app version as a number.
//   2. Store links   - application alias, store page, campaign links.
//   3. Icon cache    - where promotional icons are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.h"

namespace kelo {

class ConstSettings {
 public:
  // -------------------------------------------------------------------------------------------------------
  // 1. Version
  // -------------------------------------------------------------------------------------------------------

  // The framework's version.
  static constexpr std::string_view version = "7.10.0";

  // The decimal digits of the version string read as one number ("1.2.10" gives 1210); 1 when there are
  // none or they do not fit 32 bits unsigned. The first form reads the app's version.
  static std::uint32_t GetVersionNumber();
  static std::uint32_t GetVersionNumber(std::string_view version_str);

  // -------------------------------------------------------------------------------------------------------
  // 2. Store links
  // -------------------------------------------------------------------------------------------------------

  // The application identifier (bundle id). iOS store ids come from the store information, which this
  // subsystem does not hold: on iOS the answer is "".
  static std::string GetApplicationAlias();
  static std::string GetApplicationAlias(lumo::RuntimePlatform platform);

  // The store page of an app: "" (and an error) for an alias shorter than 2 characters; "" on desktop
  // players; the Apple store page on iOS; "market://details?id=" + alias elsewhere.
  static std::string GetMarketURL(std::string_view app_alias);
  // The store link with campaign parameters (empty medium / campaign are left out).
  static std::string GetUTMLink(std::string_view app_alias, std::string_view utm_source, std::string_view utm_medium,
                                std::string_view utm_campaign, std::string_view bundleName);
  // The store link of this app, for "update the app" actions.
  static std::string GetApplicationMarketURL();

  // -------------------------------------------------------------------------------------------------------
  // 3. Icon cache
  // -------------------------------------------------------------------------------------------------------

  // Folder of cached promotional icons under the persistent data folder.
  static constexpr std::string_view cacheIconsFolder = "KeloPromo";

  // Where the promotional icon of `alias` is cached (the folder is created); none for an empty alias or
  // when the folder cannot be made.
  static std::optional<std::string> GetStorageIconPath(std::string_view alias);
};

}  // namespace kelo
