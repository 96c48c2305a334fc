// The eight location scenes, each a thin component over its table, and Mama cooking.
#pragma once

#include <random>

#include "game/locations/location_scene.h"

namespace game {

extern const LocationTable PlayAnimationsLumoChildrenRoomTable;
extern const LocationTable PlayAnimationsLumoKitchenTable;
extern const LocationTable PlayAnimationsLumoTatoRoomTable;
extern const LocationTable PlayAnimationsLumoHouseInstrumentsTable;
extern const LocationTable PlayAnimationsLumoGardenTable;
extern const LocationTable PlayAnimationsLumoGorodTable;
extern const LocationTable PlayAnimationsLumoDvorTable;
extern const LocationTable PlayAnimationsLumoMajakTable;

// The table of location `index` (0..7, the map's order).
const LocationTable& LocationTableOf(int index);

class PlayAnimationsLumoChildrenRoom final : public LocationScene {
 public:
  PlayAnimationsLumoChildrenRoom() : LocationScene(PlayAnimationsLumoChildrenRoomTable) {}
  // Fixed steps between two random companion sounds.
  static constexpr int timerPause = 180;
  int timer = 0;
  int k = 0;
  void WillCandy(bool value) { IsWillCandy = value; }
  // The draw of the random sound; tests seed it.
  std::mt19937 random{std::random_device{}()};
  void FixedUpdate() override;
  // One of the companion's sounds, unless one played within the pause.
  void playRandonSound();
  // The companion's sound names by draw 1..5 ("dzi4" is only the sweet-waiting plea).
  static constexpr const char* kRandomSounds[5] = {"dzi1", "dzi2", "dzi3", "dzi5", "dzi6"};

 protected:
  void DoRule(RuleDoes does) override;
};

class PlayAnimationsLumoKitchen final : public LocationScene {
 public:
  PlayAnimationsLumoKitchen() : LocationScene(PlayAnimationsLumoKitchenTable) {}
};

class PlayAnimationsLumoTatoRoom final : public LocationScene {
 public:
  PlayAnimationsLumoTatoRoom() : LocationScene(PlayAnimationsLumoTatoRoomTable) {}
};

class PlayAnimationsLumoHouseInstruments final : public LocationScene {
 public:
  PlayAnimationsLumoHouseInstruments() : LocationScene(PlayAnimationsLumoHouseInstrumentsTable) {}
};

class PlayAnimationsLumoGarden final : public LocationScene {
 public:
  PlayAnimationsLumoGarden() : LocationScene(PlayAnimationsLumoGardenTable) {}

 protected:
  // "OnStart" of "Idle1" waters the flowers; every other event stops the drops.
  void OnEvent(const lumo::TrackEntry& entry, std::string_view event) override;
};

class PlayAnimationsLumoGorod final : public LocationScene {
 public:
  PlayAnimationsLumoGorod() : LocationScene(PlayAnimationsLumoGorodTable) {}
};

class PlayAnimationsLumoDvor final : public LocationScene {
 public:
  PlayAnimationsLumoDvor() : LocationScene(PlayAnimationsLumoDvorTable) {}
};

class PlayAnimationsLumoMajak final : public LocationScene {
 public:
  PlayAnimationsLumoMajak() : LocationScene(PlayAnimationsLumoMajakTable) {}
  // The dialogue toy's first placement: Lumo and the keeper talk, then the toy is found.
  void Dialog(Toy& toy);
  // The finale once the album is full; it ends in "Lac".
  void Dialog2(Toy& toy);
};

// The scene component of location `index` (0..7) added to `object`.
LocationScene* AddLocationScene(lumo::GameObject& object, int index);

// Keeps Mama cooking: one once-animation after another on her own skeleton.
class PlayAnimationsMama final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayAnimationsMama"; }
  lumo::Ref<lumo::Skeleton> CharacterAnimation;
  int location = 1;   // a setting of the scene; not read
  int animation = 2;  // a setting of the scene; not read
  bool says = false;
  void Start() override;
  // What follows `ended` (null: nothing).
  const char* Next(std::string_view ended) const;
};

}  // namespace game
