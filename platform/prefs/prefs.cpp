/*
 * Keeps typed preferences in memory and stores them as one JSON file. The public calls share one
 * Store and take its mutex; the first call that needs values loads the file, and later ones work
 * on the map alone. Setters and deletions reach the disk only when Save rewrites the whole file.
 * Loading reports trouble to the log rather than the caller: good entries are kept, and a damaged
 * file is put aside under a numbered name. LockFolder locks the folder in force when it is called,
 * so choose the folder with SetFolder first.
 */
#include "platform/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "platform/app.h"
#include "platform/files.h"
#include "platform/json.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

struct Store {
  // Recursive because Reset calls SetFolder while already holding it; a plain mutex would deadlock
  // there.
  std::recursive_mutex mutex;
  // The transparent comparator lets find and contains take a string_view without building a
  // std::string.
  std::map<std::string, Value, std::less<>> values;
  fs::path folder;  // empty: Files::DataPath()
  // Means that a load was tried, not that it succeeded: after a failed read the map is empty and
  // this is still true.
  bool loaded = false;
  // The file was there but could not be read: it is moved aside before a save replaces it.
  bool unreadable = false;
  // Both faults are one-shot: the save or read that meets the flag clears it.
  bool write_fault = false;
  bool read_fault = false;
  int lock_fd = -1;            // the held lock on the folder
  std::string held_elsewhere;  // the folder another program holds: nothing is saved
  bool held_elsewhere_logged = false;
};

Store& TheStore() {
  static Store store;
  return store;
}

fs::path FileIn(const Store& s) { return (s.folder.empty() ? Files::DataPath() : s.folder) / "prefs.json"; }

// One entry {"int":N} | {"float":X} | {"string":S}; none (and the reason) when it does not fit.
std::optional<Value> DecodeEntry(const Json& item, std::string& why) {
  // Exactly one member is required, so {"int":1,"float":2} is refused rather than one of the two
  // being picked.
  if (!item.is_object() || item.size() != 1) {
    why = "not one typed value";
    return std::nullopt;
  }
  auto only = item.begin();
  const std::string& type = only.key();
  const Json& v = only.value();
  if (type == "int") {
    // Unsigned numbers are tested as unsigned first. Read as a signed 64-bit number,
    // 18446744073709551615 would become -1 and pass the range check below; here it exceeds
    // 2147483647 and is refused.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX))
      return static_cast<int>(v.get<std::uint64_t>());
    if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= INT32_MIN &&
        v.get<std::int64_t>() <= INT32_MAX)
      return static_cast<int>(v.get<std::int64_t>());
    why = "\"int\" is not a whole number of 32 bits";
    return std::nullopt;
  }
  if (type == "float") {
    std::optional<double> x;
    if (v.is_number()) x = v.get<double>();
    if (v.is_string()) x = ParseNumber(v.get<std::string>());  // "nan", "inf", "-inf"
    // 1e39 is refused because a float cannot hold it and the cast would be undefined. NaN and the
    // infinities are not finite, so they skip this test and are kept.
    if (x && std::isfinite(*x) && std::fabs(*x) > static_cast<double>(std::numeric_limits<float>::max())) x.reset();
    if (x) return static_cast<float>(*x);
    why = "\"float\" is not a number of 32 bits";
    return std::nullopt;
  }
  if (type == "string") {
    if (v.is_string()) return v.get<std::string>();
    why = "\"string\" is not a string";
    return std::nullopt;
  }
  why = "unknown type \"" + type + "\"";
  return std::nullopt;
}

