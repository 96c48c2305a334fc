/*
 * Checks the CSV reader stage by stage and then as a whole: text is split into lines, lines into
 * fields, and fields are cleaned and typed before Read or ReadTable builds rows keyed by column
 * name. The early stages compare string views that still hold their quotes; removing them is left
 * to CleanField.
 */
#include "framework/localization/csv_reader.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

using Views = std::vector<std::string_view>;

TEST(CSVReader, SplitsLinesAtEveryKindOfLineEnd) {
  struct Case {
    std::string_view data;
    Views lines;
  };
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},         {"a\n\rb", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},   {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}}, {"a\n\r\nb", {"a", "", "b"}},  // LF CR pairs first, then the lone LF
      {"a\r\n", {"a", ""}},           {"", {""}},
  };
  // A line end at the very end leaves one more empty line, and empty input still counts as one
  // line.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.data)));
    EXPECT_EQ(CSVReader::SplitLines(c.data), c.lines);
  }
}

TEST(CSVReader, SplitsFieldsOnlyAtCommasOutsideQuotes) {
  struct Case {
    std::string_view line;
    Views fields;
  };
  // A comma splits when the number of quotes after it is even. In the unbalanced row the first
  // comma has one quote after it and stays; the second has none and splits.
  const Case cases[] = {
      {"a,b", {"a", "b"}},
      {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}},
      {"a,\"b,c", {"a,\"b", "c"}},  // an unbalanced quote: commas before it do not split
      {"", {""}},
      {",a", {"", "a"}},
      {"a,", {"a", ""}},
      {"\"x\",\"\"", {"\"x\"", "\"\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line));
    EXPECT_EQ(CSVReader::SplitFields(c.line), c.fields);
  }
}

// Whole runs of quotes go from both ends, while quotes inside the text stay.
TEST(CSVReader, CleansQuotesAtTheEndsAndEveryBackslash) {
  EXPECT_EQ(CSVReader::CleanField("\"Hi, you\""), "Hi, you");
  EXPECT_EQ(CSVReader::CleanField("\"\"quoted\"\""), "quoted");
  EXPECT_EQ(CSVReader::CleanField("say \"hi\" now"), "say \"hi\" now");
  EXPECT_EQ(CSVReader::CleanField("a\\b\\\\c"), "abc");
  EXPECT_EQ(CSVReader::CleanField("\\\"x\""), "\"x");  // quotes go first, then backslashes
  EXPECT_EQ(CSVReader::CleanField("\"\""), "");
}

TEST(CSVReader, TypesNumbersInTheInvariantFormat) {
  struct Case {
    std::string_view field;
    CsvValue value;
  };
  // A field is tried as a 32-bit integer, then as a float, and otherwise stays text. 2147483648 is
  // one too large for the first and becomes a float; 1e999 is too large for both and stays text.
  const Case cases[] = {
      {"7", 7},
      {" -12 ", -12},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::int32_t{-2147483647 - 1}},
      {"2147483648", 2147483648.0f},
      {"1.5", 1.5f},
      {"\t1,000.5", 1000.5f},
      {"1e3", 1000.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-2.5E-1", -0.25f},
      {"abc", std::string("abc")},
      {"1.2.3", std::string("1.2.3")},
      {"1,5 kg", std::string("1,5 kg")},
      {"", std::string("")},
      {"-", std::string("-")},
      {"1e", std::string("1e")},
      {",5", std::string(",5")},
      {"NaN", std::string("NaN")},
      {"1e999", std::string("1e999")},
      {"99999999999999999999999", 1e23f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    EXPECT_EQ(CSVReader::TypeValue(c.field), c.value);
  }
  EXPECT_EQ(CSVReader::ValueText(CsvValue{7}), "7");
  EXPECT_EQ(CSVReader::ValueText(CsvValue{1.5f}), "1.5");
  EXPECT_EQ(CSVReader::ValueText(CsvValue{std::string("x")}), "x");
}

TEST(CSVReader, ReadsRowsSkippingBlankAndCommaLines) {
  // Header Keys,English; a quoted text with a comma; a line that begins with a comma; a blank line.
  std::vector<CsvRow> rows =
      CSVReader::Read("Keys,English,Count,Count\r\nhello,\"Hi, you\",1,2\r\n,skipped\r\n\r\nshort\r\n");
  // Only the hello and short lines count: a line with an empty first cell is skipped, and so are
  // the blank line and the empty one after the last line end.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("Keys"), CsvValue{std::string("hello")});
  EXPECT_EQ(rows[0].at("English"), CsvValue{std::string("Hi, you")});
  EXPECT_EQ(rows[0].at("Count"), CsvValue{2});  // a repeated column keeps the later cell
  EXPECT_EQ(rows[1].size(), 1u);                // a short row has only the cells it reaches

  EXPECT_TRUE(CSVReader::Read("Keys,English").empty());  // fewer than two lines
  // The trailing line end supplies the second line that is needed for the header to be read,
  // though it adds no row.
  CsvTable table = CSVReader::ReadTable("\"Keys\", English\n");
  EXPECT_EQ(table.columns, (std::vector<std::string>{"\"Keys\"", " English"}));  // names as split
  EXPECT_TRUE(table.rows.empty());
}

}  // namespace
}  // namespace kelo
