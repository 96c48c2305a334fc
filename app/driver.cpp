/*
 * Answers JSON requests about the running game, either line by line from the runner's input or in
 * process through Answer. Both ways meet in Dispatch, which hands the request to a registered
 * command or to one of the methods here. Those throw on a bad request, and Answer turns the
 * exception into an error object, so the caller gets an answer in either case. Commands that play
 * feed input to the engine and then run frames through the runner, because input takes effect only
 * as frames pass. Most of them reply with the state reached, built by State.
 */
#include "app/driver.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "app/runner.h"
#include "app/skeleton_probes.h"
#include "app/world_probes.h"
#include "platform/app.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace app {
namespace {

using lumo::Json;

// A request error: answered as {"ok":false,"error":...}.
struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Returns a reference into the request, valid as long as the request is. Testing first turns a
// missing field into an error that names it.
const Json& Field(const Json& request, const char* name) {
  if (!request.contains(name)) throw RequestError(std::string("missing \"") + name + "\"");
  return request[name];
}

// An absent field gives the fallback; a present one of the wrong type or outside the range is
// refused, not clamped. The callers rely on the range when they cast the result to an integer.
double NumberField(const Json& request, const char* name, double fallback, double min, double max) {
  if (!request.contains(name)) return fallback;
  const Json& v = request[name];
  if (!v.is_number()) throw RequestError(std::string("\"") + name + "\" must be a number");
  double d = v.get<double>();
  // The finite test is needed for NaN, which compares false with both bounds and would otherwise
  // pass.
  if (!std::isfinite(d) || d < min || d > max) throw RequestError(std::string("\"") + name + "\" is out of range");
  return d;
}

std::string StringField(const Json& request, const char* name) {
  const Json& v = Field(request, name);
  if (!v.is_string()) throw RequestError(std::string("\"") + name + "\" must be a string");
  return v.get<std::string>();
}

// Takes only a JSON true or false; 1 or "true" is refused.
bool BoolField(const Json& request, const char* name) {
  const Json& v = Field(request, name);
  if (!v.is_boolean()) throw RequestError(std::string("\"") + name + "\" must be true or false");
  return v.get<bool>();
}

// "Root/Child/..." of an object, from its scene root.
std::string PathOf(const lumo::GameObject& object) {
  // Starts at the object and puts each parent's name in front: "Icon", then "Panel/Icon", then
  // "Canvas/Panel/Icon". Siblings may share a name, so two objects can have the same path.
  std::string path = object.name();
  for (const lumo::Transform* t = object.transform()->parent(); t && t->gameObject(); t = t->parent())
    path = t->gameObject()->name() + "/" + path;
  return path;
}

// The button or toggle on the object, if any.
const lumo::Selectable* Control(const lumo::GameObject& object) {
  // The first Button or Toggle in component order wins.
  for (lumo::Component* c : object.GetAllComponents())
    if (auto* b = dynamic_cast<const lumo::Button*>(c))
      return b;
    else if (auto* t = dynamic_cast<const lumo::Toggle*>(c))
      return t;
  return nullptr;
}

// Adds `enabled` (the control is enabled and active) and `interactable` (it and every canvas group above
// allow it) of a button or toggle.
void AddControlState(Json& answer, const lumo::GameObject& object, bool null_when_none) {
  // With null_when_none an object without a control still gets both fields, as null; otherwise
  // they are left out, which keeps the tree small.
  if (const lumo::Selectable* control = Control(object)) {
    answer["enabled"] = control->isActiveAndEnabled();
    answer["interactable"] = control->IsInteractable();
  } else if (null_when_none) {
    answer["enabled"] = nullptr;
    answer["interactable"] = nullptr;
  }
}

Json ComponentNames(const lumo::GameObject& object) {
  Json names = Json::array();
  for (lumo::Component* c : object.GetAllComponents()) names.push_back(std::string(c->TypeName()));
  return names;
}

// Recurses through all children, inactive ones included, so its depth is that of the scene's
// hierarchy.
Json ObjectTree(lumo::GameObject& object) {
  Json children = Json::array();
  for (lumo::Transform* child : object.transform()->children())
    if (child->gameObject()) children.push_back(ObjectTree(*child->gameObject()));
  Json node = {{"name", object.name()},
               {"active", object.activeSelf()},
               {"active_in_hierarchy", object.activeInHierarchy()},
               {"components", ComponentNames(object)},
               {"children", children}};
  AddControlState(node, object, false);
  return node;
}

// The child path `parts` [from, end) below `object`, each step the first child of that name.
lumo::GameObject* Below(lumo::GameObject* object, const std::vector<std::string>& parts, std::size_t from) {
  // There is no way back from a wrong turn: of two children with the same name only the first is
  // followed, even if the rest of the path exists under the second. With `from` at the end of the
  // parts, the object itself is the result.
  for (std::size_t i = from; object && i < parts.size(); ++i) {
    lumo::GameObject* next = nullptr;
    for (lumo::Transform* c : object->transform()->children())
      if (c->gameObject() && c->gameObject()->name() == parts[i]) {
        next = c->gameObject();
        break;
      }
    object = next;
  }
  return object;
}

// A name, "Root/Child/..." from a scene root, or failing that a relative "Parent/Child": the first object
// named Parent (depth first over the loaded scenes) under which the rest of the path exists.
lumo::GameObject* Resolve(lumo::Engine& engine, const std::string& path) {
  if (path.empty()) throw RequestError("empty path");
  // Inactive objects are found as well, so a caller can ask about something hidden.
  if (lumo::GameObject* found = engine.FindObject(path, lumo::Inactive::Include)) return found;
  // A plain name the engine did not find has nothing more to try; only a path with a slash can be
  // a relative one.
  if (path.find('/') == std::string::npos) return nullptr;
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    // Without a further slash, find gives npos and the minimum turns it into the end of the path,
    // so the last part is cut like the others. Empty parts are dropped: "/Panel//Icon/" becomes
    // "Panel" and "Icon".
    std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty()) return nullptr;
  lumo::GameObject* found = nullptr;
  engine.VisitObjects(
      [&](lumo::GameObject& g) {
        // After a match later visits leave at once, so the first one is kept.
        if (found) return false;
        // When the rest of the path is not below this object, `found` stays null and the search
        // goes on to the next object of that name.
        if (g.name() == parts[0]) found = Below(&g, parts, 1);
        return !found;
      },
      lumo::Inactive::Include);
  return found;
}

