/*
 * Builds one endless scale sequence from the object's size at waking and kills it on destruction.
 */
#include "game/progress/play_button_pulsation.h"

namespace game {

void PlayButtonPulsation::Awake() {
  lumo::Transform* t = transform();
  lumo::Vector3 rest = t->localScale();
  lumo::Vector3 swell{rest.x * kSwell, rest.y * kSwell, rest.z * kSwell};
  lumo::Ref<lumo::Transform> alive(t);
  pulse_ = lumo::Tween::NewSequence();
  // An even number of yoyo loops ends back at the rest size before the pause.
  pulse_.Append(lumo::DOScale(t, swell, kSwellSeconds).SetLoops(kSwells, lumo::LoopType::Yoyo))
      .AppendInterval(kRestSeconds)
      .SetLoops(-1)
      .SetTarget(t)
      .SetAlive([alive] { return static_cast<bool>(alive); });
}

void PlayButtonPulsation::OnDestroy() { pulse_.Kill(); }

}  // namespace game
