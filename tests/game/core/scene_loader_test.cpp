// The game's scene list and its side of scene changes: the boot hand-over to the first scene, Scenes
// names, and the back key.
#include <gtest/gtest.h>

#include "framework/foundation/coroutine_handler.h"
#include "framework/foundation/kelo_boot.h"
#include "framework/foundation/kelo_debug.h"
#include "framework/foundation/next_frame_call.h"
#include "framework/scenes/service_fade.h"
#include "game/boot/game.h"
#include "game/core/scene_loader.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "support/engine_fixture.h"

namespace {

class GameScenesTest : public lumo::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    kelo::ResetFoundationForTests();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::ServiceFade::ResetForTests();
    game::SceneLoader::ResetSceneLoadedForTests();
    WireInput(engine);
    game::RegisterGame(engine);
    engine.Boot();
  }
  void TearDown() override {
    game::SceneLoader::ResetSceneLoadedForTests();
    kelo::SceneLoaderBase::ResetForTests();
    kelo::ServiceFade::ResetForTests();
    kelo::ResetFoundationForTests();
    EngineFixture::TearDown();
  }
  // The boot hand-over starts at the end of the first frame; this waits until it has ended in the menu.
  bool BootToMainMenu() {
    engine.Step();
    return RunUntilIdle() && lumo::SceneManager::GetActiveScene().name() == "MainMenu";
  }
  bool RunUntilIdle(int max_frames = 600) {
    for (int i = 0; i < max_frames; ++i) {
      if (!kelo::SceneLoaderBase::IsLoadingLevel() && !kelo::ServiceFade::fadeJob()) return true;
      engine.Step();
    }
    return false;
  }
  lumo::Engine engine;
};

TEST_F(GameScenesTest, BootHandsOverToMainMenuBehindAFade) {
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "InitScene");
  EXPECT_EQ(lumo::SceneManager::BuildIndexOf("InitScene"), 0);
  engine.Step();  // the hand-over starts at the end of the first frame
  EXPECT_TRUE(kelo::SceneLoaderBase::IsLoadingLevel());
  EXPECT_TRUE(lumo::DriverProbes::InTransition());
  engine.RunFor(0.25);
  float mid_fade = kelo::ServiceFade::CurrentAlpha();
  EXPECT_GT(mid_fade, 0.3f);
  EXPECT_LT(mid_fade, 0.7f);
  int frames = 0;
  while (lumo::SceneManager::GetActiveScene().name() != "MainMenu" && frames < 120) {
    engine.Step();
    ++frames;
  }
  // The settings' half second of fade-in, then a few frames of loading.
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "MainMenu");
  EXPECT_LT(0.25 + frames / 60.0, 0.5 + 8 / 60.0);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_FALSE(lumo::DriverProbes::InTransition());
  EXPECT_EQ(game::SceneLoader::GetCurrentScene(), game::Scenes::MainMenu);
  EXPECT_NE(engine.FindObject("PlayButton"), nullptr);
}

TEST_F(GameScenesTest, EveryNamedSceneExceptNoneIsInTheBuild) {
  for (game::Scenes s : game::kAllScenes) {
    std::string name(game::SceneName(s));
    EXPECT_EQ(lumo::SceneManager::CanLoad(name), s != game::Scenes::None) << name;
    EXPECT_EQ(game::ParseScene(name), s);
  }
  EXPECT_EQ(game::ParseScene("mainmenu"), game::Scenes::MainMenu);
  EXPECT_EQ(game::ParseScene("Nowhere"), std::nullopt);
  EXPECT_EQ(game::SceneName(static_cast<game::Scenes>(10)), "");
}

