/*
 * Turns loose resource paths into files by looking them up in an in-memory index rather than
 * probing the disk. One shared state holds the ordered roots, each with a multimap from
 * case-folded path to the files of that name, filled on the first lookup that reaches the root.
 * The static methods that touch this state lock its mutex first, and lookups then settle the root
 * list before indexing. Loading finds the path first and reads the file after the lock is
 * released.
 */
#include "platform/resources.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/app.h"
#include "platform/files.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;

// Works byte by byte without the locale, so letters beyond ASCII, such as "É" and "é", stay
// different.
std::string Fold(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// One file of a root: its resource path as on disk (no extension), lower-case extension, full path.
struct IndexedFile {
  std::string path;
  std::string extension;
  fs::path full;
};

struct RootIndex {
  explicit RootIndex(fs::path folder) : root(std::move(folder)) {}
  fs::path root;
  // Set even when the folder is missing, so an absent root is not checked again until a refresh.
  bool built = false;
  std::multimap<std::string, IndexedFile> by_key;  // key: folded resource path without extension
};

struct State {
  std::mutex mutex;
  std::vector<RootIndex> roots;
  bool configured = false;
};

// A function-local static is built on the first call, in a thread-safe way, so it is ready however
// early a lookup happens.
State& TheState() {
  static State state;
  return state;
}

fs::path EnvOr(const char* name, const char* fallback) {
  // A variable set to an empty string counts as unset and gives the fallback.
  const char* value = std::getenv(name);
  return fs::path(value && *value ? value : fallback);
}

// The caller must hold the mutex. The flag, not the list, decides, so a deliberately empty list
// from SetRoots is kept.
void Configure(State& s) {
  if (s.configured) return;
  s.configured = true;
  s.roots.clear();
  for (fs::path root :
       {EnvOr("LUMO_ASSETS", LUMO_ASSETS_DIR), EnvOr("LUMO_GENERATED_ASSETS", LUMO_GENERATED_ASSETS_DIR)})
    s.roots.emplace_back(root);
}

void Build(RootIndex& index) {
  if (index.built) return;
  index.built = true;
  index.by_key.clear();
  std::error_code ec;
  if (!fs::is_directory(index.root, ec)) return;
  for (auto it = fs::recursive_directory_iterator(index.root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    // Keys are relative to the root: LanguageText/TextEnglish.json gives extension ".json", path
    // "LanguageText/TextEnglish" and key "languagetext/textenglish".
    fs::path relative = it->path().lexically_relative(index.root);
    IndexedFile file;
    file.extension = Fold(relative.extension().string());
    file.path = relative.parent_path().empty() ? relative.stem().string()
                                               : (relative.parent_path() / relative.stem()).generic_string();
    file.full = it->path();
    // std::move is only a cast here, so Fold still reads an intact path whichever argument is
    // evaluated first.
    index.by_key.emplace(Fold(file.path), std::move(file));
  }
}

// Cleans a resource path: "\" to "/", no leading/trailing/double slashes. None for an unsafe path.
std::optional<std::string> Normalize(std::string_view path) {
  std::string out;
  std::string part;
  // Ends one path part: empty and "." parts vanish, ".." refuses the whole path, even "a/../b". So
  // "a//./b\" becomes "a/b".
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == "..") return false;
    if (!out.empty()) out += '/';
    out += part;
    part.clear();
    return true;
  };
  // Must be tested up front, since the loop would drop a leading slash as an empty part.
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return std::nullopt;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      part += c;
    }
  }
  // The last part has no slash after it, so it is still pending here; this also catches "a/..".
  if (!flush()) return std::nullopt;
  return out;
}

bool Allowed(std::string_view ext, std::span<const std::string_view> extensions) {
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

}  // namespace

std::vector<fs::path> Resources::Roots() {
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  Configure(s);
  std::vector<fs::path> out;
  for (const auto& r : s.roots) out.push_back(r.root);
  return out;
}

void Resources::SetRoots(std::vector<fs::path> roots) {
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  s.configured = true;
  s.roots.clear();
  for (auto& r : roots) s.roots.emplace_back(std::move(r));
}

void Resources::Reset() {
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  s.configured = false;
  s.roots.clear();
}

