#include "game/activities/level_scene.h"

#include <algorithm>
#include <stdexcept>

#include "framework/audio/button_click_sound.h"
#include "framework/interface/ui_kit.h"
#include "game/activities/playground_controller.h"
#include "game/activities/puzzles_controller.h"
#include "game/activities/small_interactions.h"
#include "game/activities/star_burst.h"
#include "game/activities/toy.h"
#include "game/locations/album.h"
#include "game/locations/location_scenes.h"
#include "game/locations/play_animation_prop.h"
#include "game/locations/play_animations_lumo.h"
#include "game/locations/snail.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/skeleton.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace game {

const std::array<PuzzleFacts, 8> kPuzzles = {{
    {"KidRoom",
     "kid",
     {{{"Ball", "ball"}, {"Teddy", "teddy"}, {"Candy", "candy"}}},
     {{{1, -3.3f}, {-5.6f, -1}, {-2.3f, -2.4f}}}},
    {"Kitchen",
     "kitchen",
     {{{"Cup", "cup"}, {"Spoon", "spoon"}, {"Apple", "apple"}}},
     {{{-2.3f, 0}, {0.6f, -0.1f}, {4.3f, 0}}}},
    {"WorkRoom",
     "work",
     {{{"Pencil", "pencil"}, {"Ruler", "ruler"}, {"Robot", "robot"}}},
     {{{0.2f, 1.4f}, {-3, -3}, {5, 0.45f}}}},
    {"ToolsHouse",
     "tools",
     {{{"Hammer", "hammer"}, {"Wrench", "wrench"}, {"Truck", "truck"}}},
     {{{-5, 0.6f}, {-1.2f, -2.9f}, {1.8f, -2.9f}}}},
    {"Garden",
     "garden",
     {{{"Bucket", "bucket"}, {"Net", "net"}, {"Duck", "duck"}}},
     {{{-5.8f, -1.6f}, {-2.6f, -3.6f}, {0.2f, -1.5f}}}},
    {"Gorod",
     "town",
     {{{"Bus", "bus"}, {"Balloon", "balloon"}, {"Kite", "kite"}}},
     {{{-4.5f, -3.9f}, {0, 1.8f}, {5.5f, 2}}}},
    {"Yard",
     "yard",
     {{{"Rope", "rope"}, {"Boat", "boat"}, {"Frisbee", "frisbee"}}},
     {{{-3, -1.8f}, {-6.5f, -2}, {1, -3.2f}}}},
    {"Mayak",
     "light",
     {{{"Shell", "shell"}, {"Anchor", "anchor"}, {"Spyglass", "spyglass", false}}},
     {{{-5, -3.3f}, {-1, -2.8f}, {4.5f, 1.5f}}}},
}};

