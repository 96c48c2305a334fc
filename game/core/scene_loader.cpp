/*
 * Starts scene changes by enumeration value or by name, and passes the engine's active-scene
 * changes on to handlers as enumeration values. One name table serves both directions: a value
 * becomes a name when a switch starts, and a name becomes a value again when a change is reported.
 * The switch cover and the handler list are function-local statics shared by all callers. A single
 * engine subscription feeds the whole handler list. The two components at the end start switches
 * from a click and from Escape.
 */
#include "game/core/scene_loader.h"

#include <utility>
#include <vector>

#include "framework/foundation/key_listener.h"
#include "platform/input.h"
#include "platform/text.h"

namespace game {
namespace {

// Indexed by the number of the Scenes value, so the order must follow the enumeration. The empty
// text fills the reserved number 10 and keeps HomeADSBox at 11 and None at 12.
constexpr std::string_view kNames[] = {"InitScene", "Kelo_Splash", "Push",      "MainMenu", "NewAdsDemo", "RateMeScene",
                                       "Sample",    "GameMenu",    "LastScene", "Lac",      "",           "HomeADSBox",
                                       "None"};

using lumo::EqualsIgnoreCase;

struct SceneLoadedState {
  std::vector<std::pair<int, SceneLoader::SceneLoadedHandler>> handlers;
  int next_id = 0;
  int engine_subscription = 0;
  lumo::Engine* engine = nullptr;  // the engine the subscription was made on
};

SceneLoadedState& Loaded() {
  static SceneLoadedState state;
  return state;
}

// An active scene outside the enumeration, such as the test card, is reported as None.
Scenes SceneOrNone(std::string_view name) { return ParseScene(name).value_or(Scenes::None); }

}  // namespace

std::string_view SceneName(Scenes scene) {
  auto index = static_cast<int>(scene);
  // Any int can be cast to Scenes, so both ends are checked: -1 or 13 gives an empty name instead
  // of a read outside the table.
  if (index < 0 || index >= static_cast<int>(std::size(kNames))) return {};
  return kNames[index];
}

std::optional<Scenes> ParseScene(std::string_view name) {
  // Walks the named values, not the table, so an empty name never matches the reserved slot 10.
  // The text "none" does match and answers Scenes::None, which is different from no value.
  for (Scenes s : kAllScenes)
    if (EqualsIgnoreCase(SceneName(s), name)) return s;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// SceneLoader
// ---------------------------------------------------------------------------------------------------------

namespace {
std::function<void()>& SwitchCover() {
  static std::function<void()> cover;
  return cover;
}
}  // namespace

void SceneLoader::SetSwitchCover(std::function<void()> cover) { SwitchCover() = std::move(cover); }

SceneLoader::Transition SceneLoader::SwitchWithCover(const std::string& name, double fade_duration) {
  // Must be read before the switch, which may replace it. With T1 running, a refused request
  // answers T1, equal to this copy, and no cover starts; an accepted one answers a new T2 that is
  // also the current handler.
  Transition running = GetTransitionHandler();
  Transition answer = kelo::SceneLoaderBase::SwitchToScene(name, fade_duration);
  // A refused switch answers the running transition (or an inert one): a cover now would stay over a
  // live scene, since no scene load follows to take it away.
  const bool accepted = answer && answer != running && answer == GetTransitionHandler();
  if (accepted && SwitchCover()) SwitchCover()();
  return answer;
}

SceneLoader::Transition SceneLoader::SwitchToScene(Scenes target_scene, double fade_duration) {
  return SwitchWithCover(std::string(SceneName(target_scene)), fade_duration);
}

SceneLoader::Transition SceneLoader::SwitchToScene(Scenes target_scene, double fade_duration,
                                                   lumo::LoadSceneMode scene_load_mode) {
  return kelo::SceneLoaderBase::SwitchToScene(std::string(SceneName(target_scene)), fade_duration, scene_load_mode);
}

SceneLoader::Transition SceneLoader::SwitchToScene(Scenes target_scene, kelo::TransitionMethod transition_type,
                                                   double fade_duration, lumo::LoadSceneMode scene_load_mode) {
  return kelo::SceneLoaderBase::SwitchToScene(std::string(SceneName(target_scene)), transition_type, fade_duration,
                                              scene_load_mode);
}

SceneLoader::Transition SceneLoader::SimulateTransition(std::function<void()> on_screen_obscured, bool show_ads,
                                                        double override_duration) {
  (void)show_ads;  // the interstitial ad action arrives with the ads manager
  return kelo::SceneLoaderBase::SimulateTransition(std::move(on_screen_obscured), nullptr, override_duration);
}

Scenes SceneLoader::GetCurrentScene() { return SceneOrNone(GetCurrentSceneName()); }

int SceneLoader::AddSceneLoaded(SceneLoadedHandler handler) {
  // 0 is never a handler's id, because ids are counted up from 1.
  if (!handler) return 0;
  auto& s = Loaded();
  lumo::Engine* engine = lumo::Engine::Current();
  if (s.engine != engine) {  // a new engine (tests): the old subscription went with the old one
    s.engine_subscription = 0;
    s.engine = engine;
  }
  // Subscribe whenever this engine has no subscription yet, also when handlers are left from an earlier one.
  if (!s.engine_subscription && engine) {
    s.engine_subscription = lumo::SceneManager::SubscribeActiveSceneChanged([](lumo::Scene from, lumo::Scene to) {
      // Handlers run from a copy, so one may add or remove handlers without upsetting the loop.
      // One removed during the loop is still called for this change, and one added waits for the
      // next.
      auto snapshot = Loaded().handlers;
      Scenes a = SceneOrNone(from.name());
      Scenes b = SceneOrNone(to.name());
      for (auto& [id, fn] : snapshot) fn(a, b);
    });
  }
  s.handlers.emplace_back(++s.next_id, std::move(handler));
  return s.next_id;
}

void SceneLoader::RemoveSceneLoaded(int id) {
  auto& s = Loaded();
  std::erase_if(s.handlers, [id](const auto& e) { return e.first == id; });
  if (s.handlers.empty() && s.engine_subscription && s.engine == lumo::Engine::Current()) {
    lumo::SceneManager::UnsubscribeActiveSceneChanged(s.engine_subscription);
    s.engine_subscription = 0;
  }
}

void SceneLoader::ResetSceneLoadedForTests() {
  auto& s = Loaded();
  if (s.engine_subscription && s.engine == lumo::Engine::Current() && s.engine)
    lumo::SceneManager::UnsubscribeActiveSceneChanged(s.engine_subscription);
  // The id count starts again too, so an id from before the reset must not be used afterwards: it
  // may belong to a new handler.
  s = SceneLoadedState{};
}

// ---------------------------------------------------------------------------------------------------------
// GoToSceneButton, SwitchBackToScene
// ---------------------------------------------------------------------------------------------------------

void GoToSceneButton::OnPointerClick(lumo::PointerEventData&) {
  std::string name = safeTarget.empty() ? std::string(SceneName(target)) : safeTarget;
  SceneLoader::SwitchWithCover(name, -1);
}

// Bound as this method on this object: the listener holds it once and drops it when the object goes.
void SwitchBackToScene::OnEnable() {
  kelo::KeyListener::AddOnKeyPressed(kelo::Delegate<void(lumo::KeyCode)>::Of(this, &SwitchBackToScene::OnKey));
}

void SwitchBackToScene::OnDisable() {
  kelo::KeyListener::RemoveOnKeyPressed(kelo::Delegate<void(lumo::KeyCode)>::Of(this, &SwitchBackToScene::OnKey));
}

void SwitchBackToScene::OnKey(lumo::KeyCode key) {
  if (key == lumo::KeyCode::Escape) OnBack();
}

void SwitchBackToScene::OnBack() {
  // The target_scene way runs through SwitchWithCover and so can start the cover; the sceneName
  // way goes straight to the base class and starts none.
  if (sceneName.empty())
    SceneLoader::SwitchToScene(target_scene, -1);
  else
    kelo::SceneLoaderBase::SwitchToScene(sceneName, -1);
}

}  // namespace game
