#include "game/progress/locations.h"

#include "framework/localization/localization_manager.h"

namespace game {

std::string_view LocationTextKey(int index) {
  return IsLocationIndex(index) ? kLocations[index].textKey : std::string_view();
}

std::string LocationTitle(int index) {
  if (!IsLocationIndex(index)) return {};
  // The English name stands in while no text table is loaded (or a table lacks the key), so the child never
  // sees an empty title or "####".
  return kelo::LocalizationManager::GetString(kLocations[index].textKey, kLocations[index].english);
}

}  // namespace game
