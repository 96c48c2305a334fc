// BufferSettings: the names of the game's entries in the framework's run-time variable table.
#pragma once

#include <cstdint>

#include "platform/engine.h"

namespace game {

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
