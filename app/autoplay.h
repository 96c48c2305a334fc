// The bot (lumo --autoplay): plays the game from whatever the data folder holds to the restart menu, the
// way a child would. It sees the game only through the driver's command table, answered in process, and
// touches it only through the driver's own `tap`, `drag` and `key`, so it plays exactly what a test sees.
// Its output lines, exit codes and report are described in README.md ("Autoplay").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "platform/json.h"

namespace app {

class Runner;

class Autoplay {
 public:
  explicit Autoplay(Runner& runner);
  // Plays until the restart menu is open (0), nothing moves for a minute of game time or a cap is reached
  // (1); prints the one result line and writes the report.
  int Run();

  // How long without progress ends a run, in game seconds.
  static constexpr double kStuckSeconds = 60;

 private:
  struct SceneRecord {
    std::string scene;
    std::string location;  // empty: none
    double start = 0;
    double seconds = 0;
    long long frames = 0;
    double ms_sum = 0;
    double ms_max = 0;
  };
  struct ToyRecord {
    std::string location;
    int index = 0;
    std::optional<double> lit, placed, album, copied;
    std::string hiding;  // the kind of place it hid in, once the bot freed it ("" for none)
  };
  enum class Result { Playing, Done, Stuck, Limit };

  const lumo::Json& Ask(const lumo::Json& request);
  void Step();
  // Looks at the game as it stands after the last frame: the phase, and whether anything moved on.
  void Observe(const lumo::Json& state);
  void Progress(const std::string& what);
  // One action at most; false when there is nothing to do this frame.
  bool Act(const lumo::Json& state);
  bool ActOnMap();
  bool ActInLevel(const lumo::Json& level);
  bool ActInPainting();
  bool Tap(const lumo::Json& at);
  bool Drag(const lumo::Json& from, const lumo::Json& to, double seconds);
  ToyRecord& Toy(const std::string& location, int index);
  void CollectErrors();
  void WriteReport(const char* result);
  std::string StuckLine(const char* word) const;

  Runner& runner_;
  Driver driver_;
  // Answers to looking questions asked since the game last moved (a step, a tap, a drag or a key).
  std::map<std::string, lumo::Json> seen_;
  lumo::Json moved_;  // the last answer to a question that moved the game
  bool drag_mode_ = false;
  double now_ = 0;
  long long frames_ = 0;
  double last_progress_ = 0;
  double retry_at_ = 0;  // no action before this (an action waits to see its effect)
  std::string scene_;
  std::string phase_ = "menu";
  std::string location_;    // the level's puzzle name while "Sample" is open
  std::optional<int> toy_;  // the toy the bot works on
  std::string signature_;   // what the game showed last, for seeing progress
  std::optional<lumo::Json> last_slot_;
  std::optional<int> ticks_;  // icons ticked on the map when first seen
  int locations_done_ = 0;
  bool album_in_ = false;
  std::vector<SceneRecord> scenes_;
  std::vector<ToyRecord> toys_;
  std::vector<lumo::Json> pages_;
  std::optional<int> page_;
  std::vector<std::string> errors_;
  std::size_t log_next_ = 0;
  bool ended_ = false;
};

}  // namespace app
