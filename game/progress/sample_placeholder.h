// The placeholder level: names the chosen location (from the text tables); a tap, the back button or the
// back key returns to the map. It stands in for the toy-search level until that exists.
#pragma once

#include <string>

#include "platform/engine.h"

namespace game {

class SamplePlaceholder final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SamplePlaceholder"; }

  // Back to the map (a tap anywhere, the back button, or the back key).
  void Back();
  void Update() override;
};

}  // namespace game
