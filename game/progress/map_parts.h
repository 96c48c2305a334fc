// Small parts of the first two screens: the dotted path of the map, the pulse of the main menu's play
// button and the records of the map's position recorder.
//
// Sections
//   1. ListDots            - seven segments of dots; the ones leading to done locations are shown.
//   2. PlayButtonPulsation - an endless pulse: four quick swells, then a rest.
//   3. Position records    - Decoration and PointStructItem, and their JSON form.
#pragma once

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/json.h"
#include "platform/tween.h"

namespace game {

// ---------------------------------------------------------------------------------------------------------
// 1. ListDots
// ---------------------------------------------------------------------------------------------------------

// The dotted path. List k (1..7) leads from location k-1 to location k; it is shown once location k is
// open and k-1 done, i.e. for Level >= k+1. Dots start hidden and are shown when the object starts.
class ListDots final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "ListDots"; }

  std::vector<lumo::Ref<lumo::GameObject>> DotsList1;
  std::vector<lumo::Ref<lumo::GameObject>> DotsList2;
  std::vector<lumo::Ref<lumo::GameObject>> DotsList3;
  std::vector<lumo::Ref<lumo::GameObject>> DotsList4;
  std::vector<lumo::Ref<lumo::GameObject>> DotsList5;
  std::vector<lumo::Ref<lumo::GameObject>> DotsList6;
  std::vector<lumo::Ref<lumo::GameObject>> DotsList7;

  // The list of number k (1..7), or nullptr.
  std::vector<lumo::Ref<lumo::GameObject>>* List(int k);
  // How many lists a level shows: 0 for levels 0, 1 and any value outside 0..8, else level - 1.
  static int VisibleLists(int level);
  // Shows the lists the current DataManager::Level allows, each in list order.
  void SerDotsVisible();

  void Start() override { SerDotsVisible(); }
};

// ---------------------------------------------------------------------------------------------------------
// 2. PlayButtonPulsation
// ---------------------------------------------------------------------------------------------------------

// Pulses its object: a 0.25 s swell to 1.4 times the local scale at creation, played four times back and
// forth, then a 2 s rest, for ever. Starts when the object wakes; stops with the object.
class PlayButtonPulsation final : public lumo::Behaviour {
 public:
  std::string_view TypeName() const override { return "PlayButtonPulsation"; }

  static constexpr float kSwell = 1.4f;
  static constexpr double kSwellSeconds = 0.25;
  static constexpr int kSwells = 4;
  static constexpr double kRestSeconds = 2.0;

  void Awake() override;
  void OnDestroy() override;

  // The running pulse (tests).
  const lumo::Sequence& pulse() const { return pulse_; }

 private:
  lumo::Sequence pulse_;
};

// ---------------------------------------------------------------------------------------------------------
// 3. Position records
// ---------------------------------------------------------------------------------------------------------

// Three coordinates as text (the invariant float text form).
struct Decoration {
  std::string x;
  std::string y;
  std::string z;
};

// One recorded icon: its position; `Points` stays empty (the recorder fills only PointsElements).
struct PointStructItem {
  Decoration PointsElements;
  Decoration Points;
};

// JSON form of a list of records: [{"PointsElements":{"x":..,"y":..,"z":..},"Points":{...}}, ...].
lumo::Json PointsToJson(const std::vector<PointStructItem>& items);
// The records of that JSON form; none when the text is not that form (a member missing or not text).
std::optional<std::vector<PointStructItem>> PointsFromJson(std::string_view text);

}  // namespace game
