#include "game/locations/final_scene.h"

#include "game/core/audio_controller.h"
#include "game/progress/progress_services.h"
#include "game/progress/screen_fit.h"
#include "platform/app.h"
#include "platform/tween.h"

namespace game {

namespace {

constexpr const char* kScene = "LastScene";
constexpr const char* kMap = "GameMenu";

constexpr std::string_view kAnimationNames[] = {
    "CatAnimation",     "DogAnimation",   "LumoAnimation",    "TeacherAnimation",
    "GiraffeAnimation", "PandaAnimation", "RaccoonAnimation", "Idle"};

constexpr int kTeacher = static_cast<int>(PlayAnimationsFinalScene::NamesAnimations::TeacherAnimation);

bool IsCharacterAnimation(std::string_view name) {
  for (int i = 0; i < PlayAnimationsFinalScene::kCharacterCount; ++i)
    if (kAnimationNames[i] == name) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// 1. PlayAnimationsFinalScene
// ---------------------------------------------------------------------------------------------------------

std::string_view PlayAnimationsFinalScene::AnimationName(NamesAnimations name) {
  const auto i = static_cast<std::size_t>(name);
  return i < std::size(kAnimationNames) ? kAnimationNames[i] : std::string_view{};
}

lumo::Skeleton* PlayAnimationsFinalScene::Character(int i) const {
  switch (i) {
    case 0: return CharacterAnimationCat.get();
    case 1: return CharacterAnimationDog.get();
    case 2: return CharacterAnimationLumo.get();
    case 3: return CharacterAnimationTeacher.get();
    case 4: return CharacterAnimationGirafaBoy.get();
    case 5: return CharacterAnimationPanda.get();
    case 6: return CharacterAnimationRacconBoy.get();
    default: return nullptr;
  }
}

void PlayAnimationsFinalScene::Start() {
  progress_services::Release(progress_services::LeaveMusic::No);
  progress_services::PlayMusic(BackMusic, 1, true);
  lumo::Ref<PlayAnimationsFinalScene> self(this);
  bool teacherPlays = false;
  for (int i = 0; i < kCharacterCount; ++i) {
    lumo::Skeleton* character = Character(i);
    if (!character) continue;
    const auto entry = character->SetAnimation(kTrack, AnimationName(static_cast<NamesAnimations>(i)), false);
    listeners_[i] = character->AddEventListener(
        [self](const lumo::TrackEntry& e, std::string_view name) {
          if (self) self->HandleEvent(e, name);
        },
        this);
    if (i == kTeacher) {
      teacherPlays = entry != nullptr;
      endListener_ = character->AddCompleteListener(
          [self](const lumo::TrackEntry& e) {
            if (self) self->OnEnd(e);
          },
          this);
    }
  }
  if (!teacherPlays) {
    // Nobody can call "Say cheese!" (a missing or damaged teacher): the photo is still taken once the others
    // have celebrated, so the child never stays here for good.
    lumo::Log::Error(std::string(kScene) + ": the teacher's animation does not play; the photo is taken in " +
                     std::to_string(static_cast<int>(kNoTeacherWait)) + " s");
    lumo::Tween::DelayedCall(kNoTeacherWait, [self] {
      if (self && !self->cheeseHeard_ && !self->flashed_) self->Flashlight();
    });
  }
}

void PlayAnimationsFinalScene::OnDestroy() {
  for (int i = 0; i < kCharacterCount; ++i)
    if (lumo::Skeleton* character = Character(i); character && listeners_[i]) character->RemoveListener(listeners_[i]);
  if (CharacterAnimationTeacher && endListener_) CharacterAnimationTeacher->RemoveListener(endListener_);
}

void PlayAnimationsFinalScene::HandleEvent(const lumo::TrackEntry& entry, std::string_view e) {
  if (e == HoorayEvent) {
    if (entry.animation == AnimationName(NamesAnimations::CatAnimation)) Play("lu-93");
  } else if (e == CheeseEvent) {
    cheeseHeard_ = true;
    const double left = Play("kf-2");
    lumo::Ref<PlayAnimationsFinalScene> self(this);
    // A missing clip has no time left: the flash comes at once.
    lumo::Tween::DelayedCall(left > 0 ? left : 0, [self] {
      if (self) self->Flashlight();
    });
  } else if (e == WhistleEvent) {
    Play("ovation_1_4s");
  } else if (e == Saying1Event) {
    Play("tc-1");
  } else if (e == Saying2Event) {
    Play("tc-2");
  } else if (e == FirstOrder) {
    if (CharacterAnimationRacconBoy) CharacterAnimationRacconBoy->sortingOrder = kFirstOrder;
  } else if (e == SecondOrder) {
    if (CharacterAnimationRacconBoy) CharacterAnimationRacconBoy->sortingOrder = kSecondOrder;
  } else if (e == Applause) {
    Play("applause_1s");
  }
}

double PlayAnimationsFinalScene::Play(const std::string& name) {
  return AudioController::PlaySound(name, StreamGroup::FX, 1, false).TimeLeft();
}

void PlayAnimationsFinalScene::OnEnd(const lumo::TrackEntry& trackEntry) {
  if (!IsCharacterAnimation(trackEntry.animation)) return;
  lumo::Log::Info("OnEnd");
  if (trackEntry.animation != AnimationName(NamesAnimations::TeacherAnimation) || cheeseHeard_ || flashed_) return;
  // A damaged file without "Say cheese!": take the photo anyway, or the child would stay here for good.
  lumo::Log::Error(std::string(kScene) + ": \"" + trackEntry.animation + "\" ended without \"" + CheeseEvent +
                   "\"; the photo is taken now");
  Flashlight();
}

void PlayAnimationsFinalScene::Flashlight() {
  if (flashed_) return;  // one photo, one way to the map
  flashed_ = true;
  lumo::Ref<PlayAnimationsFinalScene> self(this);
  auto done = [self] {
    if (!self) return;
    self->ActiveFoto();
    self->StartCoroutine(self->SwitchScene());
  };
  if (!m_Flashlight) {
    lumo::Log::Warning(std::string(kScene) + ": no flash to show");
    done();
    return;
  }
  lumo::Ref<lumo::SpriteRenderer> flash = m_Flashlight;
  flash->color = lumo::Color(1, 1, 1, 1);
  lumo::Tween::ToColor([flash] { return bool(flash); }, [flash] { return flash->color; },
                       [flash](const lumo::Color& c) { flash->color = c; }, lumo::Color(1, 1, 1, 0), kFlashFade)
      .SetTarget(flash.get())
      .OnComplete(done);
}

void PlayAnimationsFinalScene::ActiveFoto() {
  if (foto) foto->SetActive(true);
}

lumo::Routine PlayAnimationsFinalScene::SwitchScene() {
  co_await lumo::WaitForSeconds{kPhotoWait};
  leaving_ = true;
  // The map opens whatever happens on the way: a switch still running is waited for, and a change that is
  // turned down or fails behind the cover (this scene still standing) is asked again a moment later. Once
  // the map is loaded this object is gone and the routine with it.
  for (;;) {
    while (progress_services::IsSwitching()) co_await lumo::NextFrame{};
    if (progress_services::SwitchToScene(kMap)) {
      do co_await lumo::NextFrame{};
      while (progress_services::IsSwitching());
    }
    co_await lumo::WaitForSeconds{kRetryWait};
    lumo::Log::Warning(std::string(kScene) + ": the map did not open; asking again");
  }
}

// ---------------------------------------------------------------------------------------------------------
// 2. Building
// ---------------------------------------------------------------------------------------------------------

namespace {

// Sorting orders: the meadow, the friends, the photo, the flash over everything.
constexpr int kBackgroundOrder = -10;
constexpr int kFotoOrder = 20;
constexpr int kFlashOrder = 30;
// The flash picture is small and plain; it is scaled evenly until it covers the widest screen.
constexpr float kFlashScale = 12;
// The friends stand at Lumo's size in the locations.
constexpr float kCastScale = 0.62f;

struct Friend {
  const char* object;
  const char* skeleton;
  lumo::Vector3 place;  // the feet
  int order;
  bool mirrored;  // faces left
};

// In the order of NamesAnimations. The raccoon boy starts among the others and steps behind, then in front.
constexpr Friend kFriends[PlayAnimationsFinalScene::kCharacterCount] = {
    {"CharacterAnimationCat", "Skeletons/Cat", {-4.6f, -4.0f, 0}, 5, false},
    {"CharacterAnimationDog", "Skeletons/Dog", {2.5f, -4.0f, 0}, 5, false},
    {"CharacterAnimationLumo", "Skeletons/Lumo", {-2.5f, -4.3f, 0}, 5, false},
    {"CharacterAnimationTeacher", "Skeletons/Teacher", {6.9f, -3.7f, 0}, 4, true},
    {"CharacterAnimationGirafaBoy", "Skeletons/GiraffeBoy", {-6.6f, -3.3f, 0}, 4, false},
    {"CharacterAnimationPanda", "Skeletons/Panda", {-0.5f, -3.4f, 0}, 4, false},
    {"CharacterAnimationRacconBoy", "Skeletons/RaccoonBoy", {4.1f, -3.6f, 0}, 5, false},
};

lumo::SpriteRenderer* Sprite(const char* name, const char* picture, lumo::Vector3 place, float scale, int order) {
  lumo::GameObject* g = lumo::GameObject::Create(name);
  g->transform()->SetPosition(place);
  g->transform()->SetLocalScale({scale, scale, 1});
  auto* r = g->AddComponent<lumo::SpriteRenderer>();
  r->sprite = lumo::Pictures::Load(picture);
  r->sortingOrder = order;
  return r;
}

}  // namespace

PlayAnimationsFinalScene* BuildFinalScene() {
  MakeGameCamera(lumo::Color(0.56f, 0.83f, 1.0f, 1));  // the sky above the meadow
  Sprite("Background", "Pictures/Final/Background", {0, 0, 1}, 1, kBackgroundOrder);

  lumo::GameObject* root = lumo::GameObject::Create("FinalScene");
  auto* scene = root->AddComponent<PlayAnimationsFinalScene>();
  lumo::Ref<lumo::Skeleton>* fields[] = {&scene->CharacterAnimationCat,       &scene->CharacterAnimationDog,
                                         &scene->CharacterAnimationLumo,      &scene->CharacterAnimationTeacher,
                                         &scene->CharacterAnimationGirafaBoy, &scene->CharacterAnimationPanda,
                                         &scene->CharacterAnimationRacconBoy};
  for (int i = 0; i < PlayAnimationsFinalScene::kCharacterCount; ++i) {
    const Friend& f = kFriends[i];
    lumo::GameObject* g = lumo::GameObject::Create(f.object, root);
    g->transform()->SetPosition(f.place);
    g->transform()->SetLocalScale({f.mirrored ? -kCastScale : kCastScale, kCastScale, 1});
    auto* skeleton = g->AddComponent<lumo::Skeleton>();
    skeleton->SetDataPath(f.skeleton);  // a missing one is the loader's one error and draws nothing
    skeleton->sortingOrder = f.order;
    *fields[i] = skeleton;
  }

  lumo::SpriteRenderer* photo = Sprite("foto", "Pictures/Final/Photo", {0, 0.5f, -1}, 1, kFotoOrder);
  photo->gameObject()->SetActive(false);
  scene->foto = photo->gameObject();

  lumo::SpriteRenderer* flash = Sprite("m_Flashlight", "Pictures/Final/Flash", {0, 0, -2}, kFlashScale, kFlashOrder);
  flash->color = lumo::Color(1, 1, 1, 0);
  scene->m_Flashlight = flash;
  return scene;
}

void RegisterFinalScene(lumo::Engine& engine) {
  engine.AddScene(kScene, [] { BuildFinalScene(); });
}

}  // namespace game
