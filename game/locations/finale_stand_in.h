// A stand-in for the final scene ("LastScene") until it is built: it shows a calm screen for a moment and
// hands on to the map, so a child who finishes the painting always comes back to the map (which then offers
// the restart menu) instead of waiting on an empty screen.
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

// Replaces the empty "LastScene" with its stand-in (same build index).
void RegisterFinaleStandIns(lumo::Engine& engine);

}  // namespace game