void Resources::Refresh() {
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  // Only marks the indexes stale; Build clears and refills each one at the next lookup.
  for (auto& r : s.roots) r.built = false;
}

std::optional<fs::path> Resources::FindPath(std::string_view resource_path,
                                            std::span<const std::string_view> extensions) {
  auto clean = Normalize(resource_path);
  if (!clean) {
    Log::Warning("Resources: refused the path \"" + std::string(resource_path) + "\"");
    return std::nullopt;
  }
  std::string key = Fold(*clean);
  // "Folder/Name.png" asked with ".png" allowed: also look for the stem with that extension.
  std::string stem_key;
  std::string stem_ext;
  // A slash after the dot means the dot belongs to a folder name, as in "pack.v2/name", and not to
  // an extension.
  if (auto dot = key.rfind('.'); dot != std::string::npos && key.find('/', dot) == std::string::npos) {
    if (Allowed(key.substr(dot), extensions)) {
      stem_key = key.substr(0, dot);
      stem_ext = key.substr(dot);
    }
  }
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  Configure(s);
  for (auto& root : s.roots) {
    Build(root);
    auto [lo, hi] = root.by_key.equal_range(key);
    const IndexedFile* best = nullptr;
    std::size_t best_rank = extensions.size();
    for (auto it = lo; it != hi; ++it) {
      auto pos = std::find(extensions.begin(), extensions.end(), it->second.extension);
      auto rank = static_cast<std::size_t>(pos - extensions.begin());
      // Lower rank wins: with kBytesExtensions, Name.bin (1) beats Name.json (2). An extension not
      // listed ranks extensions.size() and is never taken. Ties, such as names differing only in
      // case, go to the smaller full path, so directory order does not matter.
      if (rank < best_rank || (rank == best_rank && best && it->second.full < best->full)) {
        best = &it->second;
        best_rank = rank;
      }
    }
    if (best) return best->full;
    if (!stem_key.empty()) {
      auto [slo, shi] = root.by_key.equal_range(stem_key);
      for (auto it = slo; it != shi; ++it)
        if (it->second.extension == stem_ext) return it->second.full;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view resource_path) {
  auto path = FindPath(resource_path, kTextExtensions);
  if (!path) return std::nullopt;
  auto text = Files::ReadText(*path);
  // The file was indexed but could not be read, so unlike a missing resource this is logged.
  if (!text) Log::Error("Resources: " + text.error());
  return std::move(text).optional();
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view resource_path,
                                                              std::span<const std::string_view> extensions) {
  auto path = FindPath(resource_path, extensions);
  if (!path) return std::nullopt;
  auto bytes = Files::ReadBytes(*path);
  if (!bytes) Log::Error("Resources: " + bytes.error());
  return std::move(bytes).optional();
}

std::vector<std::string> Resources::List(std::string_view folder, std::span<const std::string_view> extensions,
                                         RecursiveList recursive) {
  auto clean = Normalize(folder);
  if (!clean) {
    Log::Warning("Resources: refused the folder \"" + std::string(folder) + "\"");
    return {};
  }
  std::string prefix = Fold(*clean);
  // The slash keeps "sound" from matching "sounds/click"; an empty folder leaves the prefix empty
  // and covers the whole root.
  if (!prefix.empty()) prefix += '/';
  std::map<std::string, std::string> found;  // folded path -> path as on disk (first root wins)
  auto& s = TheState();
  std::lock_guard lock(s.mutex);
  Configure(s);
  for (auto& root : s.roots) {
    Build(root);
    for (auto it = root.by_key.lower_bound(prefix); it != root.by_key.end(); ++it) {
      // Keys are sorted, so those sharing the prefix are adjacent and the first mismatch ends the
      // range.
      if (it->first.compare(0, prefix.size(), prefix) != 0) break;
      if (recursive == RecursiveList::No && it->first.find('/', prefix.size()) != std::string::npos) continue;
      if (!Allowed(it->second.extension, extensions)) continue;
      // emplace keeps an existing entry, so Name.png and Name.json, or the same name in a later
      // root, give one result.
      found.emplace(it->first, it->second.path);
    }
  }
  std::vector<std::string> out;
  for (auto& [key, path] : found) out.push_back(path);
  return out;
}

}  // namespace lumo