TEST_F(GameScenesTest, SceneLoadedReportsFromAndToAsScenes) {
  ASSERT_TRUE(RunUntilIdle());
  std::vector<std::pair<game::Scenes, game::Scenes>> seen;
  int id = game::SceneLoader::AddSceneLoaded([&](game::Scenes from, game::Scenes to) { seen.emplace_back(from, to); });
  game::SceneLoader::SwitchToScene(game::Scenes::GameMenu);
  ASSERT_TRUE(RunUntilIdle());
  game::SceneLoader::RemoveSceneLoaded(id);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, game::Scenes::GameMenu);
  // A scene outside the enumeration reads as None.
  engine.AddScene("Workshop", [] {});
  lumo::SceneManager::LoadScene("Workshop");
  EXPECT_EQ(game::SceneLoader::GetCurrentScene(), game::Scenes::None);
}

TEST_F(GameScenesTest, BackKeySwitchesToTheTargetSceneButNotDuringATransition) {
  ASSERT_TRUE(BootToMainMenu());
  auto press_back = [&] {
    lumo::Input::FeedKey(lumo::KeyCode::Escape, lumo::Press::Down);
    engine.Step();
    lumo::Input::FeedKey(lumo::KeyCode::Escape, lumo::Press::Up);
    engine.Step();
  };
  lumo::GameObject* holder = lumo::GameObject::Create("Back");
  auto* back = holder->AddComponent<game::SwitchBackToScene>();
  back->target_scene = game::Scenes::GameMenu;
  // A second listener in the same scene would answer the same press while a transition is already running;
  // it is only there to show that, while covered, no key reaches either listener.
  auto* other = holder->AddComponent<game::SwitchBackToScene>();
  other->target_scene = game::Scenes::LastScene;
  other->SetEnabled(false);
  press_back();
  EXPECT_TRUE(kelo::SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(kelo::SceneLoaderBase::GetTargetSceneName(), "GameMenu");
  other->SetEnabled(true);
  lumo::Log::Reset();
  press_back();  // behind the cover: not heard, so no second request is even refused
  EXPECT_EQ(kelo::SceneLoaderBase::GetTargetSceneName(), "GameMenu");
  EXPECT_FALSE(lumo::Log::Contains("next transition is impossible"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "GameMenu");
}

TEST_F(GameScenesTest, ADisabledBackListenerHearsNothing) {
  ASSERT_TRUE(BootToMainMenu());
  auto* back = lumo::GameObject::Create("Back")->AddComponent<game::SwitchBackToScene>();
  back->target_scene = game::Scenes::GameMenu;
  back->SetEnabled(false);
  lumo::Input::FeedKey(lumo::KeyCode::Escape, lumo::Press::Down);
  engine.Step();
  lumo::Input::FeedKey(lumo::KeyCode::Escape, lumo::Press::Up);
  EXPECT_FALSE(kelo::SceneLoaderBase::IsLoadingLevel());
  EXPECT_EQ(lumo::SceneManager::GetActiveScene().name(), "MainMenu");
}

TEST_F(GameScenesTest, ServicesShareOneHostAndOneCanvasAcrossSceneChanges) {
  ASSERT_TRUE(BootToMainMenu());
  game::SceneLoader::SwitchToScene(game::Scenes::GameMenu);
  ASSERT_TRUE(RunUntilIdle());
  int hosts = 0;
  lumo::GameObject* host = nullptr;
  for (const lumo::Scene& scene : engine.LoadedScenes())
    for (lumo::GameObject* root : scene.GetRootGameObjects())
      if (root->name() == "ServiceContainer") {
        ++hosts;
        host = root;
      }
  ASSERT_EQ(hosts, 1);
  int canvases = 0;
  for (lumo::Transform* child : host->transform()->children())
    if (child->gameObject()->name() == "ServiceCanvas") ++canvases;
  EXPECT_EQ(canvases, 1);
  // The boot cover lives on that canvas, and the routines and the next-frame queue on that host.
  ASSERT_NE(kelo::ServiceFade::Instance(), nullptr);
  EXPECT_EQ(kelo::ServiceFade::Instance()->transform()->parent()->gameObject()->name(), "ServiceCanvas");
  EXPECT_NE(host->GetComponent<kelo::CoroutineHandler>(), nullptr);
  EXPECT_NE(host->GetComponent<kelo::NextFrameCall>(), nullptr);
}

}  // namespace
