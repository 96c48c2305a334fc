/*
 * Builds a small outdoor scene in which a skeleton character walks in, idles and answers touches,
 * beside a ball to drag and a button that throws stars. The character's coroutine sets the
 * timetable, while a touch can break in with a jump. Events raised by his animation are logged,
 * and one of them moves the star particle system to his head and plays it. The button plays that
 * same system, so both paths meet in one lookup by object name. Components fetched in Awake are
 * added before the behaviour that needs them.
 */
#include "game/core/world_card.h"

#include <optional>
#include <string>

#include "framework/interface/ui_kit.h"
#include "game/core/pointer_world.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/skeleton.h"
#include "platform/touch.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace game {
namespace {

constexpr float kGround = -3.3f;    // where feet stand
constexpr float kLumoScale = 0.7f;  // the menu's Lumo is 5.2 units tall; here about 3.6
constexpr lumo::Vector3 kLumoFrom{11.5f, kGround, 0};
constexpr lumo::Vector3 kLumoTo{1.2f, kGround, 0};

// Looks the object up afresh on each call, so no pointer is kept that could outlive it. Null when
// the object or its particle system is absent, which callers must check.
lumo::ParticleSystem* Stars() {
  lumo::GameObject* stars = lumo::GameObject::Find("Stars");
  return stars ? stars->GetComponent<lumo::ParticleSystem>() : nullptr;
}

// Lumo's part of the card: his little script, his log lines, and joy when touched.
class WorldCardLumo final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "WorldCardLumo"; }

  void Awake() override {
    skeleton_ = GetComponent<lumo::Skeleton>();
    // Without a skeleton he takes no touches either; Script still moves him, as Play then does
    // nothing.
    if (!skeleton_) return;
    skeleton_->AddStartListener([](const lumo::TrackEntry& e) { Say("start", e); }, this);
    skeleton_->AddCompleteListener([](const lumo::TrackEntry& e) { Say("complete", e); }, this);
    skeleton_->AddEndListener([](const lumo::TrackEntry& e) { Say("end", e); }, this);
    skeleton_->AddEventListener(
        [this](const lumo::TrackEntry& e, std::string_view name) {
          if (e.track != 0) return;
          lumo::Log::Info("WorldCard: event " + std::string(name));
          if (name == "Hop") BurstAtHead();
        },
        this);
    lumo::TouchGestures::SubscribeStart([this](const lumo::Gesture& g) { Touched(g); }, this);
  }

  void Start() override { StartCoroutine(Script()); }

 private:
  static void Say(const char* what, const lumo::TrackEntry& e) {
    if (e.track == 0) lumo::Log::Info(std::string("WorldCard: ") + what + " " + e.animation);
  }

  // A step of the script waits while he is jumping for joy (the jump queues his idle itself).
  void Play(const char* animation) {
    if (!skeleton_) return;
    // A step that comes during the jump is skipped, not replayed later. If Happy is still running
    // at second 4, he misses SayCycle and stays on the queued Idle1 until the step at second 6.
    auto current = skeleton_->CurrentEntry(0);
    if (current && current->animation == "Happy" && !current->IsComplete()) return;
    skeleton_->SetAnimation(0, animation, true);
  }

  // Timetable from Start: Walk at 0, Idle1 at 2, SayCycle at 4 and Idle1 again from 6 seconds. The
  // waits run on whether or not a step was skipped.
  lumo::Routine Script() {
    transform()->SetPosition(kLumoFrom);
    Play("Walk");
    // The move lasts as long as the wait below, so he stops walking just as he arrives; change
    // both together. Linear keeps his speed even to suit the looping walk.
    lumo::DOMove(transform(), kLumoTo, 2.0).SetEase(lumo::Ease::Linear);
    co_await lumo::WaitForSeconds{2.0};
    Play("Idle1");
    co_await lumo::WaitForSeconds{2.0};
    Play("SayCycle");
    co_await lumo::WaitForSeconds{2.0};
    Play("Idle1");
  }

  void Touched(const lumo::Gesture& g) {
    // Compares the object where the gesture began, so a finger that slides onto him from elsewhere
    // doesn't count.
    if (!skeleton_ || g.startObject.get() != gameObject()) return;
    // Happy plays once, then Idle1 follows from the queue. Only the animation changes: a touch
    // during the walk leaves the move to kLumoTo running.
    skeleton_->SetAnimation(0, "Happy", false);
    skeleton_->QueueAnimation(0, "Idle1", true, 0);
  }

  void BurstAtHead() {
    lumo::ParticleSystem* stars = Stars();
    if (!stars || !skeleton_) return;
    // Without the bone the stars still burst, from their last place. z -1 puts them nearer the
    // camera than Lumo at 0.
    if (auto head = skeleton_->BoneWorldPosition("sprout"))  // the top of his head
      stars->transform()->SetPosition(lumo::Vector3(head->x, head->y, -1));
    stars->Play();
  }

  lumo::Skeleton* skeleton_ = nullptr;
};

