// The game's side of scene changes: scenes addressed by the Scenes enumeration, the active-scene change as
// (from, to) scenes, and two scene components that start switches from a button and from the back key.
//
// Sections
//   1. SceneLoader       - switches by Scenes, the current scene, the scene-loaded event.
//   2. GoToSceneButton   - a button that switches to a scene.
//   3. SwitchBackToScene - the back key (Escape) switches to a scene.
#pragma once

#include <functional>
#include <string>

#include "framework/scenes/scene_loader_base.h"
#include "framework/scenes/transition_handler.h"
#include "game/core/scenes.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. SceneLoader
// ---------------------------------------------------------------------------------------------------------

class SceneLoader : public kelo::SceneLoaderBase {
 public:
  using kelo::SceneLoaderBase::SimulateTransition;
  using kelo::SceneLoaderBase::SwitchToScene;

  // A default transition to the scene. Once the switch is accepted (the answer is a new transition, not
  // the one already running) the game's switch cover starts; a refused switch leaves the screen alone.
  static Transition SwitchToScene(Scenes target_scene, double fade_duration = -1);
  // The cover started after an accepted switch of the two calls above that take it (SwitchToScene by
  // Scenes with a duration only, and GoToSceneButton). None: nothing is covered.
  static void SetSwitchCover(std::function<void()> cover);
  // Switches to `name` and starts the switch cover when the switch is accepted.
  static Transition SwitchWithCover(const std::string& name, double fade_duration);
  // Forward with the scene's name.
  static Transition SwitchToScene(Scenes target_scene, double fade_duration, lumo::LoadSceneMode scene_load_mode);
  static Transition SwitchToScene(Scenes target_scene, kelo::TransitionMethod transition_type,
                                  double fade_duration = -1,
                                  lumo::LoadSceneMode scene_load_mode = lumo::LoadSceneMode::Single);
  // A covered screen without a scene change; with `show_ads` the interstitial ad is shown behind it once
  // the ads manager exists (until then no ad action is passed).
  static Transition SimulateTransition(std::function<void()> on_screen_obscured, bool show_ads = true,
                                       double override_duration = -1);

  // The active scene as a Scenes value; None for a name outside the enumeration.
  static Scenes GetCurrentScene();

  // Active scene changes as (from, to). The engine notification is subscribed while handlers exist.
  using SceneLoadedHandler = std::function<void(Scenes from, Scenes to)>;
  static int AddSceneLoaded(SceneLoadedHandler handler);
  static void RemoveSceneLoaded(int id);

  // Forgets the scene-loaded handlers (tests).
  static void ResetSceneLoadedForTests();
};

// ---------------------------------------------------------------------------------------------------------
// 2. GoToSceneButton
// ---------------------------------------------------------------------------------------------------------

// Switches to `safeTarget` when it is not empty, otherwise to `target`, when clicked.
class GoToSceneButton final : public lumo::Behaviour, public lumo::IPointerClickHandler {
 public:
  std::string_view TypeName() const override { return "GoToSceneButton"; }
  void OnPointerClick(lumo::PointerEventData& data) override;

  std::string safeTarget;
  // Resets the analytics game mode to 0 first (once analytics exists).
  bool resetGameMode = false;
  Scenes target = Scenes::MainMenu;
};

// ---------------------------------------------------------------------------------------------------------
// 3. SwitchBackToScene
// ---------------------------------------------------------------------------------------------------------

// While enabled, the back key switches to `sceneName` (when not empty) or to `target_scene`. It listens
// through the KeyListener, which hears no key while a transition runs.
class SwitchBackToScene final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SwitchBackToScene"; }
  void OnEnable() override;
  void OnDisable() override;
  // A listed key went down; only the back key counts.
  void OnKey(lumo::KeyCode key);
  // The back key was pressed.
  void OnBack();

  std::string sceneName;
  Scenes target_scene = Scenes::MainMenu;
};

}  // namespace game
