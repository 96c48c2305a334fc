// Reading skeleton files (the format is in FORMAT.md next to this file) and the shared cache of loaded data.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/app.h"
#include "platform/json.h"
#include "platform/resources.h"
#include "platform/skeleton.h"
#include "platform/text.h"

namespace lumo {

namespace {

// Turns skeleton JSON into a checked SkeletonData and keeps one shared result per resource path.
// Load looks in the cache, otherwise reads the text and hands it to Parse, which runs ParseOrThrow
// and turns a thrown Fault into an error text. ParseOrThrow works in a fixed order, because later
// parts refer to earlier ones by index: bones are read and sorted, then slots look up bones, then
// animations look up both, and pictures are loaded once nothing else can fault. The Find methods
// serve this parsing as well as later callers.
constexpr int kFormatVersion = 1;

// The first fault of a file; Parse turns it into the answer's message.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Reads fields of one JSON object, naming `where` in faults.
class Reader {
 public:
  // Keeps a reference to the JSON object, so the parsed document must outlive the reader; only
  // `where` is copied. Faulting on a non-object here lets the other methods look up keys without
  // checking again.
  Reader(const Json& object, std::string where) : o_(object), where_(std::move(where)) {
    if (!o_.is_object()) throw Fault(where_ + ": expected an object");
  }
  const std::string& where() const { return where_; }
  // A key that is present with a null value counts as present, so null is not a way to ask for a
  // default: Number, for one, faults on it.
  bool Has(const char* key) const { return o_.contains(key); }
  const Json& At(const char* key) const { return o_.at(key); }

