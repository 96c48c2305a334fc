/*
 * Lights the dots of the path already travelled, pulses the play button and converts position
 * records to and from JSON; the three parts share no state. The path part turns the stored level
 * into a number of lists and switches on their dots. The pulse is a sequence built when the button
 * wakes and killed when it is destroyed.
 */
#include "game/progress/map_parts.h"

#include "game/progress/data_manager.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// ListDots
// ---------------------------------------------------------------------------------------------------------

std::vector<lumo::Ref<lumo::GameObject>>* ListDots::List(int k) {
  switch (k) {
    case 1: return &DotsList1;
    case 2: return &DotsList2;
    case 3: return &DotsList3;
    case 4: return &DotsList4;
    case 5: return &DotsList5;
    case 6: return &DotsList6;
    case 7: return &DotsList7;
    default: return nullptr;
  }
}

int ListDots::VisibleLists(int level) {
  // A damaged store may hold any number; only 2..8 show a path.
  if (level < 2 || level > kLocationCount) return 0;
  // Level 3 shows lists 1 and 2; level 8 shows all seven. The result never exceeds 7, which is why
  // SerDotsVisible may dereference List(k) unchecked.
  return level - 1;
}

// Only switches dots on: calling it again after the level has dropped hides nothing.
void ListDots::SerDotsVisible() {
  int lists = VisibleLists(DataManager::Level());
  for (int k = 1; k <= lists; ++k)
    for (auto& dot : *List(k))
      if (dot) dot->SetActive(true);
}

// ---------------------------------------------------------------------------------------------------------
// PlayButtonPulsation
// ---------------------------------------------------------------------------------------------------------

void PlayButtonPulsation::Awake() {
  lumo::Transform* t = transform();
  lumo::Vector3 rest = t->localScale();
  // Scaled from the button's own rest size, so one resting at 0.5 swells to 0.7.
  lumo::Vector3 swell{rest.x * kSwell, rest.y * kSwell, rest.z * kSwell};
  lumo::Ref<lumo::Transform> alive(t);
  pulse_ = lumo::Tween::NewSequence();
  // The inner loops belong to the scale tween: up, down, up, down in 4 x 0.25 = 1 s. The count
  // must stay even, or the button would rest while swollen. The outer -1 repeats swells and rest
  // together, a 3 s cycle.
  pulse_.Append(lumo::DOScale(t, swell, kSwellSeconds).SetLoops(kSwells, lumo::LoopType::Yoyo))
      .AppendInterval(kRestSeconds)
      .SetLoops(-1)
      .SetTarget(t)
      .SetAlive([alive] { return static_cast<bool>(alive); });
}

void PlayButtonPulsation::OnDestroy() { pulse_.Kill(); }

// ---------------------------------------------------------------------------------------------------------
// Position records
// ---------------------------------------------------------------------------------------------------------

namespace {

lumo::Json DecorationJson(const Decoration& d) { return {{"x", d.x}, {"y", d.y}, {"z", d.z}}; }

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

// One bad entry discards the whole list, whereas an empty array is valid and gives an empty list.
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
