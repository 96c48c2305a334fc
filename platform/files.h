// Files of the running program: where persistent data, caches and streaming assets live, and safe reads and
// writes of whole files.
//
// Sections
//   1. Folders    - data, cache and streaming-assets folders; --data-dir; reset for tests.
//   2. Operations - exists, create folder, read/write/delete text and bytes.
//
// Every write is atomic: the bytes go to a temporary file in the same folder, are flushed and synced, the
// temporary file is renamed over the target and the folder is synced. A crash at any moment leaves either
// the old file or the new one, never a torn one; at worst a stray temporary file (named
// "<target>.tmp-<pid>-<n>") stays behind, which readers never look at.
//
// This kind does no logging: every operation answers its outcome (with a reason) and the caller decides
// how loudly a failure is reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lumo {

// Outcome of a file operation: ok, or a one-line reason naming the file (error()).
using FileResult = Result<void>;

class Files {
 public:
  // -------------------------------------------------------------------------------------------------------
  // 1. Folders
  // -------------------------------------------------------------------------------------------------------

  // Folder of persistent data (preferences, device id): $XDG_DATA_HOME/lumo, else ~/.local/share/lumo,
  // or the --data-dir folder. It is created on first write, not on read.
  static std::filesystem::path DataPath();
  // Folder of caches that may be thrown away: $XDG_CACHE_HOME/lumo, else ~/.cache/lumo, or DIR/cache.
  static std::filesystem::path CachePath();
  // Read-only folder of files shipped with the program unpacked: <assets>/StreamingAssets, where <assets>
  // is $LUMO_ASSETS or the source tree's assets folder.
  static std::filesystem::path StreamingAssetsPath();

  // --data-dir: data goes to `dir`, caches to `dir`/cache. An empty path goes back to the defaults.
  static void SetDataDir(const std::filesystem::path& dir);
  // Back to the defaults read from the environment (tests).
  static void Reset();

  // -------------------------------------------------------------------------------------------------------
  // 2. Operations
  // -------------------------------------------------------------------------------------------------------

  // True when something (file or folder) exists at `path`.
  static bool Exists(const std::filesystem::path& path);
  // Ok when nothing is at `path` or a regular file is (a link is followed); an error naming the file when a
  // folder, device, pipe or socket is there. Every file the program writes asks this first, so that a
  // screenshot to /dev/null never replaces the device with a picture.
  static FileResult CheckWriteTarget(const std::filesystem::path& path);
  // Creates `path` and its missing parents; ok when it exists already as a folder.
  static FileResult CreateFolder(const std::filesystem::path& path);

  // Whole contents of a regular file; a failure naming the file when it is missing or cannot be read.
  // `error_number` gets the system's error number of a failed open or read (0 when it worked): EISDIR for a
  // folder, EINVAL for another file that is not a regular one (a pipe is never waited on).
  static Result<std::string> ReadText(const std::filesystem::path& path, int* error_number = nullptr);
  static Result<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& path);

  // Atomic replacement of the whole file (missing parent folders are created); refused when something
  // other than a regular file is at `path` (CheckWriteTarget).
  static FileResult WriteText(const std::filesystem::path& path, std::string_view text);
  static FileResult WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

  // Removes a file; ok when it was not there.
  static FileResult Delete(const std::filesystem::path& path);
};

}  // namespace lumo
