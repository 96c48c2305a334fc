// JSON of plain records and the one invariant number text of the program.
//
// Sections
//   1. JSON        - the nlohmann::json value type, parsing that answers a Result instead of throwing, dumps.
//   2. Number text - FormatNumber / ParseNumber / ParseInteger: "." decimal point, no grouping, any locale.
//
// Why one number format: preferences, text tables, the test driver and the log are read back by programs
// (and by the same program on a device with another locale). Printing with printf("%g") or streams would
// follow the global locale and write "0,5" on a German device; std::to_chars / std::from_chars never look
// at the locale, so every number the program writes can be read back by every copy of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace lumo {

// ---------------------------------------------------------------------------------------------------------
// 1. JSON
// ---------------------------------------------------------------------------------------------------------

// The JSON value type; nlohmann::json itself, so its full API is available.
using Json = nlohmann::json;

// Parses `text`; on malformed text answers a failure with the parser's one-line reason (where and what).
// Never throws. Numbers in JSON are locale-independent by the format's own rules.
Result<Json> ParseJson(std::string_view text);

// Layout of dumped JSON.
enum class JsonLayout { Compact, Indented };

// Dumps `value`; invalid UTF-8 in strings is replaced rather than thrown on, so a dump never fails.
std::string DumpJson(const Json& value, JsonLayout layout = JsonLayout::Compact);

// ---------------------------------------------------------------------------------------------------------
// 2. Number text
// ---------------------------------------------------------------------------------------------------------

// Shortest text that reads back as exactly `value`: "0.5", "1", "-3.25", "1e+21"; "." as decimal point,
// no grouping, no locale. Non-finite values print as "nan", "inf" and "-inf".
std::string FormatNumber(double value);

// Shortest text of a 32-bit float that reads back as exactly that float ("0.1" rather than
// "0.10000000149011612").
std::string FormatFloat(float value);

// Reads a decimal number ("0.5", "-2", "1e3", "+4"; "nan", "inf", "-inf") ignoring surrounding ASCII
// blanks. Anything else — a comma decimal point, grouping, trailing letters, empty text — is none.
std::optional<double> ParseNumber(std::string_view text);

// Reads a whole decimal integer in 64 bits (optional sign, ASCII blanks around); out of range is none.
std::optional<std::int64_t> ParseInteger(std::string_view text);

}  // namespace lumo
