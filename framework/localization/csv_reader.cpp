/*
 * Turns comma-separated text into rows keyed by column name, as cleaned text or as typed values.
 * ReadTable cuts the data into lines and fields that are views into the input, then copies the
 * cleaned cells into strings, so a table does not depend on the input afterwards. Read builds on
 * it and types each cell by trying a whole number, then a float, then text. The number parsers are
 * strict: one stray character makes the cell text. No state is kept between calls.
 */
#include "framework/localization/csv_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace kelo {
namespace {

// Blanks allowed around a number: tab, line feed, vertical tab, form feed, carriage return, space.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits an optional leading sign off `s`; true when it was a minus.
bool TakeSign(std::string_view& s) {
  // Takes one sign at most: "--5" leaves "-5", which the digit checks then refuse.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    bool negative = s.front() == '-';
    s.remove_prefix(1);
    return negative;
  }
  return false;
}

// `out` is written only on success. Blanks are trimmed before the sign is taken, so " -5 " parses
// but "- 5" does not.
bool ParseInt32(std::string_view s, std::int32_t& out) {
  s = TrimBlanks(s);
  bool negative = TakeSign(s);
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  // Accumulate in 64 bits with an early stop, so any number of digits is safe.
  std::int64_t value = 0;
  // The negative side reaches one further, 2147483648 against 2147483647. The minimum is widened
  // before it is negated, as its positive value does not fit in 32 bits.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
  for (char c : s) {
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  out = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

// Rebuilds the number in `digits` without sign or grouping commas, because from_chars accepts
// neither a leading plus nor commas. "+1,234.5" is converted as "1234.5", and the sign is applied
// at the end.
bool ParseFloat(std::string_view s, float& out) {
  s = TrimBlanks(s);
  bool negative = TakeSign(s);
  // Integer part with grouping commas after its first digit, optional fraction, optional exponent.
  std::string digits;
  std::size_t i = 0;
  bool any_digit = false;
  if (i < s.size() && IsDigit(s[i])) {
    // Group sizes are not checked: "1,2" reads as 12 and "12," as 12, while ",5" fails for want of
    // a first digit.
    while (i < s.size() && (IsDigit(s[i]) || s[i] == ',')) {
      if (s[i] != ',') digits += s[i];
      ++i;
    }
    any_digit = true;
  }
  if (i < s.size() && s[i] == '.') {
    digits += '.';
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      digits += s[i++];
      any_digit = true;
    }
  }
  // A digit on either side of the point is enough, so "5." and ".5" pass and "." does not.
  if (!any_digit) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    digits += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) digits += s[i++];
    std::size_t exponent_start = i;
    while (i < s.size() && IsDigit(s[i])) digits += s[i++];
    // An exponent mark needs digits after it, so "1e" and "1e+" stay text.
    if (i == exponent_start) return false;
  }
  if (i != s.size()) return false;
  float value = 0.0f;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Too large a value, such as 1e50, fails here and the cell stays text.
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return false;
  out = negative ? -value : value;
  return true;
}

}  // namespace

std::vector<std::string_view> CSVReader::SplitLines(std::string_view data) {
  // Same as splitting at LINE_SPLIT_RE: at each position the two-character ends are tried first.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < data.size()) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(data.substr(start, i - start));
      char pair = c == '\r' ? '\n' : '\r';
      // Only two different characters form a pair, so "\n\n" is two line ends with an empty line
      // between them.
      i += (i + 1 < data.size() && data[i + 1] == pair) ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // Runs even for empty input, so there is at least one line.
  lines.push_back(data.substr(start));
  return lines;
}

std::vector<std::string_view> CSVReader::SplitFields(std::string_view line) {
  // A comma splits when the rest of the line holds an even number of quotes; counting the quotes before
  // each comma against the line's total answers that in one pass.
  std::size_t total_quotes = 0;
  for (char c : line) total_quotes += c == '"';
  std::vector<std::string_view> fields;
  std::size_t quotes_before = 0;
  std::size_t start = 0;
  // In a,"b,c",d the total is 2. The commas have 0, 1 and 2 quotes before them, leaving 2, 1 and 0
  // after, so the middle one stays in its field. With an unclosed quote, as in a,"b,c the first
  // comma has one quote after it and does not split, but the second does.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      ++quotes_before;
    } else if (line[i] == ',' && (total_quotes - quotes_before) % 2 == 0) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Quotes go first, then backslashes, so a quote shielded by a leading backslash survives: \"a\"
// becomes "a. Doubled quotes inside the text stay doubled.
std::string CSVReader::CleanField(std::string_view field) {
  while (!field.empty() && field.front() == '"') field.remove_prefix(1);
  while (!field.empty() && field.back() == '"') field.remove_suffix(1);
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    if (c != '\\') out += c;
  }
  return out;
}

// Whole numbers go first so that they stay exact. "7" is an integer, "7.0" and "2147483648" are
// floats, and an empty field is text because both parsers need a digit.
CsvValue CSVReader::TypeValue(std::string_view field) {
  std::int32_t whole = 0;
  if (ParseInt32(field, whole)) return whole;
  float number = 0.0f;
  if (ParseFloat(field, number)) return number;
  return std::string(field);
}

std::string CSVReader::ValueText(const CsvValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  char buffer[64];
  std::to_chars_result result{};
  if (const auto* whole = std::get_if<std::int32_t>(&value)) {
    result = std::to_chars(buffer, buffer + sizeof buffer, *whole);
  } else {
    result = std::to_chars(buffer, buffer + sizeof buffer, std::get<float>(value));
  }
  // to_chars writes no terminator, so the length comes from `result.ptr`.
  return std::string(buffer, result.ptr);
}

CsvTable CSVReader::ReadTable(std::string_view data) {
  CsvTable table;
  std::vector<std::string_view> lines = SplitLines(data);
  if (lines.size() < 2) return table;
  for (std::string_view name : SplitFields(lines[0])) table.columns.emplace_back(name);
  for (std::size_t l = 1; l < lines.size(); ++l) {
    std::vector<std::string_view> fields = SplitFields(lines[l]);
    // The test sees the raw field: a first field of "" still holds two quotes, so its row is kept
    // with an empty cell.
    if (fields.empty() || fields[0].empty()) continue;
    CsvTextRow row;
    // Surplus fields are dropped, and a short line leaves its missing columns out of the row, so
    // look cells up with care.
    std::size_t count = std::min(fields.size(), table.columns.size());
    for (std::size_t c = 0; c < count; ++c) row[table.columns[c]] = CleanField(fields[c]);
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::vector<CsvRow> CSVReader::Read(std::string_view data) {
  std::vector<CsvRow> rows;
  // Binding the loop to a member of the returned table keeps that temporary alive until the loop
  // ends.
  for (CsvTextRow& text_row : ReadTable(data).rows) {
    CsvRow row;
    for (auto& [name, text] : text_row) row.emplace(name, TypeValue(text));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kelo
