// The animated scene of a location: Lumo walks in, the introduction plays as a chain of voice phrases and
// the search begins. Every location walks one table of steps with the same code; a location's own class
// only names its table and adds what is not a value (the kid room's companion sounds, the lighthouse's
// closing dialogue).
//
// Sections
//   1. LocationLevel  - what a scene needs from the toy-search level.
//   2. The tables     - steps, skip entries and the second character's rules.
//   3. LocationScene  - the one cycle that walks a table.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "game/core/audio_controller.h"
#include "game/locations/play_animation_base.h"
#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/skeleton.h"

namespace game {

class PlayAnimationAlbum;
class Toy;

// ---------------------------------------------------------------------------------------------------------
// 1. LocationLevel
// ---------------------------------------------------------------------------------------------------------

// The toy-search level as a scene sees it. The level registers itself while it lives.
class LocationLevel {
 public:
  LocationLevel();
  virtual ~LocationLevel();
  LocationLevel(const LocationLevel&) = delete;
  LocationLevel& operator=(const LocationLevel&) = delete;
  static LocationLevel* Current();

  // Plays `clip` on the level's voice source (see PuzzlesController::playSound); the delay to the next step.
  virtual float playSound(lumo::ClipPtr clip, bool playPhrase) = 0;
  virtual void stopSound() = 0;
  virtual void ChangeShine() = 0;
  virtual PlayAnimationAlbum* LevelAlbum() = 0;
  // The end of the lighthouse dialogue: the toy marked found, the restart flag stored, its placement checked.
  virtual void FinishDialog(Toy& toy) = 0;
  // The location scene that speaks for the level (Lumo), or none.
  virtual PlayAnimationBase* LocationScript() { return nullptr; }
};

// Loads voice clip `id` in the current language; a missing clip is said once per speaker `who` (the log
// line's name), language and id.
lumo::ClipPtr LoadLocationVoice(const std::string& id, std::string_view who = "Location");

// ---------------------------------------------------------------------------------------------------------
// 2. The tables
// ---------------------------------------------------------------------------------------------------------

// What a step does besides its animations and its clip.
enum StepFlag : std::uint16_t {
  kMoveTable = 1 << 0,    // MoveTopPanelka
  kChangeShine = 1 << 1,  // the search begins
  kPeppeRunOff = 1 << 2,
  kPeppePlay = 1 << 3,
  kSayBabaOn = 1 << 4,
  kSayBabaOff = 1 << 5,
  kWatchSecond = 1 << 6,  // subscribe the second character's ends
};

inline constexpr int kNoChange = -1;
inline constexpr double kClipLength = -1;

// One step of an introduction. Animation names left null leave that character as it is.
struct SceneStep {
  const char* label;
  int namePhrase = kNoChange;
  int skip = kNoChange;
  const char* lumo = nullptr;  // always looping
  const char* second = nullptr;
  bool secondLoop = false;
  int secondTrack = kNoChange;                 // the location's track unless set
  const char* clip = nullptr;                  // voice id, played with playPhrase false
  const char* sounds[2] = {nullptr, nullptr};  // FX, once
  const char* stopSound = nullptr;             // stopped on FX and VOICE
  const char* laterSound = nullptr;            // FX, once, 3 s after the step
  double delay = kClipLength;                  // to the next step; the clip's length unless fixed
  int next = kNoChange;                        // index of the next step; none ends the chain
  std::uint16_t flags = 0;
};

// A skip by the NamePhrase at the tap: the step it runs at once.
struct SkipEntry {
  int namePhrase;
  int step;
  bool withoutSounds = false;  // the step's sounds are left out
  int skip = kNoChange;        // set after the step
};

enum class RuleIf : std::uint8_t {
  Always,
  WillCandy,
  NotWillCandy,
  PlayOrRun,
  PeppePlay,
  NotPeppePlay,
  SayBaba,
  NotSayBaba
};
enum class RuleDoes : std::uint8_t { Nothing, RandomSound, CandyPhrase, DropsOff };

// The second character's next animation when one of its animations ends; the first match wins.
struct SecondRule {
  const char* ended;
  RuleIf when;
  const char* next;
  bool loop = false;
  const char* sound = nullptr;  // on FX before the animation
  float volume = 1;
  bool soundLoop = false;
  RuleDoes does = RuleDoes::Nothing;
};

// Everything that differs between the locations, as values.
struct LocationTable {
  const char* name;                     // the class name
  int track;                            // Lumo's and the second character's track
  const char* music;                    // at start, or null
  double albumWait;                     // before the album hides
  double afterAlbum;                    // between hiding it and the walk
  std::vector<const char*> clips = {};  // loaded at creation
  // The walk-in.
  const char* second = nullptr;
  bool secondLoop = false;
  const char* walkSound = nullptr;  // looping while he walks
  float walkVolume = 1;
  StreamGroup walkGroup = StreamGroup::FX;
  bool stopWalkSoundAtEnd = false;
  bool peppeRun = false;
  bool openDoor = false;
  bool watchSecond = false;           // subscribe the second character's ends at the walk
  bool watchEvents = false;           // and its animation events (the garden)
  std::vector<SceneStep> steps = {};  // steps[0] runs when the walk ends
  bool skipLogs = true;
  bool skipMovesTable = false;
  std::vector<SkipEntry> skips = {};
  std::vector<SecondRule> rules = {};
  const char* sayAnimation = "SayCycle";
  bool saysLogs = false;
};

// ---------------------------------------------------------------------------------------------------------
// 3. LocationScene
// ---------------------------------------------------------------------------------------------------------

enum class ScenePhase : std::uint8_t { Album, AlbumHidden, Walk, Intro, Search };

class LocationScene : public PlayAnimationBase {
 public:
  explicit LocationScene(const LocationTable& table) : table_(table) {}
  std::string_view TypeName() const override { return table_.name; }
  const LocationTable& table() const { return table_; }

