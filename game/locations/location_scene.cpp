/*
 * Runs a location's table from album to search. Start shows the album, HideAlbum waits and hides
 * it, OnStart moves Lumo to his goal, and WalkEnded runs step 0, after which RunStep schedules the
 * following step through After. A tap passes through OnTouchDown to stopSound, which kills the
 * pending tweens and enters the chain again at the step chosen by NamePhrase. Beside the chain,
 * OnEnd picks the second character's next animation from the rules, reading flags that the steps
 * set.
 */
#include "game/locations/location_scene.h"

#include <set>

#include "framework/localization/languages.h"
#include "game/locations/album.h"
#include "game/locations/play_animation_prop.h"
#include "game/progress/progress_services.h"
#include "platform/app.h"
#include "platform/resources.h"
#include "platform/touch.h"
#include "platform/tween.h"

namespace game {

namespace {
LocationLevel* g_level = nullptr;
constexpr const char* kVoicePath = "Sounds/Multilanguage/";
constexpr lumo::Vector3 kTableArrived{0, 4.25f, 0.2f};
// A step whose clip is missing waits this long, so the chain still ends.
constexpr double kMissingClipWait = 1;

// The catcher's taps go to its scene.
class SkipCatcherTap final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "SkipCatcherTap"; }
  lumo::Ref<LocationScene> scene;
  void OnMouseDown() override {
    if (scene) scene->OnTouchDown();
  }
};
}  // namespace

LocationLevel::LocationLevel() { g_level = this; }
LocationLevel::~LocationLevel() {
  // A new level may be built before the old one is destroyed; this test keeps the old destructor
  // from clearing the new registration.
  if (g_level == this) g_level = nullptr;
}
LocationLevel* LocationLevel::Current() { return g_level; }

lumo::ClipPtr LoadLocationVoice(const std::string& id, std::string_view who) {
  const std::string language = kelo::Languages::GetLanguageName();
  const std::string path = std::string(kVoicePath) + language + "/" + id;
  if (auto file = lumo::Resources::FindPath(path, lumo::kSoundExtensions))
    if (auto clip = lumo::AudioClip::Load(file->string(), id)) return clip;
  // A puzzle loads its clips at every start: said once.
  static std::set<std::string> told;
  // The key includes the language, so the same missing clip is reported again after a change of
  // language.
  if (told.insert(std::string(who) + "/" + language + "/" + id).second)
    lumo::Log::Warning(std::string(who) + ": no voice clip \"" + id + "\" in " + language + " (" + path + ")");
  return nullptr;
}

void LocationScene::Awake() { initSounds(); }

void LocationScene::initSounds() {
  clips_.clear();
  // A null clip is stored as well, so Clip finds the known miss here and does not search for the
  // file again.
  for (const char* id : table_.clips) clips_.emplace_back(id, LoadLocationVoice(id));
}

void LocationScene::SetClip(const std::string& id, lumo::ClipPtr clip) {
  for (auto& [name, held] : clips_)
    if (name == id) {
      held = std::move(clip);
      return;
    }
  clips_.emplace_back(id, std::move(clip));
}

lumo::ClipPtr LocationScene::Clip(const char* id) const {
  for (const auto& [name, clip] : clips_)
    if (name == id) return clip;
  // An id outside the stored list is loaded on the spot and not kept, so asking again loads it
  // again.
  return LoadLocationVoice(id);
}

float LocationScene::Phrase(const char* id, bool playPhrase) {
  lumo::ClipPtr clip = Clip(id);
  lastClip = id;
  if (!clip) return static_cast<float>(kMissingClipWait);
  LocationLevel* l = level();
  // Without a level nothing is played, yet the clip's own length still paces the chain.
  return l ? l->playSound(std::move(clip), playPhrase) : static_cast<float>(clip->Length());
}

void LocationScene::After(double seconds, std::function<void()> fn) {
  // The delay is a tween, so KillAll in stopSound cancels it. The reference is tested before `fn`
  // runs, which lets callers capture a bare `this`.
  lumo::Ref<LocationScene> self(this);
  lumo::Tween::DelayedCall(seconds, [self, fn = std::move(fn)] {
    if (self) fn();
  });
}

void LocationScene::SetLumo(const char* name, bool loop, int track) {
  if (!name || !CharacterAnimationLumo) return;
  CharacterAnimationLumo->SetAnimation(track == kNoChange ? table_.track : track, name, loop);
}

void LocationScene::SetSecond(const char* name, bool loop, int track) {
  if (!name || !CharacterAnimation) return;
  CharacterAnimation->SetAnimation(track == kNoChange ? table_.track : track, name, loop);
}

void LocationScene::Start() {
  if (LocationLevel* l = level())
    if (PlayAnimationAlbum* album = l->LevelAlbum()) album->ShowAlbum();
  if (SkipCatcher) {
    // The component is looked up first so that a catcher that already has one does not report a
    // tap twice.
    if (auto* tap = SkipCatcher->GetComponent<SkipCatcherTap>(); !tap)
      SkipCatcher->AddComponent<SkipCatcherTap>()->scene = lumo::Ref<LocationScene>(this);
  }
  StartCoroutine(HideAlbum());
  if (table_.music) AudioController::PlayMusic(table_.music, 1, true);
}

