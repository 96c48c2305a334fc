/*
 * Plays the introduction as a chain of callbacks. Start walks Lumo to his goal, the end of that
 * move calls Phrase(0), and each phrase sets the poses, plays its clip and schedules the next one
 * after the clip's time. The index past the last phrase stores the first-run flag and switches to
 * the map scene.
 */
#include "game/locations/play_animations_lumo.h"

#include "game/locations/album.h"
#include "game/locations/location_scene.h"
#include "game/progress/data_manager.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/tween.h"

namespace game {

namespace {
// The four phrases: who talks, the other's pose, the clip.
struct IntroPhrase {
  const char* lumo;
  // Null leaves Mama's animation alone: during the first phrase she goes on with the "Cooking" set
  // in Start.
  const char* mama;
  const char* clip;
  bool showsAlbum;
};
// The order must match the clips array in Phrase, which is read with the same index.
constexpr IntroPhrase kPhrases[] = {
    {"SayCycle", nullptr, "lu-1", false},
    {"Idle2", "SayCycle", "mu-1", true},
    {"SayCycle", "Idle1", "lu-2", false},
    {"Idle2", "SayCycle", "mu-2", false},
};
// Seconds a phrase lasts when its clip did not load, so the chain still moves on.
constexpr double kMissingClipWait = 1;
}  // namespace

void PlayAnimationsLumo::Awake() {
  phrasaLU_1 = LoadLocationVoice("lu-1");
  phrasaLU_2 = LoadLocationVoice("lu-2");
  phrasaMU_1 = LoadLocationVoice("mu-1");
  phrasaMU_2 = LoadLocationVoice("mu-2");
}

void PlayAnimationsLumo::Start() {
  // Nothing that tells one device from another is written to the log.
  phase = "walk";
  if (CharacterAnimationLumo) CharacterAnimationLumo->SetAnimation(kTrack, "Walk", true);
  if (CharacterAnimation) CharacterAnimation->SetAnimation(kTrack, "Cooking", true);
  if (!finishRun) lumo::Log::Warning("PlayAnimationsLumo: no finishRun; Lumo stays where he is");
  // Without finishRun the goal is Lumo's own position: the one-second move still completes, and
  // its callback still starts the phrases.
  const lumo::Vector3 goal = finishRun ? finishRun->position() : transform()->position();
  playerpos = {goal.x, goal.y};
  lumo::Ref<PlayAnimationsLumo> self(this);
  lumo::DOMove(transform(), lumo::Vector3(goal.x, goal.y, 0), 1).OnComplete([self] {
    if (self) self->Phrase(0);
  });
}

void PlayAnimationsLumo::Phrase(std::size_t index) {
  if (index >= std::size(kPhrases)) {
    phase = "done";
    steps.push_back("end");
    if (CharacterAnimation) CharacterAnimation->SetAnimation(kTrack, "Idle1", true);
    if (CharacterAnimationLumo) CharacterAnimationLumo->SetAnimation(kTrack, "Idle1", true);
    // Saves the flag to the preferences before the scene changes.
    DataManager::SetFirstRun(true);
    progress_services::SwitchToScene("GameMenu");
    return;
  }
  phase = "intro";
  const IntroPhrase& p = kPhrases[index];
  steps.push_back(p.clip);
  if (p.showsAlbum) {
    if (LocationLevel* level = LocationLevel::Current())
      if (PlayAnimationAlbum* album = level->LevelAlbum()) {
        album->ShowAlbum();
        go = true;
      }
    // Started even when no album was found; the coroutine checks go before it hides anything.
    StartCoroutine(HideAlbumLater());
  }
  if (CharacterAnimation && p.mama) CharacterAnimation->SetAnimation(kTrack, p.mama, true);
  if (CharacterAnimationLumo) CharacterAnimationLumo->SetAnimation(kTrack, p.lumo, true);
  const lumo::ClipPtr clips[] = {phrasaLU_1, phrasaMU_1, phrasaLU_2, phrasaMU_2};
  const lumo::ClipPtr& clip = clips[index];
  lastClip = p.clip;
  double wait = kMissingClipWait;
  if (clip) {
    LocationLevel* level = LocationLevel::Current();
    // With a level, playSound plays the clip and gives the wait; without one, the clip is not
    // played and only its length is waited out.
    wait = level ? level->playSound(clip, false) : clip->Length();
  }
  lumo::Ref<PlayAnimationsLumo> self(this);
  lumo::Tween::DelayedCall(wait, [self, index] {
    if (self) self->Phrase(index + 1);
  });
}

lumo::Routine PlayAnimationsLumo::HideAlbumLater() {
  co_await lumo::WaitForSeconds{4};
  if (!go) co_return;
  // Level and album are looked up afresh, since four seconds have passed since the album was
  // shown.
  if (LocationLevel* level = LocationLevel::Current())
    if (PlayAnimationAlbum* album = level->LevelAlbum()) album->HideAlbum();
}

}  // namespace game
