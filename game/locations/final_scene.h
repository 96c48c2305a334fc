// The final celebration ("LastScene"): Lumo and six friends cheer, the raccoon boy squeezes to the front,
// the teacher calls "Say cheese!", the camera flashes, the photo of everyone appears and the map opens.
// Every cue comes from an event key of the characters' one long animation each, so the timing lives in the
// skeleton files and this code only answers the events.
//
// Sections
//   1. PlayAnimationsFinalScene - the scene component.
//   2. Building                 - the scene's objects and its registration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/skeleton.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. PlayAnimationsFinalScene
// ---------------------------------------------------------------------------------------------------------

class PlayAnimationsFinalScene final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayAnimationsFinalScene"; }

  // Character i plays the animation of value i; Idle is the calm pose of every character.
  enum class NamesAnimations : std::int32_t {
    CatAnimation = 0,
    DogAnimation = 1,
    LumoAnimation = 2,
    TeacherAnimation = 3,
    GiraffeAnimation = 4,
    PandaAnimation = 5,
    RaccoonAnimation = 6,
    Idle = 7,
  };
  static constexpr int kCharacterCount = 7;
  static std::string_view AnimationName(NamesAnimations name);
  // Every animation plays on this track, once.
  static constexpr int kTrack = 0;
  // The raccoon boy's sorting order after each of his two events (the others stand at 4 and 5).
  static constexpr int kFirstOrder = 3;
  static constexpr int kSecondOrder = 6;
  // How long the flash fades.
  static constexpr double kFlashFade = 0.6;
  // From the photo to the map.
  static constexpr double kPhotoWait = 1.0;
  // Between two asks for the map when one did not open it.
  static constexpr double kRetryWait = 2.0;
  // Without a teacher to call "Say cheese!" the flash comes after the length of the celebration.
  static constexpr double kNoTeacherWait = 12.0;

  // The seven characters; any may be absent.
  lumo::Ref<lumo::Skeleton> CharacterAnimationCat, CharacterAnimationDog, CharacterAnimationLumo,
      CharacterAnimationTeacher, CharacterAnimationGirafaBoy, CharacterAnimationPanda, CharacterAnimationRacconBoy;
  std::string CheeseEvent = "CheeseEvent";
  std::string HoorayEvent = "HoorayEvent";
  std::string WhistleEvent = "WhistleEvent";
  std::string Saying1Event = "Saying1Event";
  std::string Saying2Event = "Saying2Event";
  std::string FirstOrder = "FirstOrder";
  std::string SecondOrder = "SecondOrder";
  std::string Applause = "Applause1";
  std::string BackMusic = "GameBackground";
  // The white flash over the whole screen (clear until the photo is taken) and the photo it leaves.
  lumo::Ref<lumo::SpriteRenderer> m_Flashlight;
  lumo::Ref<lumo::GameObject> foto;

  void Start() override;
  void OnDestroy() override;

  void HandleEvent(const lumo::TrackEntry& entry, std::string_view e);
  void OnEnd(const lumo::TrackEntry& trackEntry);
  void Flashlight();
  void ActiveFoto();
  lumo::Routine SwitchScene();
  // Plays `name` on FX once; the time it has left (a missing sound is the audio layer's log line and silence).
  double Play(const std::string& name);

  // What has happened so far (tests and the driver).
  bool cheeseHeard() const { return cheeseHeard_; }
  bool flashed() const { return flashed_; }
  bool leaving() const { return leaving_; }
  // Character i (0..6, the order of NamesAnimations), or null.
  lumo::Skeleton* Character(int i) const;

 private:
  bool cheeseHeard_ = false;
  bool flashed_ = false;
  bool leaving_ = false;
  int listeners_[kCharacterCount] = {};
  int endListener_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Building
// ---------------------------------------------------------------------------------------------------------

// Builds the scene in the loaded scene: camera, meadow, the seven friends, the photo and the flash.
PlayAnimationsFinalScene* BuildFinalScene();
// Registers "LastScene" (its build index stays that of the scene list).
void RegisterFinalScene(lumo::Engine& engine);

}  // namespace game
