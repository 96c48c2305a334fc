// The records of the map's position recorder (the "Points" resource) and their JSON form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace game {

// Three coordinates as text (the invariant float text form).
struct Decoration {
  std::string x;
  std::string y;
  std::string z;
};

// One recorded icon: its position; `Points` stays empty (the recorder fills only PointsElements).
struct PointStructItem {
  Decoration PointsElements;
  Decoration Points;
};

// JSON form of a list of records: [{"PointsElements":{"x":..,"y":..,"z":..},"Points":{...}}, ...].
lumo::Json PointsToJson(const std::vector<PointStructItem>& items);
// The records of that JSON form; none when the text is not that form (a member missing or not text).
std::optional<std::vector<PointStructItem>> PointsFromJson(std::string_view text);

}  // namespace game