// The toy ball: picked up where it is pressed, follows the pointer, stays where it is let go.
class WorldCardDrag final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "WorldCardDrag"; }

  void OnMouseDown() override {
    lumo::Log::Info("WorldCard: drag start");
    // The grip also keeps the depth. The camera at z -10 and a depth of 10 give a point at z 0
    // while the ball sits at -0.5, so the grip holds -0.5 and adding it back leaves the ball in
    // front of Lumo.
    if (auto at = PointerWorld()) grip_ = transform()->position() - *at;
  }
  void OnMouseDrag() override {
    if (auto at = PointerWorld()) transform()->SetPosition(*at + grip_);
  }
  void OnMouseUp() override {
    const lumo::Vector3 p = transform()->position();
    lumo::Log::Info("WorldCard: dropped at " + lumo::FormatFloat(p.x) + " " + lumo::FormatFloat(p.y));
  }

 private:
  lumo::Vector3 grip_{};
};

// The star button: a burst of stars wherever they last were (at Lumo's head once he has jumped).
class WorldCardBurst final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "WorldCardBurst"; }
  void Awake() override {
    if (auto* button = GetComponent<lumo::Button>())
      button->onClick.AddListener([] {
        if (lumo::ParticleSystem* stars = Stars()) stars->Play();
      });
  }
};

// Returns the renderer so that a caller can go on adding components through its gameObject, as the
// ball does. Only x and y are scaled.
lumo::SpriteRenderer* Scenery(const char* name, const char* picture, lumo::Vector3 at, float scale, int order) {
  lumo::GameObject* object = lumo::GameObject::Create(name);
  object->transform()->SetPosition(at);
  object->transform()->SetLocalScale(lumo::Vector3(scale, scale, 1));
  auto* sprite = object->AddComponent<lumo::SpriteRenderer>();
  sprite->sprite = lumo::Pictures::Load(picture);
  sprite->sortingOrder = order;
  return sprite;
}

