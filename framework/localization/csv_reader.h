// Reader of the comma-separated text table: one file with a "Keys" column and one column per language.
//
// Sections
//   1. Values - the typed cell and its text.
//   2. Reader - lines, fields, cleaning, typing, whole tables.
//
// The splitting rules are fixed by the data our tables were written with, and are deliberately simple:
//   - a line ends at CR LF, LF CR, a lone LF or a lone CR, so a quoted field cannot span lines;
//   - a comma separates fields only when the rest of the line after it holds an even number of double
//     quotes, so commas inside quoted text stay in the field;
//   - a field loses every double quote at its start and at its end and every backslash inside it;
//   - the first line names the columns exactly as split (not trimmed, quotes kept);
//   - a line with an empty first field (blank lines, lines that begin with a comma) is skipped.
// The rules are written as the two regular expressions below; the reader is a hand-written scanner with
// the same result, linear in the input, because a backtracking regex engine recurses per character and
// overflows the stack on a long line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kelo {

// ---------------------------------------------------------------------------------------------------------
// 1. Values
// ---------------------------------------------------------------------------------------------------------

// A cell as typed by the reader: a whole number in the signed 32-bit range, else a floating-point number,
// else the text.
using CsvValue = std::variant<std::int32_t, float, std::string>;

// A row from column name to typed cell.
using CsvRow = std::unordered_map<std::string, CsvValue>;

// A row from column name to the cleaned cell text, as written in the file.
using CsvTextRow = std::unordered_map<std::string, std::string>;

// A whole table as text: the column names of line 0 and the data rows in line order.
struct CsvTable {
  std::vector<std::string> columns;  // exactly as split; may repeat
  std::vector<CsvTextRow> rows;      // a repeated column name keeps the later cell
};

// ---------------------------------------------------------------------------------------------------------
// 2. Reader
// ---------------------------------------------------------------------------------------------------------

class CSVReader {
 public:
  // Line ends, as a regular expression (documentation of SplitLines).
  static constexpr std::string_view LINE_SPLIT_RE = "\\r\\n|\\n\\r|\\n|\\r";
  // Field separator, as a regular expression (documentation of SplitFields).
  static constexpr std::string_view SPLIT_RE = ",(?=(?:[^\"]*\"[^\"]*\")*(?![^\"]*\"))";

  // Rows with typed cells; an empty list when `data` has fewer than two lines.
  static std::vector<CsvRow> Read(std::string_view data);

  // Column names and rows with the cells' text; no columns and no rows when `data` has fewer than two lines.
  static CsvTable ReadTable(std::string_view data);

  // `data` cut at every line end; a final line end gives a final empty line. Views into `data`.
  static std::vector<std::string_view> SplitLines(std::string_view data);

  // `line` cut at every separating comma; an empty line gives one empty field. Views into `line`.
  static std::vector<std::string_view> SplitFields(std::string_view line);

  // The field without its leading and trailing double quotes and without any backslash.
  static std::string CleanField(std::string_view field);

  // The typed value of a cleaned field. Numbers are read in the invariant format ("." decimal point, ","
  // grouping, optional exponent, blanks around), whatever the locale; non-finite results stay text.
  static CsvValue TypeValue(std::string_view field);

  // The value as text: numbers in the invariant shortest form (7, 1.5, 1e+20), text unchanged.
  static std::string ValueText(const CsvValue& value);
};

}  // namespace kelo
