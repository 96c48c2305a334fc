// Text tables from the network: a tiny HTTP server on 127.0.0.1 run by the test stands in for the data
// server (the loopback test seam lets plain http count as a network address). Covers 200, 404, a server
// that never answers, a body over the cap, a body that is no table, the cache on the next run, and the
// cache file's name.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "localization_fixture.h"
#include "support/loopback_http_server.h"

namespace localization_test {
namespace {

using kelo::Language;
using kelo::LoadableLangText;

// The shared loopback server; any path under "/slow" never answers.
class TextServer : public lumo_test::LoopbackHttpServer {
 public:
  TextServer() { RoutePrefix("/slow", lumo_test::HeldAnswer()); }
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
  // A margin below the covered-wait limit: a quarter of it, at most a second.
  EXPECT_NEAR(LoadableLangText::Limits().total_timeout, 0.3 * 0.75, 1e-6);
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

// At boot a server that never answers must not hold the covered screen: the download gives up on the
// engine's clock before the runner's limit and reports failure, the manager falls back to the main
// language, and the run ends well within the covered-wait limit of simulated time. A load abandoned from
// outside (the runner's limit, a removal) reports failure too, once.
TEST_F(DownloadTest, AStalledServerAtBootFallsBackWithinTheCoveredWaitLimit) {
  EXPECT_NEAR(LoadableLangText::Limits().total_timeout, 1.5, 1e-6);
  settings.localized_text_path = kelo::PathInfo(server.Base() + "/net/Text", "");
  ApplySettings();
  server.Route("/net/Textgerman.json", lumo_test::HeldAnswer());
  server.Route("/net/Textenglish.json", 200, JsonTable({{"Title", "Lumo"}}));
  lumo::SceneManager::LoadScene("InitScene");
  kelo::LocalizationManager::Initialize(std::make_unique<kelo::LocalizationResources>(), Language::German);
  double start = lumo::Time::realtimeSinceStartup();
  lumo::RoutineHandle run = kelo::scene_services::StartPersistent(kelo::SceneLoaderBase::LoadResourcesAction());
  for (int i = 0; i < 4000 && run.IsRunning(); ++i) {
    engine.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(run.IsRunning());
  EXPECT_LT(lumo::Time::realtimeSinceStartup() - start, 2.0 + 1.0);
  EXPECT_TRUE(Logged("Timeout no answer within 1.5 seconds"));
  EXPECT_FALSE(Logged("did not finish within"));
  EXPECT_TRUE(Logged("Text file for German not found !"));
  EXPECT_EQ(kelo::LocalizationManager::loaded_text_lang(), Language::English);

  int reports = 0;
  bool ok = true;
  auto held = std::make_shared<LoadableLangText>(
      kelo::PathInfo(server.Base() + "/net/Text", ""), kelo::TextFormat::JsonSingleRoot, Language::German,
      [&](std::optional<kelo::LocalizationText>, bool successfully, Language) {
        ++reports;
        ok = successfully;
      });
  held->LoadAsync();
  engine.RunFor(0.2);
  EXPECT_EQ(reports, 0);
  held->Dispose();
  EXPECT_TRUE(held->isDone());
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(ok);
  engine.RunFor(2.0);  // the transfer's own end comes later and is dropped
  EXPECT_EQ(reports, 1);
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