namespace {

// Sorting orders of the shared world pieces.
constexpr int kTableOrder = 2;
constexpr int kStarsOrder = 20;
// Where the introduction's table waits, above the screen.
constexpr lumo::Vector3 kTableAway{0, 20, 0.2f};
// A location's table waits just above the screen and slides in once the introduction allows.
constexpr lumo::Vector3 kTableStart{0, 7.5f, 0.2f};
// The cast: Lumo comes in from the right to finishRun; the second character stands on the left.
constexpr lumo::Vector3 kLumoOffScreen{12, -3.6f, 0};
constexpr lumo::Vector3 kFinishRun{5.5f, -3.6f, 0};
constexpr lumo::Vector3 kKidRoomFinish{4, -4, 0};
constexpr lumo::Vector3 kIntroFinish{3, -3.6f, 0};
constexpr lumo::Vector3 kSecondPlace{-6.5f, -3.2f, 0};
// The door stands on the floor at the right edge, where Lumo comes in.
constexpr lumo::Vector3 kDoorPlace{8.4f, -2.1f, 0.1f};
constexpr float kDoorScale = 1.0f;
// The yard's snail hides in the grass and crawls off to the left; the lamp is the lighthouse's lamp room.
constexpr lumo::Vector3 kSnailPlace{-2.2f, -4.1f, 0};
constexpr lumo::Vector3 kSnailFinish{-8.6f, -4.1f, 0};
constexpr lumo::Vector3 kLampPlace{7.3f, 4.4f, 0};
constexpr float kCastScale = 0.7f;
constexpr int kCastOrder = 4;
constexpr int kCatcherOrder = 100;

lumo::SpriteRenderer* AddSprite(lumo::GameObject* object, const std::string& picture, int order) {
  auto* r = object->AddComponent<lumo::SpriteRenderer>();
  r->sprite = lumo::Pictures::Load(picture);
  r->sortingOrder = order;
  return r;
}

lumo::GameObject* At(const std::string& name, lumo::ParentRef parent, lumo::Vector3 local) {
  lumo::GameObject* g = lumo::GameObject::Create(name, parent);
  g->transform()->SetLocalPosition(local);
  return g;
}

// One toy under `toys`: the picture with its glow, the silhouette with its shadow.
Toy* BuildToy(lumo::GameObject* toys, const PuzzleFacts& puzzle, const ToyFacts& facts) {
  const std::string name(facts.name);
  const std::string folder = "Pictures/Toys/" + name + "/";
  lumo::GameObject* root = lumo::GameObject::Create(name, toys);
  auto* toy = root->AddComponent<Toy>();
  const std::string voice = "lu-" + std::string(puzzle.place) + "-" + std::string(facts.voice);
  if (facts.foundLine) toy->phraseShow = Toy::VoiceId(voice);
  toy->phraseHelp = Toy::VoiceId(voice + "-hint");

  lumo::GameObject* picture = lumo::GameObject::Create("Picture", root);
  AddSprite(picture, folder + "Picture", kPictureOrder);
  picture->AddComponent<lumo::BoxCollider2D>()->FitToRenderer();
  auto* script = picture->AddComponent<ToyScript>();
  script->SetEnabled(false);
  lumo::GameObject* shine = lumo::GameObject::Create("Shine", picture);
  lumo::SpriteRenderer* glow = AddSprite(shine, folder + "Shine", kGlowOrder);
  shine->SetActive(false);

  lumo::GameObject* silhouette = lumo::GameObject::Create("Silhouette", root);
  AddSprite(silhouette, folder + "Silhouette", kSilhouetteOrder);
  auto* shadow_script = silhouette->AddComponent<ToyShadowScript>();
  shadow_script->shadow = lumo::GameObject::Create("Shadow", silhouette);

  script->shine = shine;
  script->toy = toy;
  script->Vector3PointMove = silhouette;
  toy->ToyOnTable = script;
  toy->ToyOnScreen = shadow_script;
  toy->Light = glow;
  return toy;
}

// Where a toy of a location hides. The hiding object holds the component, its collider and its picture or
// skeleton; the toy's table slot lies inside it (beside it for a cover, which must slide off the toy).
enum class HidingKind { Open, Drop, Cover };
struct HidingFacts {
  int location;
  int toy;  // index in the location's toys
  const char* object;
  HidingKind kind;
  const char* art;       // skeleton (Open) or picture
  lumo::Vector2 place;   // world place of the object
  lumo::Vector2 inside;  // the toy's slot, from the object
  lumo::Vector2 size;    // the collider, in the object's units
  bool hasTarget;        // Drop: where it lands; Cover: its finish
  lumo::Vector2 target;  // world
  float scale = 1;       // of the object and its art
};

// One row per place; a row reads better on one line than spread over ten.
// clang-format off
constexpr HidingFacts kHidings[] = {
    // place, toy, object, kind, art, place, toy's slot inside, collider, target?, target
    {0, 1, "ToyChest", HidingKind::Open, "Skeletons/ToyChest", {7.7f, -3.1f}, {0, 0.35f}, {2.6f, 2.2f}, false, {}},
    {1, 2, "Shelf", HidingKind::Drop, "Pictures/Props/Shelf", {4.65f, 0.9f}, {0, 0.5f}, {2.2f, 1.4f}, true, {2.4f, 0.1f}},
    {2, 2, "ToyBox", HidingKind::Open, "Skeletons/ToyBox", {2.0f, -3.0f}, {0, 0.35f}, {2.6f, 2.2f}, false, {}},
    {3, 2, "Toolbox", HidingKind::Open, "Skeletons/Toolbox", {1.9f, -3.1f}, {0, 0.35f}, {2.6f, 2.0f}, false, {}},
    {4, 2, "CabbageLeaf", HidingKind::Cover, "Pictures/Props/CabbageLeaf", {0.4f, -1.9f}, {-1.1f, 0.1f}, {2.4f, 1.8f}, false, {}},
    {5, 2, "Tree", HidingKind::Drop, "Pictures/Props/Tree", {-7.5f, 0.2f}, {1.43f, 2.86f}, {4.2f, 6.2f}, true, {-5.9f, -3.4f}, 0.7f},
    {6, 2, "Bush", HidingKind::Cover, "Pictures/Props/Bush", {1.0f, -3.0f}, {-1.3f, -0.45f}, {2.8f, 2.0f}, true, {3.0f, -3.1f}},
    {7, 0, "Crate", HidingKind::Drop, "Pictures/Props/Crate", {-3.4f, -3.0f}, {0, 0.55f}, {2.2f, 1.8f}, true, {-1.7f, -4.1f}},
};
// clang-format on

const HidingFacts* HidingOf(int location, int toy) {
  for (const HidingFacts& h : kHidings)
    if (h.location == location && h.toy == toy) return &h;
  return nullptr;
}

// A prop's skeleton; a missing one is said once and the prop then opens without animation.
lumo::Skeleton* PropSkeleton(lumo::GameObject* g, const char* path) {
  if (!lumo::Resources::FindPath(path, std::array<std::string_view, 1>{".json"})) {
    lumo::Log::Warning(std::string("Props: no skeleton \"") + path + "\"; " + g->name() + " opens at once");
    return nullptr;
  }
  auto* s = g->AddComponent<lumo::Skeleton>();
  s->SetDataPath(path);
  s->sortingOrder = kHidingOrder;
  return s;
}

// The soft glow behind a hiding place, shown while its toy is due.
lumo::GameObject* HidingGlow(lumo::GameObject* holder, lumo::Vector2 size) {
  lumo::GameObject* glow = At("HidingGlow", holder, {0, 0, 0.05f});
  AddSprite(glow, "Pictures/Props/HidingGlow", kHidingGlowOrder);
  // A little larger than the thing, so it shines out round its edges (the glow picture is 3.2 units).
  const float scale = std::max(size.x, size.y) * 1.25f / 3.2f;
  glow->transform()->SetLocalScale({scale, scale, 1});
  glow->AddComponent<GlowPulse>();
  glow->SetActive(false);
  return glow;
}

// Builds the hiding place of `toy` (if it has one) and puts the toy's table slot `home` into it.
void BuildHiding(lumo::GameObject& root, int location, int index, Toy& toy, lumo::Transform* home) {
  const HidingFacts* h = HidingOf(location, index);
  if (!h || !toy.ToyOnTable) return;
  lumo::GameObject* picture = toy.ToyOnTable->gameObject();
  lumo::GameObject* holder = At(h->object, &root, {h->place.x, h->place.y, 0});
  holder->transform()->SetLocalScale({h->scale, h->scale, 1});
  auto* box = holder->AddComponent<lumo::BoxCollider2D>();
  box->SetSize(h->size);
  box->sortingOrder = kHidingOrder;  // over the toy inside even when the art is missing
  auto* hidden = picture->AddComponent<HiddenToy>();
  hidden->shine = toy.ToyOnTable->shine;
  picture->transform()->SetLocalScale({kHiddenScale, kHiddenScale, 1});
  if (h->kind == HidingKind::Cover) {
    // Beside the cover, under it: the cover slides, the toy stays.
    home->SetPosition({h->place.x + h->inside.x * h->scale, h->place.y + h->inside.y * h->scale, 0});
    AddSprite(holder, h->art, kHidingOrder);
    auto* cover = holder->AddComponent<MoveObjToVector3>();
    cover->obj = picture;
    cover->shine = HidingGlow(holder, h->size);
    if (h->hasTarget)
      cover->finish = At(std::string(h->object) + "Finish", &root, {h->target.x, h->target.y, 0})->transform();
    return;
  }
  home->SetParent(holder->transform(), lumo::ParentMode::KeepLocal);
  home->SetLocalPosition({h->inside.x, h->inside.y, 0});
  home->SetLocalScale({1 / h->scale, 1 / h->scale, 1});  // the toy keeps its own size
  lumo::GameObject* glow = HidingGlow(holder, h->size);
  toy.LightParent = glow->GetComponent<lumo::SpriteRenderer>();
  if (h->kind == HidingKind::Drop) {
    AddSprite(holder, h->art, kHidingOrder);
    auto* drop = holder->AddComponent<ClickToDrop>();
    drop->obj = picture;
    drop->placeHolder = home;
    drop->shine = glow;
    drop->phrasaClick = "PropTap";
    if (h->hasTarget)
      drop->pos = At(std::string(h->object) + "Landing", &root, {h->target.x, h->target.y, 0})->transform();
    return;
  }
  auto* prop = holder->AddComponent<PlayAnimation>();
  prop->skeleton = PropSkeleton(holder, h->art);
  prop->shine_animation = glow->GetComponent<GlowPulse>();
  prop->toy = toy.ToyOnTable.get();
  prop->phrathe = "PropOpen";
  prop->phrathe2 = "PropClose";
}

// A character's skeleton on its own object; a missing skeleton is the loader's one warning and draws nothing.
lumo::Skeleton* Character(const std::string& name, lumo::ParentRef parent, lumo::Vector3 local, const char* skeleton,
                          int order) {
  lumo::GameObject* g = At(name, parent, local);
  g->transform()->SetLocalScale({kCastScale, kCastScale, 1});
  auto* s = g->AddComponent<lumo::Skeleton>();
  s->SetDataPath(skeleton);
  s->sortingOrder = order;
  return s;
}

// Who else is in each location's scene (0..7), by skeleton.
constexpr const char* kSecondCharacters[8] = {"Skeletons/Pip",    nullptr, "Skeletons/Tato", nullptr,
                                              "Skeletons/Granny", nullptr, nullptr,          "Skeletons/Keeper"};

// Lumo walking in with the location's scene, the second character, the doors, the can's drops, Mama in the
// kitchen and the catcher of skip taps; in the introduction, Lumo and Mama.
void BuildCast(lumo::GameObject& root, int index, PuzzlesController& puzzle, lumo::GameObject* table,
               lumo::GameObject* holders) {
  const bool intro = index == PlaygroundController::kTemplateCount - 1;
  lumo::GameObject* walker = At("Lumo", &root, kLumoOffScreen);
  puzzle.Lumo = walker;
  lumo::Skeleton* lumo_skeleton =
      Character("CharacterAnimationLumo", walker, {0, 0, 0}, "Skeletons/Lumo", kCastOrder + 1);
  lumo::GameObject* finish = At("finishRun", &root, intro ? kIntroFinish : (index == 0 ? kKidRoomFinish : kFinishRun));
  lumo::Skeleton* second = nullptr;
  if (intro) {
    second = Character("CharacterAnimation", &root, kSecondPlace, "Skeletons/Mama", kCastOrder);
    auto* script = walker->AddComponent<PlayAnimationsLumo>();
    script->CharacterAnimationLumo = lumo_skeleton;
    script->CharacterAnimation = second;
    script->finishRun = finish->transform();
    return;
  }
  if (const char* path = kSecondCharacters[index])
    second = Character("CharacterAnimation", &root, kSecondPlace, path, kCastOrder);
  LocationScene* scene = AddLocationScene(*walker, index);
  puzzle.LumoScript = scene;
  if (index == 7) {
    puzzle.playMajak = static_cast<PlayAnimationsLumoMajak*>(scene);
    for (auto& t : puzzle.ToysAll)
      if (Toy* toy = t ? t->GetComponent<Toy>() : nullptr; toy && toy->isDialog) toy->playMajak = puzzle.playMajak;
  }
  scene->CharacterAnimationLumo = lumo_skeleton;
  scene->CharacterAnimation = second;
  scene->finishRun = finish->transform();
  scene->Table = table;
  scene->PlaceHolders = holders;
  holders->SetActive(false);
  if (index == 2 || index == 3) {
    lumo::Skeleton* door = Character("door", &root, kDoorPlace, "Skeletons/Door", kCastOrder - 1);
    door->transform()->SetLocalScale({kDoorScale, kDoorScale, 1});
    scene->door = door->gameObject();
    // It opens as Lumo starts walking in; the child never opens it.
    auto* prop = door->gameObject()->AddComponent<PlayAnimation>();
    prop->skeleton = door;
    prop->phrathe = "PropOpen";
  }
  if (index == 6) {
    // The snail in the grass of the yard: tapped, it pops out and crawls off towards the fence.
    lumo::GameObject* snail = At("Snail", &root, kSnailPlace);
    auto* ravluk = snail->AddComponent<PlayAnimationRavluk>();
    ravluk->CharacterAnimation = PropSkeleton(snail, "Skeletons/Snail");
    auto* shell = snail->AddComponent<lumo::BoxCollider2D>();
    shell->SetSize({1.6f, 1.2f});
    shell->sortingOrder = kHidingOrder;
    ravluk->finish = At("SnailFinish", &root, kSnailFinish)->transform();
  }
  if (index == 7) {
    // The lamp of the lighthouse lights up when tapped.
    lumo::GameObject* lamp = At("Lamp", &root, kLampPlace);
    AddSprite(lamp, "Pictures/Props/Lamp", kHidingOrder);
    lamp->AddComponent<lumo::BoxCollider2D>()->SetSize({1.4f, 1.6f});
    lumo::GameObject* light = At("LampShine", lamp, {0, 0, 0.05f});
    auto* glow = light->AddComponent<lumo::SpriteRenderer>();
    glow->sortingOrder = kHidingOrder + 1;  // over the lamp's glass: it is lit
    auto* swap = lamp->AddComponent<ClickSwapShine>();
    swap->newShine = lumo::Pictures::Load("Pictures/Props/LampShine");
    swap->SRender = glow;
  }
  if (index == 4) {
    lumo::GameObject* drops = At("part", second->gameObject(), {1.2f, 0.4f, -0.1f});
    auto* ps = drops->AddComponent<lumo::ParticleSystem>();
    ps->maxParticles = 0;
    ps->rateOverTime = 40;
    ps->startLifetime = lumo::FloatRange(0.5f, 0.8f);
    ps->startSpeed = lumo::FloatRange(1.5f, 2.5f);
    ps->startSize = lumo::FloatRange(0.12f, 0.2f);
    ps->startColor = lumo::ColorRange(lumo::Color(0.45f, 0.7f, 1, 1), lumo::Color(0.6f, 0.85f, 1, 1));
    ps->spritePath = "Pictures/Particles/Star";
    ps->sortingOrder = kCastOrder + 2;
    scene->part = ps;
  }
  if (index == 1) {
    lumo::Skeleton* mama = Character("Mama", &root, kSecondPlace, "Skeletons/Mama", kCastOrder);
    mama->gameObject()->AddComponent<PlayAnimationsMama>();
  }
  if (!scene->table().skips.empty()) {
    // Above the room and the toys, below nothing: a tap anywhere during the introduction is a skip.
    lumo::GameObject* catcher = At("SkipCatcher", &root, {0, 0, -2});
    auto* box = catcher->AddComponent<lumo::BoxCollider2D>();
    box->SetSize({40, 24});
    box->sortingOrder = kCatcherOrder;
    scene->SkipCatcher = catcher;
  }
}

void BuildPuzzle(lumo::GameObject& root, int index) {
  auto* puzzle = root.AddComponent<PuzzlesController>();
  const bool intro = index == PlaygroundController::kTemplateCount - 1;
  const PuzzleFacts* facts = intro ? nullptr : &kPuzzles[static_cast<std::size_t>(index)];
  puzzle->spr =
      lumo::Pictures::Load("Pictures/Locations/" + std::string(intro ? "Kitchen" : facts->name) + "/Background");

  lumo::GameObject* table = At("Table", &root, intro ? kTableAway : kTableStart);
  AddSprite(lumo::GameObject::Create("TableBgrd", table), "Pictures/Locations/Table", kTableOrder);

  lumo::GameObject* holders = lumo::GameObject::Create("PlaceHolders On Screen", &root);
  const int toy_count = intro ? 0 : 3;
  const int layouts = intro ? 1 : static_cast<int>(kLayouts.size());
  for (int l = 0; l < layouts; ++l) {
    lumo::GameObject* layout = lumo::GameObject::Create(l == 0 ? "LayoutA" : "LayoutB", holders);
    PuzzlesController::Positions positions;
    for (int i = 0; i < toy_count; ++i) {
      const lumo::Vector2 p =
          kShelfPlaces[static_cast<std::size_t>(kLayouts[static_cast<std::size_t>(l)][static_cast<std::size_t>(i)])];
      positions.Holder.emplace_back(At("Holder" + std::to_string(i), layout, {p.x, p.y, 0})->transform());
    }
    puzzle->PlaceHolderSettings.push_back(std::move(positions));
  }
  lumo::GameObject* homes = lumo::GameObject::Create("Homes", &root);
  lumo::GameObject* toys = lumo::GameObject::Create("Toys", &root);
  for (int i = 0; i < toy_count; ++i) {
    const lumo::Vector2 h = facts->homes[static_cast<std::size_t>(i)];
    puzzle->TablePlaceHolders.emplace_back(At("Home" + std::to_string(i), homes, {h.x, h.y, 0})->transform());
    Toy* toy = BuildToy(toys, *facts, facts->toys[static_cast<std::size_t>(i)]);
    puzzle->ToysAll.emplace_back(toy->gameObject());
    BuildHiding(root, index, i, *toy, puzzle->TablePlaceHolders.back().get());
    const std::string_view name = facts->toys[static_cast<std::size_t>(i)].name;
    if (index == 0 && name == "Candy") {
      // The sweet comes wrapped: Lumo unwraps it for Pip, and the wrapper goes on the shadow.
      toy->isNotReady = true;
      toy->phraseHelpIsNotReady = Toy::VoiceId("lu-kid-candy-wrapped");
      puzzle->_candyObgortkaSprite = lumo::Pictures::Load("Pictures/Toys/Candy/Wrapper");
      puzzle->_candyShineSprite = lumo::Pictures::Load("Pictures/Toys/Candy/WrapperShine");
      if (toy->ToyOnScreen)
        if (auto* r = toy->ToyOnScreen->GetComponent<lumo::SpriteRenderer>())
          r->sprite = lumo::Pictures::Load("Pictures/Toys/Candy/WrapperSilhouette");
    }
    if (index == 7 && name == "Spyglass") {
      toy->isDialog = true;
      puzzle->isDialog = true;
    }
  }
  puzzle->audioSound = lumo::GameObject::Create("audioSound", &root)->AddComponent<kelo::AudioSourceComponent>();
  BuildCast(root, index, *puzzle, table, holders);
}

void GoToMap() { progress_services::SwitchToScene("GameMenu"); }

// The level's keys: the back key leaves for the map, as the home button does.
class LevelKeys final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "LevelKeys"; }
  void Update() override {
    if (lumo::Input::GetKeyDown(lumo::KeyCode::Escape)) GoToMap();
  }
};

