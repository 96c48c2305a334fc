// The colours of the art direction that the scenes of this subsystem draw with (pictures carry the rest).
#pragma once

#include "platform/engine.h"

namespace game {

// The outline of every drawing, #3B2A20; also the colour of text on light cards.
inline constexpr lumo::Color kOutline{0.231f, 0.165f, 0.125f, 1.0f};
// Accent yellow #FFD23F and accent blue #4D9DE0.
inline constexpr lumo::Color kAccentYellow{1.0f, 0.824f, 0.247f, 1.0f};
inline constexpr lumo::Color kAccentBlue{0.302f, 0.616f, 0.878f, 1.0f};

// The edge colours of the backgrounds, for the plain band beyond the art: the menu's sky #9AD8FA and
// meadow #7BC96F, the map's meadow #7BC96F.
inline constexpr lumo::Color kMenuSky{0.604f, 0.847f, 0.980f, 1.0f};
inline constexpr lumo::Color kMenuMeadow{0.482f, 0.788f, 0.435f, 1.0f};
inline constexpr lumo::Color kMapMeadow{0.482f, 0.788f, 0.435f, 1.0f};

}  // namespace game
