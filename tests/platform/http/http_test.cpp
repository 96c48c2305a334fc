// GETs against a tiny HTTP server on 127.0.0.1 run by the test itself, one connection at a time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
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

namespace lumo {
namespace {

// A one-connection-at-a-time server on an ephemeral port. Paths:
//   /hello        200 "hello body"          /missing   404 "nope"
//   /big          200, 100000 bytes with a Content-Length
//   /big-stream   200, 100000 bytes ended by closing the connection (no length)
//   /slow         never answers; waits until the client hangs up
//   /to-hello     302 to /hello             /to-file   302 to file:///etc/passwd
class TestServer {
 public:
  TestServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listen_fd_, 8) != 0) {
      ADD_FAILURE() << "test server could not listen";
    }
    socklen_t length = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe(wake_) != 0) ADD_FAILURE() << "pipe";
    thread_ = std::thread([this] { Serve(); });
  }

  ~TestServer() {
    char byte = 1;
    (void)!write(wake_[1], &byte, 1);
    thread_.join();
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
  }

  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Every request head received so far.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Waits until `fd` is readable; false when the server is asked to stop.
  bool WaitReadable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
    return !(fds[1].revents & POLLIN);
  }

  void Send(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client gave up (cap reached): fine
      sent += static_cast<std::size_t>(n);
    }
  }

  void Serve() {
    while (WaitReadable(listen_fd_)) {
      int client = accept(listen_fd_, nullptr, nullptr);
      if (client < 0) continue;
      Handle(client);
      close(client);
    }
  }

  void Handle(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (!WaitReadable(client)) return;
      ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
    }
    std::string path = head.substr(4, head.find(' ', 4) - 4);
    auto reply = [&](const std::string& status, const std::string& extra, const std::string& body) {
      Send(client, "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n" + extra + "\r\n" + body);
    };
    if (path == "/hello") {
      reply("200 OK", "", "hello body");
    } else if (path == "/big") {
      reply("200 OK", "", std::string(100000, 'x'));
    } else if (path == "/big-stream") {
      Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(100000, 'x'));
    } else if (path == "/slow") {
      // Hold the connection without answering until the client hangs up (or the server stops).
      while (WaitReadable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
      }
    } else if (path == "/to-hello") {
      reply("302 Found", "Location: /hello\r\n", "");
    } else if (path == "/to-file") {
      reply("302 Found", "Location: file:///etc/passwd\r\n", "");
    } else {
      reply("404 Not Found", "", "nope");
    }
  }

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Stands in for the framework's next-frame queue: jobs posted from any thread, run by the test thread.
class MainQueue {
 public:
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
    if (!ready_.wait_for(lock, std::chrono::seconds(20), [&] { return !jobs_.empty(); })) return false;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    return true;
  }

  // Runs every job already posted.
  void RunAll() {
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
      {"/hello", HttpError::None, 200, "hello body"},
      {"/missing", HttpError::Status, 404, "nope"},
      {"/big", HttpError::TooLarge, 200, nullptr},
      {"/big-stream", HttpError::TooLarge, 200, nullptr},
      {"/to-hello", HttpError::None, 200, "hello body"},
      {"/to-file", HttpError::Transfer, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpRequest request;
    request.url = server.Url(c.path);
    request.headers = {{"X-Lumo-Probe", "42"}, {"Accept", "text/plain"}};
    request.max_bytes = 1000;
    HttpResult result = client.Get(request);
    EXPECT_EQ(result.error_kind, c.kind) << result.error;
    EXPECT_EQ(result.ok, c.kind == HttpError::None);
    EXPECT_EQ(result.error.empty(), result.ok);
    EXPECT_EQ(result.status, c.status);
    if (c.body) {
      EXPECT_EQ(result.body, c.body);
    }
    EXPECT_LE(result.body.size(), 1000u);
  }
  std::vector<std::string> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests[0].find("GET /hello "), std::string::npos);
  EXPECT_NE(requests[0].find("X-Lumo-Probe: 42\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Accept: text/plain\r\n"), std::string::npos);
}