// The room's picture covers the whole canvas at any screen shape, keeping its own proportions: on a wider
// or taller screen than the picture it grows until no edge shows, and what is cut is only calm wall or floor.
class FillCanvasKeepingShape final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "FillCanvasKeepingShape"; }
  lumo::Vector2 pictureSize{2400, 1080};
  void LateUpdate() override {
    lumo::RectTransform* rect = gameObject()->rectTransform();
    lumo::Transform* parent = rect ? rect->parent() : nullptr;  // the canvas
    lumo::RectTransform* area = parent && parent->isRect() ? static_cast<lumo::RectTransform*>(parent) : nullptr;
    if (!area) return;
    const lumo::Rect room = area->rect();
    if (!(room.width > 0 && room.height > 0)) return;  // a minimised window: keep the last fit
    const float scale = std::max({1.0f, room.width / pictureSize.x, room.height / pictureSize.y});
    const lumo::Vector2 size{pictureSize.x * scale, pictureSize.y * scale};
    if (rect->sizeDelta().x != size.x || rect->sizeDelta().y != size.y) rect->SetSizeDelta(size);
  }
};

using lumo::Json;

Json RectJson(const std::optional<std::array<double, 4>>& r) {
  if (!r) return nullptr;
  return Json::array({(*r)[0], (*r)[1], (*r)[2], (*r)[3]});
}

