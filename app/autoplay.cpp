/*
 * Plays the game without a person by looking and acting in turn. Each pass of Run reads the state,
 * lets Observe turn what changed into records and progress times, then lets Act try something, and
 * steps one frame when Act did nothing. Observe has to come before Act, because the acting methods
 * go by the scene, location and time it stores. Both put their questions through Ask, which keeps
 * the answers until a request moves the game. The run ends when the map shows nothing left to
 * play, when a cap or a quit stops it, or when progress stays away too long, and then the report
 * and the result line are written.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <sys/resource.h>

#include "app/autoplay_rows.h"
#include "app/runner.h"
#include "platform/app.h"
#include "platform/files.h"

namespace app {
namespace {

using lumo::Json;
using Clock = std::chrono::steady_clock;

// Two decimals, the way progress lines and the result line show game seconds.
std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

// Checks the shape only: a null or a shorter array fails here, while the four entries are taken to
// be the numbers x, y, width and height that Centre reads.
bool IsRect(const Json& r) { return r.is_array() && r.size() == 4; }

// The middle of [x, y, width, height] as a point the driver accepts: [100, 40, 60, 20] gives [130,
// 50].
Json Centre(const Json& rect) {
  return Json::array(
      {rect[0].get<double>() + rect[2].get<double>() / 2, rect[1].get<double>() + rect[3].get<double>() / 2});
}

// The highest memory use of the process so far, not the present one; 0 stands for a failed query.
double PeakRssMb() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Set at the start of Run and read again for the result line and the report. The clock is a steady
// one, so a change of the system time does not disturb the wall seconds.
Clock::time_point g_started;

// The questions asked every frame, built once.
const Json kState = {{"cmd", "state"}};
// Must stay the exact dump of kState, since Ask files a step's answer under this key for the next
// state question to find. It is built from kState and so has to be defined after it.
const std::string kStateKey = kState.dump();
// The light form of the level question. Its text differs from the plain one, so Ask keeps the two
// answers side by side.
const Json kLevelSeen = {{"cmd", "level"}, {"rects", false}};

// How long an action waits to see its effect before it is tried again (a toy's flight takes about a second).
constexpr double kRetrySeconds = 2.0;
// A drag lasts this long, as a child's quick swipe.
constexpr double kDragSeconds = 0.4;

}  // namespace

// The driver gets no output stream because the bot calls Driver::Answer directly and never
// Driver::Run, the method that writes to it.
Autoplay::Autoplay(Runner& runner) : runner_(runner), driver_(runner, nullptr) { drag_mode_ = runner.options().drag; }

// Several looking answers can be held at once, as inserting into a std::map leaves references to
// its other entries valid. A moving request clears the map and ends them all. Answers kept in
// moved_ last only until the next request that is not a looking one, "log" included.
const Json& Autoplay::Ask(const Json& request) {
  // Until the game moves, a question that only looks gets the answer it already had: the state, the map or the
  // level are asked by seeing and by acting in one frame, and the step's own answer is the state after it.
  // Answers are lent, not copied: one stays valid until the game next moves.
  const std::string cmd = request.value("cmd", "");
  // A command missing from this list counts as moving the game, which costs a repeated question
  // but never serves a stale answer.
  const bool looks = cmd == "state" || cmd == "map" || cmd == "level" || cmd == "painting" || cmd == "find";
  if (!looks) {
    // Reading the log moves nothing, so the kept answers survive it.
    if (cmd != "log") seen_.clear();
    Json answer = driver_.Answer(request);
    // A step answers with the same fields as "state", so it is filed as the state answer and the
    // next pass of Run need not ask. A failed step carries no state and goes to moved_ instead.
    if (cmd == "step" && answer.value("ok", false) == true) return seen_[kStateKey] = std::move(answer);
    return moved_ = std::move(answer);
  }
  std::string key = request.dump();
  if (auto it = seen_.find(key); it != seen_.end()) return it->second;
  // Failed answers are kept as well: asking again before the game moves would not be worth a
  // second call.
  return seen_.emplace(std::move(key), driver_.Answer(request)).first->second;
}

void Autoplay::Step() {
  static const Json step = {{"cmd", "step"}, {"frames", 1}};
  Ask(step);
}

// Finds the record by location name and index, or appends an empty one. The reference is good only
// until the next new toy, because the vector may move its elements when it grows.
Autoplay::ToyRecord& Autoplay::Toy(const std::string& location, int index) {
  for (ToyRecord& t : toys_)
    if (t.location == location && t.index == index) return t;
  toys_.push_back({location, index, {}, {}, {}, {}, {}});
  return toys_.back();
}

// Restarts the stuck timer and lifts the wait of the last action, so a visible effect lets the bot
// go on before kRetrySeconds are over.
void Autoplay::Progress(const std::string& what) {
  last_progress_ = now_;
  retry_at_ = 0;  // act on the frame after the change
  if (!what.empty()) lumo::Log::Info("autoplay: " + what + " at " + Seconds(now_));
}

// Reads each log entry once by moving log_next_ past what was answered. When the question fails
// the index stays, so the same entries are asked for on the next pass.
void Autoplay::CollectErrors() {
  if (lumo::Log::NextIndex() == log_next_) return;  // nothing new was logged: no need to ask
  const Json& lines = Ask({{"cmd", "log"}, {"since", log_next_}});
  if (lines.value("ok", false) != true) return;
  for (const Json& line : lines["lines"]) {
    const std::string type = line["type"].get<std::string>();
    if (type == "Error" || type == "Exception") errors_.push_back(line["text"].get<std::string>());
  }
  log_next_ = lines["next"].get<std::size_t>();
}

// The questions asked in here only look, so `state`, which is lent by Ask, stays valid throughout.
void Autoplay::Observe(const Json& state) {
  now_ = state["realtime"].get<double>();
  const std::string scene = state["scene"].get<std::string>();
  // A new scene closes the record of the one before and drops what belongs to a single visit.
  // ticks_ is kept on purpose: comparing the map before and after a level is how finished
  // locations are counted.
  if (scene != scene_) {
    if (!scenes_.empty()) scenes_.back().seconds = now_ - scenes_.back().start;
    scenes_.push_back({scene, "", now_, 0, 0, 0, 0});
    scene_ = scene;
    location_.clear();
    toy_.reset();
    album_in_ = false;
    last_slot_.reset();
    page_.reset();
    signature_.clear();
    Progress("scene " + scene);
  }
  std::string signature;
  if (scene == "MainMenu") {
    phase_ = "menu";
  } else if (scene == "GameMenu") {
    phase_ = "map";
    const Json& map = Ask({{"cmd", "map"}});
    if (map.value("ok", false) == true) {
      if (map["restart_button"] == true || map["restart_menu"] == true) phase_ = "restart";
      int ticks = 0;
      for (const Json& icon : map["icons"]) ticks += icon["tick"] == true;
      // The first look sets the baseline, so ticks from an earlier game are not counted. With 3
      // ticks at first and 5 later, 2 locations are added; if the number falls, the baseline
      // follows it and nothing is subtracted.
      if (!ticks_) ticks_ = ticks;
      if (ticks > *ticks_) locations_done_ += ticks - *ticks_;
      ticks_ = ticks;
      // Compared with the signature of the last look, so an open menu counts as progress once,
      // when it appears, and not on every frame it stays open.
      signature = map["restart_menu"] == true ? "restart menu" : "";
      if (signature != signature_ && !signature.empty()) Progress("restart menu open");
    }
  } else if (scene == "Sample") {
    const Json& level = Ask(kLevelSeen);
    if (level.value("ok", false) == true) {
      const int location = level["location"].get<int>();
      location_ = level["name"].get<std::string>();
      if (scenes_.back().location.empty()) scenes_.back().location = location_;
      const Json& toys = level["toys"];
      if (location == 8)
        phase_ = "introduction";
      else if (level["album"] == true)
        phase_ = "album";
      else if (!level["lit"].is_null())
        phase_ = "search";
      else
        phase_ = "location";
      // album_in_ makes this happen once per visit. All toys get the same album time, from which
      // the report measures how long each took to be copied.
      if (level["album"] == true && !album_in_) {
        album_in_ = true;
        for (const Json& t : toys) Toy(location_, t["index"].get<int>()).album = now_;
        Progress(location_ + " album in");
      }
      for (const Json& t : toys) {
        const int index = t["index"].get<int>();
        const std::string s = t["state"].get<std::string>();
        signature += s + ",";
        ToyRecord& record = Toy(location_, index);
        std::optional<double>* mark = s == "lit"      ? &record.lit
                                      : s == "placed" ? &record.placed
                                      : s == "copied" ? &record.copied
                                                      : nullptr;
        // Only the first sighting of a state is timed and counted as progress. A toy that merely
        // stays "placed" does not hold off the stuck timer.
        if (mark && !*mark) {
          *mark = now_;
          Progress(location_ + " toy " + std::to_string(index) + " " + s);
        }
      }
    }
  } else if (scene == "Lac") {
    phase_ = "painting";
    const Json& painting = Ask({{"cmd", "painting"}});
    if (painting.value("ok", false) == true && painting.contains("page")) {
      const int page = painting["page"].get<int>();
      const bool complete = painting.value("complete", false);
      // A finished page is reported for as long as it is shown, so page_ remembers the last one
      // recorded. The "seconds" stored for it is the game time of completion, not a duration.
      if (complete && (!page_ || *page_ != page)) {
        page_ = page;
        pages_.push_back({{"page", page}, {"seconds", now_}});
        Progress("page " + std::to_string(page) + " complete");
      }
    }
  } else if (scene == "LastScene") {
    phase_ = "final";
  } else {
    phase_ = "menu";
  }
  signature_ = signature;
}

// A string is sent as an object path, anything else as a point. The wait is set even when the tap
// is refused, so a failing tap is not repeated on every frame. `at` may lie inside an answer Ask
// is about to drop; the request holds its own copy by then.
bool Autoplay::Tap(const Json& at) {
  const Json& answer = at.is_string() ? Ask({{"cmd", "tap"}, {"path", at}}) : Ask({{"cmd", "tap"}, {"at", at}});
  retry_at_ = now_ + kRetrySeconds;
  return answer.value("ok", false) == true;
}

bool Autoplay::Drag(const Json& from, const Json& to, double seconds) {
  const Json& answer = Ask({{"cmd", "drag"}, {"from", from}, {"to", to}, {"seconds", seconds}});
  retry_at_ = now_ + kRetrySeconds;
  return answer.value("ok", false) == true;
}

// Tries the cases in order: an open restart menu ends the run, a restart button is tapped, and
// otherwise the current level's icon is, provided its index is within the list and it can be
// pressed.
bool Autoplay::ActOnMap() {
  const Json& map = Ask({{"cmd", "map"}});
  if (map.value("ok", false) != true) return false;
  if (map["restart_menu"] == true) {
    ended_ = true;
    return false;
  }
  if (map["restart_button"] == true) return Tap(Json("buttonRestart"));
  const Json& icons = map["icons"];
  const int level = map["level"].get<int>();
  if (map["win"] != true && level >= 0 && level < static_cast<int>(icons.size()) && icons[level]["pressable"] == true)
    return Tap(icons[level]["name"]);
  // Every icon ticked and no restart button: nothing is left to play.
  bool all = !icons.empty();
  // An empty icon list starts as false above, so a map without icons does not end the run.
  for (const Json& icon : icons) all = all && icon["tick"] == true;
  if (all) ended_ = true;
  return false;
}

// Works on one toy at a time. A false return means waiting: Run then steps a frame and the level
// is looked at afresh.
bool Autoplay::ActInLevel(const Json& level) {
  const Json& toys = level["toys"];
  // Notes the toy for StuckLine, then acts. Tapping needs only the picture; the target is used
  // when dragging.
  auto act_on = [&](const Json& toy, const Json& target) {
    toy_ = toy["index"].get<int>();
    if (!drag_mode_) return Tap(Centre(toy["picture"]));
    return Drag(Centre(toy["picture"]), Centre(target), kDragSeconds);
  };
  if (level["album"] == true) {
    for (const Json& toy : toys) {
      if (toy["state"] != "placed") continue;
      // The first placed toy is waited for and not skipped, so the toys go into the album in list
      // order.
      if (toy["touchable"] != true || !IsRect(toy["picture"]) || !IsRect(toy["slot"])) return false;
      // The album is in once its slot stands still from one frame to the next.
      const bool still = last_slot_ && *last_slot_ == toy["slot"];
      // Stored before the return, so that the next look has something to compare with; the first
      // look at a slot therefore always waits.
      last_slot_ = toy["slot"];
      if (!still) return false;
      return act_on(toy, toy["slot"]);
    }
    return false;
  }
  if (level["lit"].is_null()) return false;
  const Json& toy = toys[level["lit"].get<std::size_t>()];
  // A toy hiding in something is freed first: the chest opened, the shelf tapped, the leaf moved aside.
  if (const Json& hiding = toy["hiding"]; hiding.is_object() && hiding["armed"] == true) {
    toy_ = toy["index"].get<int>();
    Toy(location_, *toy_).hiding = hiding["kind"].get<std::string>();
    return Tap(hiding["object"]);
  }
  if (toy["touchable"] != true || !IsRect(toy["picture"])) return false;
  if (drag_mode_ && toy["ready"] == false) {
    // A toy that is not ready yet (the wrapped sweet) goes to Lumo first, as a child would bring it to him.
    if (!IsRect(level["lumo"])) return false;
    return act_on(toy, level["lumo"]);
  }
  // Tapping does not need the silhouette, so a missing one holds up drag mode alone.
  if (drag_mode_ && !IsRect(toy["silhouette"])) return false;
  return act_on(toy, toy["silhouette"]);
}

// Rubs the whole area in one call, row after row, so many frames pass before Run checks its caps
// again. An answer without "complete" counts as finished and is left alone.
bool Autoplay::ActInPainting() {
  const Json& painting = Ask({{"cmd", "painting"}});
  if (painting.value("ok", false) != true || painting.value("complete", true)) return false;
  const Json& area = painting["area"];
  const Json& layer = painting["layer"];
  if (!IsRect(area) || !layer.is_array() || layer.size() != 2) return false;
  const double x = area[0].get<double>(), w = area[2].get<double>();
  // The driver gives the brush radius in screen pixels; the rows want its width in layer pixels.
  const double radius = painting["brush"].is_number() ? painting["brush"].get<double>() : 0.5;
  // Scales the brush from screen to layer pixels: a radius of 20 on an area 256 wide showing a
  // layer 512 wide gives 2 * 20 * 512 / 256 = 80. An area without width falls back to 1 and avoids
  // the division by zero.
  const double brush = w > 0 ? 2 * radius * layer[0].get<int>() / w : 1.0;
  // The rows are worked out once, before the first Drag. That matters, since the drag makes Ask
  // drop the answer `area` and `layer` point into; x and w were copied for the same reason.
  for (double y : RubRows(area[1].get<double>(), area[3].get<double>(), layer[1].get<int>(), brush))
    Drag(Json::array({x, y}), Json::array({x + w, y}), kDragSeconds);
  return true;
}

// True only when an action was accepted. During a transition or while the last action is still
// waiting for its effect, nothing is tried.
bool Autoplay::Act(const Json& state) {
  if (state["interactive"] != true || now_ < retry_at_) return false;
  if (scene_ == "MainMenu") return Tap(Json("PlayButton"));
  if (scene_ == "GameMenu") return ActOnMap();
  if (scene_ == "Sample") {
    // The rectangles are asked for only when there is something to do with them.
    const Json& seen = Ask(kLevelSeen);
    if (seen.value("ok", false) != true || seen["location"] == 8) return false;
    if (seen["album"] != true && seen["lit"].is_null()) return false;
    const Json& level = Ask({{"cmd", "level"}});
    if (level.value("ok", false) != true) return false;
    return ActInLevel(level);
  }
  if (scene_ == "Lac") return ActInPainting();
  return false;  // "LastScene" and anything else: it watches
}

// Serves both the "stuck" and the "limit" result; location and toy are left out when unknown.
std::string Autoplay::StuckLine(const char* word) const {
  std::string line =
      std::string("autoplay: ") + word + " scene=" + scene_ + " phase=" + phase_ + " game_s=" + Seconds(now_);
  if (!location_.empty()) line += " location=" + location_;
  if (toy_ && !location_.empty()) line += " toy=" + std::to_string(*toy_);
  return line;
}

int Autoplay::Run() {
  g_started = Clock::now();
  runner_.ShowFinger();
  // Counts the frames inside taps and drags too, which one pass of the loop in Run can hold many
  // of.
  runner_.SetFrameObserver([this](double ms) {
    ++frames_;
    if (scenes_.empty()) return;
    SceneRecord& s = scenes_.back();
    ++s.frames;
    s.ms_sum += ms;
    s.ms_max = std::max(s.ms_max, ms);
  });
  const Options& o = runner_.options();
  const std::optional<long long> frame_cap = o.frames;
  const std::optional<double> seconds_cap = o.seconds;
  Result result = Result::Playing;
  while (result == Result::Playing) {
    const Json& state = Ask(kState);
    Observe(state);
    CollectErrors();
    if (ended_) {
      result = Result::Done;
      break;
    }
    // The small tolerance lets a sum of frame times that falls just short of the cap through
    // rounding still count as reaching it.
    if ((frame_cap && frames_ >= *frame_cap) || (seconds_cap && now_ >= *seconds_cap - 1e-9) || runner_.QuitWanted()) {
      result = Result::Limit;
      break;
    }
    if (now_ - last_progress_ >= kStuckSeconds) {
      result = Result::Stuck;
      break;
    }
    // An accepted action has already run frames of its own, so a step is added only when there was
    // none.
    if (!Act(state)) Step();
    // The last step may have changed the map or the clock, so it is observed before the totals are
    // printed.
    if (ended_) {
      Observe(Ask({{"cmd", "state"}}));
      result = Result::Done;
    }
  }
  runner_.SetFrameObserver(nullptr);
  // No further scene change will close the last record, so it is closed here.
  if (!scenes_.empty()) scenes_.back().seconds = now_ - scenes_.back().start;
  runner_.Quit();
  // Asked once more after Quit, so errors logged while shutting down reach the report.
  CollectErrors();
  const double wall = std::chrono::duration<double>(Clock::now() - g_started).count();
  std::string line;
  const char* word = result == Result::Done ? "done" : result == Result::Stuck ? "stuck" : "limit";
  if (result == Result::Done)
    line = "autoplay: done locations=" + std::to_string(locations_done_) + " game_s=" + Seconds(now_) +
           " wall_s=" + Seconds(wall) + " frames=" + std::to_string(frames_);
  else
    line = StuckLine(word);
  WriteReport(word);
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return result == Result::Done ? 0 : 1;
}

void Autoplay::WriteReport(const char* result) {
  const std::string& file = runner_.options().autoplay_report;
  if (file.empty()) return;
  // Writes null for a time that was never seen, which keeps it apart from a real 0.
  auto optional_number = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
  Json scenes = Json::array();
  for (const SceneRecord& s : scenes_)
    scenes.push_back({{"scene", s.scene},
                      {"location", s.location.empty() ? Json(nullptr) : Json(s.location)},
                      {"start", s.start},
                      {"seconds", s.seconds},
                      {"frames", s.frames},
                      {"frame_ms_mean", s.frames ? s.ms_sum / static_cast<double>(s.frames) : 0.0},
                      {"frame_ms_max", s.ms_max}});
  Json toys = Json::array();
  for (const ToyRecord& t : toys_) {
    // A duration needs both of its ends: lit at 12.5 and placed at 15 gives 2.5, while a toy first
    // seen already placed gives null.
    std::optional<double> to_place, to_album;
    if (t.lit && t.placed) to_place = *t.placed - *t.lit;
    if (t.album && t.copied) to_album = *t.copied - *t.album;
    toys.push_back({{"location", t.location},
                    {"index", t.index},
                    {"hiding", t.hiding.empty() ? Json(nullptr) : Json(t.hiding)},
                    {"lit", optional_number(t.lit)},
                    {"seconds_to_place", optional_number(to_place)},
                    {"seconds_to_album", optional_number(to_album)}});
  }
  Json pages = Json::array();
  for (const Json& p : pages_) pages.push_back(p);
  Json errors = Json::array();
  for (const std::string& e : errors_) errors.push_back(e);
  Json report = {
      {"result", result},       {"mode", drag_mode_ ? "drag" : "tap"},
      {"seed", runner_.seed()}, {"locations_done", locations_done_},
      {"game_seconds", now_},   {"wall_seconds", std::chrono::duration<double>(Clock::now() - g_started).count()},
      {"frames", frames_},      {"peak_rss_mb", PeakRssMb()},
      {"errors", errors},       {"scenes", scenes},
      {"toys", toys},           {"pages", pages}};
  // Added for "limit" as well as "stuck", to tell where the run stood.
  if (std::string(result) != "done") report["stuck"] = {{"scene", scene_}, {"phase", phase_}};
  // A report that cannot be written is named on stderr and leaves the exit code as it is.
  if (auto written = lumo::Files::WriteText(file, lumo::DumpJson(report) + "\n"); !written)
    std::fprintf(stderr, "lumo: --autoplay-report: %s\n", written.error().c_str());
}

}  // namespace app
