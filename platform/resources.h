// Resources: files the program loads by resource path ("LanguageText/TextEnglish"), from a list of roots.
//
// Sections
//   1. Roots   - the folders searched, in order; defaults, overrides, reset.
//   2. Lookups - path lookup by allowed extensions, text and bytes, listing a folder.
//
// A resource path is a "/"-separated path below a root, without extension, compared case-insensitively
// (ASCII folding only): "languagetext/textenglish" finds assets/LanguageText/TextEnglish.json. The roots
// are searched in order and the first root that has the resource wins; inside one root the order of the
// allowed extensions decides between files of the same name. A missing resource is none, never a failure.
// A path that tries to climb out of its root ("..") or is absolute is refused (none, with a warning).
//
// Resources are read-only while the program runs: each root is indexed once on first use. Call Refresh()
// after writing files into a root (tests that build fixtures on the fly).
//
// Default roots: the source tree's assets folder (LUMO_ASSETS_DIR, or $LUMO_ASSETS), then the build's
// generated assets folder (LUMO_GENERATED_ASSETS_DIR, or $LUMO_GENERATED_ASSETS), where the build writes
// rasterised pictures and synthesised sounds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// Extensions tried for text resources, in order.
inline constexpr std::string_view kTextExtensions[] = {".json", ".txt", ".xml", ".csv"};
// Extensions tried for raw bytes resources, in order.
inline constexpr std::string_view kBytesExtensions[] = {".bytes", ".bin", ".json", ".txt", ".xml", ".csv"};
// Extensions of pictures and of sounds, for the kinds that load them.
inline constexpr std::string_view kPictureExtensions[] = {".png"};
inline constexpr std::string_view kSoundExtensions[] = {".ogg", ".wav"};

class Resources {
 public:
  // -------------------------------------------------------------------------------------------------------
  // 1. Roots
  // -------------------------------------------------------------------------------------------------------

  // The folders searched, in order.
  static std::vector<std::filesystem::path> Roots();
  // Replaces the roots (tests point them at a fixture folder).
  static void SetRoots(std::vector<std::filesystem::path> roots);
  // Back to the default roots.
  static void Reset();
  // Forgets the index of every root, so files written since are found.
  static void Refresh();

  // -------------------------------------------------------------------------------------------------------
  // 2. Lookups
  // -------------------------------------------------------------------------------------------------------

  // Full file path of a resource with one of `extensions` (lower case, with the dot). A path that already
  // ends in one of them also matches that exact file.
  static std::optional<std::filesystem::path> FindPath(std::string_view resource_path,
                                                       std::span<const std::string_view> extensions);
  // Text of a .json/.txt/.xml/.csv resource.
  static std::optional<std::string> LoadText(std::string_view resource_path);
  // Bytes of a resource with one of `extensions` (default kBytesExtensions).
  static std::optional<std::vector<std::uint8_t>> LoadBytes(
      std::string_view resource_path, std::span<const std::string_view> extensions = kBytesExtensions);
  // Resource paths (as written on disk, without extension) of the files directly inside `folder` that
  // have one of `extensions`, over all roots, sorted case-insensitively and without duplicates.
  // Under RecursiveList::Yes files in sub-folders are listed too.
  enum class RecursiveList { No, Yes };
  static std::vector<std::string> List(std::string_view folder, std::span<const std::string_view> extensions,
                                       RecursiveList recursive = RecursiveList::No);
};

}  // namespace lumo
