// GETs against a tiny HTTP server on 127.0.0.1 run by the test itself, one connection at a time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/http.h"
#include "support/loopback_http_server.h"

namespace lumo {
namespace {

// The shared loopback server with these paths:
//   /hello        200 "hello body"          /missing   404 "nope"
//   /big          200, 100000 bytes with a Content-Length
//   /big-stream   200, 100000 bytes ended by closing the connection (no length)
//   /slow         never answers; waits until the client hangs up
//   /to-hello     302 to /hello             /to-file   302 to file:///etc/passwd
class TestServer : public lumo_test::LoopbackHttpServer {
 public:
  TestServer() {
    Route("/hello", 200, "hello body");
    Route("/big", 200, std::string(100000, 'x'));
    // The close-delimited answer announces no length, so the client can find out that it is too
    // large only by counting bytes as they arrive. The /big route announces its length up front.
    lumo_test::HttpAnswer stream;
    stream.body = std::string(100000, 'x');
    stream.body_end = lumo_test::HttpBodyEnd::Close;
    Route("/big-stream", stream);
    Route("/slow", lumo_test::HeldAnswer());
    Route("/to-hello", Redirect("/hello"));
    Route("/to-file", Redirect("file:///etc/passwd"));
  }

 private:
  // The location is put into the header block as it stands, which lets a route point at a file
  // URL. The header must end with its own line break.
  static lumo_test::HttpAnswer Redirect(const std::string& location) {
    lumo_test::HttpAnswer answer;
    answer.status = 302;
    answer.extra_headers = "Location: " + location + "\r\n";
    return answer;
  }
};

// Stands in for the framework's next-frame queue: jobs posted from any thread, run by the test thread.
class MainQueue {
 public:
  // The returned function holds a bare pointer to this queue, so the queue must outlive any client
  // that may still post. The tests declare it before the client, which is then destroyed first.
  PostToMain Poster() {
    return [this](std::function<void()> job) {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      ready_.notify_all();
    };
  }

  // Runs the next job, waiting for one; false if none came within a generous guard (a hang, not timing).
  bool RunNext() {
    std::unique_lock lock(mutex_);
    // The predicate covers a job that was posted before the wait began as well as spurious
    // wake-ups.
    if (!ready_.wait_for(lock, std::chrono::seconds(20), [&] { return !jobs_.empty(); })) return false;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released before the job runs, so a job can post another one without locking the
    // same mutex twice.
    lock.unlock();
    job();
    return true;
  }

