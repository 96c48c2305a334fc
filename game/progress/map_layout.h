// Where the pictures of the map and the main menu stand, read from the "Data/MapLayout" resource.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/progress/locations.h"
#include "platform/engine.h"
#include "platform/result.h"

namespace game {

// Centres of the pictures in 1920 x 1080 reference pixels, origin top left.
struct MapLayout {
  // The places of one location: its icon (with the frame) and its marker.
  struct LocationPlaces {
    lumo::Vector2 icon;
    lumo::Vector2 marker;
  };

  std::array<LocationPlaces, kLocationCount> locations{};  // map order
  std::vector<std::vector<lumo::Vector2>> segments;        // seven lists of dot centres
  // The path drawn on 4:3 and 16:10 screens; empty: the 16:9 dots. A damaged variant is left empty and
  // named in damagedVariants.
  std::vector<std::vector<lumo::Vector2>> segments43;
  std::vector<std::vector<lumo::Vector2>> segments1610;
  std::vector<std::string> damagedVariants;
  lumo::Vector2 tickOffset{78, 78};
  lumo::Vector2 restartButton{1750, 170};
  lumo::Vector2 restartPanel{960, 540};
  lumo::Vector2 startOver{770, 570};
  lumo::Vector2 keepProgress{1150, 570};
  lumo::Vector2 devPanel{960, 540};
  lumo::Vector2 title{960, 250};
  lumo::Vector2 playButton{960, 640};
  lumo::Vector2 lumo{470, 760};

  // The layout of the resource; when it is missing or damaged the error is logged and the pictures are set
  // out on a plain grid, so the map still works.
  static MapLayout Load();
  // Parses the JSON text; a failure naming the key that is wrong when it is not a complete layout.
  static lumo::Result<MapLayout> Parse(std::string_view text);
  // The grid used when no layout can be read.
  static MapLayout Fallback();
};

}  // namespace game
