// Text helpers shared by every kind: names, paths and keys are compared with ASCII case folding only, so
// the answer never depends on the device's locale.
#pragma once

#include <string>
#include <string_view>

namespace lumo {

// 'A'..'Z' to 'a'..'z'; every other byte unchanged (UTF-8 sequences pass through untouched).
constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with ASCII letters lowered.
inline std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLowerAscii(c);
  return out;
}

// True when both texts are equal under ASCII case folding.
constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  return true;
}

}  // namespace lumo
