/*
 * Builds a scene in code that brings sprites, text, particles, pointer input and tweens together.
 * The builder creates the objects and gives some of them small behaviours, which from then on
 * react to events on their own. A button press goes through the click listener to a log line and a
 * spring of the button's scale. Dragging goes through the mouse callbacks, which turn the pointer
 * into a world point and move the object with it. The name of the sparkles object matters, because
 * a press looks it up by name.
 */
#include "game/core/test_card.h"

#include <optional>

#include "framework/interface/ui_kit.h"
#include "game/core/pointer_world.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/touch.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {
namespace {

// Makes the test card's button spring and say so in the log.
class TestCardButton final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "TestCardButton"; }

  void Awake() override {
    // Without a Button on the same object nothing is hooked up and the behaviour stays idle.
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

// Lets the test card's Lumo be picked up and put down through his collider, with a puff of sparkles.
class TestCardDrag final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "TestCardDrag"; }

  void OnMouseDown() override {
    lumo::Log::Info("TestCard: Lumo pressed");
    // Keeps the gap between Lumo and the pointer so he doesn't jump to it. Lumo at (-3, 0) pressed
    // at (-2.5, 0.5) gives a grip of (-0.5, -0.5); with the pointer at (1, 1) he is then put at
    // (0.5, 0.5).
    if (auto at = PointerWorld()) grip_ = transform()->position() - *at;
    // Each press emits 12 sparkles; a scene without the object or its particle system just shows
    // none.
    if (auto* sparkles = lumo::GameObject::Find("Sparkles"))
      if (auto* ps = sparkles->GetComponent<lumo::ParticleSystem>()) ps->Emit(12);
  }
  void OnMouseDrag() override {
    // Without a main camera there is no point, and he stays where he is.
    if (auto at = PointerWorld()) transform()->SetPosition(*at + grip_);
  }
  void OnMouseUp() override {
    const lumo::Vector3 p = transform()->position();
    lumo::Log::Info("TestCard: Lumo dropped at " + lumo::FormatFloat(p.x) + " " + lumo::FormatFloat(p.y));
  }

 private:
  lumo::Vector3 grip_{};
};

void BuildTestCard() {
  lumo::GameObject* camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  // Ten units from the plane z = 0, which matches PointerWorld's default depth, so pointer points
  // fall in the plane where Lumo and the star lie.
  camera_object->transform()->SetPosition(lumo::Vector3(0, 0, -10));
  auto* camera = camera_object->AddComponent<lumo::Camera>();
  camera->orthographicSize = 5;
  camera->backgroundColor = kTestCardBackground;

  lumo::GameObject* lumo_object = lumo::GameObject::Create("Lumo");
  lumo_object->transform()->SetPosition(lumo::Vector3(-3, 0, 0));
  lumo_object->AddComponent<lumo::SpriteRenderer>()->sprite = lumo::Pictures::Load("Pictures/TestCard/Lumo");
  lumo_object->AddComponent<lumo::BoxCollider2D>();
  lumo_object->AddComponent<TestCardDrag>();

  lumo::GameObject* sparkles_object = lumo::GameObject::Create("Sparkles");
  sparkles_object->transform()->SetPosition(lumo::Vector3(-3, 1.5f, -1));
  auto* sparkles = sparkles_object->AddComponent<lumo::ParticleSystem>();
  sparkles->playOnAwake = false;
  sparkles->shape = lumo::ParticleShape::Point;
  sparkles->startLifetime = lumo::FloatRange(0.6f, 1.0f);
  sparkles->startSpeed = lumo::FloatRange(1.5f, 3);
  sparkles->startSize = lumo::FloatRange(0.15f, 0.3f);
  sparkles->startColor = lumo::ColorRange(lumo::Color(1, 0.85f, 0.2f, 1), lumo::Color(1, 1, 0.6f, 1));
  // Alpha 0 at the end lets each sparkle fade out rather than vanish at once.
  sparkles->colorOverLifetimeEnd = lumo::Color(1, 1, 1, 0);
  sparkles->gravity = lumo::Vector2(0, -3);
  sparkles->spritePath = "Pictures/TestCard/Star";

  lumo::GameObject* canvas = kelo::MakeCanvas("TestCard");

  lumo::GameObject* title = lumo::GameObject::CreateUI("Title", canvas);
  lumo::RectTransform* title_rect = title->rectTransform();
  // Anchors and pivot all sit at the middle of the top edge, so the title keeps its place at any
  // screen size, its top 60 units below the canvas's.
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
  // Added after the Button, which its Awake looks up.
  button_object->AddComponent<TestCardButton>();

  // A world object under the canvas's object, as a level's puzzle sits: drawn, touched and placed in the world.
  lumo::GameObject* star = lumo::GameObject::Create("Star", canvas);
  star->transform()->SetPosition(lumo::Vector3(5, -3, 0));
  star->AddComponent<lumo::SpriteRenderer>()->sprite = lumo::Pictures::Load("Pictures/TestCard/Star");
  star->AddComponent<lumo::BoxCollider2D>();

  lumo::EventSystem::CreateIfMissing();
}

}  // namespace

void RegisterTestCard(lumo::Engine& engine) { engine.AddScene(std::string(kTestCardScene), BuildTestCard); }

}  // namespace game
