// The map scene ("GameMenu"): the background, the dotted path, a frame, icon and marker per location, the
// restart button with its menu, and the developer panel. The controller gets a LocationView row per
// location; everything else is named after the controller field that points at it.
#include <memory>
#include <string>

#include "framework/audio/button_click_sound.h"
#include "framework/interface/ui_kit.h"
#include "game/progress/data_manager.h"
#include "game/progress/game_menu_controller.h"
#include "game/progress/list_dots.h"
#include "game/progress/map_layout.h"
#include "game/progress/palette.h"
#include "game/progress/progress_scenes.h"
#include "game/progress/screen_fit.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace game {
namespace {

using lumo::GameObject;
using lumo::Image;
using lumo::Vector2;

// Sizes in reference pixels.
constexpr Vector2 kFrameSize{280, 280};
constexpr Vector2 kIconSize{240, 240};
constexpr Vector2 kTickSize{110, 110};
constexpr Vector2 kMarkerSize{90, 120};
constexpr Vector2 kDotSize{34, 34};

// The gentle pulse of the next location's icon: swell a little, settle, again.
std::shared_ptr<const lumo::AnimatorController> NextPulse() {
  static std::shared_ptr<const lumo::AnimatorController> controller = [] {
    auto c = std::make_shared<lumo::AnimatorController>();
    c->name = "NextLocationPulse";
    c->clips = {
        {.name = "Grow", .length = 0.7, .loop = false, .tracks = {{lumo::AnimatedProperty::UniformScale, 1.0f, 1.1f}}},
        {.name = "Settle",
         .length = 0.7,
         .loop = false,
         .tracks = {{lumo::AnimatedProperty::UniformScale, 1.1f, 1.0f}}}};
    c->states = {{"Grow", "", 1.0f}, {"Settle", "", 1.0f}};
    c->transitions = {{.from = "Grow",
                       .to = "Settle",
                       .conditions = {},
                       .hasExitTime = true,
                       .exitTime = 1.0f,
                       .canTransitionToSelf = false},
                      {.from = "Settle",
                       .to = "Grow",
                       .conditions = {},
                       .hasExitTime = true,
                       .exitTime = 1.0f,
                       .canTransitionToSelf = false}};
    return c;
  }();
  return controller;
}

// One variant of the dotted path: list k under "DotsList<k>", its dots hidden until ListDots shows them.
GameObject* BuildPathVariant(const std::string& name, GameObject* stage,
                             const std::vector<std::vector<Vector2>>& segments) {
  GameObject* line = kelo::Layer(name, stage);
  auto* dots = line->AddComponent<ListDots>();
  for (int k = 1; k <= ListDots::kListCount && k <= static_cast<int>(segments.size()); ++k) {
    GameObject* list = kelo::Layer("DotsList" + std::to_string(k), line);
    int n = 0;
    for (Vector2 centre : segments[k - 1]) {
      Image* dot = kelo::Picture("Dot" + std::to_string(++n), list, centre, kDotSize, "Pictures/Map/Dot");
      dot->gameObject()->SetActive(false);
      dots->List(k)->push_back(dot->gameObject());
    }
  }
  return line;
}

// The path for 4:3, 16:9 and 16:10 screens; ConfigureObjects on the controller's object shows the one for
// the screen, 16:9 until it has looked.
void BuildPath(GameMenuController* map, GameObject* stage, const MapLayout& layout) {
  auto* configure = map->gameObject()->AddComponent<ConfigureObjects>();
  GameObject* dots43 =
      BuildPathVariant("lineDots43", stage, layout.segments43.empty() ? layout.segments : layout.segments43);
  GameObject* dots169 = BuildPathVariant("lineDots169", stage, layout.segments);
  GameObject* dots1610 =
      BuildPathVariant("lineDots1610", stage, layout.segments1610.empty() ? layout.segments : layout.segments1610);
  dots43->SetActive(false);
  dots1610->SetActive(false);
  configure->lineDots43 = dots43;
  configure->lineDots169 = dots169;
  configure->lineDots1610 = dots1610;
  map->lineDots = dots169;
}

// A location's icon: its closed picture, not pressable yet, with the press action, the click, the pulse
// (off until it is the next location) and the hidden tick on its lower-right corner.
Image* BuildIcon(const lumo::Ref<GameMenuController>& target, GameObject* stage, int index, Vector2 centre,
                 Vector2 tick_offset) {
  std::string id(kLocations[index].icon);
  Image* icon =
      kelo::Picture(id + "Image", stage, centre, kIconSize, "Pictures/Map/Icons/" + id + "Closed", kelo::Presses::Take);
  auto* button = icon->gameObject()->AddComponent<lumo::Button>();
  button->transition = lumo::Transition::ColorTint;
  button->SetEnabled(false);  // closed until the map opens the location
  button->onClick.AddListener([target, index] {
    if (target) target->SetLevelWin(index);
  });
  icon->gameObject()->AddComponent<kelo::ButtonClickSound>();
  auto* animator = icon->gameObject()->AddComponent<lumo::Animator>();
  animator->controller = NextPulse();
  animator->SetEnabled(false);  // only the next location pulses
  Vector2 tick_centre{kIconSize.x / 2 + tick_offset.x, kIconSize.y / 2 + tick_offset.y};
  auto* tick = kelo::Place(id + "Tick", icon->gameObject(), tick_centre, kTickSize)->AddComponent<Image>();
  tick->sprite = lumo::Pictures::Load("Pictures/Map/Tick");
  tick->raycastTarget = false;
  tick->SetEnabled(false);
  return icon;
}

// Restart: the menu (a dimmed screen that takes every press, with its two answers) lies under the button
// that opens and closes it.
void BuildRestart(GameMenuController* map, const lumo::Ref<GameMenuController>& target, GameObject* stage,
                  GameObject* safe, const MapLayout& layout) {
  GameObject* restart_menu = kelo::Layer("menuRestart", stage);
  Image* dim = kelo::FullImage("Dim", restart_menu, "");
  dim->rectTransform()->SetSizeDelta({2 * kelo::kReferenceWidth, 2 * kelo::kReferenceHeight});  // wide screens too
  dim->color = {0.1f, 0.08f, 0.2f, 0.55f};
  kelo::Picture("RestartPanel", restart_menu, layout.restartPanel, {900, 560}, "Pictures/Map/RestartPanel");
  lumo::Button* start_over =
      kelo::PictureButton("StartOver", restart_menu, layout.startOver, {260, 260}, "Pictures/Map/StartOver");
  start_over->gameObject()->AddComponent<kelo::ButtonClickSound>();
  start_over->onClick.AddListener([target] {
    if (target) target->SetRestart();
  });
  lumo::Button* keep =
      kelo::PictureButton("KeepProgress", restart_menu, layout.keepProgress, {260, 260}, "Pictures/Map/KeepProgress");
  keep->gameObject()->AddComponent<kelo::ButtonClickSound>();
  keep->onClick.AddListener([target] {
    if (target) target->SerPlay();
  });
  restart_menu->SetActive(false);
  map->menuRestart = restart_menu;

  lumo::Button* restart_button =
      kelo::PictureButton("buttonRestart", safe, {0, 0}, {200, 200}, "Pictures/Map/RestartButton");
  // As far from the top-right corner of the safe area as its place is from the stage's.
  kelo::Pin(restart_button->gameObject(), {1, 0},
            {layout.restartButton.x - kelo::kReferenceWidth, layout.restartButton.y});
  restart_button->gameObject()->AddComponent<kelo::ButtonClickSound>();
  restart_button->onClick.AddListener([target] {
    if (target) target->ShowMenuForRestart();
  });
  restart_button->gameObject()->SetActive(false);
  map->buttonRestart = restart_button->gameObject();
}

// Developer panel (key M): raise the level, jump to the last scenes.
void BuildDeveloperPanel(GameMenuController* map, const lumo::Ref<GameMenuController>& target, GameObject* safe,
                         const MapLayout& layout) {
  Image* panel = kelo::Picture("panelkaLevels", safe, {0, 0}, {600, 400}, "Pictures/Map/DevPanel", kelo::Presses::Take);
  // Its place relative to the middle of the stage, kept from the middle of the safe area.
  kelo::Pin(panel->gameObject(), {0.5f, 0.5f},
            {layout.devPanel.x - kelo::kReferenceWidth / 2, layout.devPanel.y - kelo::kReferenceHeight / 2});
  for (int i = 0; i < kLocationCount; ++i) {
    Vector2 centre{70.0f + 65.0f * static_cast<float>(i), 130.0f};
    GameObject* b = kelo::Place("Level" + std::to_string(i + 1), panel->gameObject(), centre, {56, 56});
    b->AddComponent<Image>()->color = kAccentYellow;
    b->AddComponent<lumo::Button>()->onClick.AddListener([target, i] {
      if (!target) return;
      target->SetLevels(i + 1);
      DataManager::SaveData();
    });
    kelo::Label("Label", b, std::to_string(i + 1), 30, kOutline);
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
    auto action = jump.action;
    GameObject* b = kelo::Place(jump.name, panel->gameObject(), {x, 270}, {220, 70});
    b->AddComponent<Image>()->color = kAccentBlue;
    b->AddComponent<lumo::Button>()->onClick.AddListener([target, action] {
      if (target) (target.get()->*action)();
    });
    kelo::Label("Label", b, jump.label, 26, lumo::Color::white());
    x += 260;
  }
  panel->gameObject()->SetActive(false);
  map->panelkaLevels = panel->gameObject();
}

}  // namespace

