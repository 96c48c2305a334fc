// Text tables from the network: a tiny HTTP server on 127.0.0.1 run by the test stands in for the data
// server (the loopback test seam lets plain http count as a network address). Covers 200, 404, a server
// that never answers, a body over the cap, a body that is no table, the cache on the next run, and the
// cache file's name.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "localization_fixture.h"

namespace localization_test {
namespace {

using kelo::Language;
using kelo::LoadableLangText;

// One connection at a time. Routes answer a status and a body; the path "/slow..." never answers.
class TextServer {
 public:
  TextServer() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listen_fd_, 8) != 0)
      ADD_FAILURE() << "test server could not listen";
    socklen_t length = sizeof address;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe(wake_) != 0) ADD_FAILURE() << "pipe";
    thread_ = std::thread([this] { Serve(); });
  }
  ~TextServer() {
    char byte = 1;
    (void)!write(wake_[1], &byte, 1);
    thread_.join();
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Route(const std::string& path, int status, std::string body) {
    std::lock_guard lock(mutex_);
    routes_[path] = {status, std::move(body)};
  }
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  bool WaitReadable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
    return !(fds[1].revents & POLLIN);
  }
  void Send(int fd, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
      ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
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
    std::string path = head.substr(4, head.find(' ', 4) - 4);
    std::pair<int, std::string> route{404, "nope"};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
      if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
    }
    if (path.rfind("/slow", 0) == 0) {
      while (WaitReadable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      return;
    }
    Send(client, "HTTP/1.1 " + std::to_string(route.first) + (route.first == 200 ? " OK" : " Not Found") +
                     "\r\nContent-Length: " + std::to_string(route.second.size()) + "\r\nConnection: close\r\n\r\n" +
                     route.second);
  }

  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> routes_;
  std::vector<std::string> requests_;
};

class DownloadTest : public LocalizationTest {
 protected:
  void SetUp() override {
    LocalizationTest::SetUp();
    LoadableLangText::SetAllowLoopbackHttpForTests(true);
    settings.text_download_connect_timeout = 2;
    settings.covered_wait_time_limit = 2;
    ApplySettings();
  }

  struct Outcome {
    bool called = false;
    bool ok = false;
    std::optional<kelo::LocalizationText> table;
  };
  // Runs one load of `lang`'s table under `folder` on the server to its end (a frame at a time; the
  // transfer itself has its limits, the frame bound only stops a broken test).
  Outcome Load(const std::string& folder, Language lang = Language::German) {
    auto out = std::make_shared<Outcome>();
    auto loadable = std::make_shared<LoadableLangText>(
        kelo::PathInfo(server.Base() + folder + "/Text", ""), kelo::TextFormat::JsonSingleRoot, lang,
        [out](std::optional<kelo::LocalizationText> table, bool ok, Language) {
          out->called = true;
          out->ok = ok;
          out->table = std::move(table);
        });
    EXPECT_TRUE(loadable->IsNetworkAddress());
    loadable->LoadAsync();
    for (int i = 0; i < 4000 && !loadable->isDone(); ++i) {
      engine.Step();
      if (!out->called) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(loadable->isDone());
    return *out;
  }
  fs::path CacheFileOf(const std::string& folder, Language lang = Language::German) {
    return LoadableLangText::CacheFile(server.Base() + folder + "/Text" + lumo::ToLowerAscii(kelo::LanguageName(lang)))
        .value();
  }

  TextServer server;
};

TEST_F(DownloadTest, ATableIsDownloadedCachedAndReadBackOnTheNextRun) {
  server.Route("/ok/Textgerman.json", 200, JsonTable({{"Title", "Lumo"}, {"play_btn", "Spielen"}}));
  Outcome first = Load("/ok");
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.table->Get("play_btn"), "Spielen");
  EXPECT_EQ(first.table->loaded_lang, static_cast<int>(Language::German));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_NE(server.Requests()[0].find("Accept: application/json"), std::string::npos);
  EXPECT_NE(server.Requests()[0].find("User-Agent: Lumo/"), std::string::npos);
  fs::path cache = CacheFileOf("/ok");
  EXPECT_EQ(cache.parent_path(), lumo::Files::CachePath() / "CachedText");
  EXPECT_TRUE(fs::exists(cache));

