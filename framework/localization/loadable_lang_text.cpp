/*
 * Obtains one language's text table without blocking on the network and hands it to a callback.
 * Load is the path through it: a plain identifier is read from the resources at once, while a
 * network address tries the cache file first and then a download. The HTTP worker fills a Mailbox
 * that the routine polls once per frame, so parsing and reporting stay with the routine. Results
 * go through Finish, which reports at most once, whether Load or Dispose gets there first.
 * Downloads share one HTTP client, created at first use.
 */
#include "framework/localization/loadable_lang_text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/utils.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace kelo {
namespace {

struct LoaderState {
  std::mutex mutex;
  std::shared_ptr<lumo::HttpClient> client;
  std::shared_ptr<lumo::HttpTransport> transport;
  bool allow_loopback_http = false;
};

LoaderState& L() {
  static LoaderState state;
  return state;
}

std::shared_ptr<lumo::HttpClient> Client() {
  std::lock_guard<std::mutex> lock(L().mutex);
  if (!L().client) L().client = std::make_shared<lumo::HttpClient>(L().transport);
  return L().client;
}

void LogFailure(std::string_view prefix, std::string_view reason) {
  Utils::LogException(std::make_exception_ptr(std::runtime_error(std::string(reason))), prefix);
}

// Where the worker leaves the answer; the routine polls it each frame. Nothing else crosses threads.
struct Mailbox {
  // Protects result. The worker sets done last, still under the lock, so once the routine reads
  // done as true the whole result is there.
  std::mutex mutex;
  std::atomic<bool> done = false;
  lumo::HttpResult result;
};

// Cancels the transfer when the routine ends, also when it is dropped half-way.
struct CancelOnExit {
  lumo::HttpPending pending;
  // Runs when the coroutine's frame is destroyed, so a dropped routine cancels too. It also runs
  // after a completed transfer and after a timeout that has already cancelled.
  ~CancelOnExit() { pending.Cancel(); }
};

bool IsLoopbackHttp(std::string_view url) {
  // Each prefix ends in ':' or '/', so a longer host name that merely starts with localhost does
  // not match. Something must follow the prefix as well.
  for (std::string_view host : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/"})
    if (url.size() > host.size() && lumo::EqualsIgnoreCase(url.substr(0, host.size()), host)) return true;
  return false;
}

}  // namespace

LoadableLangText::LoadableLangText(const PathInfo& path, TextFormat format, Language lang, Callback onDone)
    : LoadableObject(path.PathResource(LanguageName(lang), PathInfo::LocalLanguages::Allow, PathInfo::ForceLocal::No)),
      targetLang_(lang) {
  // Returning here leaves onDone_ empty, and that is the mark by which Load and Dispose know to
  // report nothing.
  if (format == TextFormat::none || format == TextFormat::Obsolete || TextFormatName(format).empty()) {
    KeloDebugExtensions::Error(KeloDebug::Localization,
                               "LoadableLangText are not supported text format " + std::string(TextFormatName(format)));
    return;
  }
  format_ = format;
  onDone_ = std::move(onDone);
}

float LoadableLangText::progress() const {
  if (!lumo::Engine::Current()) return 0.0f;
  double t = lumo::Time::realtimeSinceStartup();
  // The fractional part of the clock: 12.25 seconds gives 0.25, and at 13 it drops back to 0.
  double fraction = t - std::floor(t);
  return static_cast<float>(fraction < 0 ? 0 : fraction > 1 ? 1 : fraction);
}

bool LoadableLangText::IsNetworkAddress() const {
  if (IsValidURL()) return true;
  return L().allow_loopback_http && IsLoopbackHttp(identifier()) && lumo::IsHttpUrl(identifier());
}

std::string LoadableLangText::CleanFileName(std::string_view identifier) {
  std::string_view s = identifier;
  // The query goes first because it may itself hold slashes, then trailing slashes, since
  // otherwise the last segment would be empty: "texts/en us/?v=2" ends as "en_us".
  if (auto cut = s.find_first_of("?#"); cut != std::string_view::npos) s = s.substr(0, cut);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  if (auto slash = s.find_last_of("/\\"); slash != std::string_view::npos) s = s.substr(slash + 1);
  std::string out;
  for (char c : s) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    out += plain ? c : '_';
    if (out.size() == 100) break;
  }
  if (out.find_first_not_of('.') == std::string::npos) return "";  // "", "." and ".." name no file of ours
  return out;
}

