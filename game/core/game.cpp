#include "game/core/game.h"

#include "platform/app.h"
#include "platform/engine.h"

namespace game {
namespace {

// The boot scene's only object for now: says the boot scene is up. Later the boot scene hands over to the
// game's first real scene from here.
class Boot final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Boot"; }
  void Start() override { lumo::Log::Info("Boot: InitScene"); }
};

void BuildInitScene() {
  lumo::GameObject* boot = lumo::GameObject::Create("Boot");
  boot->AddComponent<Boot>();
}

}  // namespace

void RegisterGame(lumo::Engine& engine) { engine.AddScene("InitScene", BuildInitScene); }

}  // namespace game
