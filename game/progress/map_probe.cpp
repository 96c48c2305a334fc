/*
 * Reports the open map as one JSON object, read from the live scene objects and the progress
 * values. MapState finds the controller, walks the locations for their icons and markers, then
 * asks the ListDots of the current path which lists are fully lit.
 */
#include "game/progress/map_probe.h"

#include <stdexcept>
#include <string>

#include "game/progress/data_manager.h"
#include "game/progress/game_menu_controller.h"
#include "game/progress/list_dots.h"
#include "platform/ui.h"

namespace game {

lumo::Json MapState(const lumo::Json&) {
  auto* map = lumo::FindFirstObjectByType<GameMenuController>();
  if (!map) throw std::runtime_error("the map is not open");
  lumo::Json icons = lumo::Json::array();
  lumo::Json markers = lumo::Json::array();
  for (int i = 0; i < kLocationCount; ++i) {
    // Taken before the icon check, so a marker is reported even where the location has no icon.
    if (lumo::GameObject* m = map->Marker(i); m && m->activeSelf()) markers.push_back(m->name());
    lumo::Image* icon = map->IconImage(i);
    if (!icon) continue;
    // The tick is found by position, as the icon's first child; another child placed before it
    // would be read instead.
    auto* tick = icon->transform()->childCount() > 0
                     ? icon->transform()->GetChild(0)->gameObject()->GetComponent<lumo::Image>()
                     : nullptr;
    auto* button = icon->GetComponent<lumo::Button>();
    auto* animator = icon->GetComponent<lumo::Animator>();
    // The null check on the sprite keeps a missing picture from equalling a missing coloured one
    // and counting as coloured.
    icons.push_back({{"name", icon->gameObject()->name()},
                     {"sprite", icon->sprite ? icon->sprite->name : std::string()},
                     {"colour", icon->sprite && icon->sprite == map->IconCheck(i)},
                     {"tick", tick && tick->enabled()},
                     {"pressable", button && button->enabled()},
                     {"pulsing", animator && animator->enabled()}});
  }
  lumo::Json lists = lumo::Json::array();
  if (map->lineDots)
    if (auto* dots = map->lineDots->GetComponent<ListDots>())
      for (int k = 1; k <= ListDots::kListCount; ++k) {
        auto* list = dots->List(k);
        // Starting from "not empty" keeps a list without dots from counting as shown; one hidden
        // or destroyed dot also leaves its list out.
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

}  // namespace game
