#include "game/progress/progress_scenes.h"

#include <memory>
#include <string>

#include "framework/audio/button_click_sound.h"
#include "game/progress/data_manager.h"
#include "game/progress/game_menu_controller.h"
#include "game/progress/main_menu_controller.h"
#include "game/progress/map_parts.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/json.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace game {
namespace {

using lumo::GameObject;
using lumo::Image;
using lumo::Vector2;

constexpr float kRefWidth = 1920;
constexpr float kRefHeight = 1080;

// ---------------------------------------------------------------------------------------------------------
// Building blocks
// ---------------------------------------------------------------------------------------------------------

// A root canvas that shows the 1920 x 1080 reference area whole on any screen shape.
GameObject* MakeCanvas(const char* name) {
  GameObject* go = GameObject::CreateUI(name);
  go->AddComponent<lumo::Canvas>();
  auto* scaler = go->AddComponent<lumo::CanvasScaler>();
  scaler->uiScaleMode = lumo::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {kRefWidth, kRefHeight};
  scaler->screenMatchMode = lumo::ScreenMatchMode::Expand;
  go->AddComponent<lumo::GraphicRaycaster>();
  return go;
}

// A picture stretched over its whole parent.
Image* FullImage(const char* name, lumo::ParentRef parent, std::string_view picture) {
  GameObject* go = GameObject::CreateUI(name, parent);
  lumo::RectTransform* rt = go->rectTransform();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  auto* img = go->AddComponent<Image>();
  if (!picture.empty()) img->sprite = lumo::Pictures::Load(picture);
  return img;
}

// The 1920 x 1080 stage in the middle of the canvas; children are placed in reference pixels on it.
GameObject* MakeStage(lumo::ParentRef canvas) {
  GameObject* go = GameObject::CreateUI("Stage", canvas);
  go->rectTransform()->SetSizeDelta({kRefWidth, kRefHeight});
  return go;
}

// A UI object centred at `centre` (reference pixels, origin top left) on its parent's lower-left corner.
GameObject* Place(const std::string& name, lumo::ParentRef parent, Vector2 centre, Vector2 size) {
  GameObject* go = GameObject::CreateUI(name, parent);
  lumo::RectTransform* rt = go->rectTransform();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetAnchoredPosition({centre.x, kRefHeight - centre.y});
  rt->SetSizeDelta(size);
  return go;
}

// A picture at `centre`.
Image* Picture(const std::string& name, lumo::ParentRef parent, Vector2 centre, Vector2 size, std::string_view picture,
               bool raycast = false) {
  auto* img = Place(name, parent, centre, size)->AddComponent<Image>();
  img->sprite = lumo::Pictures::Load(picture);
  img->raycastTarget = raycast;
  return img;
}

// A button with a picture; pressing scales it down a little, which reads as "pushed" for a child.
lumo::Button* PictureButton(const std::string& name, lumo::ParentRef parent, Vector2 centre, Vector2 size,
                            std::string_view picture) {
  Image* img = Picture(name, parent, centre, size, picture, true);
  auto* button = img->gameObject()->AddComponent<lumo::Button>();
  button->transition = lumo::Transition::Scale;
  img->gameObject()->AddComponent<kelo::ButtonClickSound>();  // every press answers with the click
  return button;
}

// A label centred in its parent.
lumo::Text* Label(const std::string& name, lumo::ParentRef parent, std::string_view text, int size, lumo::Color color) {
  GameObject* go = GameObject::CreateUI(name, parent);
  lumo::RectTransform* rt = go->rectTransform();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({1, 1});
  rt->SetSizeDelta({0, 0});
  auto* t = go->AddComponent<lumo::Text>();
  t->text = std::string(text);
  t->fontSize = size;
  t->fontStyle = lumo::FontStyle::Bold;
  t->alignment = lumo::TextAnchor::MiddleCenter;
  t->color = color;
  t->raycastTarget = false;
  return t;
}

const lumo::Color kOutline{0.231f, 0.165f, 0.125f, 1.0f};  // #3B2A20

// The gentle pulse of the next location's icon: swell a little, settle, again.
std::shared_ptr<const lumo::AnimatorController> NextPulse() {
  static std::shared_ptr<const lumo::AnimatorController> controller = [] {
    auto c = std::make_shared<lumo::AnimatorController>();
    c->name = "NextLocationPulse";
    c->clips = {{.name = "Grow", .length = 0.7, .loop = false, .tracks = {{lumo::AnimatedProperty::UniformScale, 1.0f, 1.1f}}},
                {.name = "Settle", .length = 0.7, .loop = false, .tracks = {{lumo::AnimatedProperty::UniformScale, 1.1f, 1.0f}}}};
    c->states = {{"Grow", "", 1.0f}, {"Settle", "", 1.0f}};
    c->transitions = {
        {.from = "Grow", .to = "Settle", .conditions = {}, .hasExitTime = true, .exitTime = 1.0f, .canTransitionToSelf = false},
        {.from = "Settle", .to = "Grow", .conditions = {}, .hasExitTime = true, .exitTime = 1.0f, .canTransitionToSelf = false}};
    return c;
  }();
  return controller;
}

// ---------------------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------------------

lumo::Result<Vector2> ReadPoint(const lumo::Json& j) {
  if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() && j["y"].is_number())
    return Vector2{j["x"].get<float>(), j["y"].get<float>()};
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
    return Vector2{j[0].get<float>(), j[1].get<float>()};
  return lumo::Fail("not a point ({\"x\": X, \"y\": Y} or [X, Y])");
}