// Reads {"version":1,"prefs":{KEY:{"int":N}|{"float":X}|{"string":S}}} entry by entry: an entry that
// does not fit is noted in `dropped` and left out, every good one is kept. None only for a document that
// is not a JSON object at all.
std::optional<std::map<std::string, Value, std::less<>>> Decode(const Json& doc, std::string& why,
                                                                std::vector<std::string>& dropped) {
  if (!doc.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  std::map<std::string, Value, std::less<>> out;
  // The contains test must come first: the document is const, so indexing a missing key cannot add
  // it and is not allowed.
  if (!doc.contains("prefs") || !doc["prefs"].is_object()) {
    // An empty map, not nullopt: EnsureLoaded then copies the file aside and leaves the original
    // in place, instead of moving it away as damaged.
    dropped.push_back("no \"prefs\" object");
    return out;
  }
  for (const auto& [key, item] : doc["prefs"].items()) {
    std::string wrong;
    if (auto value = DecodeEntry(item, wrong))
      out[key] = std::move(*value);
    else
      dropped.push_back("entry " + DumpJson(Json(key)) + ": " + wrong);
  }
  return out;
}

Json Encode(const Store& s) {
  // Starts as an object, so an empty store is written as "prefs":{}. A default Json is null, which
  // Decode would report as a missing "prefs" object.
  Json prefs = Json::object();
  for (const auto& [key, value] : s.values) {
    if (auto* i = std::get_if<int>(&value)) {
      // The double braces build an object with a single member, such as {"int":5}, the shape
      // DecodeEntry insists on.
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

// Renames the file to the first free name, prefs.json.damaged-1 up to .damaged-999, so an earlier
// kept file is not overwritten. False means the file is still in its place; Save relies on that to
// refuse replacing an unreadable one.
bool KeepAside(const fs::path& file) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (Files::Exists(aside)) continue;
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
      Log::Error("Prefs: cannot move the damaged file aside: " + ec.message());
      return false;
    }
    Log::Error("Prefs: the damaged file was kept as " + aside.string());
    return true;
  }
  Log::Error("Prefs: too many damaged files kept; " + file.string() + " stays where it is");
  return false;
}

// Errors of a read that may well work a moment later (a flaky card, too many open files for a moment).
bool MayPass(int err) { return err == EIO || err == EMFILE || err == ENFILE || err == EINTR || err == EAGAIN; }

std::optional<std::string> ReadOnce(Store& s, const fs::path& file, std::string& why, int& err) {
  // The injected fault reports EIO, which MayPass accepts, and clears itself, so ReadWithRetries
  // goes on to a real read on its next attempt.
  if (s.read_fault) {
    s.read_fault = false;
    err = EIO;
    why = "cannot read " + file.string() + ": " + std::strerror(EIO);
    return std::nullopt;
  }
  auto text = Files::ReadText(file, &err);
  if (!text) {
    why = text.error();
    return std::nullopt;
  }
  return std::move(*text);
}

// Reads the file, trying again a few times while the error may pass.
std::optional<std::string> ReadWithRetries(Store& s, const fs::path& file, std::string& why, int& err) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    auto text = ReadOnce(s, file, why, err);
    // The error is looked at only when there is no text. Five attempts have four pauses between
    // them, 10 + 20 + 30 + 40 = 100 ms at most, and the caller holds the store's mutex throughout.
    if (text || !MayPass(err) || attempt == kAttempts) return text;
    Log::Warning("Prefs: " + why + "; trying again");
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
  }
}

// Copies a file with entries that were dropped next to it, once: not again while an equal copy is kept.
void CopyAside(const fs::path& file, const std::string& text) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (Files::Exists(aside)) {
      // Until a save replaces the file, every load finds the same bad entries; without this
      // comparison each one would add another copy. A kept file that differs or cannot be read
      // just uses up its number.
      if (auto kept = Files::ReadText(aside); kept && *kept == text) return;
      continue;
    }
    FileResult copied = Files::WriteText(aside, text);
    if (copied)
      Log::Error("Prefs: the file as it was is kept as " + aside.string());
    else
      Log::Error("Prefs: cannot keep a copy of the file: " + copied.error());
    return;
  }
  Log::Error("Prefs: too many damaged files kept; no copy of " + file.string() + " is made");
}

// The caller must hold the store's mutex. Afterwards the map is usable whatever happened to the
// file, though it may be empty.
void EnsureLoaded(Store& s) {
  if (s.loaded) return;
  // Set before reading, so a failed load is not repeated, with its retries and log lines, on each
  // later access.
  s.loaded = true;
  s.unreadable = false;
  s.values.clear();
  fs::path file = FileIn(s);
  if (!Files::Exists(file)) return;
  std::string why;
  int err = 0;
  auto text = ReadWithRetries(s, file, why, err);
  if (!text && err == ENOENT) return;  // gone since the look
  // A folder, pipe or device in the file's place is damage like bad bytes: it is moved aside below.
  if (!text && err != EISDIR && err != EINVAL) {
    // Nothing says the bytes are bad: the file stays where it is, and is only kept aside before a save.
    Log::Error("Prefs: the preferences file " + file.string() + " cannot be read (" + why + "); starting empty");
    // Memory is now empty while the file may hold good values. This flag makes Save move the file
    // aside before writing, so those values are not lost.
    s.unreadable = true;
    return;
  }
  std::optional<Json> doc;
  if (text) {
    auto parsed = ParseJson(*text);
    if (parsed)
      doc = std::move(*parsed);
    else
      why = parsed.error();
  }
  std::optional<std::map<std::string, Value, std::less<>>> values;
  std::vector<std::string> dropped;
  if (doc) values = Decode(*doc, why, dropped);
  // Good entries were found, or at least a JSON object: the original stays where it is, and only a
  // copy is made when something was dropped.
  if (values) {
    s.values = std::move(*values);
    if (dropped.empty()) return;
    for (const std::string& what : dropped)
      Log::Error("Prefs: " + file.string() + ": " + what + "; left out, the other values are kept");
    CopyAside(file, *text);
    return;
  }
  Log::Error("Prefs: the preferences file " + file.string() + " is damaged (" + why + "); starting empty");
  KeepAside(file);
}