  // The next run finds the cache and asks nothing of the server, even when the server has lost the file.
  server.Route("/ok/Textgerman.json", 404, "gone");
  Outcome second = Load("/ok");
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.table->Get("play_btn"), "Spielen");
  EXPECT_EQ(server.Requests().size(), 1u);

  // A damaged cache file is deleted and the table is downloaded again.
  server.Route("/ok/Textgerman.json", 200, JsonTable({{"play_btn", "Los"}}));
  std::ofstream(cache, std::ios::trunc) << "{\"data\": [";
  Outcome third = Load("/ok");
  ASSERT_TRUE(third.ok);
  EXPECT_EQ(third.table->Get("play_btn"), "Los");
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(lumo::Files::ReadText(cache).value_or(""), JsonTable({{"play_btn", "Los"}}));
}

TEST_F(DownloadTest, FailuresReportFalseAndCacheNothing) {
  settings.covered_wait_time_limit = 0.3f;  // the slow server never answers
  settings.text_download_max_bytes = 1000;
  ApplySettings();
  EXPECT_EQ(LoadableLangText::Limits().max_bytes, 1000u);
  EXPECT_DOUBLE_EQ(LoadableLangText::Limits().total_timeout, 0.3f);
  server.Route("/big/Textgerman.json", 200, "{\"data\":[{\"key\":\"k\",\"text\":\"" + std::string(5000, 'x') + "\"}]}");
  server.Route("/junk/Textgerman.json", 200, "<html>not a table</html>");
  server.Route("/empty/Textgerman.json", 200, "{\"data\":[]}");
  for (const char* folder : {"/missing", "/slow", "/big", "/junk", "/empty"}) {
    SCOPED_TRACE(folder);
    Outcome out = Load(folder);
    EXPECT_TRUE(out.called);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.table);
    EXPECT_FALSE(fs::exists(CacheFileOf(folder)));
  }
  EXPECT_TRUE(Logged("Timeout"));
  EXPECT_TRUE(Logged("TooLarge"));
  EXPECT_TRUE(Logged("is no text table"));
}

TEST_F(DownloadTest, AFailedDownloadFallsBackToTheMainLanguageThroughTheManager) {
  settings.localized_text_path = kelo::PathInfo(server.Base() + "/net/Text", "");
  ApplySettings();
  server.Route("/net/Textenglish.json", 200, JsonTable({{"Title", "Lumo"}}));
  lumo::SceneManager::LoadScene("InitScene");
  kelo::LocalizationManager::Initialize(std::make_unique<kelo::LocalizationResources>(), Language::German);
  // A network table in the boot scene waits for the transition out of it: it is registered, not started.
  ASSERT_EQ(kelo::SceneLoaderBase::loaddable_list().size(), 1u);
  // The transition's runner: entries registered while it runs (the fallback) join the same run.
  lumo::RoutineHandle run = kelo::scene_services::StartPersistent(kelo::SceneLoaderBase::LoadResourcesAction());
  for (int i = 0; i < 4000 && run.IsRunning(); ++i) {
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(run.IsRunning());
  // German failed (404): warned, and the English table was fetched instead.
  EXPECT_TRUE(Logged("Text file for German not found !"));
  EXPECT_EQ(kelo::LocalizationManager::loaded_text_lang(), Language::English);
  EXPECT_EQ(kelo::LocalizationManager::GetString("Title"), "Lumo");
}

TEST(CacheFileName, StaysInsideTheCacheFolder) {
  struct Case {
    std::string identifier;
    std::string name;
  };
  const Case cases[] = {
      {"https://data.example/KeloData/Textgerman", "Textgerman"},
      {"https://data.example/a/..", ""},
      {"https://data.example/a/../", ""},
      {"https://data.example/", "data.example"},
      {"https://data.example/x/Text%2F..%2Fetc?x=/../../y#frag", "Text_2F.._2Fetc"},
      {"https://data.example/x\\..\\..\\evil", "evil"},
      {"https://data.example/x/" + std::string(300, 'a'), std::string(100, 'a')},
      {"https://data.example/x/Täxt german", "T__xt_german"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(LoadableLangText::CleanFileName(c.identifier), c.name);
    auto file = LoadableLangText::CacheFile(c.identifier);
    if (c.name.empty()) {
      EXPECT_FALSE(file);
      continue;
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(file->parent_path(), lumo::Files::CachePath() / "CachedText");
    EXPECT_EQ(file->filename().string().find('/'), std::string::npos);
    EXPECT_TRUE(file->filename().string().ends_with(lumo::Application::Version() + ".t"));
  }
}

}  // namespace
}  // namespace localization_test
