// Difficulty and BufferSettings: two small scene components beside the progress store.
//
// Sections
//   1. Difficulty     - the toys' touch mode, switched by a control in a scene.
//   2. BufferSettings - the names of the game's entries in the framework's run-time variable table.
#pragma once

#include <cstdint>

#include "platform/engine.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. Difficulty
// ---------------------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------------------
// 2. BufferSettings
// ---------------------------------------------------------------------------------------------------------

// An empty scene component; its enumeration names the variable table's entries (the number is the key).
class BufferSettings final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "BufferSettings"; }

  // Keys of the run-time variable table. Only PuzzleInx is written (by the toy-search level: the index
  // of the puzzle after the current one).
  enum class Vars : std::int32_t {
    EffectMass = 0,
    EffectIndx = 1,
    PuzzleInx = 2,
    PuzzleMassIndx = 3,
    PrewRnd = 4,
    CurrentPuzzle = 5,
    Puzzles = 6,
    Scores = 7,
    HighScore = 8,
  };
};

}  // namespace game
