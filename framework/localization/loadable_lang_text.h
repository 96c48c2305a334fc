// LoadableLangText: the loadable that obtains one language's text table, from the resources, from the
// cache or from the network.
//
// Sections
//   1. Limits          - time limits and size cap of a download.
//   2. LoadableLangText - the loadable, its cache file and its test seams.
//
// Where the table comes from is decided by the identifier (the settings' localized_text_path resolved for
// the language): an https address is downloaded (after a look in the cache), anything else is a text
// resource. A downloaded text is cached only when it parses to a table with entries; a cached file that no
// longer parses is deleted. The cache file is named from the address's last path segment, cleaned to a
// plain file name, so no address can make us write outside the cache folder.
//
// The download runs on a worker of the HTTP client; the worker only fills a small mailbox the routine polls
// each frame, it never touches the loadable. Dropping the routine (the transition gave up on it) cancels the
// transfer. The transfer has a connect limit, a total limit and a body cap, so it never holds the covered
// screen for ever.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/foundation/kelo_settings.h"
#include "framework/localization/languages.h"
#include "framework/localization/localization_text.h"
#include "framework/scenes/loadable.h"
#include "platform/http.h"

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Limits
// ---------------------------------------------------------------------------------------------------------

// Limits of a text download, as the project settings give them: the connect time and the body cap are
// their own fields (text_download_connect_timeout, text_download_max_bytes); the whole transfer shares
// covered_wait_time_limit, the wait any covered screen may take, less a margin (a quarter of it, at most one
// second), so the download gives up and reports before the scene loader's runner abandons it. The total
// limit counts real time as the engine reports it (simulated headless), the same clock as the runner's.
struct LangTextDownloadLimits {
  double connect_timeout = 5.0;      // seconds to reach the server
  double total_timeout = 10.0;       // seconds for the whole transfer, connection included
  std::size_t max_bytes = 2u << 20;  // a longer body is refused
};

// ---------------------------------------------------------------------------------------------------------
// 2. LoadableLangText
// ---------------------------------------------------------------------------------------------------------

class LoadableLangText final : public LoadableObject {
 public:
  // Called once with the table (or none), the success flag and the language.
  using Callback = std::function<void(std::optional<LocalizationText> result, bool successfully, Language lang)>;

  // Folder of cached tables under the cache folder.
  static constexpr std::string_view cacheFolder = "/CachedText/";

  // The loadable for `lang`'s table at `path` in `format`. The comma-separated form and `none` are refused
  // (logged); such a loadable finds nothing and reports nothing.
  LoadableLangText(const PathInfo& path, TextFormat format, Language lang, Callback onDone);

  // A sawtooth from 0 to 1 once per second of real time: a text table reports no byte progress.
  float progress() const override;
  // Abandons the load (the scene loader's runner does so at its time limit): a load that has not reported
  // yet reports failure now, so the manager falls back; a later answer of the transfer is dropped.
  void Dispose() override;

  TextFormat format() const { return format_; }
  Language targetLang() const { return targetLang_; }
  const std::optional<LocalizationText>& result() const { return result_; }

  // The cache file of an identifier: cache folder + "/CachedText/" + cleaned last segment + app version +
  // ".t"; none when the identifier has no usable segment.
  static std::optional<std::filesystem::path> CacheFile(std::string_view identifier);
  // The last path segment of an address (query and fragment dropped), reduced to letters, digits, '-', '_'
  // and '.', at most 100 bytes; "" when nothing usable is left ("", ".", "..").
  static std::string CleanFileName(std::string_view identifier);

  // The download limits, read from the settings record at each call (tests lower them there).
  static LangTextDownloadLimits Limits();
  // The HTTP transport of every download (null: libcurl).
  static void SetTransport(std::shared_ptr<lumo::HttpTransport> transport);
  // Tests: also treat plain http addresses on 127.0.0.1 / localhost as network addresses, so a local
  // test server can stand in for the https one.
  static void SetAllowLoopbackHttpForTests(bool allow);
  // Tests: cancel every download, drop the client, no loopback exception.
  static void ResetForTests();

  // True when the identifier is fetched from the network (an https address; see the loopback seam).
  bool IsNetworkAddress() const;

 protected:
  std::shared_ptr<lumo::Enumerator> GetInstruction() override;

 private:
  // The load, as a routine (see the source for its steps).
  static lumo::Routine Load(std::shared_ptr<LoadableLangText> self);
  // The table from the cache file, or none (a file that does not parse is deleted).
  std::optional<LocalizationText> TryReadCache() const;
  // Writes the downloaded text to the cache file; a failure is logged.
  void WriteCache(std::string_view text) const;
  void Finish(std::optional<LocalizationText> table, bool successfully);

  TextFormat format_ = TextFormat::none;
  Language targetLang_ = Language::None;
  Callback onDone_;
  std::optional<LocalizationText> result_;
  bool finished_ = false;  // the callback has been told (once)
};

}  // namespace kelo