void LocationScene::OnDestroy() {
  // The skeleton may outlive this scene, so its listeners are taken off here; an id of 0 means
  // none was added.
  if (CharacterAnimation) {
    if (endListener_) CharacterAnimation->RemoveListener(endListener_);
    if (eventListener_) CharacterAnimation->RemoveListener(eventListener_);
  }
}

lumo::Routine LocationScene::HideAlbum() {
  phase = ScenePhase::Album;
  co_await lumo::WaitForSeconds{table_.albumWait};
  if (LocationLevel* l = level())
    if (PlayAnimationAlbum* album = l->LevelAlbum()) album->HideAlbum();
  phase = ScenePhase::AlbumHidden;
  if (table_.afterAlbum > 0) co_await lumo::WaitForSeconds{table_.afterAlbum};
  OnStart();
}

void LocationScene::OnStart() {
  phase = ScenePhase::Walk;
  // Without a finishRun the move below still takes its second, to the scene's own x and y, so
  // WalkEnded comes either way.
  const lumo::Vector3 goal = finishRun ? finishRun->position() : transform()->position();
  if (!finishRun) lumo::Log::Warning(std::string(table_.name) + ": no finishRun; Lumo stays where he is");
  playerpos = {goal.x, goal.y};
  SetLumo("Walk", true);
  SetSecond(table_.second, table_.secondLoop);
  if (table_.walkSound) AudioController::PlaySound(table_.walkSound, table_.walkGroup, table_.walkVolume, true);
  if (table_.peppeRun) IsPeppeRun = true;
  lumo::Ref<LocationScene> self(this);
  // The listener ids are tested so that a second call of OnStart does not subscribe twice, which
  // would apply a rule twice for one ended animation.
  if ((table_.watchSecond || table_.watchEvents) && CharacterAnimation) {
    if (table_.watchSecond && !endListener_)
      endListener_ = CharacterAnimation->AddCompleteListener(
          [self](const lumo::TrackEntry& e) {
            if (self) self->OnEnd(e);
          },
          this);
    if (table_.watchEvents && !eventListener_)
      eventListener_ = CharacterAnimation->AddEventListener(
          [self](const lumo::TrackEntry& e, std::string_view ev) {
            if (self) self->OnEvent(e, ev);
          },
          this);
  }
  if (table_.openDoor) {
    if (!door) {
      lumo::Log::Warning(std::string(table_.name) + ": no door to open");
    } else if (auto* prop = door->GetComponent<PlayAnimation>()) {
      prop->PlayAnim("Open");
    } else {
      lumo::Log::Warning(std::string(table_.name) + ": the door is no prop that opens");
    }
  }
  lumo::DOMove(transform(), lumo::Vector3(playerpos.x, playerpos.y, 0), 1).OnComplete([self] {
    if (self) self->WalkEnded();
  });
}

void LocationScene::WalkEnded() {
  phase = ScenePhase::Intro;
  if (table_.stopWalkSoundAtEnd && table_.walkSound) AudioController::StopSound(table_.walkSound, table_.walkGroup);
  if (table_.steps.empty()) {
    phase = ScenePhase::Search;
    return;
  }
  RunStep(0);
}

void LocationScene::RunStep(int index, bool withSounds, int skipAfter, bool fromSkip) {
  // An index outside the table does nothing, and that includes kNoChange (-1).
  if (index < 0 || index >= static_cast<int>(table_.steps.size())) return;
  const SceneStep& s = table_.steps[static_cast<std::size_t>(index)];
  // `steps` is the log of labels, while `table_.steps` is the list being walked.
  steps.push_back(std::string(fromSkip ? "skip:" : "") + s.label);
  if (s.flags & kPeppeRunOff) IsPeppeRun = false;
  if (s.namePhrase != kNoChange) NamePhrase = s.namePhrase;
  if (s.skip != kNoChange) skip = s.skip;
  if (s.flags & kSayBabaOn) IsSayBaba = true;
  if (s.flags & kSayBabaOff) IsSayBaba = false;
  if (s.flags & kPeppePlay) IsPeppePlay = true;
  // Stopping comes before the step's own sounds, so a step could stop a sound and start it afresh.
  if (s.stopSound) {
    AudioController::StopSound(s.stopSound, StreamGroup::FX);
    AudioController::StopSound(s.stopSound, StreamGroup::VOICE);
  }
  if (withSounds)
    for (const char* sound : s.sounds)
      if (sound) AudioController::PlaySound(sound, StreamGroup::FX, 1, false);
  if (s.laterSound) {
    const std::string later = s.laterSound;
    // This sound is a pending tween too: a skip within the 3 seconds drops it.
    After(3, [later] { AudioController::PlaySound(later, StreamGroup::FX, 1, false); });
  }
  SetSecond(s.second, s.secondLoop, s.secondTrack);
  SetLumo(s.lumo, true);
  // A fixed delay wins over the clip's length. With kClipLength the wait is what Phrase returns,
  // which is 1 s for a missing clip, and a step with neither clip nor delay waits 0.
  double wait = s.delay;
  if (s.clip) {
    const double length = Phrase(s.clip, false);
    if (wait == kClipLength) wait = length;
  }
  if (wait == kClipLength) wait = 0;
  lastLength = wait;
  // Applied after the step's own `skip`, so it wins. A tap at NamePhrase 3 in the kid room runs
  // step 5 with 2 here, and stopSound then refuses further taps.
  if (skipAfter != kNoChange) skip = skipAfter;
  if (s.flags & kMoveTable) MoveTopPanelka();
  if (s.flags & kChangeShine) {
    phase = ScenePhase::Search;
    RemoveCatcher();
    if (LocationLevel* l = level()) l->ChangeShine();
  }
  if (s.next != kNoChange) {
    const int next = s.next;
    After(wait, [this, next] { RunStep(next); });
  }
}