void BuildGameMenuScene() {
  MapLayout layout = MapLayout::Load();
  lumo::EventSystem::CreateIfMissing();
  GameObject* holder = GameObject::Create("GameMenuController");
  auto* map = holder->AddComponent<GameMenuController>();
  lumo::Ref<GameMenuController> target(map);

  GameObject* canvas = kelo::MakeCanvas("Canvas");
  // The painted path must meet the icons on any screen shape: the picture lies on the stage at the stage's
  // scale, painted on past its sides; beyond the painting the meadow goes on as plain colour.
  kelo::Backdrop("Backdrop", canvas, kMapMeadow);
  GameObject* stage = kelo::MakeStage(canvas);
  kelo::StageBackground("Background", stage, "Pictures/Map/Background");

  // The dotted path lies under everything else.
  BuildPath(map, stage, layout);

  // Per location: the frames, then the icons over them, then the markers over both.
  for (int i = 0; i < kLocationCount; ++i)
    map->locations[i].frame = kelo::Picture(std::string(kLocations[i].icon) + "ImageRamka", stage,
                                            layout.locations[i].icon, kFrameSize, "Pictures/Map/Frame");
  for (int i = 0; i < kLocationCount; ++i) {
    map->locations[i].icon = BuildIcon(target, stage, i, layout.locations[i].icon, layout.tickOffset);
    map->locations[i].colour = lumo::Pictures::Load("Pictures/Map/Icons/" + std::string(kLocations[i].icon));
  }
  for (int i = 0; i < kLocationCount; ++i) {
    Image* marker = kelo::Picture(std::string(kLocations[i].icon), stage, layout.locations[i].marker, kMarkerSize,
                                  "Pictures/Map/Marker");
    marker->gameObject()->SetActive(false);
    map->locations[i].marker = marker->gameObject();
  }

  // The edge controls keep clear of a notch: they sit on the safe area, at their places from its edges.
  GameObject* safe = kelo::MakeSafeArea(canvas);
  BuildRestart(map, target, stage, safe, layout);
  BuildDeveloperPanel(map, target, safe, layout);
}

}  // namespace game