std::optional<std::filesystem::path> LoadableLangText::CacheFile(std::string_view identifier) {
  // "en_us" at version 1.2 becomes "en_us1.2.t". Without a usable name there is no cache file, and
  // the table is downloaded each time.
  std::string name = CleanFileName(identifier);
  if (name.empty()) return std::nullopt;
  // The version keeps a new release from reading an older release's table.
  std::string file = name + CleanFileName(lumo::Application::Version()) + ".t";
  // Strips both slashes of "/CachedText/". A leading one would make the right side absolute, and
  // the path operator would then discard the cache path.
  std::filesystem::path folder = lumo::Files::CachePath() / std::string(cacheFolder.substr(1, cacheFolder.size() - 2));
  return folder / file;
}

LangTextDownloadLimits LoadableLangText::Limits() {
  const KeloSettingsData& s = KeloSettings::settings();
  LangTextDownloadLimits limits;
  limits.connect_timeout = s.text_download_connect_timeout;
  double limit = s.covered_wait_time_limit;
  // The margin is a quarter up to a limit of 4 seconds and one second beyond: 10 gives 9, 2 gives
  // 1.5. Zero or less passes through and switches off the time limit in Load's polling loop.
  limits.total_timeout = limit > 0 ? limit - std::min(1.0, limit / 4) : limit;
  limits.max_bytes = s.text_download_max_bytes;
  return limits;
}

void LoadableLangText::SetTransport(std::shared_ptr<lumo::HttpTransport> transport) {
  std::lock_guard<std::mutex> lock(L().mutex);
  L().transport = transport;
  if (L().client) L().client->SetTransport(std::move(transport));
}

void LoadableLangText::SetAllowLoopbackHttpForTests(bool allow) { L().allow_loopback_http = allow; }

void LoadableLangText::ResetForTests() {
  std::shared_ptr<lumo::HttpClient> client;
  {
    std::lock_guard<std::mutex> lock(L().mutex);
    // Moved out under the lock but destroyed after it, because the destructor waits for workers
    // and the lock should not be held that long.
    client = std::move(L().client);
    L().transport.reset();
    L().allow_loopback_http = false;
  }
  client.reset();  // cancels what is pending and waits for the workers
}

std::shared_ptr<lumo::Enumerator> LoadableLangText::GetInstruction() {
  return std::make_shared<lumo::Routine>(Load(std::static_pointer_cast<LoadableLangText>(shared_from_this())));
}

std::optional<LocalizationText> LoadableLangText::TryReadCache() const {
  std::optional<std::filesystem::path> file = CacheFile(identifier());
  if (!file) return std::nullopt;
  if (auto made = lumo::Files::CreateFolder(file->parent_path()); !made) {
    LogFailure("LoadableLangText", made.error());
    return std::nullopt;
  }
  if (!lumo::Files::Exists(*file)) return std::nullopt;
  lumo::Result<std::string> text = lumo::Files::ReadText(*file);
  if (!text) LogFailure("LoadableLangText: Read cache error:", text.error());
  // An unreadable, empty or unparsable file falls through to the delete below.
  if (text && !text->empty()) {
    TextParseResult parsed = LocalizationText::Parse(*text, format_, LanguageName(targetLang_));
    if (parsed) return std::move(parsed.table);
    KeloDebugExtensions::Warning(KeloDebug::Localization,
                                 "LoadableLangText: cached table " + file->string() + " is damaged: " + parsed.error);
  }
  // A damaged or empty cache file would be read again on every start; drop it so the table is downloaded.
  if (auto gone = lumo::Files::Delete(*file); !gone) LogFailure("LoadableLangText: Delete cache error:", gone.error());
  return std::nullopt;
}

void LoadableLangText::WriteCache(std::string_view text) const {
  std::optional<std::filesystem::path> file = CacheFile(identifier());
  if (!file) return;
  if (auto made = lumo::Files::CreateFolder(file->parent_path()); !made) {
    LogFailure("LoadableLangText", made.error());
    return;
  }
  if (auto written = lumo::Files::WriteText(*file, text); !written)
    LogFailure("LoadableLangText: Write cache error:", written.error());
}

void LoadableLangText::Dispose() {
  // Worked out before anything else: false after a finished load or a refused format, so a second
  // Dispose stays silent.
  bool report = !finished_ && onDone_;
  LoadableObject::Dispose();
  if (!report) return;
  KeloDebugExtensions::Warning(KeloDebug::Localization,
                               "LoadableLangText: the load of " + identifier() + " was abandoned before it finished");
  Finish(std::nullopt, false);
}

