// The toys of a toy-search puzzle: Toy (its state, phrases, glow, hint and placement tests), ToyScript (the
// movable picture, answering touches) and ToyShadowScript (its silhouette, the target).
//
// Sections
//   1. ToyShadowScript - the silhouette.
//   2. ToyScript       - the picture and its touches.
//   3. Toy             - the toy.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/locations/location_scenes.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/touch.h"

namespace game {

class Toy;

// Sorting orders of a puzzle: pictures lie above glows, which lie above silhouettes; a picture being moved
// is raised by kRaise (a placed one, at 9, then lies above the album).
inline constexpr int kSilhouetteOrder = 3;
inline constexpr int kGlowOrder = 5;
inline constexpr int kPictureOrder = 6;
inline constexpr int kRaise = 3;

// Where a not-ready toy flies to in tap mode: next to Lumo.
inline constexpr lumo::Vector3 kNextToLumo{4, -2.25f, 0};
// The point the Lumo test measures from.
inline constexpr lumo::Vector3 kLumoPoint{4, -4, 0};

// ---------------------------------------------------------------------------------------------------------
// 1. ToyShadowScript
// ---------------------------------------------------------------------------------------------------------

class ToyShadowScript final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ToyShadowScript"; }

  lumo::Ref<lumo::GameObject> shadow;
  int index = 0;

  int GetIndex() const { return index; }
  void SetIndex(int Index) { index = Index; }
  lumo::Vector3 GetPosition() const { return transform()->position(); }
  // World width and height of its sprite; (0, 0) without a renderer.
  lumo::Vector2 GetSize() const;
  void SetPosition(lumo::Transform* parent, float time);
  void Update() override;
};

// ---------------------------------------------------------------------------------------------------------
// 2. ToyScript
// ---------------------------------------------------------------------------------------------------------

class ToyScript final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ToyScript"; }

  using CallBack = std::function<void(int indx)>;
  // The class-level release event: raised with the toy's index when a picture is let go or has arrived.
  class OverShadowEvent {
   public:
    // Returns an id for Remove (never 0).
    int Add(CallBack fn);
    // Removes exactly that subscription; false when there is none.
    bool Remove(int id);
    bool HasSubscribers() const { return !handlers_.empty(); }
    int Count() const { return static_cast<int>(handlers_.size()); }
    void Invoke(int indx);

   private:
    std::vector<std::pair<int, CallBack>> handlers_;
    int next_ = 0;
  };
  static OverShadowEvent OnOverShadow;

  int index = 0;
  bool focus = false;
  lumo::Ref<lumo::Transform> TableTr;
  bool winner = false;
  lumo::Ref<lumo::GameObject> shine;
  lumo::Ref<Toy> toy;
  lumo::Ref<lumo::GameObject> Vector3PointMove;
  lumo::ClipPtr phrasaClick;

  int etIndex() const { return index; }
  void SetIndex(int Index) { index = Index; }
  lumo::Vector3 GetPosition() const { return transform()->position(); }
  lumo::Transform* GetTransform() const { return transform(); }
  void SetPosition(lumo::Transform* parent, float time);
  void SetWinPosition(lumo::Transform* parent, float time);
  void SwimBackOnTable(float scl, float time);
  // The album slot `index` of the level's location; null for the introduction.
  lumo::GameObject* getNewPosition(int index) const;

  void OnTouchDown(const lumo::Gesture& gesture);
  void OnTouchMove(const lumo::Gesture& gesture);
  void OnTouchUp(const lumo::Gesture& gesture);

  // True while the picture's sorting is raised above its resting order.
  bool raised() const { return raised_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Raise();
  void Lower();
  void SetOrders(int delta);
  std::vector<int> subscriptions_;
  bool raised_ = false;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Toy
// ---------------------------------------------------------------------------------------------------------

class Toy final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "Toy"; }

  bool Marked = false;
  bool MarkedCopy = false;
  bool isNotReady = false;
  bool isDialog = false;
  lumo::Ref<PlayAnimationsLumoMajak> playMajak;
  lumo::Ref<ToyScript> ToyOnTable;
  lumo::Ref<ToyShadowScript> ToyOnScreen;
  lumo::Ref<lumo::SpriteRenderer> Light;
  lumo::Ref<lumo::SpriteRenderer> LightParent;
  lumo::ClipPtr phraseShow;
  lumo::ClipPtr phraseHelp;
  lumo::ClipPtr phraseHelpIsNotReady;
  float timeHelp = 15;

  // Voice clips by resource path "Sounds/Multilanguage/<language>/<id>".
  // The clip `id` in the current language; null (logged once per language and id) when it is missing.
  static lumo::ClipPtr LoadVoice(const std::string& id);
  // A clip that only names a voice id; initSounds replaces it by the real one.
  static lumo::ClipPtr VoiceId(const std::string& id);

  void initSounds();
  void Init(lumo::Transform* TableParrent, lumo::Transform* ToysParrent, int Index);
  bool IsMarked() const { return Marked; }
  bool IsMarkedCopy() const { return MarkedCopy; }
  void MarkAsCopy() { MarkedCopy = true; }
  void ShineToy();
  bool IsOverShadow();
  bool IsOverShadowInLumo();
  bool IsOverShadowInAlbum(int value);
  lumo::Vector3 GetPos() const;
  void ReturnToTable(lumo::Transform* placehldr);
  void MarkAsWin(bool soundsPlay);
  void hideToyOnTable();
  void WinAnim(float time, float delay);
  void StartCorutineSoundHelp();

  // Routines by name, so one started as "Hint" can be stopped by that name (all of them).
  lumo::RoutineHandle StartNamed(const std::string& name, lumo::Routine routine);
  void StopNamed(const std::string& name);
  int RunningNamed(const std::string& name) const;

  lumo::Routine Hint();

  // The placement box: t.x − 1.5w < p.x < t.x + 1.5w and t.y − 1.5h < p.y < t.y + up·h, strictly.
  static bool InBox(lumo::Vector3 p, lumo::Vector3 t, lumo::Vector2 size, float up);

 private:
  std::multimap<std::string, lumo::RoutineHandle> named_;
};

}  // namespace game