TEST(Http, SlowServerHitsTheTotalTimeLimit) {
  TestServer server;
  HttpClient client;
  HttpRequest request;
  request.url = server.Url("/slow");
  request.total_timeout = 0.5;
  HttpResult result = client.Get(request);
  EXPECT_EQ(result.error_kind, HttpError::Timeout) << result.error;
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
}

TEST(Http, RefusedConnectionIsAConnectFailure) {
  // A port that was just free and has no listener.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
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
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(result.ok);
}

TEST(Http, RefusesOtherSchemesAndInjectedHeadersWithoutSending) {
  TestServer server;
  HttpClient client;
  const std::string bad_urls[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "http://", "gopher://a/",
                                  "HTTP//127.0.0.1/", std::string("http://127.0.0.1/\0x", 19)};
  for (const std::string& url : bad_urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(IsHttpUrl(url));
    HttpRequest request;
    request.url = url;
    EXPECT_EQ(client.Get(request).error_kind, HttpError::InvalidRequest);
  }
  EXPECT_TRUE(IsHttpUrl("HTTPS://example.org/text"));
  EXPECT_TRUE(IsHttpUrl(server.Url("/hello")));

  const HttpHeader bad_headers[] = {{"X-A", "1\r\nX-Injected: yes"}, {"X-A\nB", "1"}, {"", "1"}, {"X:A", "1"}};
  for (const HttpHeader& header : bad_headers) {
    SCOPED_TRACE(header.name);
    HttpRequest request;
    request.url = server.Url("/hello");
    request.headers = {header};
    EXPECT_EQ(client.Get(request).error_kind, HttpError::InvalidRequest);
  }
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
  HttpPending pending = client.GetAsync(request, [&](const HttpResult& result) {
    ++calls;
    transport_thread = std::this_thread::get_id();
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "hello body");
  }, main.Poster());
  ASSERT_TRUE(main.RunNext());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(transport_thread, std::this_thread::get_id());
  EXPECT_TRUE(pending.Done());
}

TEST(Http, CancelledGetStopsAndNeverCallsBack) {
  TestServer server;
  MainQueue main;
  bool called = false;
  {
    HttpClient client;
    HttpRequest request;
    request.url = server.Url("/slow");
    request.total_timeout = 60.0;  // only the cancel can end this transfer in time
    HttpPending pending = client.GetAsync(request, [&](const HttpResult&) { called = true; }, main.Poster());
    // Wait until the server holds the connection, so the cancel hits a transfer under way.
    while (server.Requests().empty()) std::this_thread::yield();
    EXPECT_FALSE(pending.Done());
    pending.Cancel();
    EXPECT_TRUE(pending.Done());
    // Also cancel a second one by destroying the client.
    client.GetAsync(request, [&](const HttpResult&) { called = true; }, main.Poster());
  }  // the destructor cancels and joins; with a broken cancel this would wait for the minute-long limit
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
  EXPECT_EQ(results[2].error_kind, HttpError::Connect);
  ASSERT_EQ(fake->Requests().size(), 3u);
  EXPECT_EQ(fake->Requests()[0].headers[0].value, "b");
  EXPECT_EQ(client.Get(HttpRequest{urls[0], {}}).body, "{\"data\":[]}");
}

TEST(Http, ThrowingTransportGivesAFailedResultOnTheWorker) {
  struct Throwing : HttpTransport {
    HttpResult Get(const HttpRequest&, std::stop_token) override { throw std::runtime_error("boom"); }
  };
  MainQueue main;
  HttpClient client(std::make_shared<Throwing>());
  HttpResult seen;
  client.GetAsync(HttpRequest{"https://cdn.example/x", {}}, [&](const HttpResult& r) { seen = r; }, main.Poster());
  ASSERT_TRUE(main.RunNext());
  EXPECT_EQ(seen.error_kind, HttpError::Transfer);
  EXPECT_EQ(seen.error, "transport failed: boom");
}

}  // namespace
}  // namespace lumo
