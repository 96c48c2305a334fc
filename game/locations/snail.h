// The snail of the yard: hidden in the grass until the child taps it; then Lumo greets it, it pops out of
// its shell and crawls away to its finish over 15 s. It reacts once per visit.
#pragma once

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/skeleton.h"
#include "platform/touch.h"

namespace game {

class PlayAnimationRavluk final : public lumo::Behaviour {
 public:
  enum class NamesAnimations : int { Idle = 0, Move = 1, Show = 2 };

  std::string_view TypeName() const override { return "PlayAnimationRavluk"; }

  lumo::Ref<lumo::Skeleton> CharacterAnimation;
  // Where it crawls to.
  lumo::Ref<lumo::Transform> finish;
  // What Lumo says to it ("lu-73"); none when the voice is missing.
  lumo::ClipPtr phratheClick;
  bool clicked = false;
  bool back = false;
  // Seconds of the crawl.
  static constexpr double kCrawlSeconds = 15;

  void OnTouchDown(const lumo::Gesture& gesture);
  void Show();
  void OnEnd(const lumo::TrackEntry& entry);
  void MoveTo();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();
  int touch_ = 0;
  int endListener_ = 0;
};

}  // namespace game
