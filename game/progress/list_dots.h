// The dotted path of the map: seven segments of dots between the eight locations; the ones leading to
// done locations are shown.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/progress/locations.h"
#include "platform/engine.h"

namespace game {

// List k (1..7) leads from location k-1 to location k; it is shown once location k is open and k-1 done,
// i.e. for Level >= k+1. Dots start hidden and are shown when the object starts.
class ListDots final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ListDots"; }

  // Number of path segments: one between each two neighbours on the map.
  static constexpr int kListCount = kLocationCount - 1;

  // The segments' dots in path order; entry k-1 is list k.
  std::array<std::vector<lumo::Ref<lumo::GameObject>>, kListCount> DotsLists;

  // The list of number k (1..7), or nullptr.
  std::vector<lumo::Ref<lumo::GameObject>>* List(int k);
  // How many lists a level shows: 0 for levels 0, 1 and any value outside 0..8, else level - 1.
  static int VisibleLists(int level);
  // Shows the lists the current DataManager::Level allows, each in list order.
  void SerDotsVisible();

  void Start() override { SerDotsVisible(); }
};

}  // namespace game