void LocationScene::MoveTopPanelka() {
  if (!Table) return;
  lumo::Ref<lumo::GameObject> holders = PlaceHolders;
  // The place holders appear when the slide completes. A skip kills this tween, so a table with
  // skipMovesTable starts the slide again from wherever the table stands.
  lumo::DOMove(Table->transform(), kTableArrived, 1).OnComplete([holders] {
    if (holders) holders->SetActive(true);
  });
}

void LocationScene::RemoveCatcher() {
  if (SkipCatcher) {
    lumo::GameObject::Destroy(SkipCatcher.get());
    // Emptying the reference makes a second call do nothing.
    SkipCatcher = {};
  }
}

void LocationScene::Says(lumo::ClipPtr aClip) {
  if (table_.saysLogs) lumo::Log::Info("Says");
  SetLumo(table_.sayAnimation, true);
  double length = kMissingClipWait;
  if (aClip) {
    LocationLevel* l = level();
    length = l ? l->playSound(std::move(aClip), true) : aClip->Length();
  }
  After(length, [this] { SetLumo("Idle1", true); });
}

void LocationScene::OnTouchDown() {
  // A tap while the scenes change would kill the fade with every other tween.
  if (progress_services::IsSwitching()) return;
  if (table_.skipLogs) lumo::Log::Info("Skip to Touch");
  stopSound();
}

void LocationScene::stopSound() {
  // A skip needs exactly 1: the value is 0 until a step opens the skip, and the 2 set by later
  // steps closes it.
  if (skip != 1) return;
  // Killing must come first, because the table's slide and the delayed step below are tweens
  // themselves and would be cancelled with the rest.
  lumo::Tweens::KillAll();
  if (LocationLevel* l = level()) l->stopSound();
  if (table_.skipMovesTable) MoveTopPanelka();
  for (const SkipEntry& e : table_.skips)
    if (e.namePhrase == NamePhrase) {
      const SkipEntry entry = e;
      // In the kid room {2, 4, true} makes a tap at NamePhrase 2 run step 4 without its two
      // sounds. The entry is copied, so the delayed call does not depend on this loop.
      After(0, [this, entry] { RunStep(entry.step, !entry.withoutSounds, entry.skip, true); });
      return;
    }
}

void LocationScene::OnEnd(const lumo::TrackEntry& entry) {
  const std::string& ended = entry.animation;
  for (const SecondRule& r : table_.rules) {
    if (ended != r.ended) continue;
    bool ok = true;
    switch (r.when) {
      case RuleIf::Always: break;
      case RuleIf::WillCandy: ok = IsWillCandy; break;
      case RuleIf::NotWillCandy: ok = !IsWillCandy; break;
      case RuleIf::PlayOrRun: ok = (IsPeppeRun || IsPeppePlay) && !IsWillCandy; break;
      case RuleIf::PeppePlay: ok = IsPeppePlay; break;
      case RuleIf::NotPeppePlay: ok = !IsPeppePlay; break;
      case RuleIf::SayBaba: ok = IsSayBaba; break;
      case RuleIf::NotSayBaba: ok = !IsSayBaba; break;
    }
    // A failed condition moves on to later rows for the same animation, so their order matters.
    // When "PRPlay" ends and PlayOrRun fails, the Always row below it gives "PRPlayToIdle".
    if (!ok) continue;
    if (r.sound) AudioController::PlaySound(r.sound, StreamGroup::FX, r.volume, r.soundLoop);
    SetSecond(r.next, r.loop);
    DoRule(r.does);
    return;
  }
}

void LocationScene::OnEvent(const lumo::TrackEntry&, std::string_view) {}

void LocationScene::DoRule(RuleDoes does) {
  // The other values do nothing here; a class whose table uses them overrides this method.
  if (does == RuleDoes::DropsOff && part) part->maxParticles = 0;
}

}  // namespace game