  float Number(const char* key, float fallback) const {
    if (!o_.contains(key)) return fallback;
    const Json& v = o_.at(key);
    if (!v.is_number()) throw Fault(where_ + ": " + Quoted(key) + " must be a number");
    const double d = v.get<double>();
    // Checked as a double, before the cast, so a value too large for a float never reaches it. The
    // bounds are inclusive: 1e9 passes, 1.1e9 faults.
    if (!std::isfinite(d) || std::abs(d) > 1e9)
      throw Fault(where_ + ": " + Quoted(key) + " is not finite or beyond 1e9");
    return static_cast<float>(d);
  }
  std::string String(const char* key, std::string fallback) const {
    if (!o_.contains(key)) return fallback;
    const Json& v = o_.at(key);
    if (!v.is_string()) throw Fault(where_ + ": " + Quoted(key) + " must be a text");
    return v.get<std::string>();
  }
  // Faults on a missing key and on an empty text alike, so names read through here are never
  // empty. ResolveBones relies on that, since it takes an empty parent name to mean a root.
  std::string RequiredString(const char* key) const {
    if (!o_.contains(key)) throw Fault(where_ + ": missing " + Quoted(key));
    std::string s = String(key, "");
    if (s.empty()) throw Fault(where_ + ": " + Quoted(key) + " is empty");
    return s;
  }
  Vector2 Pair(const char* key, Vector2 fallback) const {
    if (!o_.contains(key)) return fallback;
    const Json& v = o_.at(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      throw Fault(where_ + ": " + Quoted(key) + " must be [x, y]");
    const double x = v[0].get<double>(), y = v[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9)
      throw Fault(where_ + ": " + Quoted(key) + " is not finite or beyond 1e9");
    return Vector2(static_cast<float>(x), static_cast<float>(y));
  }
  // A missing key gives the fallback, but a malformed text is a fault and never falls back
  // silently.
  Color Colour(const char* key, Color fallback) const {
    if (!o_.contains(key)) return fallback;
    const std::string text = String(key, "");
    auto c = ParseHexColor(text);
    if (!c) throw Fault(where_ + ": " + Quoted(key) + " must be \"#RRGGBB\" or \"#RRGGBBAA\", not " + Quoted(text));
    return ToColor(*c);
  }
  const Json& Array(const char* key) const {
    // A static list, because the method returns a reference: it must still be valid after the
    // call. Callers can loop over a missing list as over an empty one.
    static const Json empty = Json::array();
    if (!o_.contains(key)) return empty;
    const Json& v = o_.at(key);
    if (!v.is_array()) throw Fault(where_ + ": " + Quoted(key) + " must be a list");
    return v;
  }
  const Json& Object(const char* key) const {
    static const Json empty = Json::object();
    if (!o_.contains(key)) return empty;
    const Json& v = o_.at(key);
    if (!v.is_object()) throw Fault(where_ + ": " + Quoted(key) + " must be an object");
    return v;
  }

 private:
  const Json& o_;
  std::string where_;
};

std::optional<Ease> EaseByName(std::string_view name) {
  // Walks the enumerators by number, so Linear must stay the first and InOutElastic the last, with
  // no gaps between. An ease added after InOutElastic would not be found by name.
  for (int i = static_cast<int>(Ease::Linear); i <= static_cast<int>(Ease::InOutElastic); ++i) {
    const auto e = static_cast<Ease>(i);
    if (EqualsIgnoreCase(EaseName(e), name)) return e;
  }
  return std::nullopt;
}

// A key without "curve" and one that says "linear" give the same default-constructed curve. Names
// match in either case, while anything unrecognised is a fault rather than a fall back to linear.
SkeletonCurve ReadCurve(const Reader& key) {
  SkeletonCurve curve;
  if (!key.Has("curve")) return curve;
  const Json& v = key.At("curve");
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    if (EqualsIgnoreCase(name, "linear")) return curve;
    if (EqualsIgnoreCase(name, "stepped")) {
      curve.kind = SkeletonCurve::Kind::Stepped;
      return curve;
    }
    auto ease = EaseByName(name);
    if (!ease) throw Fault(key.where() + ": unknown curve " + Quoted(name));
    curve.kind = SkeletonCurve::Kind::Eased;
    curve.ease = *ease;
    return curve;
  }
  if (v.is_array() && v.size() == 4) {
    curve.kind = SkeletonCurve::Kind::Bezier;
    for (std::size_t i = 0; i < 4; ++i) {
      // Entries 0 and 2 are the time handles, limited to 0..1 below. Entries 1 and 3 are value
      // handles and need only be finite, so [0.3, -0.5, 0.7, 1.5] is accepted and may overshoot.
      if (!v[i].is_number() || !std::isfinite(v[i].get<double>()))
        throw Fault(key.where() + ": a bezier curve is four finite numbers");
      curve.bezier[i] = static_cast<float>(v[i].get<double>());
    }
    // The time handles must stay inside the segment, so time maps to one value.
    if (curve.bezier[0] < 0 || curve.bezier[0] > 1 || curve.bezier[2] < 0 || curve.bezier[2] > 1)
      throw Fault(key.where() + ": bezier time handles must lie in 0..1");
    // Comes after all four handles are stored and checked, so Prepare works on final numbers.
    // Changing `bezier` later would call for another Prepare.
    curve.Prepare();
    return curve;
  }
  throw Fault(key.where() + ": \"curve\" is \"linear\", \"stepped\", an ease name or [cx1, cy1, cx2, cy2]");
}

// Reads a list of keys; `value` reads one key's value. Times must not go down.
template <class V, class F>
std::vector<SkeletonKey<V>> ReadKeys(const Json& list, const std::string& where, F&& value, float& last_time) {
  if (!list.is_array()) throw Fault(where + ": keys must be a list");
  std::vector<SkeletonKey<V>> keys;
  // Below every permitted time, so the first key always passes the order check. That check is
  // strict: times 0, 0.5, 0.5 are accepted, which allows a jump at one moment, while 0.5, 0.4 is a
  // fault.
  float previous = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Reader key(list[i], where + " key " + std::to_string(i));
    SkeletonKey<V> k;
    k.time = key.Number("time", 0);
    if (k.time < 0) throw Fault(key.where() + ": negative time");
    if (k.time < previous)
      throw Fault(where + ": key times out of order (" + FormatFloat(k.time) + " after " + FormatFloat(previous) + ")");
    previous = k.time;
    k.value = value(key);
    k.curve = ReadCurve(key);
    last_time = std::max(last_time, k.time);
    keys.push_back(std::move(k));
  }
  return keys;
}

// Orders bones so that every parent comes before its children; reports unknown parents and cycles.
void ResolveBones(std::vector<BoneData>& bones, const std::vector<std::string>& parents) {
  std::map<std::string, int> index;
  for (std::size_t i = 0; i < bones.size(); ++i) index[bones[i].name] = static_cast<int>(i);
  std::vector<int> parent(bones.size(), -1);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (parents[i].empty()) continue;
    auto it = index.find(parents[i]);
    if (it == index.end()) throw Fault("bone " + Quoted(bones[i].name) + ": unknown parent " + Quoted(parents[i]));
    parent[i] = it->second;
  }
  for (std::size_t i = 0; i < bones.size(); ++i) {
    int at = static_cast<int>(i);
    for (std::size_t steps = 0; at >= 0; ++steps) {
      // A proper chain reaches -1 within bones.size() steps, so going beyond that means a loop.
      // With two bones naming each other, steps 0 to 2 pass and step 3 faults. This must run
      // before the sort: bones in a cycle hang from no root, so `visit` would never reach them and
      // they would vanish from the result. The bone named may merely hang below the cycle.
      if (steps > bones.size()) throw Fault("bone " + Quoted(bones[i].name) + ": its parents make a cycle");
      at = parent[at];
    }
  }
  // Depth-first from the roots, keeping the file's order among siblings.
  std::vector<int> order;
  // Calls itself for each child, so it needs a named std::function, and its depth follows the
  // deepest chain of bones. Each call scans all bones in file order, which is what keeps siblings
  // in that order.
  std::function<void(int)> visit = [&](int p) {
    for (std::size_t i = 0; i < bones.size(); ++i)
      if (parent[i] == p) {
        order.push_back(static_cast<int>(i));
        visit(static_cast<int>(i));
      }
  };
  visit(-1);
  std::vector<int> new_index(bones.size());
  // Maps old positions to new ones. For a file listing hand (child of arm), arm, leg, `order` is
  // 1, 0, 2, so hand moves to 1 and its parent becomes new_index[1] = 0. The result is arm, hand,
  // leg with parents -1, 0, -1.
  for (std::size_t i = 0; i < order.size(); ++i) new_index[order[i]] = static_cast<int>(i);
  std::vector<BoneData> sorted;
  sorted.reserve(bones.size());
  for (int old : order) {
    BoneData b = bones[old];
    b.parent = parent[old] < 0 ? -1 : new_index[parent[old]];
    sorted.push_back(std::move(b));
  }
  bones = std::move(sorted);
}

