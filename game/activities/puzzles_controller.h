// One toy-search puzzle: its table, toys, silhouette layouts and voice; decides what each release of a toy
// picture means.
#pragma once

#include <vector>

#include "framework/audio/audio_source_component.h"
#include "game/activities/small_interactions.h"
#include "game/activities/toy.h"
#include "game/locations/location_scenes.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace game {

class PuzzlesController final : public lumo::Behaviour, public LocationLevel {
 public:
  // One silhouette place per toy.
  struct Positions {
    std::vector<lumo::Ref<lumo::Transform>> Holder;
  };

  PuzzlesController() { Instance = this; }
  std::string_view TypeName() const override { return "PuzzlesController"; }

  static lumo::Ref<PuzzlesController> Instance;
  std::shared_ptr<lumo::Sprite> _candyShineSprite;
  std::shared_ptr<lumo::Sprite> _candyObgortkaSprite;
  std::vector<lumo::Ref<lumo::Transform>> TablePlaceHolders;
  std::vector<lumo::Ref<lumo::GameObject>> ToysAll;
  lumo::Ref<lumo::Transform> Table;
  lumo::Ref<lumo::Transform> PlaceHoldersOnScreen;
  lumo::Ref<lumo::SpriteRenderer> TableRend;
  std::vector<lumo::Ref<Toy>> Toys;
  std::vector<Positions> PlaceHolderSettings;
  lumo::Ref<kelo::AudioSourceComponent> audioSound;
  lumo::Ref<lumo::GameObject> Lumo;
  lumo::Ref<PlayAnimationBase> LumoScript;
  bool LevelComplited = false;
  lumo::Ref<lumo::GameObject> back;
  std::shared_ptr<lumo::Sprite> spr;
  bool isDialog = false;
  lumo::Ref<PlayAnimationsLumoMajak> playMajak;

  // The layout drawn at the last SetToys (-1 before).
  int layout = -1;
  // Whether the kid room's scene expects the candy to be handed over; written only through SetWillCandy.
  void SetWillCandy(bool value);

  void Init();
  void InitBackground(lumo::Image* parent);
  void SetTable();
  void SetToys();
  void ChangeShine() override;
  // Where a toy hides: the object, its kind ("open", "drop" or "slide") and whether a tap now frees the
  // toy; no object when it hides nowhere.
  struct Hiding {
    lumo::GameObject* object = nullptr;
    const char* kind = "";
    bool armed = false;
  };
  Hiding HidingOf(const Toy& toy) const;
  // The cover lying over a toy's picture, if any.
  MoveObjToVector3* CoverOf(const Toy& toy) const;
  void OnOverShadow(int indx);
  bool CheckIfWin() const;
  bool ToysIsComplited() const;
  void HideUI();
  void Win();
  // Plays `clip` on the voice source unless the level is complete and it is not a phrase; the length of
  // the clip the source holds. A missing clip plays nothing and answers 1 s.
  float playSound(lumo::ClipPtr clip, bool playPhrase) override;
  void stopSound() override;
  PlayAnimationAlbum* LevelAlbum() override;
  PlayAnimationBase* LocationScript() override { return LumoScript.get(); }
  void FinishDialog(Toy& toy) override;
  // Lumo says `clip`; without a character scene the phrase goes straight to the voice source.
  void Say(lumo::ClipPtr clip);
  void WaveToys();
  void VibroWin();
  void WinShowUp();
  lumo::Routine GoToMainMenu();
  void levaFun();
  // GoToMainMenu has been started.
  bool leaving = false;

  void OnEnable() override;
  void OnDisable() override;

 private:
  int subscription_ = 0;
};

}  // namespace game