// The screen centre of a path or the point [x, y].
lumo::ScreenPoint Point(lumo::Engine& engine, const Json& where) {
  // A given point is used as it stands and is not checked against the screen size.
  if (where.is_array()) {
    if (where.size() != 2 || !where[0].is_number() || !where[1].is_number()) throw RequestError("a point is [x, y]");
    return {where[0].get<double>(), where[1].get<double>()};
  }
  if (!where.is_string()) throw RequestError("expected a path or [x, y]");
  std::string path = where.get<std::string>();
  lumo::GameObject* object = Resolve(engine, path);
  if (!object) throw RequestError("no object \"" + path + "\"");
  // A world object with a collider is tapped where it takes touches.
  if (auto centre = ColliderCenterOnScreen(*object)) return {(*centre)[0], (*centre)[1]};
  // Objects without a collider centre are hit in the middle of their screen rectangle: x + width /
  // 2 and y + height / 2.
  auto rect = lumo::DriverProbes::ScreenRect(*object);
  if (!rect) throw RequestError("object \"" + path + "\" has no place on the screen");
  return {(*rect)[0] + (*rect)[2] / 2, (*rect)[1] + (*rect)[3] / 2};
}

}  // namespace

// `out` may be null when only Answer is used, as the bot does; Run writes to it and needs a real
// stream.
Driver::Driver(Runner& runner, std::FILE* out) : runner_(runner), out_(out) {}

