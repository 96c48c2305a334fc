// Faults a test or a tool can inject into scene changes, to see that every covered screen still ends (the
// driver's fault command arms them in development builds). Each armed fault is taken once, by the next
// place it applies to; arming it twice still fails only that one place.
#pragma once

#include <cstdint>

namespace kelo {

// Where a fault strikes.
enum class SceneFault : std::uint8_t {
  FadeCallbackThrows,  // the next fade that ends fails in its callback (after the callback's own work)
  SceneMissing,        // the next transition finds neither its target nor the first scene to load
};

class SceneFaults {
 public:
  // Arms `fault` for its next chance.
  static void Arm(SceneFault fault) { armed_ |= Bit(fault); }
  // True once after Arm: the caller is that next chance.
  static bool Take(SceneFault fault) {
    bool was = (armed_ & Bit(fault)) != 0;
    armed_ &= static_cast<std::uint8_t>(~Bit(fault));
    return was;
  }
  // True while `fault` waits for its chance.
  static bool Armed(SceneFault fault) { return (armed_ & Bit(fault)) != 0; }
  // Nothing armed (tests).
  static void ResetForTests() { armed_ = 0; }

 private:
  static constexpr std::uint8_t Bit(SceneFault fault) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(fault));
  }
  static inline std::uint8_t armed_ = 0;
};

}  // namespace kelo
