// The one switch of the guarded start-up functions.
//
// A guarded start-up function begins with AwakeStatic::Done(typeid(OwnClass)). When the project settings
// say static_awake_initialization = false, Done throws SkipAwakeStatic, which leaves the function at once;
// the engine's start-up runner logs the failure ("by Kelo Settings.") and goes on with the next function.
// Reading the switch loads the settings record first, so the record always decides before the first
// guarded function runs.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

#include "framework/foundation/catched_exception.h"

namespace kelo {

class AwakeStatic {
 public:
  // Raised by Done when the switch is off.
  class SkipAwakeStatic : public std::exception, public KeloFailure {
   public:
    const char* what() const noexcept override { return "by Kelo Settings."; }
    std::string_view TypeName() const override { return "SkipAwakeStatic"; }
    // Always empty; setting them has no effect.
    std::string StackTrace() const { return ""; }
    std::string Source() const { return ""; }
    void SetSource(std::string_view) {}
    std::string HelpLink() const { return ""; }
    void SetHelpLink(std::string_view) {}
  };

  // The switch: true at start, overwritten once by the settings record's static_awake_initialization.
  static bool enabled();
  static void SetEnabled(bool on);
  // Returns when enabled; otherwise throws SkipAwakeStatic. `target` is the caller's class (unused).
  static void Done(const std::type_info& target);

  // Tests: back to true.
  static void ResetForTests();
};

}  // namespace kelo
