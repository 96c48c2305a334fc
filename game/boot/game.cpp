#include "game/boot/game.h"

#include "framework/devtools/fault_injection.h"
#include "framework/foundation/kelo_boot.h"
#include "framework/localization/init_localization.h"
#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/service_fade.h"
#include "framework/scenes/service_message.h"
#include "game/activities/level_scene.h"
#include "game/activities/painting_scene.h"
#include "game/core/scenes.h"
#include "game/core/test_card.h"
#include "game/core/world_card.h"
#include "game/locations/final_scene.h"
#include "game/progress/progress_scenes.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {
namespace {

// The boot scene's only object: says the boot scene is up. The scene loader's start-up function hands over
// to the first scene at the end of the first frame.
class Boot final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Boot"; }
  void Start() override { lumo::Log::Info("Boot: InitScene"); }
};

void BuildInitScene() {
  lumo::GameObject* boot = lumo::GameObject::Create("Boot");
  boot->AddComponent<Boot>();
}

// A scene a later part of the game fills; for now it only has to exist in the build.
void BuildPlaceholder(std::string name) { lumo::GameObject::Create(std::move(name)); }

}  // namespace

void RegisterGame(lumo::Engine& engine) {
  // The framework's own start-up functions come first: the settings record must be loaded before any
  // guarded function runs.
  kelo::RegisterFoundation(engine);
  engine.AddScene("InitScene", BuildInitScene);
  for (Scenes scene : kAllScenes) {
    if (scene == Scenes::InitScene || scene == Scenes::None) continue;
    std::string name(SceneName(scene));
    engine.AddScene(name, [name] { BuildPlaceholder(name); });
  }
  RegisterTestCard(engine);
  RegisterWorldCard(engine);
  // The menus, the level, the painting game and the final scene replace their placeholders (same build indices).
  RegisterProgressScenes(engine, BootHandOver::No);
  RegisterLevelScene(engine);
  RegisterPaintingScene(engine);
  RegisterFinalScene(engine);

  kelo::RegisterFadeScreenTemplate();
  kelo::RegisterServiceMessageTemplate();
  kelo::AddStartup(engine, lumo::StartupPhase::AfterSceneLoad, "SceneLoaderBase.StaticAwake",
                   kelo::StartupGuard::Guarded, [] { kelo::SceneLoaderBase::StaticAwake(); });
  kelo::InitLocalization::Register(engine);
  lumo::DriverProbes::SetTransitionProbe([] { return kelo::SceneLoaderBase::IsLoadingLevel(); });
  kelo::FaultInjection::RegisterDriverSupport();
}

}  // namespace game
