/*
 * Hands a scene control's touch-mode choice straight to DataManager, without saving it.
 */
#include "game/progress/difficulty.h"

#include "game/progress/data_manager.h"

namespace game {

lumo::Ref<Difficulty> Difficulty::Instance;

void Difficulty::SetDifficulty(bool value) { DataManager::SetDifficultyValue(value); }

}  // namespace game
