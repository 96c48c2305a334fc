#include "game/progress/list_dots.h"

#include "game/progress/data_manager.h"

namespace game {

std::vector<lumo::Ref<lumo::GameObject>>* ListDots::List(int k) {
  return k >= 1 && k <= kListCount ? &DotsLists[k - 1] : nullptr;
}

int ListDots::VisibleLists(int level) {
  // A damaged store may hold any number; only 2..8 show a path.
  if (level < 2 || level > kLocationCount) return 0;
  return level - 1;
}

void ListDots::SerDotsVisible() {
  int lists = VisibleLists(DataManager::Level());
  for (int k = 1; k <= lists; ++k)
    for (auto& dot : *List(k))
      if (dot) dot->SetActive(true);
}

}  // namespace game
