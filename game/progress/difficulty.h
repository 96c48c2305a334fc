// Difficulty: the toys' touch mode, switched by a control in a scene.
#pragma once

#include "platform/engine.h"

namespace game {

// Switches DataManager::Difficulty from a scene control.
class Difficulty final : public lumo::Behaviour {
 public:
  // The last created Difficulty (null once it is destroyed).
  static lumo::Ref<Difficulty> Instance;

  Difficulty() { Instance = this; }
  std::string_view TypeName() const override { return "Difficulty"; }

  // Writes DataManager::Difficulty: true, a toy answers a touch start alone; false, it is dragged.
  void SetDifficulty(bool value);
};

}  // namespace game
