// HTTP GET for downloads (text tables, remote configuration, adverts), on libcurl.
//
// Sections
//   1. Request and result - what is asked, what comes back, how it failed.
//   2. Transport          - the interface that performs one GET; the libcurl one; a scripted fake.
//   3. Client             - synchronous and asynchronous GETs through a transport.
//
// Threads and ownership. A synchronous Get blocks the calling thread until the transfer ends; every
// transfer has a connect limit, a total limit and a body cap, so it never waits forever. GetAsync runs
// the transfer on a worker thread owned by the HttpClient and hands the completion to the caller's
// "post to main thread" function (the framework passes its next-frame queue); the callback then runs
// wherever that function runs it, and the worker never touches the caller's objects. Cancelling a
// pending GET (or destroying the client) stops its transfer soon and its callback is never called.
// Destroying the client waits for its workers, so no worker outlives it.
//
// Safety. Only http and https addresses are fetched, also after redirects; a redirect never leaves https
// for http. Request headers with line breaks are refused (they would inject headers). Certificates are
// verified as libcurl does by default.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Request and result
// ---------------------------------------------------------------------------------------------------------

// One request header, e.g. {"Accept", "application/json"}.
struct HttpHeader {
  std::string name;
  std::string value;
};

// A GET request. Limits of zero or below take the defaults.
struct HttpRequest {
  std::string url;                    // http:// or https:// address
  std::vector<HttpHeader> headers;    // sent as given, in order
  double connect_timeout = 10.0;      // seconds to establish the connection
  double total_timeout = 30.0;        // seconds for the whole transfer, connection included
  std::size_t max_bytes = 16u << 20;  // body cap; a longer body aborts the transfer
};

// How a GET failed.
enum class HttpError {
  None,            // a response with a 2xx status arrived completely
  InvalidRequest,  // not an http(s) address, or a malformed header; nothing was sent
  Connect,         // the host could not be resolved or reached, or the connection was refused
  Timeout,         // the connect or the total time limit passed
  TooLarge,        // the body exceeded max_bytes
  Cancelled,       // the GET was cancelled
  Status,          // a complete response whose status is not 2xx (the body is kept)
  Transfer,        // any other transfer failure (TLS, protocol, refused redirect, ...)
};

// "None", "InvalidRequest", "Connect", ...
std::string_view HttpErrorName(HttpError error);

// What a GET gave back.
struct HttpResult {
  long status = 0;   // HTTP status code; 0 when no response arrived
  std::string body;  // body bytes (possibly partial when the transfer failed)
  HttpError error_kind = HttpError::None;
  std::string error;  // one-line reason; empty exactly when ok
  bool ok = false;    // complete response with a 2xx status
};

// ---------------------------------------------------------------------------------------------------------
// 2. Transport
// ---------------------------------------------------------------------------------------------------------

// Performs one blocking GET. Called from any thread, possibly from several at once. A transfer checks
// `stop` while it runs and ends with HttpError::Cancelled once a stop is requested.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // The GET; never throws.
  virtual HttpResult Get(const HttpRequest& request, std::stop_token stop) = 0;
};

// The real transport, on libcurl (initialised once per process on first use).
class CurlTransport : public HttpTransport {
 public:
  HttpResult Get(const HttpRequest& request, std::stop_token stop) override;
};

// A scripted transport for tests of callers: answers from a table by exact address, records every
// request, and answers an unknown address with a Connect failure. Thread-safe.
class FakeHttpTransport : public HttpTransport {
 public:
  // The answer for `url` from now on (replaces an earlier one). `ok`, `error` and `error_kind` are used
  // as given, so a test can script any outcome.
  void Respond(const std::string& url, HttpResult result);

  // Shorthand: a complete 200 response with this body.
  void RespondOk(const std::string& url, std::string body);

  // Every request received so far, in order.
  std::vector<HttpRequest> Requests() const;

  HttpResult Get(const HttpRequest& request, std::stop_token stop) override;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, HttpResult> answers_;
  std::vector<HttpRequest> requests_;
};

// True for a well-formed http:// or https:// address (scheme in any letter case, non-empty host).
bool IsHttpUrl(std::string_view url);

// ---------------------------------------------------------------------------------------------------------
// 3. Client
// ---------------------------------------------------------------------------------------------------------

// Runs a job on the caller's main thread later (the framework's next-frame queue).
using PostToMain = std::function<void(std::function<void()>)>;

// Receives the result of an asynchronous GET (on the thread PostToMain runs jobs on).
using HttpCallback = std::function<void(const HttpResult&)>;

// Where an asynchronous GET's transfer runs.
enum class HttpThreading {
  Worker,  // on a worker thread of the client (the normal case)
  Inline,  // inside GetAsync on the calling thread; the completion is still posted (deterministic tests)
};

// A pending asynchronous GET. Copies share it; an empty handle does nothing.
class HttpPending {
 public:
  HttpPending() = default;

  // Stops the transfer soon; the callback will not be called (also when its job is already posted).
  void Cancel();

  // True once the completion has been delivered or the GET was cancelled.
  bool Done() const;

 private:
  friend class HttpClient;
  struct State;
  explicit HttpPending(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// GETs through a swappable transport.
class HttpClient {
 public:
  // A client on `transport`; a null transport means a CurlTransport.
  explicit HttpClient(std::shared_ptr<HttpTransport> transport = nullptr,
                      HttpThreading threading = HttpThreading::Worker);
  // Cancels every pending GET and waits for the workers.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Replaces the transport for GETs started from now on (null: a CurlTransport).
  void SetTransport(std::shared_ptr<HttpTransport> transport);
  // The transport in use.
  std::shared_ptr<HttpTransport> Transport() const;

  // Blocking GET.
  HttpResult Get(const HttpRequest& request);

  // Starts a GET; when it ends, `post` is called (from the worker) with a job that calls `done` with the
  // result, unless the GET was cancelled by then. `post` must be safe to call from another thread.
  HttpPending GetAsync(HttpRequest request, HttpCallback done, PostToMain post);

  // Number of GETs started by GetAsync whose transfer has not ended yet.
  std::size_t Running() const;

 private:
  struct Worker;
  void ReapFinished();  // joins workers whose transfer has ended (mutex held)

  mutable std::mutex mutex_;
  std::shared_ptr<HttpTransport> transport_;
  HttpThreading threading_ = HttpThreading::Worker;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace lumo