// Gives nullptr both for a missing key and for a value of another type, with no conversion. The
// pointer leads into the map, so it must be used while the lock is held and before the entry
// changes.
template <typename T>
const T* Find(Store& s, std::string_view key) {
  EnsureLoaded(s);
  auto it = s.values.find(key);
  return it == s.values.end() ? nullptr : std::get_if<T>(&it->second);
}

// T must be one of the types in Value. Overwriting may change an entry's type: after SetInt and
// then SetFloat on one key, GetInt returns its fallback.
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

// These names are the same type tags that Encode writes and DecodeEntry accepts.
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
// There is no bool type in the store: true is kept as the int 1, so GetInt reads it as 1 and All
// lists it as an Int.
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
  // Only a missing key gives the fallback. A stored 2, a float or a string reads as false, unlike
  // the other getters, which fall back on a type mismatch.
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
  // Erases through the iterator because erasing by a string_view key is not available before
  // C++23.
  if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
}

void Prefs::DeleteAll() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  // Loading before clearing matters: otherwise the next access would still load the file and bring
  // the old values back.
  EnsureLoaded(s);
  s.values.clear();
}

bool Prefs::Save() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  fs::path file = FileIn(s);
  FileResult written;
  // Checked before anything else so that a folder held by another program is not touched, not even
  // to move a file aside.
  if (!s.held_elsewhere.empty()) {
    written = Fail("the folder " + s.held_elsewhere + " is in use by another lumo");
    if (s.held_elsewhere_logged) return false;  // said once; every save still answers it failed
    s.held_elsewhere_logged = true;
  } else if (s.write_fault) {
    s.write_fault = false;
    fs::path temp = file;
    temp += ".tmp";
    written = Fail("cannot write " + temp.string() + ": " + std::strerror(ENOSPC));
  } else if (s.unreadable && Files::Exists(file) && !KeepAside(file)) {
    written = Fail("the unreadable " + file.string() + " is not replaced");
  } else {
    s.unreadable = false;
    written = Files::WriteText(file, DumpJson(Encode(s), JsonLayout::Indented) + "\n");
  }
  if (!written) Log::Error("Prefs: the preferences were not saved: " + written.error());
  return written.ok();
}

std::vector<PrefEntry> Prefs::All() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  EnsureLoaded(s);
  std::vector<PrefEntry> out;
  // The map is ordered, so entries come out sorted by key. Only the value field that matches the
  // type is filled in.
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

// Unsaved changes are dropped, and the next access loads from the new folder. An empty path
// selects the default data folder.
void Prefs::SetFolder(const fs::path& folder) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.folder = folder;
  s.values.clear();
  s.loaded = false;
}

void Prefs::Reset() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.write_fault = false;
  s.read_fault = false;
  // Closing the descriptor is what releases the lock; the lock file itself stays in the folder.
  if (s.lock_fd >= 0) ::close(s.lock_fd);
  s.lock_fd = -1;
  s.held_elsewhere.clear();
  s.held_elsewhere_logged = false;
  SetFolder({});
}

// False means just one thing, that another holder has the lock. When locking fails for other
// reasons the answer is still true, and saves are not blocked.
bool Prefs::LockFolder() {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  // A flock belongs to one opening of the file, so opening it again here would collide with this
  // program's own lock and look like another holder.
  if (s.lock_fd >= 0) return true;
  fs::path folder = FileIn(s).parent_path();
  if (FileResult made = Files::CreateFolder(folder); !made) {
    Log::Warning("Prefs: cannot lock the data folder: " + made.error());
    return true;  // nothing to share then: the saves will say what is wrong
  }
  fs::path file = folder / "lumo.lock";
  // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would hold
  // the lock after this program ends.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Warning("Prefs: cannot lock the data folder: cannot open " + file.string() + ": " + std::strerror(errno));
    return true;
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
  // program to finish.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    s.lock_fd = fd;
    return true;
  }
  // Saved first because close may change errno.
  int err = errno;
  ::close(fd);
  if (err != EWOULDBLOCK) {
    Log::Warning("Prefs: cannot lock the data folder " + folder.string() + ": " + std::strerror(err));
    return true;
  }
  s.held_elsewhere = folder.string();
  Log::Warning("Prefs: the data folder " + folder.string() + " is in use by another lumo; nothing is saved");
  return false;
}

// Faults wait for the next matching operation. ReadFailsOnce does nothing while values are loaded;
// it needs a fresh load, for example after SetFolder, of a file that exists.
void Prefs::InjectFault(Fault fault) {
  auto& s = TheStore();
  std::lock_guard lock(s.mutex);
  if (fault == Fault::WriteFails) s.write_fault = true;
  if (fault == Fault::ReadFailsOnce) s.read_fault = true;
}

}  // namespace lumo
