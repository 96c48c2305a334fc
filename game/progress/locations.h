// The eight locations in map order, one row each: what the map, the level and the text tables know of a
// location by its index. Every per-location rule walks this table; nothing else lists the locations.
//
// Sections
//   1. The table - LocationFacts and kLocations.
//   2. Names     - the text key and the child-facing name of a location.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/input.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. The table
// ---------------------------------------------------------------------------------------------------------

// Number of locations on the map.
inline constexpr int kLocationCount = 8;
// True for an index of a location (0..7).
constexpr bool IsLocationIndex(int index) { return index >= 0 && index < kLocationCount; }

// One location.
struct LocationFacts {
  // Map id: the marker object is named after it, the icon "<id>Image", its frame "<id>ImageRamka", its tick
  // "<id>Tick"; the pictures are "Pictures/Map/Icons/<id>" and "<id>Closed".
  std::string_view icon;
  // Text-table key of the location's name.
  std::string_view textKey;
  // The English name, shown while no text table has the key.
  std::string_view english;
  // Map group: houses 0, gardens 1, the yard 2, the lighthouse 3. A group's markers stay up until each of
  // its locations is done.
  int group;
  // The developer key that raises the level to this index.
  lumo::KeyCode developerKey;
};

// Index 0 kid room, 1 kitchen, 2 Tato's work room, 3 tool house, 4 garden, 5 town, 6 yard, 7 lighthouse.
inline constexpr std::array<LocationFacts, kLocationCount> kLocations = {{
    {"house1", "loc_kid_room", "Kid room", 0, lumo::KeyCode::Alpha1},
    {"house2", "loc_kitchen", "Kitchen", 0, lumo::KeyCode::Alpha2},
    {"house3", "loc_work_room", "Tato's work room", 0, lumo::KeyCode::Alpha3},
    {"sad1", "loc_tool_house", "Tool house", 1, lumo::KeyCode::Alpha4},
    {"sad2", "loc_garden", "Garden", 1, lumo::KeyCode::Alpha5},
    {"sad3", "loc_town", "Town", 1, lumo::KeyCode::Alpha6},
    {"dvor", "loc_yard", "Yard", 2, lumo::KeyCode::Alpha7},
    {"majak", "loc_lighthouse", "Lighthouse", 3, lumo::KeyCode::Alpha8},
}};

// ---------------------------------------------------------------------------------------------------------
// 2. Names
// ---------------------------------------------------------------------------------------------------------

// The text-table key of location `index`'s name ("loc_kid_room", ...; "" outside 0..7).
std::string_view LocationTextKey(int index);
// The child-facing name of location `index` in the current language ("" outside 0..7).
std::string LocationTitle(int index);

}  // namespace game
