// The libcurl transport. Each GET runs one easy handle inside its own multi handle, so a cancel from
// another thread wakes the wait at once (curl_multi_wakeup) instead of at libcurl's next progress tick.

#include <cmath>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "platform/http.h"

namespace lumo {
namespace {

// Receiving side of one GET, filled by WriteBody. The body never grows past cap, and too_large
// records that the cap ended the transfer.
struct Transfer {
  std::string body;
  std::size_t cap = 0;
  bool too_large = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // The room left is cap minus what is stored; it cannot wrap, because body never exceeds cap.
  // With cap 10 and 8 bytes stored, a chunk of 2 still fits, while a chunk of 3 aborts and leaves
  // the 8 in place.
  if (bytes > transfer->cap - transfer->body.size()) {
    // Returning less than was given aborts the transfer with a write error.
    transfer->too_large = true;
    return 0;
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Rounds up so that a tiny limit such as 0.0004 s becomes 1 ms and not 0, which libcurl takes as
// its own default or as no limit. The ceiling of 24 hours, 86400000 ms, fits a 32-bit long and
// also catches infinity.
long Milliseconds(double seconds, double fallback) {
  if (!(seconds > 0.0)) seconds = fallback;  // also catches NaN
  double ms = std::ceil(seconds * 1000.0);
  if (ms > 24.0 * 3600.0 * 1000.0) ms = 24.0 * 3600.0 * 1000.0;
  return static_cast<long>(ms);
}

// A name may hold no colon or blank, since either would blur where the name ends; a value may hold
// both. NUL is refused because the line is handed to libcurl as a C string and would be cut there.
bool HeaderIsClean(const HttpHeader& header) {
  if (header.name.empty()) return false;
  for (char c : header.name) {
    if (c == ':' || c == '\r' || c == '\n' || c == '\0' || c == ' ' || c == '\t') return false;
  }
  for (char c : header.value) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

HttpResult Failure(HttpError kind, std::string error, long status = 0) {
  HttpResult result;
  result.status = status;
  result.error_kind = kind;
  result.error = std::move(error);
  return result;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Concurrent first callers wait here until the one global set-up has ended, so no handle is made
// before it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsHttpUrl(std::string_view url) {
  // c_str() below would end at an embedded NUL, and the parser would then judge only a part of the
  // address.
  if (url.find('\0') != std::string_view::npos) return false;
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) return false;
  InitCurlOnce();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) return false;
  std::string text(url);
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* host = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return false;
  bool has_host = host[0] != '\0';
  curl_free(host);
  return has_host;
}

// Checks the request before any handle exists, sets up one easy handle, drives it until it ends or
// a stop is seen, then maps libcurl's code to an HttpError.
HttpResult CurlTransport::Get(const HttpRequest& request, std::stop_token stop) {
  InitCurlOnce();
  if (!IsHttpUrl(request.url)) return Failure(HttpError::InvalidRequest, "not an http(s) address: " + request.url);
  for (const HttpHeader& header : request.headers) {
    if (!HeaderIsClean(header)) return Failure(HttpError::InvalidRequest, "malformed request header: " + header.name);
  }
  if (stop.stop_requested()) return Failure(HttpError::Cancelled, "cancelled");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!easy || !multi) return Failure(HttpError::Transfer, "libcurl could not start a transfer");

  curl_slist* header_list = nullptr;
  for (const HttpHeader& header : request.headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    header_list = curl_slist_append(header_list, line.c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list, curl_slist_free_all);

  Transfer transfer;
  transfer.cap = request.max_bytes > 0 ? request.max_bytes : HttpRequest{}.max_bytes;
  char error_buffer[CURL_ERROR_SIZE] = {};
  bool secure = StartsWithNoCase(request.url, "https://");

  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with GETs on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects stay on http(s); a secure request is never redirected to plain http.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // A sixth redirect ends the transfer with an error that the switch below reports as Transfer.
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.connect_timeout, HttpRequest{}.connect_timeout));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, Milliseconds(request.total_timeout, HttpRequest{}.total_timeout));
  // A declared length over the cap stops the transfer before the body; the write callback catches the rest.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Lumo");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);

  curl_multi_add_handle(multi.get(), h);
  CURLcode code = CURLE_OK;
  bool cancelled = false;
  bool finished = false;
  {
    // The callback runs on the cancelling thread; it must be gone before the multi handle is.
    CURLM* m = multi.get();
    // If the stop was requested before this line, the callback runs right here; libcurl remembers
    // the wakeup, so the next poll returns at once.
    std::stop_callback wake(stop, [m] { curl_multi_wakeup(m); });
    while (true) {
      int running = 0;
      if (curl_multi_perform(m, &running) != CURLM_OK) break;
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(m, &left)) {
        if (message->msg == CURLMSG_DONE) {
          code = message->data.result;
          finished = true;
        }
      }
      // Tested before the stop, so a transfer that has already ended keeps its real result even if
      // a cancel arrives at the same moment.
      if (finished || running == 0) break;
      if (stop.stop_requested()) {
        cancelled = true;
        break;
      }
      // Sleeps until there is socket activity, a libcurl timer, a wakeup or one second has passed;
      // the next round then performs the work and looks at the stop.
      if (curl_multi_poll(m, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
    }
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi.get(), h);

  if (cancelled) return Failure(HttpError::Cancelled, "cancelled", status);
  if (!finished) return Failure(HttpError::Transfer, "libcurl stopped without a result", status);

  HttpResult result;
  result.status = status;
  // CURLE_OK only means that the exchange was completed: a 404 arrives here too, keeps its body
  // and becomes a Status error.
  if (code == CURLE_OK) {
    result.body = std::move(transfer.body);
    if (status >= 200 && status < 300) {
      result.ok = true;
    } else {
      result.error_kind = HttpError::Status;
      result.error = "HTTP status " + std::to_string(status);
    }
    return result;
  }
  // The buffer holds the more detailed text but may be left empty, in which case the general text
  // for the code is used.
  std::string reason = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: result.error_kind = HttpError::Connect; break;
    case CURLE_OPERATION_TIMEDOUT: result.error_kind = HttpError::Timeout; break;
    case CURLE_FILESIZE_EXCEEDED: result.error_kind = HttpError::TooLarge; break;
    // An abort by WriteBody reaches this point as a plain write error, so the flag is what tells a
    // body over the cap from other failures.
    default: result.error_kind = transfer.too_large ? HttpError::TooLarge : HttpError::Transfer; break;
  }
  if (result.error_kind == HttpError::TooLarge) reason = "body larger than " + std::to_string(transfer.cap) + " bytes";
  result.error = reason;
  result.body = std::move(transfer.body);
  return result;
}

}  // namespace lumo
