// A stand-in for the painting game ("Lac") until it is built: it shows a calm screen for a moment and hands
// on to the final scene, so a child who finishes the lighthouse always reaches the celebration and the map
// (which then offers the restart menu) instead of waiting on an empty screen.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine.h"

namespace game {

// Hands on to `next` once `after` seconds of real time have passed (once).
class FinaleStandIn final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "FinaleStandIn"; }
  void Start() override;
  void Update() override;

  std::string next;
  double after = 2.0;

 private:
  double waited_ = 0.0;
  bool handed_on_ = false;
};

// Replaces the empty "Lac" with the stand-in (same build index).
void RegisterFinaleStandIns(lumo::Engine& engine);

}  // namespace game
