// Persistent preferences: a small key-value store of the player's progress and choices.
//
// Sections
//   1. Values  - the three stored types and a listing entry.
//   2. Store   - typed reads and writes, booleans, keys, save, listing; the folder and reset for tests.
//
// The store is class-level and loads itself on first use from one JSON file, "prefs.json" in the data
// folder (Files::DataPath()). Writes change memory only; Save() writes the file atomically (see files.h),
// so a crash during a save leaves the old or the new file, never a torn one.
//
// Damage never costs progress silently: a file that is not a JSON object, or a folder in its place, is
// logged as an error, moved aside as "prefs.json.damaged-<n>" (kept for a human to look at) and the store
// starts empty. One entry that does not fit (a wrong type, an int beyond 32 bits, two types) costs only
// itself: it is logged with its key and left out, every good entry is kept, and the file as it was is
// copied aside once. A failed write is logged as an error; the values stay in memory and the next Save()
// tries again.
// A read error that may pass (EIO, EMFILE, ENFILE, EINTR, EAGAIN) is retried a few times first, so a
// passing fault never makes progress look lost. A file that still cannot be read is logged and left where
// it is; the store starts empty, and the next Save() moves the file aside before writing a new one.
//
// Faults (InjectFault): WriteFails makes the next Save() fail as on a full disk; ReadFailsOnce makes the
// next load meet one passing read error (EIO), which the retry gets over. Reset() drops pending faults.
//
// Types are strict: a key holds one int, float or string, and a typed read of a key that holds another
// type answers the caller's default, as for a missing key. (Silently turning the string "abc" into 0 or a
// float 0.7 into 0 would hide mistakes; writing a key with another type simply replaces it.)
// Booleans are stored as the ints 0/1 and read back as true only for 1.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. Values
// ---------------------------------------------------------------------------------------------------------

// Type of a stored value.
enum class PrefType { Int, Float, String };

// "int", "float", "string" (also the field names in the file and in the test driver).
std::string_view PrefTypeName(PrefType type);

// One stored key with its value; only the field of `type` is meaningful.
struct PrefEntry {
  std::string key;
  PrefType type = PrefType::Int;
  int int_value = 0;
  float float_value = 0.0f;
  std::string string_value;
};

// ---------------------------------------------------------------------------------------------------------
// 2. Store
// ---------------------------------------------------------------------------------------------------------

class Prefs {
 public:
  // Typed writes (in memory until Save()).
  static void SetInt(std::string_view key, int value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  // Stores 1 or 0 as an int.
  static void SetBool(std::string_view key, bool value);

  // Typed reads; a missing key or a key of another type answers `fallback`.
  static int GetInt(std::string_view key, int fallback = 0);
  static float GetFloat(std::string_view key, float fallback = 0.0f);
  static std::string GetString(std::string_view key, std::string_view fallback = {});
  // True only when the key holds the int 1; a missing key answers `fallback`.
  static bool GetBool(std::string_view key, bool fallback = false);

  // True when the key holds a value of any type.
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes the file now; false (and an error in the log) when it could not be written.
  static bool Save();

  // Every key with its type and value, sorted by key.
  static std::vector<PrefEntry> All();

  // Full path of the preferences file.
  static std::filesystem::path FilePath();

  // Keeps the file in `folder` from now on, forgetting what is in memory (it is loaded from there on next
  // use). An empty path goes back to Files::DataPath(). Tests and --data-dir use it.
  static void SetFolder(const std::filesystem::path& folder);
  // Forgets every value in memory without saving, and the folder set; next use loads again.
  static void Reset();

  // Holds the folder for this program alone: an advisory lock on "lumo.lock" in it, kept until Reset() or
  // the end of the process. False when another program holds it: the store then reads as usual but never
  // writes, and Save() fails and says why, so the other one's progress is not overwritten.
  static bool LockFolder();

  // Faults for tests and the driver's fault command.
  enum class Fault { WriteFails, ReadFailsOnce };
  static void InjectFault(Fault fault);
};

}  // namespace lumo