// One answer line per request line until the input ends or something quits. Blank lines are passed
// over without an answer, so a client must not wait for one.
int Driver::Run() {
  std::string line;
  while (!quit_ && runner_.ReadInputLine(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::string answer = lumo::DumpJson(Handle(line));
    std::fputs(answer.c_str(), out_);
    std::fputc('\n', out_);
    // Flushed after each answer, because a client on a pipe usually waits for it before sending
    // the next request.
    std::fflush(out_);
    // The game itself may quit during a command (a quit button, Application::Quit).
    if (!quit_ && runner_.QuitWanted()) quit_ = true;
  }
  // After the "quit" command this is the second call, so Runner::Quit has to bear being called
  // again.
  runner_.Quit();
  return 0;
}

// A line that does not parse is answered without an "id", since there is no request to take it
// from.
Json Driver::Handle(const std::string& line) {
  auto request = lumo::ParseJson(line);
  if (!request) return {{"ok", false}, {"error", "malformed JSON: " + request.error()}};
  return Answer(*request);
}

// The entry for callers that already hold a JSON request. Errors derived from std::exception end
// here and become {"ok": false} with their text.
Json Driver::Answer(const Json& request) {
  if (!request.is_object()) return {{"ok", false}, {"error", "a request is a JSON object"}};
  Json answer;
  try {
    answer = Dispatch(request);
    // A registered command may return a bare value; it is wrapped so that "ok" and "id" have an
    // object to go into.
    if (!answer.is_object()) answer = Json{{"result", answer}};
    // Added only when the handler did not set it: WaitUntil reports its own false after a timeout,
    // and that must stand.
    if (!answer.contains("ok")) answer["ok"] = true;
  } catch (const std::exception& e) {
    answer = {{"ok", false}, {"error", e.what()}};
  }
  // Copied after the error handling, so failed requests carry their id too and a client can match
  // them.
  if (request.contains("id")) answer["id"] = request["id"];
  return answer;
}

Json Driver::Dispatch(const Json& request) {
  if (!request.contains("cmd") || !request["cmd"].is_string()) throw RequestError("missing \"cmd\"");
  std::string cmd = request["cmd"].get<std::string>();
  // Commands of other kinds come first, so they can take over the seams below.
  if (auto handler = lumo::DriverProbes::FindCommand(cmd)) return handler(request);

  if (cmd == "state") return State();
  if (cmd == "step") {
    // Zero frames are allowed and simply return the state.
    RunFrames(static_cast<long long>(NumberField(request, "frames", 1, 0, 1e7)));
    return State();
  }
  if (cmd == "wait") {
    double seconds = NumberField(request, "seconds", 0, 0, 1e6);
    // Rounds up to whole frames: 0.025 seconds at 60 frames a second is 1.5 and runs 2. Taking off
    // 1e-9 first keeps a rounding error from adding a frame; 0.07 * 100 comes out slightly above 7
    // and would otherwise run 8.
    RunFrames(static_cast<long long>(std::ceil(seconds * runner_.options().fps - 1e-9)));
    return State();
  }
  if (cmd == "wait_until") return WaitUntil(request);
  if (cmd == "find") return Find(request);
  if (cmd == "tree") return Tree();
  if (cmd == "texts") return Texts();
  if (cmd == "tap") return Tap(request);
  if (cmd == "drag") return Drag(request);
  if (cmd == "key") return Key(request);
  if (cmd == "prefs") return Prefs();
  if (cmd == "set_pref") return SetPref(request);
  if (cmd == "delete_prefs") {
    lumo::Prefs::DeleteAll();
    // Saved at once, and a failed save is answered as an error so the client does not take the
    // change as kept.
    if (!lumo::Prefs::Save()) throw RequestError("the preferences could not be written (see the log)");
    return Json::object();
  }
  if (cmd == "log") return LogLines(request);
  if (cmd == "sounds") return {{"sounds", Json::array()}};
  if (cmd == "screenshot") throw RequestError("screenshots are not available in this build");
  if (cmd == "app") return AppEvent(request);
  if (cmd == "quit") {
    // quit_ ends the loop in Run only after this command's answer has been written.
    runner_.Quit();
    quit_ = true;
    return Json::object();
  }
  throw RequestError("unknown command \"" + cmd + "\"");
}

// Stops early once a quit is wanted, so callers cannot count on the full number of frames having
// run.
void Driver::RunFrames(long long frames) {
  for (long long i = 0; i < frames && !runner_.QuitWanted(); ++i) runner_.StepFrame();
}

// Gathers the fields without running a frame. The stepping and input commands return it too, which
// is why the bot can take a step's answer as its next state.
Json Driver::State() {
  // Filled field by field: the bot asks this every frame, and a braced list of pairs costs several times more.
  Json scenes = Json::array();
  for (const lumo::Scene& scene : runner_.engine().LoadedScenes()) scenes.push_back(scene.name());
  lumo::ScreenPoint pointer = lumo::Input::MousePosition();
  Json state = Json::object();
  state["scene"] = lumo::SceneManager::GetActiveScene().name();
  state["scenes"] = std::move(scenes);
  state["frame"] = lumo::Time::frameCount();
  state["time"] = lumo::Time::time();
  state["unscaled_time"] = lumo::Time::unscaledTime();
  state["realtime"] = lumo::Time::realtimeSinceStartup();
  state["time_scale"] = lumo::Time::timeScale();
  state["transition"] = lumo::DriverProbes::InTransition();
  // The bot acts only while this is true.
  state["interactive"] = Interactive();
  state["paused"] = runner_.engine().Paused();
  state["focused"] = runner_.engine().Focused();
  state["pointer"] = Json::array({pointer.x, pointer.y});
  state["screen_size"] = Json::array({lumo::Screen::width(), lumo::Screen::height()});
  return state;
}

// Turns the request into one condition, then steps frames until it holds or the time is up. If
// several are given, the first of scene, log, interactive and object is used and the others are
// ignored.
Json Driver::WaitUntil(const Json& request) {
  double timeout = NumberField(request, "timeout", 10, 0, 1e6);
  std::function<bool()> holds;
  if (request.contains("scene")) {
    std::string scene = StringField(request, "scene");
    holds = [scene] { return lumo::EqualsIgnoreCase(lumo::SceneManager::GetActiveScene().name(), scene); };
  } else if (request.contains("log")) {
    std::string text = StringField(request, "log");
    // By default the whole kept log is searched, so an old line can satisfy the wait at once.
    // Passing the "next" of an earlier "log" answer limits it to newer lines.
    std::size_t since = static_cast<std::size_t>(NumberField(request, "since", 0, 0, 1e15));
    holds = [text, since] {
      for (const auto& e : lumo::Log::Since(since))
        if (e.text.find(text) != std::string::npos) return true;
      return false;
    };
  } else if (request.contains("interactive")) {
    bool wanted = BoolField(request, "interactive");
    holds = [wanted] { return Interactive() == wanted; };
  } else if (request.contains("object")) {
    std::string path = StringField(request, "object");
    bool active = request.contains("active") ? BoolField(request, "active") : true;
    // The path is resolved again on every test, because the object may be created or destroyed
    // while waiting. A missing object counts as inactive, so waiting for "active": false also
    // succeeds when it is gone.
    holds = [this, path, active] {
      lumo::GameObject* object = Resolve(runner_.engine(), path);
      bool is_active = object && object->activeInHierarchy();
      return is_active == active;
    };
  } else {
    throw RequestError("wait_until needs \"scene\", \"log\", \"object\" or \"interactive\"");
  }
  // The timeout is counted in frames, not on the wall clock: the default 10 seconds at 60 frames a
  // second allow 600 frames.
  long long limit = static_cast<long long>(std::ceil(timeout * runner_.options().fps - 1e-9));
  long long frames = 0;
  // Tested before the first frame, so a condition that already holds returns with nothing waited,
  // and a timeout of 0 is a plain check.
  bool ok = holds();
  while (!ok && frames < limit && !runner_.QuitWanted()) {
    runner_.StepFrame();
    ++frames;
    ok = holds();
  }
  Json answer = {{"ok", ok}, {"waited", static_cast<double>(frames) * runner_.FrameSeconds()}};
  // Also the answer when a quit cut the wait short.
  if (!ok) answer["error"] = "timed out";
  return answer;
}

Json Driver::Find(const Json& request) {
  std::string path = StringField(request, "path");
  lumo::GameObject* object = Resolve(runner_.engine(), path);
  // Not finding the object is a normal answer with "ok" true, so a client can ask whether
  // something exists without handling an error.
  if (!object) return {{"found", false}};
  lumo::Vector3 p = object->transform()->position();
  // The last three fields start as null, so they are present even when the object has no place on
  // the screen or no text.
  Json answer = {{"found", true},
                 {"name", object->name()},
                 {"active", object->activeSelf()},
                 {"active_in_hierarchy", object->activeInHierarchy()},
                 {"position", {p.x, p.y, p.z}},
                 {"components", ComponentNames(*object)},
                 {"screen", nullptr},
                 {"rect", nullptr},
                 {"text", nullptr}};
  if (auto rect = lumo::DriverProbes::ScreenRect(*object)) {
    answer["rect"] = {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
    // The middle of the rectangle. A tap by path tries the collider's centre first and so may land
    // elsewhere.
    answer["screen"] = {(*rect)[0] + (*rect)[2] / 2, (*rect)[1] + (*rect)[3] / 2};
  }
  if (auto text = lumo::DriverProbes::Text(*object)) answer["text"] = *text;
  AddWorldFields(*object, answer);
  AddControlState(answer, *object, true);
  AddSkeletonFields(*object, answer);
  return answer;
}

Json Driver::Tree() {
  Json scenes = Json::array();
  for (const lumo::Scene& scene : runner_.engine().LoadedScenes()) {
    Json objects = Json::array();
    for (lumo::GameObject* root : scene.GetRootGameObjects()) objects.push_back(ObjectTree(*root));
    scenes.push_back({{"name", scene.name()}, {"objects", objects}});
  }
  return {{"scenes", scenes}};
}

// Lists the texts a player could see. Each early return gives true as well, so that leaving out
// one object does not end the visit.
Json Driver::Texts() {
  Json texts = Json::array();
  runner_.engine().VisitObjects(
      [&](lumo::GameObject& object) {
        auto* text = object.GetComponent<lumo::Text>();
        // Empty and fully transparent texts are left out, like disabled ones.
        if (!text || !text->isActiveAndEnabled() || text->text.empty() || text->color.a <= 0) return true;
        auto rect = lumo::DriverProbes::ScreenRect(object);
        if (!rect || (*rect)[2] <= 0 || (*rect)[3] <= 0) return true;
        // Drops only what lies wholly outside the screen: a rectangle at x = -20 that is 50 wide
        // ends at 30 and stays, one at x = -50 ends at 0 and goes.
        if ((*rect)[0] >= lumo::Screen::width() || (*rect)[1] >= lumo::Screen::height() ||
            (*rect)[0] + (*rect)[2] <= 0 || (*rect)[1] + (*rect)[3] <= 0)
          return true;
        texts.push_back({{"path", PathOf(object)},
                         {"text", text->text},
                         {"rect", {(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]}}});
        return true;
      },
      lumo::Inactive::Exclude);
  return {{"texts", texts}};
}

// Both must be clear: a finished transition is not enough while something still blocks the
// pointer.
bool Driver::Interactive() { return !lumo::DriverProbes::InTransition() && !lumo::DriverProbes::PointerBlocked(); }

// Press and release get a frame each, so the game sees them as separate events and a tap moves it
// on by two frames. "path" wins over "at" when both are given.
Json Driver::Tap(const Json& request) {
  lumo::ScreenPoint at = request.contains("path") ? Point(runner_.engine(), request["path"])
                                                  : Point(runner_.engine(), Field(request, "at"));
  // What the press will land on: the top-most UI target under the point, as this frame stands.
  lumo::GameObject* hit = lumo::UI::RaycastTop({static_cast<float>(at.x), static_cast<float>(at.y)});
  // The path is taken as text before any frame runs, because the press may destroy the object and
  // leave `hit` dangling.
  Json hit_path = hit ? Json(PathOf(*hit)) : Json(nullptr);
  lumo::Input::FeedPointerMove(at.x, at.y);
  lumo::Input::FeedPointerButton(0, lumo::Press::Down);
  RunFrames(1);
  lumo::Input::FeedPointerButton(0, lumo::Press::Up);
  RunFrames(1);
  Json answer = State();
  answer["at"] = {at.x, at.y};
  answer["hit"] = hit_path;
  return answer;
}

// Both ends are worked out before the press, so the drag goes to where the target stood then, even
// if it moves meanwhile.
Json Driver::Drag(const Json& request) {
  lumo::ScreenPoint from = Point(runner_.engine(), Field(request, "from"));
  lumo::ScreenPoint to = Point(runner_.engine(), Field(request, "to"));
  double seconds = NumberField(request, "seconds", 0.5, 0, 1e4);
  // At least one move is made, so a drag of 0 seconds still reaches its end. At 60 frames a second
  // 0.4 seconds make 24 moves, and the press and the release bring it to 26 frames.
  long long moves = std::max<long long>(1, static_cast<long long>(std::ceil(seconds * runner_.options().fps - 1e-9)));
  lumo::Input::FeedPointerMove(from.x, from.y);
  lumo::Input::FeedPointerButton(0, lumo::Press::Down);
  RunFrames(1);
  for (long long i = 1; i <= moves; ++i) {
    // Runs from 1 / moves up to exactly 1, so the last move puts the pointer on the target before
    // the release.
    double t = static_cast<double>(i) / static_cast<double>(moves);
    lumo::Input::FeedPointerMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    RunFrames(1);
  }
  lumo::Input::FeedPointerButton(0, lumo::Press::Up);
  RunFrames(1);
  Json answer = State();
  answer["from"] = {from.x, from.y};
  answer["to"] = {to.x, to.y};
  return answer;
}

// The name is checked before anything is fed, so an unknown key leaves the game untouched. Like a
// tap, the key is held for one frame and released in the next.
Json Driver::Key(const Json& request) {
  std::string name = StringField(request, "key");
  auto key = lumo::KeyFromName(name);
  if (!key) throw RequestError("unknown key \"" + name + "\"");
  lumo::Input::FeedKey(*key, lumo::Press::Down);
  RunFrames(1);
  lumo::Input::FeedKey(*key, lumo::Press::Up);
  RunFrames(1);
  Json answer = State();
  answer["key"] = std::string(lumo::KeyName(*key));
  return answer;
}

Json Driver::Prefs() {
  Json prefs = Json::object();
  for (const lumo::PrefEntry& e : lumo::Prefs::All()) {
    // Each value is wrapped under the name of its type, the same names SetPref takes, so an int 1,
    // a float 1 and a string "1" stay distinct. Infinity and NaN have no JSON number and are
    // written as text.
    switch (e.type) {
      case lumo::PrefType::Int: prefs[e.key] = {{"int", e.int_value}}; break;
      case lumo::PrefType::Float:
        // The float's own shortest text, read as a double, prints as that short text ("0.1").
        if (std::isfinite(e.float_value))
          prefs[e.key] = {{"float", lumo::ParseNumber(lumo::FormatFloat(e.float_value)).value_or(0.0)}};
        else
          prefs[e.key] = {{"float", lumo::FormatFloat(e.float_value)}};
        break;
      case lumo::PrefType::String: prefs[e.key] = {{"string", e.string_value}}; break;
    }
  }
  return {{"prefs", prefs}};
}

Json Driver::SetPref(const Json& request) {
  std::string key = StringField(request, "key");
  // Each test adds 0 or 1, so the sum is the number of kinds given; none and several are both
  // refused.
  int kinds = request.contains("int") + request.contains("float") + request.contains("string");
  if (kinds != 1) throw RequestError("set_pref needs exactly one of \"int\", \"float\", \"string\"");
  if (request.contains("int")) {
    const Json& v = request["int"];
    // A number with a fraction part, even 3.0, is refused here and not rounded.
    if (!v.is_number_integer()) throw RequestError("\"int\" must be an integer");
    // An unsigned value above the signed range would wrap to a negative one when read as signed.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
      throw RequestError("\"int\" is out of range");
    auto i = v.get<std::int64_t>();
    // Catches what the unsigned test above lets by, such as -3000000000, before the cast to int
    // could change it.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      throw RequestError("\"int\" is out of range");
    lumo::Prefs::SetInt(key, static_cast<int>(i));
  } else if (request.contains("float")) {
    const Json& v = request["float"];
    if (!v.is_number()) throw RequestError("\"float\" must be a number");
    // Narrowed to float, so most decimals are stored as the nearest float; Prefs undoes the look
    // of this by printing the short text.
    lumo::Prefs::SetFloat(key, static_cast<float>(v.get<double>()));
  } else {
    lumo::Prefs::SetString(key, StringField(request, "string"));
  }
  // Every change is saved straight away, before the answer says it worked.
  if (!lumo::Prefs::Save()) throw RequestError("the preferences could not be written (see the log)");
  return Json::object();
}

// "next" is the index to send as "since" the next time, which lets a client read the log in pieces
// without repeats, as the bot's CollectErrors does.
Json Driver::LogLines(const Json& request) {
  auto since = static_cast<std::size_t>(NumberField(request, "since", 0, 0, 1e15));
  Json lines = Json::array();
  for (const lumo::LogEntry& e : lumo::Log::Since(since))
    lines.push_back({{"i", e.index}, {"type", std::string(lumo::LogTypeName(e.type))}, {"text", e.text}});
  return {{"lines", lines}, {"next", lumo::Log::NextIndex()}};
}

Json Driver::AppEvent(const Json& request) {
  bool any = false;
  if (request.contains("pause")) {
    bool paused = BoolField(request, "pause");
    // Both the application object and the engine are told, since State reads the paused flag from
    // the engine alone; focus below works the same way.
    lumo::Application::SetPaused(paused);
    runner_.engine().SetPaused(paused);
    any = true;
  }
  if (request.contains("focus")) {
    bool focused = BoolField(request, "focus");
    lumo::Application::SetFocused(focused);
    runner_.engine().SetFocused(focused);
    any = true;
  }
  if (!any) throw RequestError("app needs \"pause\" or \"focus\"");
  // No frame is run by this command itself, so whatever the game does about the change in its next
  // frame shows only after a step.
  return State();
}

}  // namespace app