  lumo::Ref<lumo::Skeleton> CharacterAnimationLumo;
  lumo::Ref<lumo::Skeleton> CharacterAnimation;
  lumo::Ref<lumo::Transform> finishRun;
  lumo::Vector2 playerpos{};
  lumo::Ref<lumo::GameObject> Table;
  lumo::Ref<lumo::GameObject> PlaceHolders;
  lumo::Ref<lumo::GameObject> door;
  lumo::Ref<lumo::ParticleSystem> part;
  lumo::Ref<lumo::GameObject> SkipCatcher;
  int NamePhrase = 0;
  int skip = 0;
  bool IsPeppeRun = false;
  bool IsPeppePlay = false;
  bool IsSayBaba = false;
  // The kid room's companion waits for the sweet (set by the level).
  bool IsWillCandy = false;
  ScenePhase phase = ScenePhase::Album;
  // The labels of the steps run so far; a step reached by a skip is marked "skip:".
  std::vector<std::string> steps;
  // The last clip the chain asked for, and how long it waited.
  std::string lastClip;
  double lastLength = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void initSounds();
  // Replaces the voice clip `id` of this scene (null: as if missing).
  void SetClip(const std::string& id, lumo::ClipPtr clip);
  void OnStart();
  void MoveTopPanelka();
  void Says(lumo::ClipPtr aClip) override;
  // A tap on the scene: the skip.
  void OnTouchDown();
  void stopSound();
  // Runs step `index` now (tests and skips).
  void RunStep(int index, bool withSounds = true, int skipAfter = kNoChange, bool fromSkip = false);

 protected:
  // The second character's animation ended; the table's rules, then the class's own.
  virtual void OnEnd(const lumo::TrackEntry& entry);
  virtual void OnEvent(const lumo::TrackEntry& entry, std::string_view event);
  virtual void DoRule(RuleDoes does);
  void SetLumo(const char* name, bool loop, int track = kNoChange);
  void SetSecond(const char* name, bool loop, int track = kNoChange);
  lumo::ClipPtr Clip(const char* id) const;
  float Phrase(const char* id, bool playPhrase);
  void After(double seconds, std::function<void()> fn);
  LocationLevel* level() const { return LocationLevel::Current(); }

 private:
  void WalkEnded();
  void RemoveCatcher();
  lumo::Routine HideAlbum();
  const LocationTable& table_;
  std::vector<std::pair<std::string, lumo::ClipPtr>> clips_;
  int endListener_ = 0;
  int eventListener_ = 0;
};

}  // namespace game
