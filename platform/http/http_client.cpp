/*
 * Runs GETs through a replaceable transport, either blocking or on one thread per asynchronous
 * GET, and supplies the scripted transport for tests. An asynchronous GET shares one state between
 * its handle, its worker and its posted job: cancelling sets flags there and stops the transfer,
 * and the job looks at them before it calls back. The client's mutex guards the transport pointer
 * and the worker list, but is not held while a transfer runs. Ended workers are joined when the
 * next one starts, the rest when the client is destroyed.
 */
#include <atomic>
#include <exception>
#include <thread>

#include "platform/http.h"

namespace lumo {

std::string_view HttpErrorName(HttpError error) {
  switch (error) {
    case HttpError::None: return "None";
    case HttpError::InvalidRequest: return "InvalidRequest";
    case HttpError::Connect: return "Connect";
    case HttpError::Timeout: return "Timeout";
    case HttpError::TooLarge: return "TooLarge";
    case HttpError::Cancelled: return "Cancelled";
    case HttpError::Status: return "Status";
    case HttpError::Transfer: return "Transfer";
  }
  return "Unknown";
}

// ---------------------------------------------------------------------------------------------------------
// Fake transport
// ---------------------------------------------------------------------------------------------------------

void FakeHttpTransport::Respond(const std::string& url, HttpResult result) {
  std::lock_guard lock(mutex_);
  answers_[url] = std::move(result);
}

void FakeHttpTransport::RespondOk(const std::string& url, std::string body) {
  HttpResult result;
  result.status = 200;
  result.body = std::move(body);
  result.ok = true;
  Respond(url, std::move(result));
}

std::vector<HttpRequest> FakeHttpTransport::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

HttpResult FakeHttpTransport::Get(const HttpRequest& request, std::stop_token stop) {
  std::lock_guard lock(mutex_);
  // Recorded before the stop is looked at, so a request that was already cancelled still shows up
  // in Requests().
  requests_.push_back(request);
  if (stop.stop_requested()) {
    return HttpResult{0, {}, HttpError::Cancelled, "cancelled", false};
  }
  auto found = answers_.find(request.url);
  if (found == answers_.end()) {
    return HttpResult{0, {}, HttpError::Connect, "no scripted answer for " + request.url, false};
  }
  // Returns a copy, so one scripted answer serves any number of GETs.
  return found->second;
}

// ---------------------------------------------------------------------------------------------------------
// Client
// ---------------------------------------------------------------------------------------------------------

namespace {

// A transport should not throw; one that does (a test's own fake, say) must not end the program from a
// worker thread, so the failure becomes a result like any other.
HttpResult Perform(HttpTransport& transport, const HttpRequest& request, std::stop_token stop) {
  try {
    return transport.Get(request, std::move(stop));
  } catch (const std::exception& e) {
    return HttpResult{0, {}, HttpError::Transfer, std::string("transport failed: ") + e.what(), false};
  } catch (...) {
    return HttpResult{0, {}, HttpError::Transfer, "transport failed", false};
  }
}

}  // namespace

struct HttpPending::State {
  std::stop_source stop;
  std::atomic<bool> cancelled = false;
  std::atomic<bool> done = false;
};

void HttpPending::Cancel() {
  if (!state_) return;
  // The flag must be set before the stop is requested: otherwise the worker could see its transfer
  // end, find the flag still clear and deliver a Cancelled result to the callback.
  state_->cancelled = true;
  state_->done = true;
  state_->stop.request_stop();
}

bool HttpPending::Done() const { return state_ && state_->done; }

// Held by unique_ptr so that its address stays the same when the vector grows; the running thread
// keeps a raw pointer to it.
struct HttpClient::Worker {
  std::thread thread;
  std::shared_ptr<HttpPending::State> state;
  std::atomic<bool> finished = false;
};

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport, HttpThreading threading) : threading_(threading) {
  SetTransport(std::move(transport));
}

HttpClient::~HttpClient() {
  std::vector<std::unique_ptr<Worker>> workers;
  {
    std::lock_guard lock(mutex_);
    // Takes the list out so that the joins below run without the mutex; a worker whose post
    // function calls into this client could otherwise block for ever.
    workers.swap(workers_);
  }
  // Cancels all before joining any, so the transfers wind down side by side and not one after
  // another.
  for (auto& worker : workers) HttpPending(worker->state).Cancel();
  for (auto& worker : workers) worker->thread.join();
}

void HttpClient::SetTransport(std::shared_ptr<HttpTransport> transport) {
  if (!transport) transport = std::make_shared<CurlTransport>();
  std::lock_guard lock(mutex_);
  transport_ = std::move(transport);
}

std::shared_ptr<HttpTransport> HttpClient::Transport() const {
  std::lock_guard lock(mutex_);
  return transport_;
}

// The shared pointer returned by Transport() lives until the call ends, so SetTransport on another
// thread cannot destroy a transport in use. The empty token means that this GET cannot be
// cancelled.
HttpResult HttpClient::Get(const HttpRequest& request) { return Perform(*Transport(), request, std::stop_token{}); }

std::size_t HttpClient::Running() const {
  std::lock_guard lock(mutex_);
  std::size_t running = 0;
  for (const auto& worker : workers_) running += !worker->finished;
  return running;
}

void HttpClient::ReapFinished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    // The flag is the last thing a worker sets, so this join waits only for the thread to return.
    if ((*it)->finished) {
      (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

HttpPending HttpClient::GetAsync(HttpRequest request, HttpCallback done, PostToMain post) {
  auto state = std::make_shared<HttpPending::State>();
  // Fetched before the lock below, because Transport() takes the same non-recursive mutex.
  std::shared_ptr<HttpTransport> transport = Transport();
  // The job that reaches the main thread checks the cancel flag there, on the same thread that cancels,
  // so a GET cancelled before its job runs never calls back.
  auto deliver = [state, done = std::move(done), post = std::move(post)](HttpResult result) {
    if (!post) return;
    post([state, done, result = std::move(result)] {
      if (state->cancelled) return;
      state->done = true;
      if (done) done(result);
    });
  };
  // No worker is recorded, so Running() does not count this GET, and the caller gets the handle
  // only after the transfer has ended.
  if (threading_ == HttpThreading::Inline) {
    deliver(Perform(*transport, request, state->stop.get_token()));
    return HttpPending(state);
  }
  auto worker = std::make_unique<Worker>();
  worker->state = state;
  Worker* raw = worker.get();
  std::lock_guard lock(mutex_);
  ReapFinished();
  raw->thread = std::thread([raw, transport, request = std::move(request), deliver = std::move(deliver)] {
    HttpResult result = Perform(*transport, request, raw->state->stop.get_token());
    // Spares a useless post; the check inside the job still decides, as a cancel may come after
    // this line.
    if (!raw->state->cancelled) deliver(std::move(result));
    raw->finished = true;
  });
  workers_.push_back(std::move(worker));
  return HttpPending(state);
}

}  // namespace lumo