// Throws at the first fault, so the partly filled data is dropped and no caller sees it.
std::shared_ptr<SkeletonData> ParseOrThrow(const Json& root, std::string_view path) {
  auto data = std::make_shared<SkeletonData>();
  data->path = std::string(path);
  Reader top(root, "skeleton");
  if (!top.Has("version")) throw Fault("missing \"version\" (this runtime reads version 1)");
  const Json& version = top.At("version");
  // Only a whole number passes, so 1.0 is refused. Reading it as long long keeps a huge number
  // from being narrowed into a match. The messages spell out "version 1" themselves and must
  // change along with kFormatVersion.
  if (!version.is_number_integer() || version.get<long long>() != kFormatVersion)
    throw Fault("unsupported version " + version.dump() + " (this runtime reads version 1)");
  data->defaultMix = top.Number("defaultMix", 0);
  if (data->defaultMix < 0) throw Fault("\"defaultMix\" is negative");

  // Bones.
  const Json& bone_list = top.Array("bones");
  if (bone_list.empty()) throw Fault("no bones");
  std::vector<std::string> parents;
  std::set<std::string> bone_names;
  for (std::size_t i = 0; i < bone_list.size(); ++i) {
    Reader r(bone_list[i], "bone " + std::to_string(i));
    BoneData b;
    b.name = r.RequiredString("name");
    // A second reader over the same object: until the name is known faults can only give the
    // position, from here on they give the name.
    Reader named(bone_list[i], "bone " + Quoted(b.name));
    if (!bone_names.insert(b.name).second) throw Fault(named.where() + ": a second bone of that name");
    b.x = named.Number("x", 0);
    b.y = named.Number("y", 0);
    b.rotation = named.Number("rotation", 0);
    b.scaleX = named.Number("scaleX", 1);
    b.scaleY = named.Number("scaleY", 1);
    b.length = named.Number("length", 0);
    parents.push_back(named.String("parent", ""));
    data->bones.push_back(std::move(b));
  }
  // Must come before any FindBone call below, because sorting changes the indices that slots and
  // timelines store.
  ResolveBones(data->bones, parents);

  // Slots and their attachments.
  std::set<std::string> slot_names;
  const Json& slot_list = top.Array("slots");
  for (std::size_t i = 0; i < slot_list.size(); ++i) {
    Reader r(slot_list[i], "slot " + std::to_string(i));
    SlotData s;
    s.name = r.RequiredString("name");
    Reader named(slot_list[i], "slot " + Quoted(s.name));
    if (!slot_names.insert(s.name).second) throw Fault(named.where() + ": a second slot of that name");
    if (!named.Has("bone")) throw Fault(named.where() + ": on no bone");
    const std::string bone = named.RequiredString("bone");
    s.bone = data->FindBone(bone);
    if (s.bone < 0) throw Fault(named.where() + ": unknown bone " + Quoted(bone));
    s.color = named.Colour("color", Color(1, 1, 1, 1));
    const Json& attachments = named.Array("attachments");
    for (std::size_t j = 0; j < attachments.size(); ++j) {
      Reader ar(attachments[j], named.where() + " attachment " + std::to_string(j));
      AttachmentData a;
      a.name = ar.RequiredString("name");
      Reader an(attachments[j], named.where() + " attachment " + Quoted(a.name));
      // Searches only the attachments read so far, so this one cannot match itself.
      if (s.FindAttachment(a.name) >= 0) throw Fault(an.where() + ": a second attachment of that name");
      a.picture = an.String("picture", "");
      a.x = an.Number("x", 0);
      a.y = an.Number("y", 0);
      a.rotation = an.Number("rotation", 0);
      a.scaleX = an.Number("scaleX", 1);
      a.scaleY = an.Number("scaleY", 1);
      a.pivot = an.Pair("pivot", Vector2(0.5f, 0.5f));
      a.size = an.Pair("size", Vector2(0, 0));
      if (a.size.x < 0 || a.size.y < 0) throw Fault(an.where() + ": negative size");
      // Without a picture the size is the only source of dimensions, so both sides must be
      // positive. With a picture the size may stay (0, 0) and is filled in when the picture is
      // loaded.
      if (a.picture.empty() && (a.size.x <= 0 || a.size.y <= 0))
        throw Fault(an.where() + ": needs a \"picture\" or a \"size\"");
      s.attachments.push_back(std::move(a));
    }
    const std::string shown = named.String("attachment", "");
    if (!shown.empty()) {
      // Looked up only after the whole list is read, so the index is final. If "attachment" is
      // left out or empty, the slot keeps the default that SlotData gives it.
      s.attachment = s.FindAttachment(shown);
      if (s.attachment < 0) throw Fault(named.where() + ": unknown attachment " + Quoted(shown));
    }
    data->slots.push_back(std::move(s));
  }

  // Blend times.
  const Json& mixes = top.Array("mixes");
  for (std::size_t i = 0; i < mixes.size(); ++i) {
    Reader r(mixes[i], "mix " + std::to_string(i));
    // Braces evaluate left to right, so a missing "from" is reported before a missing "to". The
    // names are not compared with the animations, which are read later.
    SkeletonData::Mix m{r.RequiredString("from"), r.RequiredString("to"), r.Number("duration", 0)};
    if (m.duration < 0) throw Fault(r.where() + ": negative duration");
    data->mixes.push_back(std::move(m));
  }

  // Animations.
  std::set<std::string> animation_names;
  const Json& animation_list = top.Array("animations");
  for (std::size_t i = 0; i < animation_list.size(); ++i) {
    Reader r(animation_list[i], "animation " + std::to_string(i));
    AnimationData anim;
    anim.name = r.RequiredString("name");
    const std::string where = "animation " + Quoted(anim.name);
    Reader ar(animation_list[i], where);
    if (!animation_names.insert(anim.name).second) throw Fault(where + ": a second animation of that name");
    // Latest time of any key or event in this animation; it becomes or checks the duration at the
    // end.
    float last = 0;
    for (const auto& [bone_name, keys] : ar.Object("bones").items()) {
      BoneTimeline timeline;
      timeline.bone = data->FindBone(bone_name);
      if (timeline.bone < 0) throw Fault(where + ": unknown bone " + Quoted(bone_name));
      Reader kr(keys, where + " bone " + Quoted(bone_name));
      if (kr.Has("rotate"))
        timeline.rotate = ReadKeys<float>(
            kr.At("rotate"), kr.where() + " rotate", [](const Reader& k) { return k.Number("value", 0); }, last);
      if (kr.Has("translate"))
        timeline.translate = ReadKeys<Vector2>(
            kr.At("translate"), kr.where() + " translate",
            [](const Reader& k) { return Vector2(k.Number("x", 0), k.Number("y", 0)); }, last);
      if (kr.Has("scale"))
        timeline.scale = ReadKeys<Vector2>(
            kr.At("scale"), kr.where() + " scale",
            [](const Reader& k) { return Vector2(k.Number("x", 1), k.Number("y", 1)); }, last);
      anim.bones.push_back(std::move(timeline));
    }
    for (const auto& [slot_name, keys] : ar.Object("slots").items()) {
      SlotTimeline timeline;
      timeline.slot = data->FindSlot(slot_name);
      if (timeline.slot < 0) throw Fault(where + ": unknown slot " + Quoted(slot_name));
      // Stays valid while the keys are read, because no slot is added once animations are being
      // parsed.
      const SlotData& slot = data->slots[timeline.slot];
      Reader kr(keys, where + " slot " + Quoted(slot_name));
      if (kr.Has("attachment"))
        timeline.attachment = ReadKeys<int>(
            kr.At("attachment"), kr.where() + " attachment",
            [&slot](const Reader& k) {
              // A key with no name, or a null one, stores -1 in place of an index: the slot shows
              // nothing from that time. A name that is given must belong to this very slot.
              if (!k.Has("name") || k.At("name").is_null()) return -1;
              const std::string name = k.String("name", "");
              const int a = slot.FindAttachment(name);
              if (a < 0) throw Fault(k.where() + ": unknown attachment " + Quoted(name));
              return a;
            },
            last);
      // Attachment values are indices, and blending between two of them would mean nothing, so any
      // curve from the file is overridden. ReadKeys has still parsed it, so a malformed curve
      // remains a fault.
      for (auto& key : timeline.attachment) key.curve.kind = SkeletonCurve::Kind::Stepped;
      if (kr.Has("color"))
        timeline.color = ReadKeys<Color>(
            kr.At("color"), kr.where() + " color", [](const Reader& k) { return k.Colour("color", Color(1, 1, 1, 1)); },
            last);
      anim.slots.push_back(std::move(timeline));
    }
    const Json& events = ar.Array("events");
    float previous = -1;
    for (std::size_t j = 0; j < events.size(); ++j) {
      Reader er(events[j], where + " event " + std::to_string(j));
      SkeletonEventKey e{er.Number("time", 0), er.RequiredString("name")};
      if (e.time < 0) throw Fault(er.where() + ": negative time");
      if (e.time < previous)
        throw Fault(where + ": event times out of order (" + FormatFloat(e.time) + " after " + FormatFloat(previous) +
                    ")");
      previous = e.time;
      last = std::max(last, e.time);
      anim.events.push_back(std::move(e));
    }
    if (ar.Has("duration")) {
      anim.duration = ar.Number("duration", 0);
      if (anim.duration < 0) throw Fault(where + ": negative duration");
      // The duration may run past the last key but not end before it: with a last key at 0.8, 1.0
      // is accepted and 0.5 faults. The small allowance forgives rounding.
      if (anim.duration + 1e-6f < last)
        throw Fault(where + ": a key or event at " + FormatFloat(last) + " lies after its duration " +
                    FormatFloat(anim.duration));
    } else {
      anim.duration = last;
    }
    data->animations.push_back(std::move(anim));
  }

  // Pictures last: a damaged file should not leave warnings about its pictures behind.
  for (SlotData& s : data->slots) {
    for (AttachmentData& a : s.attachments) {
      if (a.picture.empty()) continue;
      a.sprite = Pictures::Load(a.picture);
      // A size counts only when both sides are positive; otherwise both are replaced, so [2, 0]
      // takes the picture's own size on both axes. A 200 x 100 pixel region at 100 pixels per unit
      // becomes 2 x 1.
      if (a.size.x <= 0 || a.size.y <= 0) a.size = a.sprite->WorldSize();
    }
  }
  return data;
}