void LoadableLangText::Finish(std::optional<LocalizationText> table, bool successfully) {
  if (finished_) return;  // abandoned earlier: the late answer is not wanted any more
  // Set before the callback runs, so a Dispose called from inside it does not report again.
  finished_ = true;
  if (table) table->loaded_lang = static_cast<std::int32_t>(targetLang_);
  result_ = table;
  if (!onDone_) return;
  try {
    onDone_(std::move(table), successfully, targetLang_);
  } catch (...) {
    Utils::LogException(std::current_exception(), "LoadableLangText: completion failed");
  }
}

lumo::Routine LoadableLangText::Load(std::shared_ptr<LoadableLangText> self) {
  if (!self->onDone_) co_return;  // refused format: nothing to find, nothing to report
  const std::string id = self->identifier();
  const std::string lang_key = LanguageName(self->targetLang_);

  // This branch never suspends: resource text is read and reported in one step. A missing resource
  // gives no text and ends in the failure report.
  if (!self->IsNetworkAddress()) {
    std::optional<std::string> text;
    try {
      text = lumo::Resources::LoadText(id);
    } catch (...) {
      Utils::LogException(std::current_exception(), "LoadableLangText: could not read resources " + id + "\n");
    }
    if (text) {
      TextParseResult parsed = LocalizationText::Parse(*text, self->format_, lang_key);
      if (parsed) {
        self->Finish(std::move(parsed.table), true);
        co_return;
      }
      LogFailure("LoadableLangText: could not read resources " + id + "\n", parsed.error);
    }
    self->Finish(std::nullopt, false);
    co_return;
  }

  if (std::optional<LocalizationText> cached = self->TryReadCache()) {
    self->Finish(std::move(cached), true);
    co_return;
  }

  const LangTextDownloadLimits limits = Limits();
  lumo::HttpRequest request;
  request.url = id + std::string(TextFormatExtension(self->format_));
  bool json = TextFormatExtension(self->format_) == ".json";
  request.headers = {{"Accept", json ? "application/json" : "application/xml"},
                     {"User-Agent", "Lumo/" + lumo::Application::Version()}};
  request.connect_timeout = limits.connect_timeout;
  request.total_timeout = limits.total_timeout;
  request.max_bytes = limits.max_bytes;

  // Owned jointly by the routine and the worker's callback, so a late answer still has somewhere
  // to go after the routine is gone.
  auto mailbox = std::make_shared<Mailbox>();
  CancelOnExit guard;
  guard.pending = Client()->GetAsync(
      std::move(request),
      [mailbox](const lumo::HttpResult& result) {
        std::lock_guard<std::mutex> lock(mailbox->mutex);
        mailbox->result = result;
        mailbox->done = true;
      },
      // The worker only fills the mailbox, so its completion can run right there.
      [](std::function<void()> job) { job(); });
  // The transfer's own clock is the wall clock; this one is the engine's real time, the clock of every
  // covered wait, so a headless run gives up after the same simulated seconds as its scene loader.
  const double started = lumo::Time::realtimeSinceStartup();
  bool timed_out = false;
  while (!mailbox->done.load()) {
    // With a limit of zero or less, only the client's answer ends this loop.
    if (limits.total_timeout > 0 && lumo::Time::realtimeSinceStartup() - started >= limits.total_timeout) {
      timed_out = true;
      guard.pending.Cancel();
      break;
    }
    co_await lumo::NextFrame{};
  }

  lumo::HttpResult result;
  // After a timeout the mailbox is not read, even if an answer arrived at the last moment; the
  // failure is made up here.
  if (timed_out) {
    result.ok = false;
    result.error_kind = lumo::HttpError::Timeout;
    result.error = "no answer within " + lumo::FormatNumber(limits.total_timeout) + " seconds";
  } else {
    std::lock_guard<std::mutex> lock(mailbox->mutex);
    result = std::move(mailbox->result);
  }
  std::optional<LocalizationText> table;
  if (!result.ok) {
    KeloDebugExtensions::Warning(KeloDebug::Localization, "LoadableLangText: download of " + id + " failed: " +
                                                              std::string(lumo::HttpErrorName(result.error_kind)) +
                                                              " " + result.error);
  } else if (!result.body.empty()) {
    TextParseResult parsed = LocalizationText::Parse(result.body, self->format_, lang_key);
    if (parsed)
      table = std::move(parsed.table);
    else
      KeloDebugExtensions::Warning(KeloDebug::Localization,
                                   "LoadableLangText: " + id + " is no text table: " + parsed.error);
  }
  // Taken before the move, since it also decides about the cache after the callback.
  bool successfully = table.has_value();
  self->Finish(std::move(table), successfully);
  // Puts the file write in a later frame than the callback; a routine dropped in between leaves no
  // cache file.
  co_await lumo::NextFrame{};
  if (successfully) self->WriteCache(result.body);
}

}  // namespace kelo
