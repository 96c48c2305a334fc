// The painting scene "Lac": the album lies open and the child colours its pages one after another; and the
// driver's `painting` command.
#pragma once

#include <string>

#include "game/activities/painting.h"
#include "platform/engine.h"

namespace game {

// Where the painting lies and how big it shows (world units).
inline constexpr lumo::Vector3 kPaintingPlace{0, -0.85f, 0};
inline constexpr float kPaintingWidth = 9.6f;
inline constexpr float kPaintingHeight = 7.2f;

// The line art of the page being painted, over the layer; a page without line art is painted without it.
class PageLineArt final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PageLineArt"; }
  lumo::Ref<Test::Test2> painter;
  void Update() override;
  int shown() const { return shown_; }

 private:
  int shown_ = -1;
};

// The resource path of the line art of album page `page` (1..8).
std::string LineArtPath(int page);

void BuildPaintingScene();
// Registers "Lac" and the driver's `painting` command.
void RegisterPaintingScene(lumo::Engine& engine);

}  // namespace game