std::string Entry(std::size_t n) { return "entry " + std::to_string(n); }
std::string Key(std::string_view name) { return "key '" + std::string(name) + "'"; }

// Reads a list of {"id", "x", "y"} into slots by location id; all eight must be there.
lumo::Result<void> ReadPlaces(const lumo::Json& j, std::array<Vector2, 8>& out) {
  if (!j.is_array()) return lumo::Fail("not a list");
  std::array<bool, 8> seen{};
  for (std::size_t n = 0; n < j.size(); ++n) {
    const lumo::Json& e = j[n];
    if (!e.is_object() || !e.contains("id") || !e["id"].is_string())
      return lumo::Fail(Entry(n) + " has no text \"id\"");
    auto p = ReadPoint(e);
    if (!p) return p.failure().In(Entry(n));
    std::string id = e["id"].get<std::string>();
    for (int i = 0; i < kLocationCount; ++i)
      if (kLocationIcons[i] == id) {
        out[i] = *p;
        seen[i] = true;
      }
  }
  for (int i = 0; i < kLocationCount; ++i)
    if (!seen[i]) return lumo::Fail("no entry for \"" + std::string(kLocationIcons[i]) + "\"");
  return {};
}

}  // namespace

lumo::Result<MapLayout> MapLayout::Parse(std::string_view text) {
  LUMO_TRY(lumo::Json j, lumo::ParseJson(text));
  if (!j.is_object()) return lumo::Fail("not a JSON object");
  MapLayout layout;
  const std::pair<const char*, std::array<Vector2, 8>*> places[] = {{"icons", &layout.icons},
                                                                    {"markers", &layout.markers}};
  for (auto [name, field] : places) {
    if (!j.contains(name)) return lumo::Fail(Key(name) + " is missing");
    if (auto read = ReadPlaces(j[name], *field); !read) return read.failure().In(Key(name));
  }
  if (!j.contains("segments") || !j["segments"].is_array() || j["segments"].size() != kLocationCount - 1)
    return lumo::Fail(Key("segments") + " is not a list of " + std::to_string(kLocationCount - 1) + " lists");
  for (std::size_t n = 0; n < j["segments"].size(); ++n) {
    const lumo::Json& segment = j["segments"][n];
    if (!segment.is_array()) return lumo::Fail(Key("segments") + ": " + Entry(n) + " is not a list");
    std::vector<Vector2> dots;
    for (std::size_t d = 0; d < segment.size(); ++d) {
      auto p = ReadPoint(segment[d]);
      if (!p) return p.failure().In(Key("segments") + ": " + Entry(n) + ", dot " + std::to_string(d));
      dots.push_back(*p);
    }
    layout.segments.push_back(std::move(dots));
  }
  // The single places are optional: the defaults of the struct stand in for a missing one.
  std::pair<const char*, Vector2*> singles[] = {
      {"tickOffset", &layout.tickOffset},     {"restartButton", &layout.restartButton},
      {"restartPanel", &layout.restartPanel}, {"startOver", &layout.startOver},
      {"keepProgress", &layout.keepProgress}, {"devPanel", &layout.devPanel},
      {"title", &layout.title},               {"playButton", &layout.playButton},
      {"lumo", &layout.lumo}};
  for (auto [name, field] : singles)
    if (j.contains(name)) {
      auto p = ReadPoint(j[name]);
      if (!p) return p.failure().In(Key(name));
      *field = *p;
    }
  return layout;
}

