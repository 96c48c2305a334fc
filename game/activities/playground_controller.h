// The toy-search level's scene controller: picks the puzzle of the chosen location, builds it from its
// template, and owns what all puzzles share (background, album, star bursts, win table).
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/particles.h"
#include "platform/ui.h"

namespace game {

class PuzzlesController;
class Filler;

class PlaygroundController final : public lumo::Behaviour {
 public:
  // One value per puzzle template, by location number (the map's order), 8 the introduction.
  enum class NamesScenes : int {
    KidRoom = 0,
    Kitchen = 1,
    WorkRoom = 2,
    ToolsHouse = 3,
    Garden = 4,
    Gorod = 5,
    Yard = 6,
    Mayak = 7,
    Acquaintance = 8,
  };
  static constexpr int kTemplateCount = 9;
  static constexpr std::array<std::string_view, kTemplateCount> kNames = {
      "KidRoom", "Kitchen", "WorkRoom", "ToolsHouse", "Garden", "Gorod", "Yard", "Mayak", "Acquaintance"};
  // The value named exactly `name`.
  static std::optional<NamesScenes> ParseNamesScene(std::string_view name);

  PlaygroundController() { Instance = this; }
  std::string_view TypeName() const override { return "PlaygroundController"; }

  static lumo::Ref<PlaygroundController> Instance;
  NamesScenes NameScene = NamesScenes::KidRoom;
  std::vector<lumo::Template> PuzzlesPrefabs;
  std::vector<lumo::Ref<lumo::ParticleSystem>> Stars;
  lumo::Ref<lumo::GameObject> WinScreen;
  lumo::Ref<lumo::GameObject> WinScreenLable;
  lumo::Ref<lumo::Transform> AdZap;
  lumo::Ref<lumo::GameObject> MenuObj;
  lumo::Ref<lumo::GameObject> AudioSrs;
  int Toys4Level = 0;
  float Timer = 0;
  float TimeStep = 10;
  int indx = 0;
  bool isGameOver = false;
  lumo::Ref<lumo::Transform> StarsParent;
  std::vector<lumo::Ref<Filler>> StarsImg;
  lumo::Ref<lumo::Canvas> canvas;
  lumo::Ref<lumo::GameObject> Album;
  bool AlbumIsShowed = false;
  lumo::Ref<lumo::Image> backGround;
  int index = 0;
  lumo::Ref<lumo::GameObject> CircleLight;

  // The running puzzle (null before the start).
  lumo::Ref<PuzzlesController> puzzle;
  // The location played (0..8).
  int location() const { return static_cast<int>(NameScene); }

  void setNameScene(std::string_view value);
  lumo::Vector3 GetPosition(int value) const;
  void SetSprite(int value);
  void ShowStars(lumo::Vector3 pos);
  void ShowWinTable(float delay);
  void WinGuiPrepare();
  void SetActive(bool value) { (void)value; }
  // The win table's stars for a play time: 3, 2, 1 or 0.
  static int StarsFor(float timer, float timeStep, int toys);
  // Stars filled by the last win table (-1 before one).
  int starsShown = -1;

  // The album slot objects of the level's location (null for the introduction).
  std::vector<lumo::Ref<lumo::GameObject>>* AlbumSlots() const;

  void Start() override;
};

}  // namespace game
