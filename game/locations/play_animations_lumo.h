// The first-run introduction: Lumo walks into Mama's kitchen, they greet the child in four phrases, and
// the map opens. It has no skip.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/skeleton.h"

namespace game {

class PlayAnimationsLumo final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayAnimationsLumo"; }
  // Every animation of the introduction is on this track.
  static constexpr int kTrack = 1;

  lumo::Ref<lumo::Skeleton> CharacterAnimationLumo;
  lumo::Ref<lumo::Skeleton> CharacterAnimation;  // Mama
  lumo::Ref<lumo::Transform> finishRun;
  lumo::Vector2 playerpos{};
  lumo::ClipPtr phrasaLU_1, phrasaLU_2, phrasaMU_1, phrasaMU_2;
  // The album once shown.
  bool go = false;

  // "walk", "intro", "done".
  std::string phase = "walk";
  std::vector<std::string> steps;
  std::string lastClip;

  void Awake() override;
  void Start() override;

 private:
  void Phrase(std::size_t index);
  lumo::Routine HideAlbumLater();
};

}  // namespace game