MapLayout MapLayout::Fallback() {
  MapLayout layout;
  for (int i = 0; i < kLocationCount; ++i) {
    float x = 240.0f + 480.0f * static_cast<float>(i % 4);
    float y = i < 4 ? 300.0f : 760.0f;
    layout.icons[i] = {x, y};
    layout.markers[i] = {x, y - 160.0f};
  }
  for (int k = 1; k < kLocationCount; ++k) {
    Vector2 a = layout.icons[k - 1], b = layout.icons[k];
    std::vector<Vector2> dots;
    for (int d = 1; d <= 3; ++d) {
      float t = static_cast<float>(d) / 4.0f;
      dots.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    layout.segments.push_back(std::move(dots));
  }
  return layout;
}

MapLayout MapLayout::Load() {
  auto text = lumo::Resources::LoadText("Data/MapLayout");
  if (!text) {
    lumo::Log::Error("Map layout \"Data/MapLayout\" not found: the map uses a plain grid");
    return Fallback();
  }
  auto layout = Parse(*text);
  if (!layout) {
    lumo::Log::Error("Map layout \"Data/MapLayout\" is damaged (" + layout.error() + "): the map uses a plain grid");
    return Fallback();
  }
  return *layout;
}

// ---------------------------------------------------------------------------------------------------------
// Main menu
// ---------------------------------------------------------------------------------------------------------

void BuildMainMenuScene() {
  MapLayout layout = MapLayout::Load();
  lumo::EventSystem::CreateIfMissing();
  GameObject* controller = GameObject::Create("MainMenuController");
  auto* menu = controller->AddComponent<MainMenuController>();

  GameObject* canvas = MakeCanvas("Canvas");
  FullImage("Background", canvas, "Pictures/Menu/Background")->raycastTarget = false;
  GameObject* stage = MakeStage(canvas);
  Picture("Title", stage, layout.title, {900, 300}, "Pictures/Menu/Title");
  Picture("Lumo", stage, layout.lumo, {420, 520}, "Pictures/Characters/Lumo");
  lumo::Button* play = PictureButton("PlayButton", stage, layout.playButton, {360, 360}, "Pictures/Menu/PlayButton");
  play->gameObject()->AddComponent<PlayButtonPulsation>();
  lumo::Ref<MainMenuController> target(menu);
  play->onClick.AddListener([target] {
    if (target) target->Play();
  });
}

// ---------------------------------------------------------------------------------------------------------
// Map
// ---------------------------------------------------------------------------------------------------------

void BuildGameMenuScene() {
  MapLayout layout = MapLayout::Load();
  lumo::EventSystem::CreateIfMissing();
  GameObject* holder = GameObject::Create("GameMenuController");
  auto* map = holder->AddComponent<GameMenuController>();
  lumo::Ref<GameMenuController> target(map);

  GameObject* canvas = MakeCanvas("Canvas");
  // The painted path must meet the icons on any screen shape: the picture lies on the stage at its own
  // size, and a stretched copy beneath fills the margins of wider or taller screens.
  FullImage("BackgroundFill", canvas, "Pictures/Map/Background")->raycastTarget = false;
  GameObject* stage = MakeStage(canvas);
  FullImage("Background", stage, "Pictures/Map/Background")->raycastTarget = false;

  // The dotted path lies under everything else.
  GameObject* line = GameObject::CreateUI("lineDots", stage);
  line->rectTransform()->SetAnchorMin({0, 0});
  line->rectTransform()->SetAnchorMax({1, 1});
  line->rectTransform()->SetSizeDelta({0, 0});
  auto* dots = line->AddComponent<ListDots>();
  map->lineDots = line;
  for (int k = 1; k < kLocationCount && k <= static_cast<int>(layout.segments.size()); ++k) {
    GameObject* list = GameObject::CreateUI("DotsList" + std::to_string(k), line);
    list->rectTransform()->SetAnchorMin({0, 0});
    list->rectTransform()->SetAnchorMax({1, 1});
    list->rectTransform()->SetSizeDelta({0, 0});
    int n = 0;
    for (Vector2 centre : layout.segments[k - 1]) {
      Image* dot = Picture("Dot" + std::to_string(++n), list, centre, {34, 34}, "Pictures/Map/Dot");
      dot->gameObject()->SetActive(false);
      dots->List(k)->push_back(dot->gameObject());
    }
  }

  // Per location: frame, icon (closed picture, not pressable yet) with its tick, marker.
  lumo::Ref<Image>* ramkas[kLocationCount] = {&map->house1ImageRamka, &map->house2ImageRamka, &map->house3ImageRamka,
                                              &map->sad1ImageRamka,   &map->sad2ImageRamka,   &map->sad3ImageRamka,
                                              &map->dvorImageRamka,   &map->majakImageRamka};
  lumo::Ref<Image>* icons[kLocationCount] = {&map->house1Image, &map->house2Image, &map->house3Image, &map->sad1Image,
                                             &map->sad2Image,   &map->sad3Image,   &map->dvorImage,   &map->majakImage};
  std::shared_ptr<lumo::Sprite>* checks[kLocationCount] = {
      &map->house1ImageCheck, &map->house2ImageCheck, &map->house3ImageCheck, &map->sad1ImageCheck,
      &map->sad2ImageCheck,   &map->sad3ImageCheck,   &map->dvorImageCheck,   &map->majakImageCheck};
  lumo::Ref<GameObject>* markers[kLocationCount] = {&map->house1, &map->house2, &map->house3, &map->sad1,
                                                    &map->sad2,   &map->sad3,   &map->dvor,   &map->majak};
  for (int i = 0; i < kLocationCount; ++i) {
    std::string id(kLocationIcons[i]);
    *ramkas[i] = Picture(id + "ImageRamka", stage, layout.icons[i], {280, 280}, "Pictures/Map/Frame");
  }
  for (int i = 0; i < kLocationCount; ++i) {
    std::string id(kLocationIcons[i]);
    Image* icon = Picture(id + "Image", stage, layout.icons[i], {240, 240}, "Pictures/Map/Icons/" + id + "Closed", true);
    auto* button = icon->gameObject()->AddComponent<lumo::Button>();
    button->transition = lumo::Transition::ColorTint;
    button->SetEnabled(false);  // closed until the map opens the location
    button->onClick.AddListener([target, i] {
      if (target) target->SetLevelWin(i);
    });
    icon->gameObject()->AddComponent<kelo::ButtonClickSound>();
    auto* animator = icon->gameObject()->AddComponent<lumo::Animator>();
    animator->controller = NextPulse();
    animator->SetEnabled(false);  // only the next location pulses
    // The tick sits on the icon's lower-right corner.
    Vector2 tick_centre{120 + layout.tickOffset.x, 120 + layout.tickOffset.y};  // in the icon, from its top left
    GameObject* tick_holder = Place(id + "Tick", icon->gameObject(), {tick_centre.x, kRefHeight - 240 + tick_centre.y}, {110, 110});
    auto* tick = tick_holder->AddComponent<Image>();
    tick->sprite = lumo::Pictures::Load("Pictures/Map/Tick");
    tick->raycastTarget = false;
    tick->SetEnabled(false);
    *icons[i] = icon;
    *checks[i] = lumo::Pictures::Load("Pictures/Map/Icons/" + id);
  }
  for (int i = 0; i < kLocationCount; ++i) {
    std::string id(kLocationIcons[i]);
    Image* marker = Picture(id, stage, layout.markers[i], {90, 120}, "Pictures/Map/Marker");
    marker->gameObject()->SetActive(false);
    *markers[i] = marker->gameObject();
  }

  // Restart: the menu (a dimmed screen that takes every press, with its two answers) lies under the button
  // that opens and closes it.
  GameObject* restart_menu = GameObject::CreateUI("menuRestart", stage);
  restart_menu->rectTransform()->SetAnchorMin({0, 0});
  restart_menu->rectTransform()->SetAnchorMax({1, 1});
  restart_menu->rectTransform()->SetSizeDelta({0, 0});
  Image* dim = FullImage("Dim", restart_menu, "");
  dim->rectTransform()->SetSizeDelta({2 * kRefWidth, 2 * kRefHeight});  // covers wide screens too
  dim->color = {0.1f, 0.08f, 0.2f, 0.55f};
  Picture("RestartPanel", restart_menu, layout.restartPanel, {900, 560}, "Pictures/Map/RestartPanel");
  lumo::Button* start_over = PictureButton("StartOver", restart_menu, layout.startOver, {260, 260}, "Pictures/Map/StartOver");
  start_over->onClick.AddListener([target] {
    if (target) target->SetRestart();
  });
  lumo::Button* keep = PictureButton("KeepProgress", restart_menu, layout.keepProgress, {260, 260}, "Pictures/Map/KeepProgress");
  keep->onClick.AddListener([target] {
    if (target) target->SerPlay();
  });
  restart_menu->SetActive(false);
  map->menuRestart = restart_menu;

  lumo::Button* restart_button = PictureButton("buttonRestart", stage, layout.restartButton, {200, 200}, "Pictures/Map/RestartButton");
  restart_button->onClick.AddListener([target] {
    if (target) target->ShowMenuForRestart();
  });
  restart_button->gameObject()->SetActive(false);
  map->buttonRestart = restart_button->gameObject();

  // Developer panel (key M): raise the level, jump to the last scenes.
  Image* panel = Picture("panelkaLevels", stage, layout.devPanel, {600, 400}, "Pictures/Map/DevPanel", true);
  for (int i = 0; i < kLocationCount; ++i) {
    Vector2 centre{70.0f + 65.0f * static_cast<float>(i), 130.0f};
    GameObject* b = Place("Level" + std::to_string(i + 1), panel->gameObject(), centre, {56, 56});
    b->AddComponent<Image>()->color = {1.0f, 0.824f, 0.247f, 1.0f};
    b->AddComponent<lumo::Button>()->onClick.AddListener([target, i] {
      if (!target) return;
      target->SetLevels(i + 1);
      DataManager::SaveData();
    });
    Label("Label", b, std::to_string(i + 1), 30, kOutline);
  }
  struct Jump {
    const char* name;
    const char* label;
    void (GameMenuController::*action)();
  };
  const Jump jumps[] = {{"GoToLastScene", "Final", &GameMenuController::GoToLastScene},
                        {"GoToLacScene", "Paint", &GameMenuController::GoToLacScene}};
  float x = 170;
  for (const Jump& jump : jumps) {
    const char* name = jump.name;
    auto action = jump.action;
    GameObject* b = Place(name, panel->gameObject(), {x, 270}, {220, 70});
    b->AddComponent<Image>()->color = {0.302f, 0.616f, 0.878f, 1.0f};
    b->AddComponent<lumo::Button>()->onClick.AddListener([target, action = action] {
      if (target) (target.get()->*action)();
    });
    Label("Label", b, jump.label, 26, lumo::Color::white());
    x += 260;
  }
  panel->gameObject()->SetActive(false);
  map->panelkaLevels = panel->gameObject();
}

// ---------------------------------------------------------------------------------------------------------
// Placeholder level
// ---------------------------------------------------------------------------------------------------------

void BuildSampleScene() {
  lumo::EventSystem::CreateIfMissing();
  GameObject* holder = GameObject::Create("SamplePlaceholder");
  auto* sample = holder->AddComponent<SamplePlaceholder>();
  lumo::Ref<SamplePlaceholder> target(sample);

  int index = DataManager::LevelTemp();
  GameObject* canvas = MakeCanvas("Canvas");
  // The whole screen is the back control: a child taps anywhere to return.
  Image* background = FullImage("TapArea", canvas, "Pictures/Menu/Background");
  background->gameObject()->AddComponent<lumo::Button>()->onClick.AddListener([target] {
    if (target) target->Back();
  });
  GameObject* stage = MakeStage(canvas);
  // A festive card in the middle carries the location's picture in its map frame and its name, so the
  // child sees at once where the map has brought them. None of it takes presses: a tap falls through.
  Picture("Card", stage, {960, 560}, {1080, 680}, "Pictures/Map/RestartPanel");
  if (IsLocationIndex(index)) {
    Picture("LocationFrame", stage, {960, 545}, {390, 390}, "Pictures/Map/Frame");
    Picture("LocationIcon", stage, {960, 545}, {334, 334}, "Pictures/Map/Icons/" + std::string(kLocationIcons[index]));
  }
  GameObject* title = Place("LocationName", stage, {960, 808}, {860, 110});
  lumo::Text* name = Label("Text", title, IsLocationIndex(index) ? LocationTitle(index) : "Lumo", 88, kOutline);
  // Some languages name a location in twenty letters and more: those shrink to one line on the card.
  name->resizeTextForBestFit = true;
  name->resizeTextMinSize = 48;
  name->resizeTextMaxSize = 88;
  // Bottom left, clear of the sun in the sky; big enough for a small finger.
  lumo::Button* back = PictureButton("BackButton", stage, {150, 940}, {180, 180}, "Pictures/UI/BackButton");
  back->onClick.AddListener([target] {
    if (target) target->Back();
  });
}

// ---------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------

namespace {

// What the map shows, for the test driver: the level, and per icon its picture, tick, pressability and pulse.
lumo::Json MapState(const lumo::Json&) {
  auto* map = lumo::FindFirstObjectByType<GameMenuController>();
  if (!map) throw std::runtime_error("the map is not open");
  lumo::Json icons = lumo::Json::array();
  for (int i = 0; i < kLocationCount; ++i) {
    Image* icon = map->IconImage(i);
    if (!icon) continue;
    auto* tick = icon->transform()->childCount() > 0
                     ? icon->transform()->GetChild(0)->gameObject()->GetComponent<Image>()
                     : nullptr;
    auto* button = icon->GetComponent<lumo::Button>();
    auto* animator = icon->GetComponent<lumo::Animator>();
    icons.push_back({{"name", icon->gameObject()->name()},
                     {"sprite", icon->sprite ? icon->sprite->name : std::string()},
                     {"colour", icon->sprite && icon->sprite == map->IconCheck(i)},
                     {"tick", tick && tick->enabled()},
                     {"pressable", button && button->enabled()},
                     {"pulsing", animator && animator->enabled()}});
  }
  lumo::Json markers = lumo::Json::array();
  for (int i = 0; i < kLocationCount; ++i)
    if (GameObject* m = map->Marker(i); m && m->activeSelf()) markers.push_back(m->name());
  lumo::Json lists = lumo::Json::array();
  if (map->lineDots)
    if (auto* dots = map->lineDots->GetComponent<ListDots>())
      for (int k = 1; k < kLocationCount; ++k) {
        auto* list = dots->List(k);
        bool all = !list->empty();
        for (auto& d : *list) all = all && d && d->activeSelf();
        if (all) lists.push_back(k);
      }
  return {{"level", DataManager::Level()},
          {"level_temp", DataManager::LevelTemp()},
          {"win", DataManager::Win()},
          {"restart", DataManager::Restart()},
          {"icons", icons},
          {"markers", markers},
          {"dot_lists", lists},
          {"restart_button", map->buttonRestart && map->buttonRestart->activeSelf()},
          {"restart_menu", map->menuRestart && map->menuRestart->activeSelf()}};
}

}  // namespace

void RegisterProgressScenes(lumo::Engine& engine, BootHandOver hand_over) {
  engine.AddScene("MainMenu", BuildMainMenuScene);
  engine.AddScene("Sample", BuildSampleScene);
  engine.AddScene("GameMenu", BuildGameMenuScene);
  lumo::DriverProbes::SetCommand("map", MapState);
  if (hand_over == BootHandOver::Yes)
    engine.AddStartup(lumo::StartupPhase::AfterSceneLoad, "first scene", [] {
      progress_services::ResetForTests();  // a new run: no switch of an earlier engine is pending
      progress_services::SwitchToScene("MainMenu");
    });
}

}  // namespace game
