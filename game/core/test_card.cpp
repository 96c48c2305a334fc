#include "game/core/test_card.h"

#include "platform/app.h"
#include "platform/render.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {
namespace {

// Makes the test card's button spring and say so in the log.
class TestCardButton final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "TestCardButton"; }

  void Awake() override {
    if (auto* button = GetComponent<lumo::Button>()) button->onClick.AddListener([this] { Pressed(); });
  }

 private:
  void Pressed() {
    lumo::Log::Info("TestCard: button pressed");
    // A press during the last spring starts a fresh one from the rest size, so presses never add up.
    lumo::Tweens::Kill(transform(), lumo::Completion::Complete);
    lumo::DOPunchScale(transform(), lumo::Vector3(0.25f, 0.25f, 0), 0.4, 8, 0.6f);
  }
};

void BuildTestCard() {
  lumo::GameObject* camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition(lumo::Vector3(0, 0, -10));
  auto* camera = camera_object->AddComponent<lumo::Camera>();
  camera->orthographicSize = 5;
  camera->backgroundColor = kTestCardBackground;

  lumo::GameObject* lumo_object = lumo::GameObject::Create("Lumo");
  lumo_object->transform()->SetPosition(lumo::Vector3(-3, 0, 0));
  lumo_object->AddComponent<lumo::SpriteRenderer>()->sprite = lumo::Pictures::Load("Pictures/TestCard/Lumo");

  lumo::GameObject* canvas = lumo::GameObject::CreateUI("TestCard");
  canvas->AddComponent<lumo::Canvas>();
  auto* scaler = canvas->AddComponent<lumo::CanvasScaler>();
  scaler->uiScaleMode = lumo::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  scaler->screenMatchMode = lumo::ScreenMatchMode::Expand;
  canvas->AddComponent<lumo::GraphicRaycaster>();

  lumo::GameObject* title = lumo::GameObject::CreateUI("Title", canvas);
  lumo::RectTransform* title_rect = title->rectTransform();
  title_rect->SetAnchorMin({0.5f, 1});
  title_rect->SetAnchorMax({0.5f, 1});
  title_rect->SetPivot({0.5f, 1});
  title_rect->SetSizeDelta({1600, 160});
  title_rect->SetAnchoredPosition({0, -60});
  auto* text = title->AddComponent<lumo::Text>();
  text->text = "Lumo test card";
  text->fontSize = 96;
  text->fontStyle = lumo::FontStyle::Bold;
  text->alignment = lumo::TextAnchor::MiddleCenter;
  text->color = lumo::Color{0.23f, 0.16f, 0.13f, 1};
  text->raycastTarget = false;

  lumo::GameObject* button_object = lumo::GameObject::CreateUI("Button", canvas);
  lumo::RectTransform* button_rect = button_object->rectTransform();
  button_rect->SetSizeDelta({256, 256});
  button_rect->SetAnchoredPosition({360, -40});
  button_object->AddComponent<lumo::Image>()->sprite = lumo::Pictures::Load("Pictures/UI/ButtonRound");
  button_object->AddComponent<lumo::Button>();
  button_object->AddComponent<TestCardButton>();

  lumo::EventSystem::CreateIfMissing();
}

}  // namespace

void RegisterTestCard(lumo::Engine& engine) { engine.AddScene(std::string(kTestCardScene), BuildTestCard); }

}  // namespace game
