// The picture cache: PNG pictures by resource path, and the checker placeholder for missing ones.
#include <algorithm>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/resources.h"

namespace lumo {

namespace {

// Hands out shared sprites by resource path, decoding a picture on the first request and keeping
// it in one process-wide Store. Load relies on TryLoad, which looks the normalised path up, makes
// room before a new decode and records failures as null entries; Load turns such a null into the
// checker placeholder. Trimming passes over pictures that are still held, so the cache may stay
// above its budget while a scene uses them. Replacing the resolver empties the lookup table,
// because earlier answers came from the old one.
std::string Key(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

struct Entry {
  std::shared_ptr<Sprite> sprite;  // nullptr: known to be missing
  std::uint64_t asked = 0;         // when it was last asked for
};

// The clock counts requests, not time: TryLoad raises it for a hit and for a new entry alike, so
// no two entries share an `asked` value and the trimming order is definite.
struct Store {
  std::unordered_map<std::string, Entry> loaded;
  std::uint64_t clock = 0;
  std::set<std::string> warned;
  Pictures::Resolver resolver;
  std::shared_ptr<Sprite> placeholder;
};

Store& store() {
  static Store s;
  return s;
}

std::optional<std::string> DefaultResolve(std::string_view path) {
  auto found = Resources::FindPath(path, kPictureExtensions);
  if (!found) return std::nullopt;
  return found->string();
}

// Four bytes a pixel, so 256 by 256 counts as 262,144. The width is widened before multiplying to
// keep the product in size_t.
std::size_t Bytes(const Sprite& sprite) {
  return sprite.texture ? static_cast<std::size_t>(sprite.texture->width()) * sprite.texture->height() * 4 : 0;
}

// Held by something besides the cache: the sprite, or its texture through a sprite made from it.
bool InUse(const Entry& entry) {
  // The entry itself holds the sprite once and the sprite its texture once, hence the comparison
  // with 1. The sprite must not be null; both callers skip missing entries first.
  return entry.sprite.use_count() > 1 || (entry.sprite->texture && entry.sprite->texture.use_count() > 1);
}

// Frees the pictures nothing holds, least recently asked for first, until those left fit the budget.
void Trim(Store& s) {
  std::vector<std::pair<std::uint64_t, std::string>> unused;
  std::size_t bytes = 0;
  for (const auto& [key, entry] : s.loaded) {
    if (!entry.sprite || InUse(entry)) continue;
    unused.emplace_back(entry.asked, key);
    bytes += Bytes(*entry.sprite);
  }
  if (bytes <= kPictureCacheBytes) return;
  std::sort(unused.begin(), unused.end());
  for (const auto& [asked, key] : unused) {
    if (bytes <= kPictureCacheBytes) break;
    auto it = s.loaded.find(key);
    bytes -= Bytes(*it->second.sprite);
    s.loaded.erase(it);
  }
}

}  // namespace

std::shared_ptr<Sprite> Pictures::TryLoad(std::string_view resource_path) {
  Store& s = store();
  const std::string key = Key(resource_path);
  if (auto it = s.loaded.find(key); it != s.loaded.end()) {
    it->second.asked = ++s.clock;
    return it->second.sprite;
  }
  // Only a picture about to be decoded makes room: a scene built from cached pictures frees nothing.
  Trim(s);
  // The resolver receives the path as the caller spelled it, not the lowered key.
  std::optional<std::string> file = s.resolver ? s.resolver(resource_path) : DefaultResolve(resource_path);
  std::shared_ptr<Sprite> sprite;
  if (file) {
    std::shared_ptr<Texture> texture = Texture::LoadFromFile(*file);
    if (texture) {
      texture->name = std::string(resource_path);
      sprite = Sprite::Create(texture);
    }
  }
  // Stored even when null, so a missing or undecodable picture is not searched for on every
  // request.
  s.loaded[key] = Entry{sprite, ++s.clock};
  return sprite;
}

Pictures::Usage Pictures::CacheUsage() {
  Usage usage;
  for (const auto& [key, entry] : store().loaded) {
    if (!entry.sprite) continue;
    const std::size_t bytes = Bytes(*entry.sprite);
    ++usage.pictures;
    usage.bytes += bytes;
    if (!InUse(entry)) {
      ++usage.unused_pictures;
      usage.unused_bytes += bytes;
    }
  }
  return usage;
}

std::shared_ptr<Sprite> Pictures::Load(std::string_view resource_path) {
  std::shared_ptr<Sprite> sprite = TryLoad(resource_path);
  if (sprite) return sprite;
  Store& s = store();
  if (s.warned.insert(Key(resource_path)).second) {
    Log::Warning("Picture not found: " + std::string(resource_path) + " (drawn as a placeholder)");
  }
  return Placeholder();
}

std::shared_ptr<Sprite> Pictures::Placeholder() {
  Store& s = store();
  if (!s.placeholder) {
    constexpr int kSize = 64;
    constexpr int kCell = 8;
    auto texture = std::make_shared<Texture>(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Cells alternate: pixel (0,0) gives 0 and is magenta, (8,0) gives 1 and is black, (8,8)
        // gives 2 and is magenta again.
        const bool magenta = ((x / kCell) + (y / kCell)) % 2 == 0;
        texture->SetPixel32(x, y, magenta ? Color32{255, 0, 255, 255} : Color32{0, 0, 0, 255});
      }
    }
    texture->name = "placeholder";
    s.placeholder = Sprite::Create(texture);
  }
  return s.placeholder;
}

// Before the placeholder is first made its pointer is null, so the null test keeps a null sprite
// from matching it.
bool Pictures::IsPlaceholder(const Sprite* sprite) { return sprite != nullptr && sprite == store().placeholder.get(); }

void Pictures::SetResolver(Resolver resolver) {
  Store& s = store();
  s.resolver = std::move(resolver);
  s.loaded.clear();
}

void Pictures::Reset() {
  Store& s = store();
  // Sprites already handed out live on through their own shared_ptr. The placeholder is kept, so
  // IsPlaceholder still recognises it afterwards.
  s.loaded.clear();
  s.warned.clear();
  s.resolver = nullptr;
}

}  // namespace lumo
