// A tiny HTTP server on 127.0.0.1 run by a test itself: one connection at a time, answers chosen by path,
// every request head kept so a test can check what the client sent.
//
// Sections:
//   1. Answers
//   2. The server
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumo_test {

// ---------------------------------------------------------------------------------------------------------
// 1. Answers
// ---------------------------------------------------------------------------------------------------------

// How the body of an answer reaches the client.
enum class HttpBodyEnd {
  ContentLength,  // a Content-Length header announces the body
  Close,          // no length; the body ends when the server closes the connection
};

// What the server does with a request.
enum class HttpAnswerKind {
  Reply,  // sends the status line, headers and body
  Hold,   // never answers; keeps the connection until the client hangs up or the server stops
};

// One route's answer.
struct HttpAnswer {
  int status = 200;                                   // status code of the reply
  std::string body;                                   // body of the reply
  std::string extra_headers;                          // raw header lines, each ending in "\r\n" (e.g. a Location)
  HttpBodyEnd body_end = HttpBodyEnd::ContentLength;  // how the client learns where the body ends
  HttpAnswerKind kind = HttpAnswerKind::Reply;        // reply, or hold the connection unanswered
};

// An answer that never comes: the server holds the connection.
inline HttpAnswer HeldAnswer() {
  HttpAnswer answer;
  answer.kind = HttpAnswerKind::Hold;
  return answer;
}

// ---------------------------------------------------------------------------------------------------------
// 2. The server
// ---------------------------------------------------------------------------------------------------------

// Serves on an ephemeral loopback port from its own thread until destroyed. Paths without a route get
// 404 "nope". One connection at a time keeps the order of recorded requests the order of arrival.
class LoopbackHttpServer {
 public:
  // Starts listening and serving.
  LoopbackHttpServer() {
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

  // Wakes the serving thread (also out of a held connection) and joins it.
  ~LoopbackHttpServer() {
    char byte = 1;
    (void)!write(wake_[1], &byte, 1);
    thread_.join();
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:<port>", no trailing slash.
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Base() followed by `path`.
  std::string Url(const std::string& path) const { return Base() + path; }

  // Answers requests for exactly `path`; replaces an earlier route for it.
  void Route(const std::string& path, HttpAnswer answer) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(answer);
  }

  // Answers `status` and `body` for exactly `path`.
  void Route(const std::string& path, int status, std::string body) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    Route(path, std::move(answer));
  }

  // Answers every path starting with `prefix` that has no exact route.
  void RoutePrefix(const std::string& prefix, HttpAnswer answer) {
    std::lock_guard lock(mutex_);
    prefix_routes_[prefix] = std::move(answer);
  }

  // Every request head received so far, in order of arrival.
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
    for (std::size_t sent = 0; sent < text.size();) {
      ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the client gave up (a size cap reached): fine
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

  static std::string Reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 302: return "Found";
      case 404: return "Not Found";
      default: return "Status";
    }
  }

  // The answer for `path`; the caller holds the lock.
  HttpAnswer AnswerFor(const std::string& path) const {
    if (auto it = routes_.find(path); it != routes_.end()) return it->second;
    for (const auto& [prefix, answer] : prefix_routes_) {
      if (path.rfind(prefix, 0) == 0) return answer;
    }
    HttpAnswer missing;
    missing.status = 404;
    missing.body = "nope";
    return missing;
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
    std::string path = head.substr(4, head.find(' ', 4) - 4);
    HttpAnswer answer;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
      answer = AnswerFor(path);
    }
    if (answer.kind == HttpAnswerKind::Hold) {
      // Read and drop until the client hangs up (or the server stops).
      while (WaitReadable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      return;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
    if (answer.body_end == HttpBodyEnd::ContentLength) {
      reply += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    }
    reply += "Connection: close\r\n" + answer.extra_headers + "\r\n" + answer.body;
    Send(client, reply);
  }

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, HttpAnswer> routes_;
  std::map<std::string, HttpAnswer> prefix_routes_;
  std::vector<std::string> requests_;
};

}  // namespace lumo_test