  // Runs every job already posted.
  void RunAll() {
    // The lock is taken anew on each pass, so jobs posted by a running job are run too. Unlike
    // RunNext it does not wait, and it returns on the first empty look.
    while (true) {
      std::unique_lock lock(mutex_);
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
};

// One table checks the outcome kinds with a limit of 1000 bytes. The HTTP status is kept even when
// the transfer fails: a too large answer still reports 200, and the refused redirect to a file URL
// reports the 302 it stopped at.
TEST(Http, GetAnswersEachKindOfResponse) {
  TestServer server;
  HttpClient client;
  struct Case {
    const char* path;
    HttpError kind;
    long status;
    const char* body;  // expected body, or null to skip the check
  };
  const Case cases[] = {
      {"/hello", HttpError::None, 200, "hello body"},    {"/missing", HttpError::Status, 404, "nope"},
      {"/big", HttpError::TooLarge, 200, nullptr},       {"/big-stream", HttpError::TooLarge, 200, nullptr},
      {"/to-hello", HttpError::None, 200, "hello body"}, {"/to-file", HttpError::Transfer, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest request;
    request.url = server.Url(c.path);
    request.headers = {{"X-Lumo-Probe", "42"}, {"Accept", "text/plain"}};
    request.max_bytes = 1000;
    HttpResult result = client.Get(request);
    EXPECT_EQ(result.error_kind, c.kind) << result.error;
    // The three ways to see success have to agree: ok is set exactly when the kind is None, and
    // the error text is empty exactly when ok is set.
    EXPECT_EQ(result.ok, c.kind == HttpError::None);
    EXPECT_EQ(result.error.empty(), result.ok);
    EXPECT_EQ(result.status, c.status);
    if (c.body) {
      EXPECT_EQ(result.body, c.body);
    }
    // This holds for the too large answers as well, so a failed result doesn't carry more than the
    // limit either.
    EXPECT_LE(result.body.size(), 1000u);
  }
  std::vector<std::string> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  // The requests are made one after another, so the first one recorded belongs to the first row of
  // the table. It shows that the caller's headers reach the wire unchanged.
  EXPECT_NE(requests[0].find("GET /hello "), std::string::npos);
  EXPECT_NE(requests[0].find("X-Lumo-Probe: 42\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Accept: text/plain\r\n"), std::string::npos);
}

TEST(Http, SlowServerHitsTheTotalTimeLimit) {
  TestServer server;
  HttpClient client;
  HttpRequest request;
  request.url = server.Url("/slow");
  // The route holds its answer back, so nothing but this limit of half a second ends the transfer.
  request.total_timeout = 0.5;
  HttpResult result = client.Get(request);
  EXPECT_EQ(result.error_kind, HttpError::Timeout) << result.error;
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
}

TEST(Http, RefusedConnectionIsAConnectFailure) {
  // A port that was just free and has no listener.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, which makes the kernel pick a free one. getsockname
  // reads it back, and closing the socket without ever listening leaves a port that refuses
  // connections.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  HttpClient client;
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/hello";
  HttpResult result = client.Get(request);
  EXPECT_EQ(result.error_kind, HttpError::Connect) << result.error;
  // No response came, so there is no HTTP status and the field stays 0.
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.ok);
}

TEST(Http, RefusesOtherSchemesAndInjectedHeadersWithoutSending) {
  TestServer server;
  HttpClient client;
  // The last entry holds a null byte in the middle. Its length of 19 is given explicitly (17 for
  // the address, the null, the x), because building the string from the pointer alone would cut it
  // at the null and leave a valid URL.
  const std::string bad_urls[] = {"file:///etc/passwd",
                                  "ftp://127.0.0.1/x",
                                  "",
                                  "http://",
                                  "gopher://a/",
                                  "HTTP//127.0.0.1/",
                                  std::string("http://127.0.0.1/\0x", 19)};
  for (const std::string& url : bad_urls) {
    SCOPED_TRACE(url);
    // The helper and the client have to agree, since callers may test a URL with one before
    // handing it to the other.
    EXPECT_FALSE(IsHttpUrl(url));
    HttpRequest request;
    request.url = url;
    EXPECT_EQ(client.Get(request).error_kind, HttpError::InvalidRequest);
  }
  // Schemes are compared without regard to case.
  EXPECT_TRUE(IsHttpUrl("HTTPS://example.org/text"));
  EXPECT_TRUE(IsHttpUrl(server.Url("/hello")));

  // A line break in a name or value would end the header early and start another one of the
  // sender's choosing. An empty name or a colon inside the name would change how the line is
  // split.
  const HttpHeader bad_headers[] = {{"X-A", "1\r\nX-Injected: yes"}, {"X-A\nB", "1"}, {"", "1"}, {"X:A", "1"}};
  for (const HttpHeader& header : bad_headers) {
    SCOPED_TRACE(header.name);
    HttpRequest request;
    request.url = server.Url("/hello");
    request.headers = {header};
    EXPECT_EQ(client.Get(request).error_kind, HttpError::InvalidRequest);
  }
  // An empty record proves that the bad headers were refused before anything was sent, not by the
  // server's answer.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(Http, AsyncCompletionIsPostedAndRunsWhereThePosterRunsIt) {
  TestServer server;
  MainQueue main;
  HttpClient client;
  HttpRequest request;
  request.url = server.Url("/hello");
  std::thread::id transport_thread;
  int calls = 0;
  HttpPending pending = client.GetAsync(
      request,
      [&](const HttpResult& result) {
        // These plain variables need no lock, because the completion runs inside RunNext on the
        // test thread. Despite its name, transport_thread records the thread that runs the
        // completion.
        ++calls;
        transport_thread = std::this_thread::get_id();
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.body, "hello body");
      },
      main.Poster());
  ASSERT_TRUE(main.RunNext());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(transport_thread, std::this_thread::get_id());
  EXPECT_TRUE(pending.Done());
}

TEST(Http, CancelledGetStopsAndNeverCallsBack) {
  TestServer server;
  MainQueue main;
  // The flag and the queue stand outside the inner block, so they still exist when the client's
  // destructor ends its transfers and when the queue is drained afterwards.
  bool called = false;
  {
    HttpClient client;
    HttpRequest request;
    request.url = server.Url("/slow");
    request.total_timeout = 60.0;  // only the cancel can end this transfer in time
    HttpPending pending = client.GetAsync(
        request, [&](const HttpResult&) { called = true; }, main.Poster());
    // Wait until the server holds the connection, so the cancel hits a transfer under way.
    while (server.Requests().empty()) std::this_thread::yield();
    EXPECT_FALSE(pending.Done());
    // Done must answer true as soon as Cancel returns, without the queue having run.
    pending.Cancel();
    EXPECT_TRUE(pending.Done());
    // Also cancel a second one by destroying the client.
    client.GetAsync(
        request, [&](const HttpResult&) { called = true; }, main.Poster());
  }  // the destructor cancels and joins; with a broken cancel this would wait for the minute-long limit
  // A completion that was posted in spite of the cancels would sit in the queue unseen, so the
  // queue is drained before the flag is checked.
  main.RunAll();
  EXPECT_FALSE(called);
}

TEST(Http, FakeTransportScriptsAnswersForCallers) {
  auto fake = std::make_shared<FakeHttpTransport>();
  fake->RespondOk("https://cdn.example/text.json", "{\"data\":[]}");
  HttpResult missing;
  missing.status = 404;
  missing.error_kind = HttpError::Status;
  missing.error = "HTTP status 404";
  fake->Respond("https://cdn.example/other.json", missing);
  MainQueue main;
  // Inline threading needs no worker: once the calls return, all three completions are in the
  // queue, so RunAll finds them without waiting. They arrive in the order of the calls.
  HttpClient client(fake, HttpThreading::Inline);
  std::vector<HttpResult> results;
  auto keep = [&](const HttpResult& r) { results.push_back(r); };
  const char* urls[] = {"https://cdn.example/text.json", "https://cdn.example/other.json", "https://cdn.example/none"};
  for (const char* url : urls) client.GetAsync(HttpRequest{url, {{"A", "b"}}}, keep, main.Poster());
  EXPECT_TRUE(results.empty());  // posted, not called inline
  main.RunAll();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].ok);
  EXPECT_EQ(results[0].body, "{\"data\":[]}");
  EXPECT_EQ(results[1].error_kind, HttpError::Status);
  // A URL without a scripted answer is reported as a connect failure, so a forgotten script shows
  // up as an error and not as an empty success.
  EXPECT_EQ(results[2].error_kind, HttpError::Connect);
  ASSERT_EQ(fake->Requests().size(), 3u);
  EXPECT_EQ(fake->Requests()[0].headers[0].value, "b");
  // The scripted answer is not used up by the first request, so asking for the same URL again
  // gives the same body.
  EXPECT_EQ(client.Get(HttpRequest{urls[0], {}}).body, "{\"data\":[]}");
}

TEST(Http, ThrowingTransportGivesAFailedResultOnTheWorker) {
  struct Throwing : HttpTransport {
    // An exception that left the worker thread would end the whole program. The client has to
    // catch it and post a Transfer failure that carries the exception's text behind a fixed
    // prefix.
    HttpResult Get(const HttpRequest&, std::stop_token) override { throw std::runtime_error("boom"); }
  };
  MainQueue main;
  HttpClient client(std::make_shared<Throwing>());
  HttpResult seen;
  client.GetAsync(
      HttpRequest{"https://cdn.example/x", {}}, [&](const HttpResult& r) { seen = r; }, main.Poster());
  ASSERT_TRUE(main.RunNext());
  EXPECT_EQ(seen.error_kind, HttpError::Transfer);
  EXPECT_EQ(seen.error, "transport failed: boom");
}

}  // namespace
}  // namespace lumo