void BuildWorldCard() {
  lumo::GameObject* camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition(lumo::Vector3(0, 0, -10));
  auto* camera = camera_object->AddComponent<lumo::Camera>();
  camera->orthographicSize = 5.4f;
  camera->backgroundColor = kWorldCardSky;

  Scenery("Sun", "Pictures/WorldCard/Sun", lumo::Vector3(-7.4f, 3.6f, 5), 1.0f, -30);
  Scenery("CloudLeft", "Pictures/WorldCard/Cloud", lumo::Vector3(-2.6f, 3.9f, 5), 0.9f, -29);
  Scenery("CloudRight", "Pictures/WorldCard/Cloud", lumo::Vector3(5.8f, 3.2f, 5), 1.2f, -29);
  Scenery("Grass", "Pictures/WorldCard/Grass", lumo::Vector3(0, -3.1f, 4), 1.0f, -20);

  lumo::GameObject* arm_object = lumo::GameObject::Create("TestArm");
  arm_object->transform()->SetPosition(lumo::Vector3(-6.2f, kGround + 0.1f, 0));
  arm_object->transform()->SetLocalScale(lumo::Vector3(0.9f, 0.9f, 1));
  auto* arm = arm_object->AddComponent<lumo::Skeleton>();
  arm->SetDataPath("Skeletons/TestArm");
  arm->SetAnimation(0, "Wave", true);

  lumo::GameObject* lumo_object = lumo::GameObject::Create("Lumo");
  lumo_object->transform()->SetPosition(kLumoFrom);
  lumo_object->transform()->SetLocalScale(lumo::Vector3(kLumoScale, kLumoScale, 1));
  auto* lumo_skeleton = lumo_object->AddComponent<lumo::Skeleton>();
  lumo_skeleton->SetDataPath("Skeletons/Lumo");
  lumo_skeleton->sortingOrder = 1;
  lumo_object->AddComponent<lumo::BoxCollider2D>();  // fits his setup pose when it wakes
  lumo_object->AddComponent<WorldCardLumo>();

  lumo::SpriteRenderer* ball =
      Scenery("DragBox", "Pictures/WorldCard/Ball", lumo::Vector3(-2.4f, kGround - 0.6f, -0.5f), 1.0f, 2);
  ball->gameObject()->AddComponent<lumo::BoxCollider2D>();
  ball->gameObject()->AddComponent<WorldCardDrag>();

  lumo::GameObject* stars_object = lumo::GameObject::Create("Stars");
  // Starts over the spot where he stops, at height -3.3 + 3.2 = -0.1; a Hop moves it to his head.
  stars_object->transform()->SetPosition(lumo::Vector3(kLumoTo.x, kGround + 3.2f, -1));
  auto* stars = stars_object->AddComponent<lumo::ParticleSystem>();
  stars->playOnAwake = false;
  stars->looping = false;
  stars->duration = 1.5;
  // No steady stream: each Play gives the one burst of 20 at time 0. The limit of 200 leaves room
  // for ten such bursts at once.
  stars->rateOverTime = 0;
  stars->bursts = {lumo::ParticleBurst{0, 20}};
  stars->maxParticles = 200;
  stars->shape = lumo::ParticleShape::Point;
  stars->startLifetime = lumo::FloatRange(0.9f, 1.4f);
  stars->startSpeed = lumo::FloatRange(2.5f, 5.0f);
  stars->startSize = lumo::FloatRange(0.35f, 0.6f);
  stars->startRotation = lumo::FloatRange(-30, 30);
  stars->startColor = lumo::ColorRange(lumo::Color(1, 0.82f, 0.25f, 1), lumo::Color(1, 0.93f, 0.45f, 1));
  stars->colorOverLifetimeEnd = lumo::Color(1, 1, 1, 0);
  stars->sizeOverLifetimeEnd = 0.6f;
  stars->gravity = lumo::Vector2(0, -4);
  // Stars already flying keep their own path when BurstAtHead moves the object for the next burst.
  stars->simulationSpace = lumo::SimulationSpace::World;
  stars->spritePath = "Pictures/TestCard/Star";
  stars->sortingOrder = 10;

  lumo::GameObject* canvas = kelo::MakeCanvas("WorldCard");

  lumo::GameObject* button_object = lumo::GameObject::CreateUI("BurstButton", canvas);
  lumo::RectTransform* button_rect = button_object->rectTransform();
  // Anchors and pivot share the top right corner, so the button stays 80 units in from both edges
  // at any screen size.
  button_rect->SetAnchorMin({1, 1});
  button_rect->SetAnchorMax({1, 1});
  button_rect->SetPivot({1, 1});
  button_rect->SetSizeDelta({200, 200});
  button_rect->SetAnchoredPosition({-80, -80});
  button_object->AddComponent<lumo::Image>()->sprite = lumo::Pictures::Load("Pictures/UI/ButtonRound");
  button_object->AddComponent<lumo::Button>();
  button_object->AddComponent<WorldCardBurst>();
  lumo::GameObject* icon = lumo::GameObject::CreateUI("Star", button_object);
  icon->rectTransform()->SetSizeDelta({120, 120});
  icon->rectTransform()->SetAnchoredPosition({0, 8});
  auto* icon_image = icon->AddComponent<lumo::Image>();
  icon_image->sprite = lumo::Pictures::Load("Pictures/TestCard/Star");
  // Leaves presses to the button it lies on.
  icon_image->raycastTarget = false;

  lumo::EventSystem::CreateIfMissing();
}

}  // namespace

void RegisterWorldCard(lumo::Engine& engine) { engine.AddScene(std::string(kWorldCardScene), BuildWorldCard); }

}  // namespace game
