/*
 * Writes position records as a JSON list and reads them back. Coordinates stay text in both
 * directions, so no number is parsed or rounded here.
 */
#include "game/progress/map_points.h"

namespace game {

namespace {

lumo::Json DecorationJson(const Decoration& d) { return {{"x", d.x}, {"y", d.y}, {"z", d.z}}; }

// Fields are written as they are read, so `out` may be partly filled when this returns false;
// PointsFromJson then drops the record.
bool ReadDecoration(const lumo::Json& j, Decoration& out) {
  if (!j.is_object()) return false;
  for (auto [name, field] : {std::pair{"x", &out.x}, std::pair{"y", &out.y}, std::pair{"z", &out.z}}) {
    if (!j.contains(name) || !j[name].is_string()) return false;
    *field = j[name].get<std::string>();
  }
  return true;
}

}  // namespace

lumo::Json PointsToJson(const std::vector<PointStructItem>& items) {
  lumo::Json list = lumo::Json::array();
  for (const PointStructItem& item : items)
    list.push_back({{"PointsElements", DecorationJson(item.PointsElements)}, {"Points", DecorationJson(item.Points)}});
  return list;
}

// Callers must tell no value, meaning malformed text, from an empty vector, which is what "[]"
// gives.
std::optional<std::vector<PointStructItem>> PointsFromJson(std::string_view text) {
  auto json = lumo::ParseJson(text);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<PointStructItem> items;
  for (const lumo::Json& entry : *json) {
    PointStructItem item;
    if (!entry.is_object() || !entry.contains("PointsElements") || !entry.contains("Points") ||
        !ReadDecoration(entry["PointsElements"], item.PointsElements) || !ReadDecoration(entry["Points"], item.Points))
      return std::nullopt;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace game
