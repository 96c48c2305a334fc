/*
 * Sets up a scene with a camera and one object whose behaviour adds up unscaled frame time and
 * then asks for a switch to the next scene, asking again in later frames until the switch is
 * accepted.
 */
#include "game/locations/finale_stand_in.h"

#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/render.h"

namespace game {

void FinaleStandIn::Start() {
  lumo::Log::Info(std::string(gameObject()->name()) + ": stand-in, on to " + next + " in " +
                  std::to_string(static_cast<int>(after)) + " s");
}

void FinaleStandIn::Update() {
  if (handed_on_) return;
  waited_ += lumo::Time::unscaledDeltaTime();
  if (waited_ < after) return;
  // A refused switch (another one running) is tried again next frame.
  handed_on_ = progress_services::SwitchToScene(next);
}

namespace {

void BuildStandIn(const char* name, const char* next) {
  lumo::GameObject* camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition({0, 0, -10});
  auto* camera = camera_object->AddComponent<lumo::Camera>();
  camera->orthographicSize = 5.4f;
  camera->backgroundColor = lumo::Color(0.56f, 0.83f, 1.0f, 1);  // the sky of every outdoor place
  lumo::GameObject* stand_in = lumo::GameObject::Create(name);
  // `after` keeps its default of 2 seconds, so the first request falls in the frame where the
  // summed time reaches 2.
  stand_in->AddComponent<FinaleStandIn>()->next = next;
}

}  // namespace

void RegisterFinaleStandIns(lumo::Engine& engine) {
  engine.AddScene("LastScene", [] { BuildStandIn("LastScene", "GameMenu"); });
}

}  // namespace game