struct Cache {
  // Keyed by the path in lower case. Failed loads are kept as well as good ones.
  std::map<std::string, SkeletonData::Loaded> loaded;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

int SlotData::FindAttachment(std::string_view n) const {
  for (std::size_t i = 0; i < attachments.size(); ++i)
    if (attachments[i].name == n) return static_cast<int>(i);
  return -1;
}

// Exact, case-sensitive match, -1 when there is none. While parsing, it gives final indices only
// once ResolveBones has run.
int SkeletonData::FindBone(std::string_view n) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == n) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindSlot(std::string_view n) const {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == n) return static_cast<int>(i);
  return -1;
}

// Points into `animations`, so the result is valid only while this data lives and that list is
// unchanged.
const AnimationData* SkeletonData::FindAnimation(std::string_view n) const {
  for (const AnimationData& a : animations)
    if (a.name == n) return &a;
  return nullptr;
}

// Direction matters and the first match wins. With one mix from idle to run of 0.2, run to idle
// still gets defaultMix.
float SkeletonData::MixTime(std::string_view from, std::string_view to) const {
  for (const Mix& m : mixes)
    if (m.from == from && m.to == to) return m.duration;
  return defaultMix;
}

// Reports failure through `error` and neither logs nor touches the cache. Fault is caught ahead of
// std::exception, its base, so its message goes out unprefixed; other standard exceptions, such as
// those of the JSON library, get "unreadable: ".
SkeletonData::Loaded SkeletonData::Parse(std::string_view json_text, std::string_view path) {
  Loaded answer;
  auto json = ParseJson(json_text);
  if (!json) {
    answer.error = "not JSON: " + json.error();
    return answer;
  }
  try {
    answer.data = ParseOrThrow(*json, path);
  } catch (const Fault& f) {
    answer.error = f.what();
  } catch (const std::exception& e) {
    answer.error = std::string("unreadable: ") + e.what();
  }
  return answer;
}

