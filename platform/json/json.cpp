/*
 * Turns JSON and numbers into text and back, reporting bad input through the return value:
 * malformed JSON becomes a failed Result, unreadable number text an empty optional. Both number
 * readers trim blanks and drop one plus sign before std::from_chars sees the text, then insist
 * that it used every character.
 */
#include "platform/json.h"

#include <charconv>
#include <cmath>

namespace lumo {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// from_chars refuses a leading '+'; we accept one so that "+4" written by hand reads as 4.
std::string_view DropPlus(std::string_view text) {
  // "+-4" keeps its plus and is then refused; dropping it would read as -4. A lone "+" is refused
  // too.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  return text;
}

}  // namespace

Result<Json> ParseJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Fail(e.what());
  }
}

std::string DumpJson(const Json& value, JsonLayout layout) {
  // An indent of -1 puts everything on one line, whereas 0 would still break lines.
  return value.dump(layout == JsonLayout::Indented ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

std::string FormatNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "nan";  // cannot happen with 64 bytes; answer something readable anyway
  return std::string(buffer, end);
}

// Needs the float overload of to_chars: handing the value to FormatNumber would widen it and print
// the double's digits.
std::string FormatFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return "nan";
  return std::string(buffer, end);
}

std::optional<double> ParseNumber(std::string_view text) {
  text = DropPlus(Trim(text));
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars reports success for a valid prefix, so without the end check "0,5" would read as 0.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = DropPlus(Trim(text));
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12.5" stops at the dot and is refused here, not truncated to 12.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace lumo
