#include "game/progress/map_layout.h"

#include <string>
#include <utility>

#include "platform/app.h"
#include "platform/json.h"
#include "platform/resources.h"

namespace game {
namespace {

using lumo::Vector2;

std::optional<Vector2> ReadPoint(const lumo::Json& j) {
  if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() && j["y"].is_number())
    return Vector2{j["x"].get<float>(), j["y"].get<float>()};
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
    return Vector2{j[0].get<float>(), j[1].get<float>()};
  return std::nullopt;
}

// Reads a list of {"id", "x", "y"} into the `place` of each location by its map id; false unless all eight
// are there.
bool ReadPlaces(const lumo::Json& j, std::array<MapLayout::LocationPlaces, kLocationCount>& out,
                Vector2 MapLayout::LocationPlaces::*place) {
  if (!j.is_array()) return false;
  std::array<bool, kLocationCount> seen{};
  for (const lumo::Json& e : j) {
    if (!e.is_object() || !e.contains("id") || !e["id"].is_string()) return false;
    auto p = ReadPoint(e);
    if (!p) return false;
    std::string id = e["id"].get<std::string>();
    for (int i = 0; i < kLocationCount; ++i)
      if (kLocations[i].icon == id) {
        out[i].*place = *p;
        seen[i] = true;
      }
  }
  for (bool s : seen)
    if (!s) return false;
  return true;
}

// Seven lists of dot centres, or nothing.
std::optional<std::vector<std::vector<Vector2>>> ReadSegments(const lumo::Json& j) {
  if (!j.is_array() || j.size() != kLocationCount - 1) return std::nullopt;
  std::vector<std::vector<Vector2>> out;
  for (const lumo::Json& segment : j) {
    if (!segment.is_array()) return std::nullopt;
    std::vector<Vector2> dots;
    for (const lumo::Json& dot : segment) {
      auto p = ReadPoint(dot);
      if (!p) return std::nullopt;
      dots.push_back(*p);
    }
    out.push_back(std::move(dots));
  }
  return out;
}

}  // namespace

std::optional<MapLayout> MapLayout::Parse(std::string_view text) {
  auto json = lumo::ParseJson(text);
  if (!json || !json->is_object()) return std::nullopt;
  const lumo::Json& j = *json;
  MapLayout layout;
  if (!j.contains("icons") || !ReadPlaces(j["icons"], layout.locations, &LocationPlaces::icon)) return std::nullopt;
  if (!j.contains("markers") || !ReadPlaces(j["markers"], layout.locations, &LocationPlaces::marker))
    return std::nullopt;
  if (!j.contains("segments")) return std::nullopt;
  auto segments = ReadSegments(j["segments"]);
  if (!segments) return std::nullopt;
  layout.segments = std::move(*segments);
  for (auto [name, field] : {std::pair{"segments43", &layout.segments43}, std::pair{"segments1610", &layout.segments1610}}) {
    if (!j.contains(name)) continue;
    auto variant = ReadSegments(j[name]);
    if (variant)
      *field = std::move(*variant);
    else
      layout.damagedVariants.emplace_back(name);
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
      if (!p) return std::nullopt;
      *field = *p;
    }
  return layout;
}

MapLayout MapLayout::Fallback() {
  MapLayout layout;
  for (int i = 0; i < kLocationCount; ++i) {
    float x = 240.0f + 480.0f * static_cast<float>(i % 4);
    float y = i < 4 ? 300.0f : 760.0f;
    layout.locations[i] = {{x, y}, {x, y - 160.0f}};
  }
  for (int k = 1; k < kLocationCount; ++k) {
    Vector2 a = layout.locations[k - 1].icon, b = layout.locations[k].icon;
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
    lumo::Log::Error("Map layout \"Data/MapLayout\" is damaged: the map uses a plain grid");
    return Fallback();
  }
  // A damaged variant costs only that variant: its screens get the 16:9 path. Said once per run.
  static bool told = false;
  if (!layout->damagedVariants.empty() && !told) {
    told = true;
    for (const std::string& name : layout->damagedVariants)
      lumo::Log::Warning("Map layout \"Data/MapLayout\": \"" + name + "\" is damaged: those screens use the 16:9 path");
  }
  return *layout;
}

}  // namespace game