// Paths differing only in ASCII case share one entry, and `path` in the data keeps the spelling of
// the first request. Callers share the same data object through the cached pointer.
SkeletonData::Loaded SkeletonData::Load(std::string_view resource_path) {
  const std::string key = ToLowerAscii(resource_path);
  Cache& c = cache();
  if (auto it = c.loaded.find(key); it != c.loaded.end()) return it->second;
  Loaded answer;
  if (auto text = Resources::LoadText(resource_path)) {
    answer = Parse(*text, resource_path);
    if (!answer) Log::Error("Skeleton data \"" + std::string(resource_path) + "\" is damaged: " + answer.error);
  } else {
    answer.error = "missing";
    Log::Error("Skeleton data \"" + std::string(resource_path) + "\" is missing");
  }
  // Failures are stored too, so a missing or damaged file is read and logged once, and later calls
  // return the same error until Reset.
  c.loaded[key] = answer;
  return answer;
}

// Only the cache lets go: data still held elsewhere stays alive, and the next Load of its path
// builds a separate object.
void SkeletonData::Reset() { cache() = Cache{}; }

// True the first time a name is asked about and false afterwards, so a caller can warn once per
// name. The record belongs to the data, so everyone sharing one cached skeleton shares it too.
bool SkeletonData::FirstAskForUnknown(std::string_view name) const {
  if (std::find(unknown_asked_.begin(), unknown_asked_.end(), name) != unknown_asked_.end()) return false;
  unknown_asked_.emplace_back(name);
  return true;
}

}  // namespace lumo
