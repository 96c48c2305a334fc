/*
 * Builds the scene "Lac" from code and reports the painter's state to the driver. The paper, the
 * paint layer and the line art are scaled to one shared rectangle at kPaintingPlace, and their
 * sorting orders stack them so that lines stay above paint and paint above paper. The painter on
 * the layer owns the page number; PageLineArt compares it with its own each frame and loads a new
 * picture when it changes. RegisterPaintingScene hands over the builder and the command handler.
 */
#include "game/activities/painting_scene.h"

#include <stdexcept>

#include "game/activities/star_burst.h"
#include "game/locations/album.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/touch.h"

namespace game {

namespace {

// Sorting orders: the table under the album (8, 9), then the paper, the layer, the line art and the stars.
constexpr int kTableOrder = 0;
// These must stay above the album's orders and in this sequence: the layer over the paper that
// shows through it, the lines over the paint.
constexpr int kPaperOrder = 10;
constexpr int kLayerOrder = 11;
constexpr int kLineOrder = 12;
constexpr int kStarsOrder = 20;

// Scales `object` so that `sprite` covers exactly the painting's rectangle.
void FitToPainting(lumo::GameObject& object, const lumo::Sprite* sprite) {
  // A missing sprite, or one with a zero or NaN size, leaves the scale as it is instead of
  // dividing by zero. The axes are scaled separately: a sprite of 4.8 by 3.6 gets 2 on both, while
  // another shape is stretched.
  if (!sprite) return;
  const lumo::Vector2 size = sprite->WorldSize();
  if (!(size.x > 0 && size.y > 0)) return;
  object.transform()->SetLocalScale({kPaintingWidth / size.x, kPaintingHeight / size.y, 1});
}

using lumo::Json;

Json PaintingState(const Json&) {
  // The painter is looked up only while "Lac" is the active scene; in any other scene the command
  // throws.
  Test::Test2* painter = lumo::SceneManager::GetActiveScene().name() == "Lac"
                             ? lumo::Engine::Require().FindFirstObjectByType<Test::Test2>()
                             : nullptr;
  if (!painter) throw std::runtime_error("the painting is not open (scene \"Lac\")");
  // These stay null in the reply when there is no layer yet or the area has no screen rectangle.
  Json layer = nullptr;
  Json area = nullptr;
  Json brush = nullptr;
  if (painter->texture) layer = Json::array({painter->texture->width(), painter->texture->height()});
  if (auto rect = lumo::DriverProbes::ScreenRect(*painter->gameObject())) {
    area = Json::array({(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]});
    // Converts the radius from layer pixels to screen units: 20 on a layer 256 wide, shown 960
    // wide, gives 75.
    if (painter->texture) brush = painter->value * (*rect)[2] / painter->texture->width();
  }
  return {{"page", painter->page},
          {"active", painter->isActive},
          {"painted", painter->Painted()},
          {"layer", layer},
          {"mode", Test::ModeName(painter->mode)},
          {"complete", painter->complete()},
          {"area", area},
          {"brush", brush}};
}

}  // namespace

std::string LineArtPath(int page) { return "Pictures/Album/Pages/Line" + std::to_string(page); }

void PageLineArt::Update() {
  if (!painter || painter->page == shown_) return;
  // Noted before the loading, so a missing picture is tried and logged once for its page and not
  // again each frame.
  shown_ = painter->page;
  auto* r = GetComponent<lumo::SpriteRenderer>();
  if (!r) return;
  const std::string path = LineArtPath(shown_);
  r->sprite = lumo::Pictures::TryLoad(path);
  // The sprite is already null here, so the previous page's lines do not stay over the new page.
  if (!r->sprite) {
    lumo::Log::Warning("Painting: no line art " + path + "; the page is painted without it");
    return;
  }
  // Drawn several times its size: soft lines, not square steps.
  if (r->sprite->texture) r->sprite->texture->smooth = true;
  // Repeated for each new picture, since their sizes may differ.
  FitToPainting(*gameObject(), r->sprite.get());
}

void BuildPaintingScene() {
  lumo::GameObject* camera_object = lumo::GameObject::Create("Main Camera");
  camera_object->SetTag("MainCamera");
  camera_object->transform()->SetPosition({0, 0, -10});
  auto* camera = camera_object->AddComponent<lumo::Camera>();
  camera->orthographicSize = 5.4f;
  camera->backgroundColor = lumo::Color(0.79f, 0.55f, 0.33f, 1);  // the wooden table the album lies on

  // The table fills every screen shape, up to 2.6 : 1.
  lumo::GameObject* table = lumo::GameObject::Create("Table");
  table->transform()->SetPosition({0, 0, 1});
  auto* table_sprite = table->AddComponent<lumo::SpriteRenderer>();
  table_sprite->sprite = lumo::Pictures::Load("Pictures/Painting/Table");
  table_sprite->sortingOrder = kTableOrder;

  // The album lies open where it shows in a location.
  lumo::GameObject* album = BuildAlbum({});
  auto* play = album->GetComponent<PlayAnimationAlbum>();
  // The open album stands at its own finishing point; if that or its component is missing, the
  // painting's place is used.
  const lumo::Vector3 open = play && play->FinishRun ? play->FinishRun->position() : kPaintingPlace;
  album->transform()->SetPosition(open);
  album->transform()->SetLocalScale({kAlbumShownScale, kAlbumShownScale, 1});
  if (play) play->isStarted = true;

  lumo::GameObject* paper = lumo::GameObject::Create("Paper");
  paper->transform()->SetPosition({kPaintingPlace.x, kPaintingPlace.y, 0});
  auto* paper_sprite = paper->AddComponent<lumo::SpriteRenderer>();
  paper_sprite->sprite = lumo::Pictures::Load("Pictures/Painting/Paper");
  paper_sprite->sortingOrder = kPaperOrder;
  FitToPainting(*paper, paper_sprite->sprite.get());

  // The painting area: the layer's sprite, its collider the size of the reference picture.
  std::shared_ptr<lumo::Sprite> fon = lumo::Pictures::TryLoad("Pictures/Painting/Fon");
  if (!fon) lumo::Log::Warning("Painting: the picture Pictures/Painting/Fon is missing or damaged");
  // The same fallback size that MakeLayer uses, so area and layer keep matching proportions
  // without the picture.
  const int w = fon && fon->texture ? fon->texture->width() : Test::Test2::kFieldWidth;
  const int h = fon && fon->texture ? fon->texture->height() : Test::Test2::kFieldHeight;
  lumo::GameObject* area = lumo::GameObject::Create("PaintingArea");
  area->transform()->SetPosition({kPaintingPlace.x, kPaintingPlace.y, -0.1f});
  // Takes 100 pixels to a world unit. A 256 by 192 picture gives 2.56 by 1.92, and the scale below
  // becomes 3.75 on both axes, which makes the collider 9.6 by 7.2 in the world.
  const lumo::Vector2 local{w / 100.0f, h / 100.0f};
  area->transform()->SetLocalScale({kPaintingWidth / local.x, kPaintingHeight / local.y, 1});
  auto* layer = area->AddComponent<lumo::SpriteRenderer>();
  layer->sortingOrder = kLayerOrder;
  area->AddComponent<lumo::BoxCollider2D>()->SetSize(local);
  // Added after the renderer and the collider, because its Awake fetches both. Fon and
  // AlbomSkeleton can follow, as they are first read from Start.
  auto* painter = area->AddComponent<Test::Test2>();
  if (fon) painter->Fon = fon->texture;
  painter->AlbomSkeleton = album;
  // A bigger burst than a toy's, over the whole picture.
  painter->Stars.emplace_back(BuildStarBurst("Stars0", {kPaintingPlace.x, kPaintingPlace.y, -1},
                                             {.count = 40,
                                              .duration = 0.8,
                                              .lifetime = {0.9f, 1.4f},
                                              .speed = {2.5f, 5.5f},
                                              .size = {0.35f, 0.7f},
                                              .radius = 1.5f,
                                              .sortingOrder = kStarsOrder}));

  lumo::GameObject* line = lumo::GameObject::Create("LineArt");
  line->transform()->SetPosition({kPaintingPlace.x, kPaintingPlace.y, -0.2f});
  line->AddComponent<lumo::SpriteRenderer>()->sortingOrder = kLineOrder;
  // The line art needs the painter, so it is built after the area; with a null painter its Update
  // does nothing.
  line->AddComponent<PageLineArt>()->painter = painter;
}

void RegisterPaintingScene(lumo::Engine& engine) {
  // Hands over the function without calling it, so nothing is built here. The command is
  // registered regardless of the open scene, which is why PaintingState checks for it.
  engine.AddScene("Lac", BuildPaintingScene);
  lumo::DriverProbes::SetCommand("painting", PaintingState);
}

}  // namespace game
