/*
 * Configures the tween library at start-up and links it to the game's pause event. The list of
 * tweens stopped by a pause lives in one optional, filled on pause and emptied on resume.
 */
#include "framework/foundation/tween_init.h"

#include <algorithm>

#include "framework/foundation/awake_static.h"
#include "framework/foundation/editor_bridge.h"
#include "framework/foundation/pause_manager.h"

namespace kelo {

namespace {
std::optional<std::vector<lumo::Tween>> g_paused;
}

const std::optional<std::vector<lumo::Tween>>& TweenInit::pausedTweens() { return g_paused; }

void TweenInit::InitDefault() {
  AwakeStatic::Done(typeid(TweenInit));
  lumo::TweenSettings settings;
  settings.recycling = lumo::Recycling::Off;
  if (EditorBridge::isEditor()) {
    settings.log_behaviour = lumo::LogBehaviour::Verbose;
  } else {
    settings.safe_mode = lumo::SafeMode::On;
    settings.log_behaviour = lumo::LogBehaviour::ErrorsOnly;
  }
  lumo::Tweens::Init(settings);
  PauseManager::AddOnPause(Delegate<void(bool)>::Of(&TweenInit::OnPause));
}

void TweenInit::OnPause(bool paused) {
  if (paused) {
    // Taken before PauseAll, because afterwards the two groups look alike. If A was already paused
    // and B and C were running, the difference below is B and C.
    std::vector<lumo::Tween> before = lumo::Tweens::PausedTweens();
    if (lumo::Tweens::PauseAll() > 0) {
      std::vector<lumo::Tween> mine;
      for (const lumo::Tween& t : lumo::Tweens::PausedTweens())
        if (std::find(before.begin(), before.end(), t) == before.end()) mine.push_back(t);
      g_paused = std::move(mine);
    }
  } else if (g_paused) {
    std::vector<lumo::Tween> mine = std::move(*g_paused);
    // Moving the vector out leaves the optional engaged, so it is reset to read as none.
    g_paused.reset();
    for (const lumo::Tween& t : mine) t.Play();
  }
}

void TweenInit::ResetForTests() { g_paused.reset(); }

}  // namespace kelo
