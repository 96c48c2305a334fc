// The test driver's view of the map: the command "map" reports what the child sees on it.
#pragma once

#include "platform/json.h"

namespace game {

// What the open map shows: the progress values, and per icon in map order its picture, colour, tick,
// pressability and pulse; the markers shown, the dotted path lists shown, the restart button and menu.
// Throws (an error answer of the driver) when the map is not open.
lumo::Json MapState(const lumo::Json& request);

}  // namespace game
