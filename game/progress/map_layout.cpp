/*
 * Turns the layout's JSON text into picture centres for the menu and map scenes. Load fetches the
 * resource and hands its text to Parse; a missing resource or a failed parse is logged and
 * answered with the grid from Fallback. Parse leans on the small readers above it: each returns a
 * failure without context, and the caller wraps it with In, so the message names the key and the
 * entry at fault. Icons, markers and the main path are required, while a damaged path variant is
 * only noted by name for Load to report.
 */
#include "game/progress/map_layout.h"

#include <string>
#include <utility>

#include "platform/app.h"
#include "platform/json.h"
#include "platform/resources.h"

namespace game {
namespace {

using lumo::Vector2;

// Takes either form of a point. Other members of an object are ignored, so ReadPlaces can pass a
// whole entry with its id, but an array must hold exactly two numbers. The range is not checked: a
// point off the stage is accepted.
lumo::Result<Vector2> ReadPoint(const lumo::Json& j) {
  if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() && j["y"].is_number())
    return Vector2{j["x"].get<float>(), j["y"].get<float>()};
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number())
    return Vector2{j[0].get<float>(), j[1].get<float>()};
  return lumo::Fail("not a point ({\"x\": X, \"y\": Y} or [X, Y])");
}

std::string Entry(std::size_t n) { return "entry " + std::to_string(n); }
std::string Key(std::string_view name) { return "key '" + std::string(name) + "'"; }

// Reads a list of {"id", "x", "y"} into the `place` of each location by its map id; all eight must be there.
lumo::Result<void> ReadPlaces(const lumo::Json& j, std::array<MapLayout::LocationPlaces, kLocationCount>& out,
                              Vector2 MapLayout::LocationPlaces::*place) {
  if (!j.is_array()) return lumo::Fail("not a list");
  std::array<bool, kLocationCount> seen{};
  for (std::size_t n = 0; n < j.size(); ++n) {
    const lumo::Json& e = j[n];
    if (!e.is_object() || !e.contains("id") || !e["id"].is_string())
      return lumo::Fail(Entry(n) + " has no text \"id\"");
    auto p = ReadPoint(e);
    if (!p) return p.failure().In(Entry(n));
    std::string id = e["id"].get<std::string>();
    // An id that matches no location is passed over without a failure, and a repeated id
    // overwrites the earlier place, so the last entry wins.
    for (int i = 0; i < kLocationCount; ++i)
      if (kLocations[i].icon == id) {
        out[i].*place = *p;
        seen[i] = true;
      }
  }
  // Completeness is tracked in `seen` because the places themselves cannot tell: {0, 0} is both
  // the default and a valid point.
  for (int i = 0; i < kLocationCount; ++i)
    if (!seen[i]) return lumo::Fail("no entry for \"" + std::string(kLocations[i].icon) + "\"");
  return {};
}

// Seven lists of dot centres.
lumo::Result<std::vector<std::vector<Vector2>>> ReadSegments(const lumo::Json& j) {
  // The count must be exact, since list k is found by its position. A single segment may be empty;
  // it then simply has no dots.
  if (!j.is_array() || j.size() != kLocationCount - 1)
    return lumo::Fail("not a list of " + std::to_string(kLocationCount - 1) + " lists");
  std::vector<std::vector<Vector2>> out;
  for (std::size_t n = 0; n < j.size(); ++n) {
    const lumo::Json& segment = j[n];
    if (!segment.is_array()) return lumo::Fail(Entry(n) + " is not a list");
    std::vector<Vector2> dots;
    for (std::size_t d = 0; d < segment.size(); ++d) {
      auto p = ReadPoint(segment[d]);
      if (!p) return p.failure().In(Entry(n) + ", dot " + std::to_string(d));
      dots.push_back(*p);
    }
    out.push_back(std::move(dots));
  }
  return out;
}

}  // namespace

lumo::Result<MapLayout> MapLayout::Parse(std::string_view text) {
  LUMO_TRY(lumo::Json j, lumo::ParseJson(text));
  if (!j.is_object()) return lumo::Fail("not a JSON object");
  MapLayout layout;
  // Pointers to members let one reader fill both halves of the same rows: the first pass writes
  // every icon, the second every marker, and each pass demands all the locations.
  const std::pair<const char*, Vector2 LocationPlaces::*> places[] = {{"icons", &LocationPlaces::icon},
                                                                      {"markers", &LocationPlaces::marker}};
  for (auto [name, place] : places) {
    if (!j.contains(name)) return lumo::Fail(Key(name) + " is missing");
    if (auto read = ReadPlaces(j[name], layout.locations, place); !read) return read.failure().In(Key(name));
  }
  if (!j.contains("segments")) return lumo::Fail(Key("segments") + " is missing");
  auto segments = ReadSegments(j["segments"]);
  if (!segments) return segments.failure().In(Key("segments"));
  layout.segments = std::move(*segments);
  // The other screen shapes' paths are optional; a damaged one falls back to the 16:9 dots (logged once).
  for (auto [name, field] :
       {std::pair{"segments43", &layout.segments43}, std::pair{"segments1610", &layout.segments1610}}) {
    if (!j.contains(name)) continue;
    auto variant = ReadSegments(j[name]);
    // The field is assigned only on success, so a damaged variant stays empty and the map scene
    // takes `segments` in its place. Seven empty lists do count as a valid variant, and that path
    // is drawn without dots.
    if (variant)
      *field = std::move(*variant);
    else
      layout.damagedVariants.emplace_back(name);
  }
  // The single places are optional: the defaults of the struct stand in for a missing one.
  std::pair<const char*, Vector2*> singles[] = {{"tickOffset", &layout.tickOffset},
                                                {"restartButton", &layout.restartButton},
                                                {"restartPanel", &layout.restartPanel},
                                                {"startOver", &layout.startOver},
                                                {"keepProgress", &layout.keepProgress},
                                                {"devPanel", &layout.devPanel},
                                                {"title", &layout.title},
                                                {"playButton", &layout.playButton},
                                                {"lumo", &layout.lumo}};
  // Unlike a path variant, a single place that is present but malformed fails the whole layout;
  // only an absent one keeps its default.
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
    // Four columns 480 apart and two rows: index 5 has column 1, so x = 240 + 480 = 720 and y =
    // 760. The marker stands 160 above its icon, which is a smaller y because the origin is at the
    // top.
    float x = 240.0f + 480.0f * static_cast<float>(i % 4);
    float y = i < 4 ? 300.0f : 760.0f;
    layout.locations[i] = {{x, y}, {x, y - 160.0f}};
  }
  for (int k = 1; k < kLocationCount; ++k) {
    Vector2 a = layout.locations[k - 1].icon, b = layout.locations[k].icon;
    std::vector<Vector2> dots;
    // Three dots at a quarter, half and three quarters of the way, leaving out the ends where the
    // icons stand. List 1 runs from (240, 300) to (720, 300), giving x = 360, 480 and 600.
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
  // A damaged variant costs only that variant: its screens get the 16:9 path. Said once per run.
  static bool told = false;
  // The menu and the map each call Load, so the static flag keeps the second scene from repeating
  // the warnings. The errors above have no such flag and are logged on each call.
  if (!layout->damagedVariants.empty() && !told) {
    told = true;
    for (const std::string& name : layout->damagedVariants)
      lumo::Log::Warning("Map layout \"Data/MapLayout\": \"" + name + "\" is damaged: those screens use the 16:9 path");
  }
  return *layout;
}

}  // namespace game