// "Root/Child/..." of an object, from its scene root, as the driver's paths go.
std::string PathOf(const lumo::GameObject& object) {
  std::string path = object.name();
  for (const lumo::Transform* t = object.transform()->parent(); t && t->gameObject(); t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

Json HidingJson(const PuzzlesController& puzzle, const Toy& toy) {
  const PuzzlesController::Hiding h = puzzle.HidingOf(toy);
  if (!h.object) return nullptr;
  return {{"object", PathOf(*h.object)}, {"kind", h.kind}, {"armed", h.armed}};
}

std::string ToyState(const Toy& toy) {
  if (toy.MarkedCopy) return "copied";
  if (toy.Marked) return "placed";
  if (toy.Light && toy.Light->gameObject()->activeInHierarchy()) return "lit";
  return "waiting";
}

// Lumo's own figure, which the wrapped sweet is brought to.
lumo::GameObject* LumoFigure(const PuzzlesController& puzzle) {
  if (!puzzle.Lumo) return nullptr;
  for (lumo::Transform* c : puzzle.Lumo->transform()->children())
    if (c->gameObject() && c->gameObject()->name() == "CharacterAnimationLumo") return c->gameObject();
  return nullptr;
}

// With "rects": false the answer leaves out the screen rectangles and the hiding places (what only acting
// needs), which cost most of it.
Json LevelState(const Json& request) {
  PlaygroundController* level = PlaygroundController::Instance.get();
  if (lumo::SceneManager::GetActiveScene().name() != "Sample" || !level)
    throw std::runtime_error("the level is not open (scene \"Sample\")");
  const bool rects = !(request.contains("rects") && request["rects"] == false);
  PuzzlesController* puzzle = level->puzzle.get();
  Json toys = Json::array();
  Json lit = nullptr;
  Json phrase = nullptr;
  Json lumo_rect = nullptr;
  if (puzzle) {
    if (puzzle->audioSound && puzzle->audioSound->source().IsPlaying() && puzzle->audioSound->source().Clip())
      phrase = puzzle->audioSound->source().Clip()->Name();
    if (rects)
      if (lumo::GameObject* figure = LumoFigure(*puzzle)) lumo_rect = RectJson(lumo::DriverProbes::ScreenRect(*figure));
    auto* slots = level->AlbumSlots();
    for (std::size_t i = 0; i < puzzle->Toys.size(); ++i) {
      Toy* toy = puzzle->Toys[i].get();
      if (!toy) continue;
      const std::string state = ToyState(*toy);
      if (state == "lit" && lit.is_null()) lit = static_cast<int>(i);
      ToyScript* script = toy->ToyOnTable.get();
      Json entry = Json::object();
      entry["index"] = static_cast<int>(i);
      entry["name"] = toy->gameObject()->name();
      entry["state"] = state;
      entry["ready"] = !toy->isNotReady;
      entry["touchable"] = script && script->isActiveAndEnabled() && !script->winner;
      if (rects) {
        Json slot = nullptr;
        if (level->AlbumIsShowed && slots && i < slots->size() && (*slots)[i])
          slot = RectJson(lumo::DriverProbes::ScreenRect(*(*slots)[i]));
        entry["picture"] = script ? RectJson(lumo::DriverProbes::ScreenRect(*script->gameObject())) : Json(nullptr);
        entry["silhouette"] = toy->ToyOnScreen
                                  ? RectJson(lumo::DriverProbes::ScreenRect(*toy->ToyOnScreen->gameObject()))
                                  : Json(nullptr);
        entry["slot"] = std::move(slot);
        entry["hiding"] = HidingJson(*puzzle, *toy);
      }
      toys.push_back(std::move(entry));
    }
  }
  // Filled field by field, as the bot asks it every frame.
  Json answer = Json::object();
  answer["location"] = level->location();
  answer["name"] = std::string(PlaygroundController::kNames[static_cast<std::size_t>(level->location())]);
  answer["layout"] = puzzle ? puzzle->layout : -1;
  answer["album"] = level->AlbumIsShowed;
  answer["complete"] = puzzle && puzzle->LevelComplited;
  answer["phrase"] = std::move(phrase);
  answer["lit"] = std::move(lit);
  answer["difficulty"] = DataManager::Difficulty() ? "tap" : "drag";
  answer["toys"] = std::move(toys);
  if (rects) answer["lumo"] = std::move(lumo_rect);
  return answer;
}

const char* PhaseName(ScenePhase phase) {
  switch (phase) {
    case ScenePhase::Album: return "album";
    case ScenePhase::AlbumHidden: return "album_hidden";
    case ScenePhase::Walk: return "walk";
    case ScenePhase::Intro: return "intro";
    case ScenePhase::Search: return "search";
  }
  return "search";
}

Json PhraseJson(PuzzlesController* puzzle) {
  if (!puzzle || !puzzle->audioSound) return nullptr;
  const lumo::AudioSource& source = puzzle->audioSound->source();
  if (!source.Clip()) return nullptr;
  return {{"clip", source.Clip()->Name()}, {"playing", source.IsPlaying()}, {"length", source.Clip()->Length()}};
}

Json LocationState(const Json&) {
  PlaygroundController* level = PlaygroundController::Instance.get();
  PuzzlesController* puzzle = PuzzlesController::Instance.get();
  if (lumo::SceneManager::GetActiveScene().name() != "Sample" || !level || !puzzle || !puzzle->Lumo)
    throw std::runtime_error("no location scene is playing (scene \"Sample\")");
  if (auto* intro = puzzle->Lumo->GetComponent<PlayAnimationsLumo>()) {
    return {{"class", "PlayAnimationsLumo"}, {"location", level->location()}, {"phase", intro->phase},
            {"steps", intro->steps},         {"phrase", PhraseJson(puzzle)},  {"album_shown", intro->go}};
  }
  auto* scene = dynamic_cast<LocationScene*>(puzzle->LumoScript.get());
  if (!scene) throw std::runtime_error("the puzzle has no location scene");
  Json extras = Json::object();
  if (auto* kid = dynamic_cast<PlayAnimationsLumoChildrenRoom*>(scene)) {
    extras["is_will_candy"] = kid->IsWillCandy;
    extras["timer"] = kid->timer;
  }
  if (dynamic_cast<PlayAnimationsLumoGarden*>(scene)) extras["is_say_baba"] = scene->IsSayBaba;
  return {{"class", std::string(scene->TypeName())},
          {"location", level->location()},
          {"phase", PhaseName(scene->phase)},
          {"step", scene->steps.empty() ? Json(nullptr) : Json(scene->steps.back())},
          {"steps", scene->steps},
          {"name_phrase", scene->NamePhrase},
          {"skip", scene->skip},
          {"is_peppe_run", scene->IsPeppeRun},
          {"is_peppe_play", scene->IsPeppePlay},
          {"catcher", static_cast<bool>(scene->SkipCatcher)},
          {"phrase", PhraseJson(puzzle)},
          {"extras", extras}};
}

Json SetDifficulty(const Json& request) {
  if (!request.contains("mode") || !request["mode"].is_string())
    throw std::runtime_error("\"mode\" is \"tap\" or \"drag\"");
  const std::string mode = request["mode"].get<std::string>();
  if (mode != "tap" && mode != "drag") throw std::runtime_error("\"mode\" is \"tap\" or \"drag\"");
  DataManager::SetDifficultyValue(mode == "tap");
  return {{"difficulty", mode}};
}

}  // namespace

lumo::Template PuzzleTemplate(int index) {
  return lumo::Template(std::string(PlaygroundController::kNames[static_cast<std::size_t>(index)]),
                        [index](lumo::GameObject& root) { BuildPuzzle(root, index); });
}

void BuildLevelScene() {
  lumo::EventSystem::CreateIfMissing();
  lumo::GameObject* camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition({0, 0, -10});
  auto* camera = camera_object->AddComponent<lumo::Camera>();
  camera->orthographicSize = 5.4f;
  camera->backgroundColor = lumo::Color(0.98f, 0.93f, 0.80f, 1);

  // The back canvas: the room's picture, drawn behind the world and taking no presses. The puzzle goes
  // under it and stays a world object.
  lumo::GameObject* canvas = kelo::MakeCanvas("canvas");
  canvas->GetComponent<lumo::Canvas>()->renderMode = lumo::RenderMode::ScreenSpaceCamera;
  lumo::GameObject* bg = kelo::Place("backGround", canvas, {0, 0}, {2400, 1080});
  lumo::RectTransform* bg_rect = bg->rectTransform();
  bg_rect->SetAnchorMin({0.5f, 0.5f});
  bg_rect->SetAnchorMax({0.5f, 0.5f});
  bg_rect->SetAnchoredPosition({0, 0});
  auto* background = bg->AddComponent<lumo::Image>();
  background->raycastTarget = false;
  bg->AddComponent<FillCanvasKeepingShape>();

  // The front canvas: the home button, the banner place and the win table.
  lumo::GameObject* front = kelo::MakeCanvas("Interface");
  lumo::GameObject* stage = kelo::MakeStage(front);
  lumo::Button* home = kelo::PictureButton("MenuObj", stage, {110, 110}, {150, 150}, "Pictures/UI/HomeButton");
  home->gameObject()->AddComponent<kelo::ButtonClickSound>();
  home->onClick.AddListener([] { GoToMap(); });
  lumo::GameObject* ad = kelo::Place("AdZap", stage, {960, 60}, {1200, 120});
  lumo::GameObject* win = kelo::Place("WinScreen", stage, {960, -1000}, {900, 600});
  lumo::GameObject* caption = kelo::Place("WinScreenLable", win, {450, 120}, {800, 120});
  caption->SetActive(false);
  lumo::GameObject* row = kelo::Place("StarsParent", win, {450, 360}, {600, 200});
  std::vector<lumo::Ref<Filler>> star_images;
  for (int i = 0; i < 3; ++i) {
    lumo::Image* img = kelo::Picture("StarsImg" + std::to_string(i), row, {100.0f + 200.0f * i, 100}, {160, 160},
                                     "Pictures/Particles/Star");
    // Each star fills from the bottom up when the table counts it.
    img->type = lumo::ImageType::Filled;
    img->fillMethod = lumo::FillMethod::Vertical;
    img->SetFillAmount(0);
    auto* filler = img->gameObject()->AddComponent<Filler>();
    filler->Img = img;
    img->gameObject()->SetActive(false);
    star_images.emplace_back(filler);
  }

  std::array<std::vector<std::string>, 8> pages;
  for (int l = 0; l < 8; ++l) {
    int list = kAlbumPages[static_cast<std::size_t>(l)].list;
    for (const ToyFacts& t : kPuzzles[static_cast<std::size_t>(l)].toys)
      pages[static_cast<std::size_t>(list - 1)].push_back("Pictures/Toys/" + std::string(t.name) + "/Picture");
  }
  lumo::GameObject* album = BuildAlbum(pages);

  lumo::GameObject* holder = lumo::GameObject::Create("PlaygroundController");
  holder->AddComponent<LevelKeys>();
  auto* level = holder->AddComponent<PlaygroundController>();
  for (int i = 0; i < PlaygroundController::kTemplateCount; ++i) level->PuzzlesPrefabs.push_back(PuzzleTemplate(i));
  for (int i = 0; i < 3; ++i)
    level->Stars.emplace_back(BuildStarBurst("Stars" + std::to_string(i), {0, 0, -1}, {.sortingOrder = kStarsOrder}));
  level->canvas = canvas->GetComponent<lumo::Canvas>();
  level->backGround = background;
  level->MenuObj = home->gameObject();
  level->AdZap = ad->transform();
  level->WinScreen = win;
  level->WinScreenLable = caption;
  level->StarsParent = row->transform();
  level->StarsImg = star_images;
  level->Album = album;
}

void RegisterLevelScene(lumo::Engine& engine) {
  engine.AddScene("Sample", BuildLevelScene);
  lumo::DriverProbes::SetCommand("level", LevelState);
  lumo::DriverProbes::SetCommand("difficulty", SetDifficulty);
  lumo::DriverProbes::SetCommand("location", LocationState);
}

}  // namespace game
