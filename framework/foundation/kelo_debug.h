// Tagged logging of the framework: log categories and the per-category switches.
//
// Sections
//   1. KeloDebug           - the log categories.
//   2. KeloDebugExtensions - switches, tags and the tagged log calls.
//
// Every framework log line starts with the tag "Kelo " + category + " ► ". Information lines are written
// only while their category is enabled; warnings, errors and exceptions always. A category that nobody has
// switched keeps its default: Audio and SceneLoader follow the project settings, Analytics is off in the
// player, every other category follows the build (on in a development build).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. KeloDebug
// ---------------------------------------------------------------------------------------------------------

// Log categories. The value 5 is reserved and names no category.
enum class KeloDebug : int {
  Game = 0,
  ADS = 1,
  Audio = 2,
  Analytics = 3,
  AssetBundles = 4,
  SceneLoader = 6,
  Localization = 7,
};

// "Game", "ADS", "Audio", ... (the member name; "" for a value that is no category).
std::string_view KeloDebugName(KeloDebug type);

// ---------------------------------------------------------------------------------------------------------
// 2. KeloDebugExtensions
// ---------------------------------------------------------------------------------------------------------

class KeloDebugExtensions {
 public:
  // State of one category switch.
  enum class Mode : std::uint8_t { NotSet = 0, On = 1, Off = 2 };

  // Whether information lines of the category are written (the switch, else the category's default).
  static bool IsEnabled(KeloDebug type);
  // Switches the category on or off.
  static void SetEnabled(KeloDebug type, bool debugLogMode);
  // The raw switch of a category.
  static Mode GetMode(KeloDebug type);

  // Information line (tag + message), only while the category is enabled.
  static void Log(KeloDebug type, std::string_view message);
  // Information line naming the short type name of `target` between the tag and the message.
  template <class T>
  static void Log(KeloDebug type, const T& target, std::string_view message) {
    if (IsEnabled(type)) LogTyped(type, typeid(target), message);
  }
  // Warning and error lines, always written.
  static void Warning(KeloDebug type, std::string_view message);
  static void Error(KeloDebug type, std::string_view message);
  // An exception entry, always written: a CatchedException whose prefix is tag + message.
  static void Exception(KeloDebug type, std::string_view message, std::exception_ptr e);
  static void Exception(KeloDebug type, std::string_view message, const std::exception& e);

  // "Kelo " + category name + " ► " (the player form of the tag).
  static std::string GetTag(KeloDebug type);

  // The developer-menu toggle "Debug Kelo": shown on when Game is switched on. Switching it on sets every
  // category on; switching it off returns every category to its default.
  static bool DebugToggleState();
  static void SetDebugToggle(bool on);

  // Every switch back to "not set" (tests).
  static void ResetForTests();

 private:
  static void LogTyped(KeloDebug type, const std::type_info& target, std::string_view message);
};

}  // namespace kelo
