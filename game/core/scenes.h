// The game's scenes: one value per scene of the build; a scene's name in the build is the value's name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace game {

// Scenes of the build by number. 10 is held by a scene the game does not use; `None` stands for no scene.
enum class Scenes : int {
  InitScene = 0,
  Kelo_Splash = 1,
  Push = 2,
  MainMenu = 3,
  NewAdsDemo = 4,
  RateMeScene = 5,
  Sample = 6,
  GameMenu = 7,
  LastScene = 8,
  Lac = 9,
  // 10 is reserved.
  HomeADSBox = 11,
  None = 12,
};

// Every named value, in number order (the reserved number has no name and is absent).
inline constexpr std::array<Scenes, 12> kAllScenes = {Scenes::InitScene, Scenes::Kelo_Splash, Scenes::Push,
                                                      Scenes::MainMenu,  Scenes::NewAdsDemo,  Scenes::RateMeScene,
                                                      Scenes::Sample,    Scenes::GameMenu,    Scenes::LastScene,
                                                      Scenes::Lac,       Scenes::HomeADSBox,  Scenes::None};

// The scene's name in the build ("" for a number without a name).
std::string_view SceneName(Scenes scene);
// The value whose name equals `name` ignoring case (ASCII folding); none for any other text.
std::optional<Scenes> ParseScene(std::string_view name);

}  // namespace game
