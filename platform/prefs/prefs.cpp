#include "platform/prefs.h"

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/json.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

struct Store {
  std::recursive_mutex mutex;
  std::map<std::string, Value, std::less<>> values;
  fs::path folder;  // empty: Files::DataPath()
  bool loaded = false;
};

Store& TheStore() {
  static Store store;
  return store;
}

fs::path FileIn(const Store& s) { return (s.folder.empty() ? Files::DataPath() : s.folder) / "prefs.json"; }

// Reads {"version":1,"prefs":{KEY:{"int":N}|{"float":X}|{"string":S}}}. Any entry that does not fit makes
// the whole file damaged: keeping half of it and later overwriting the rest would lose data quietly.
std::optional<std::map<std::string, Value, std::less<>>> Decode(const Json& doc, std::string& why) {
  if (!doc.is_object() || !doc.contains("prefs") || !doc["prefs"].is_object()) {
    why = "no \"prefs\" object";
    return std::nullopt;
  }
  std::map<std::string, Value, std::less<>> out;
  for (const auto& [key, item] : doc["prefs"].items()) {
    if (!item.is_object() || item.size() != 1) {
      why = "entry \"" + key + "\" is not a typed value";
      return std::nullopt;
    }
    if (item.contains("int") && item["int"].is_number_integer()) {
      auto v = item["int"].get<std::int64_t>();
      if (v < INT32_MIN || v > INT32_MAX) {
        why = "entry \"" + key + "\" is out of int range";
        return std::nullopt;
      }
      out[key] = static_cast<int>(v);
    } else if (item.contains("float") && item["float"].is_number()) {
      out[key] = static_cast<float>(item["float"].get<double>());
    } else if (item.contains("float") && item["float"].is_string() && ParseNumber(item["float"].get<std::string>())) {
      out[key] = static_cast<float>(*ParseNumber(item["float"].get<std::string>()));  // "nan", "inf", "-inf"
    } else if (item.contains("string") && item["string"].is_string()) {
      out[key] = item["string"].get<std::string>();
    } else {
      why = "entry \"" + key + "\" has no int, float or string";
      return std::nullopt;
    }
  }
  return out;
}

Json Encode(const Store& s) {
  Json prefs = Json::object();
  for (const auto& [key, value] : s.values) {
    if (auto* i = std::get_if<int>(&value)) {
      prefs[key] = {{"int", *i}};
    } else if (auto* f = std::get_if<float>(&value)) {
      // The float's own shortest text read as a double prints back as that same short text ("0.1").
      // JSON has no NaN or infinity: those are kept as their text so that the file stays readable.
      if (std::isfinite(*f))
        prefs[key] = {{"float", ParseNumber(FormatFloat(*f)).value_or(0.0)}};
      else
        prefs[key] = {{"float", FormatFloat(*f)}};
    } else {
      prefs[key] = {{"string", std::get<std::string>(value)}};
    }
  }
  return Json{{"version", 1}, {"prefs", prefs}};
}

void KeepAside(const fs::path& file) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (Files::Exists(aside)) continue;
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec)
      Log::Error("Prefs: cannot move the damaged file aside: " + ec.message());
    else
      Log::Error("Prefs: the damaged file was kept as " + aside.string());
    return;
  }
  Log::Error("Prefs: too many damaged files kept; " + file.string() + " stays where it is");
}

void EnsureLoaded(Store& s) {
  if (s.loaded) return;
  s.loaded = true;
  s.values.clear();
  fs::path file = FileIn(s);
  if (!Files::Exists(file)) return;
  std::string why;
  auto text = Files::ReadText(file);
  std::optional<Json> doc;
  if (!text) why = text.error();
  else {
    auto parsed = ParseJson(*text);
    if (parsed) doc = std::move(*parsed);
    else why = parsed.error();
  }
  std::optional<std::map<std::string, Value, std::less<>>> values;
  if (doc) values = Decode(*doc, why);
  if (values) {
    s.values = std::move(*values);
    return;
  }
  Log::Error("Prefs: the preferences file " + file.string() + " is damaged (" + why + "); starting empty");
  KeepAside(file);
}

template <typename T>
const T* Find(Store& s, std::string_view key) {
  EnsureLoaded(s);
  auto it = s.values.find(key);
  return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

template <typename T>
void Put(std::string_view key, T value) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  auto it = s.values.find(key);
  if (it == s.values.end())
    s.values.emplace(std::string(key), Value(std::move(value)));
  else
    it->second = Value(std::move(value));
}

}  // namespace

std::string_view PrefTypeName(PrefType type) {
  switch (type) {
    case PrefType::Int: return "int";
    case PrefType::Float: return "float";
    case PrefType::String: return "string";
  }
  return "int";
}

void Prefs::SetInt(std::string_view key, int value) { Put(key, value); }
void Prefs::SetFloat(std::string_view key, float value) { Put(key, value); }
void Prefs::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }
void Prefs::SetBool(std::string_view key, bool value) { Put(key, value ? 1 : 0); }

int Prefs::GetInt(std::string_view key, int fallback) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  const int* v = Find<int>(s, key);
  return v ? *v : fallback;
}

float Prefs::GetFloat(std::string_view key, float fallback) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  const float* v = Find<float>(s, key);
  return v ? *v : fallback;
}

std::string Prefs::GetString(std::string_view key, std::string_view fallback) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  const std::string* v = Find<std::string>(s, key);
  return v ? *v : std::string(fallback);
}

bool Prefs::GetBool(std::string_view key, bool fallback) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  if (!s.values.contains(key)) return fallback;
  const int* v = Find<int>(s, key);
  return v && *v == 1;
}

bool Prefs::HasKey(std::string_view key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  return s.values.contains(key);
}

void Prefs::DeleteKey(std::string_view key) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
}

void Prefs::DeleteAll() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  s.values.clear();
}

bool Prefs::Save() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  FileResult written = Files::WriteText(FileIn(s), DumpJson(Encode(s), JsonLayout::Indented) + "\n");
  if (!written) Log::Error("Prefs: the preferences were not saved: " + written.error());
  return written.ok();
}

std::vector<PrefEntry> Prefs::All() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  std::vector<PrefEntry> out;
  for (const auto& [key, value] : s.values) {
    PrefEntry e;
    e.key = key;
    if (auto* i = std::get_if<int>(&value)) {
      e.type = PrefType::Int;
      e.int_value = *i;
    } else if (auto* f = std::get_if<float>(&value)) {
      e.type = PrefType::Float;
      e.float_value = *f;
    } else {
      e.type = PrefType::String;
      e.string_value = std::get<std::string>(value);
    }
    out.push_back(std::move(e));
  }
  return out;
}

fs::path Prefs::FilePath() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  return FileIn(s);
}

void Prefs::SetFolder(const fs::path& folder) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.folder = folder;
  s.values.clear();
  s.loaded = false;
}

void Prefs::Reset() { SetFolder({}); }

}  // namespace lumo
