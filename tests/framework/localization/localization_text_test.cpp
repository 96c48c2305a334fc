/*
 * Runs the text table parser on strings held in memory and compares what comes back. Parse returns
 * a table or an error text, while TryParse fills an optional and can hand out the same error text.
 * Well-formed input is matched against full entry lists, damaged input against a fragment of the
 * expected reason. The last two tests leave parsing aside: one looks keys up in a table filled by
 * hand, the other checks the extension and name that belong to a format.
 */
#include "framework/localization/localization_text.h"

#include <gtest/gtest.h>

#include "platform/app.h"

namespace kelo {
namespace {

using Entries = std::vector<LocalTextData>;

// In this raw string the \n stays a backslash and an n, so it is the JSON reader that turns it
// into a line break. The extra "version" member and the repeated key must not make the table fail.
constexpr std::string_view kJson = R"({"data":[{"key":"hello","text":"Hi"},{"key":"quit","text":"Leave?\nReally"},
  {"key":"hello","text":"second"}],"version":3})";
// The text starts right after the opening parenthesis because an XML declaration has to be the
// very first thing in a document. The line break is written as &#10; since XML turns a literal one
// inside an attribute into a space. One String has an end tag, to cover that form as well.
constexpr std::string_view kXml = R"(<?xml version="1.0" encoding="utf-8"?>
<LocalizationText xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <data>
    <String key="hello" text="Hi" />
    <!-- comments and other elements are ignored -->
    <Note>x</Note>
    <String key="quit" text="Leave?&#10;Really" />
    <String key="hello" text="second"></String>
  </data>
</LocalizationText>)";
// Entries stay in source order and the repeated "hello" is kept, so a parser that merged or sorted
// keys would fail here. The look-up test relies on the same repeat.
const Entries kExpected = {{"hello", "Hi"}, {"quit", "Leave?\nReally"}, {"hello", "second"}};

TEST(LocalizationText, ReadsEveryFormOfTheSameTable) {
  struct Case {
    TextFormat format;
    std::string content;
    std::string lang;
  };
  // The second JSON case passes a language and still expects the same entries, so the name has no
  // effect there. In the comma-separated case Russian stands before English, so the column must be
  // found by its header and not by its position.
  const Case cases[] = {
      {TextFormat::JsonSingleRoot, std::string(kJson), ""},
      {TextFormat::JsonSeveralRoot, std::string(kJson), "English"},
      {TextFormat::XmlSingleRoot, std::string(kXml), ""},
      {TextFormat::XmlSeveralRoot, std::string(kXml), ""},
      {TextFormat::JsonSingleRoot, "\xEF\xBB\xBF" + std::string(kJson), ""},  // byte-order mark
      {TextFormat::Obsolete, "Keys,Russian,English\r\nhello,Привет,Hi\r\nquit,Выйти,Leave?\nReally\r\n", "English"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TextFormatName(c.format));
    TextParseResult parsed = LocalizationText::Parse(c.content, c.format, c.lang);
    // ASSERT rather than EXPECT, because the lines below dereference parsed.table.
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_TRUE(parsed.error.empty());
    if (c.format == TextFormat::Obsolete) {
      // A line break inside a cell ends the line: "Really" is a line of its own and has no English cell.
      EXPECT_EQ(parsed.table->data, (Entries{{"hello", "Hi"}, {"quit", "Leave?"}}));
    } else {
      EXPECT_EQ(parsed.table->data, kExpected);
    }
    // Parse leaves loaded_lang at 0 even in the cases where a language name was passed in.
    EXPECT_EQ(parsed.table->loaded_lang, 0);
  }
}

TEST(LocalizationText, CommaSeparatedFormTakesTheLanguageColumnAsWritten) {
  // Header Keys,English; a quoted text with a comma inside; a line that begins with a comma.
  const std::string example = "Keys,English\r\nhello,\"Hi, you\"\r\n,skipped\r\n";
  // The same optional is reused for the three calls below. The exact comparisons therefore also
  // show that a new parse replaces the earlier entries: one entry after the first call, six and
  // not seven after the second.
  std::optional<LocalizationText> table;
  ASSERT_TRUE(LocalizationText::TryParse(example, TextFormat::Obsolete, table, "English"));
  EXPECT_EQ(table->data, (Entries{{"hello", "Hi, you"}}));

  // Cells keep their text (no number reprinting), are trimmed, and short rows add nothing.
  const std::string cells =
      "Keys,English,German\n"
      "  zeros ,007,x\n"
      "version,1.50,x\n"
      "big,\"1,000\",x\n"
      "plus,+5,x\n"
      "keyonly\n"
      "empty,,x\n"
      "SerboCroatian,  spaced  ,x\n";
  // "keyonly" has no second cell and adds nothing, while "empty,," has one with nothing in it and
  // yields an entry with empty text. Seven rows therefore give six entries.
  ASSERT_TRUE(LocalizationText::TryParse(cells, TextFormat::Obsolete, table, "English"));
  EXPECT_EQ(table->data, (Entries{{"zeros", "007"},
                                  {"version", "1.50"},
                                  {"big", "1,000"},
                                  {"plus", "+5"},
                                  {"empty", ""},
                                  {"SerboCroatian", "spaced"}}));
  // German is the third column. The count is again 6 because "keyonly" has no cell there either,
  // and "zeros" now reads "x" instead of "007".
  ASSERT_TRUE(LocalizationText::TryParse(cells, TextFormat::Obsolete, table, "German"));
  EXPECT_EQ(table->data.size(), 6u);
  EXPECT_EQ(table->data[0].text, "x");
}

TEST(LocalizationText, RefusesDamagedOrEmptyTablesWithAReason) {
  struct Case {
    TextFormat format;
    std::string_view content;
    std::string_view lang;
    std::string_view reason;  // part of the error text
  };
  // Entry numbers in the reasons count from 0: in [{...},7] the good object is entry 0 and the 7
  // is entry 1, and that one bad entry refuses the whole table. Header cells are compared
  // untrimmed, so " English" is not "English", although body cells are trimmed. With the header
  // English,Keys the row "Hi" is too short to hold a key, which gives "no entries" and not "no
  // data rows".
  const Case cases[] = {
      {TextFormat::JsonSingleRoot, "", "", "JSON: "},
      {TextFormat::JsonSingleRoot, R"({"data":[{"key":"a","text":"b"})", "", "JSON: "},
      {TextFormat::JsonSingleRoot, R"([{"key":"a","text":"b"}])", "", "root is not an object"},
      {TextFormat::JsonSingleRoot, R"({"Data":[]})", "", "no \"data\""},
      {TextFormat::JsonSingleRoot, R"({"data":{"key":"a"}})", "", "not an array"},
      {TextFormat::JsonSingleRoot, R"({"data":[]})", "", "no entries"},
      {TextFormat::JsonSingleRoot, R"({"data":[{"key":"a","text":"b"},7]})", "",
       "entry 1 of \"data\" is not an object"},
      {TextFormat::JsonSingleRoot, R"({"data":[{"text":"b"}]})", "", "no string \"key\""},
      {TextFormat::JsonSingleRoot, R"({"data":[{"key":"a","text":null}]})", "", "no string \"text\""},
      {TextFormat::JsonSingleRoot, R"({"data":[{"key":"a","text":5}]})", "", "no string \"text\""},
      {TextFormat::JsonSeveralRoot, "{\"data\":[{\"key\":\"a\",\"text\":\"\xFF\"}]}", "", "JSON: "},
      {TextFormat::XmlSingleRoot, "", "", "XML: "},
      {TextFormat::XmlSingleRoot, "<LocalizationText><data><String key='a' text='b'/></data>", "", "XML: "},
      {TextFormat::XmlSingleRoot, "<Texts><data><String key='a' text='b'/></data></Texts>", "", "<Texts>"},
      {TextFormat::XmlSingleRoot, "<LocalizationText><String key='a' text='b'/></LocalizationText>", "", "no <data>"},
      {TextFormat::XmlSeveralRoot, "<LocalizationText><data/></LocalizationText>", "", "no entries"},
      {TextFormat::XmlSeveralRoot, "<LocalizationText><data><String text='b'/></data></LocalizationText>", "",
       "no key attribute"},
      {TextFormat::XmlSeveralRoot, "<LocalizationText><data><String key='a'/></data></LocalizationText>", "",
       "no text attribute"},
      {TextFormat::Obsolete, "", "English", "CSV: "},
      {TextFormat::Obsolete, "Keys,English", "English", "CSV: "},
      {TextFormat::Obsolete, "Keys,English\r\n", "English", "no data rows"},
      {TextFormat::Obsolete, "Keys,English\r\n,a\r\n\r\n", "English", "no data rows"},
      {TextFormat::Obsolete, "Keys,English\r\nhello,Hi\r\n", "Russian", "no column \"Russian\""},
      {TextFormat::Obsolete, "Keys,English\r\nhello,Hi\r\n", "", "no column"},
      {TextFormat::Obsolete, "Keys, English\r\nhello,Hi\r\n", "English", "no column \"English\""},
      {TextFormat::Obsolete, "Key,English\r\nhello,Hi\r\n", "English", "no column \"Keys\""},
      {TextFormat::Obsolete, "English,Keys\r\nHi\r\n", "English", "no entries"},
      {TextFormat::none, R"({"data":[{"key":"a","text":"b"}]})", "", "no text table format none"},
      {static_cast<TextFormat>(9), "x", "", "format 9"},
  };
  for (const Case& c : cases) {
    // PrintToString escapes line breaks and odd bytes, so the trace shows the content in a
    // readable form.
    SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
    TextParseResult parsed = LocalizationText::Parse(c.content, c.format, c.lang);
    EXPECT_FALSE(parsed);
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << "one line: " << parsed.error;

    // Starts out holding a table, so the check below shows that a failed TryParse clears the old
    // value and doesn't leave it in place.
    std::optional<LocalizationText> result = LocalizationText{};
    std::string error;
    EXPECT_FALSE(LocalizationText::TryParse(c.content, c.format, result, c.lang, &error));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(error, parsed.error);
  }
}

TEST(LocalizationText, LookUpTakesTheFirstEntryAndReportsMissingKeys) {
  lumo::Log::SetStderr(false);
  LocalizationText table;
  table.data = kExpected;
  // Taken before the look-ups, so log entries from earlier work are not counted.
  std::size_t since = lumo::Log::NextIndex();
  EXPECT_EQ(table.Get("hello"), "Hi");
  EXPECT_EQ(table.Get("hello", "fallback"), "Hi");
  EXPECT_EQ(table.Get("Hello", "fallback"), "fallback");  // keys are case-sensitive
  // Neither a hit nor a miss with a non-empty fallback writes to the log.
  EXPECT_TRUE(lumo::Log::Since(since).empty());
  EXPECT_EQ(table.Get("absent"), "####");
  // An empty fallback counts as no fallback: the caller gets "####" and an error is logged, just
  // as without the argument. That makes the two log entries expected below.
  EXPECT_EQ(table.Get("absent", ""), "####");
  std::vector<lumo::LogEntry> log = lumo::Log::Since(since);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].type, lumo::LogType::Error);
  // The double space and the space before the full stop belong to the text being compared.
  EXPECT_EQ(log[0].text, "Text with key 'absent'  does not exist .");
  EXPECT_EQ(table.Find("quit")->text, "Leave?\nReally");
  // Find reports a miss as a null pointer, so its result must be checked before use.
  EXPECT_EQ(table.Find("absent"), nullptr);
}

TEST(LocalizationText, FormatsHaveExtensionsAndNames) {
  struct Case {
    TextFormat format;
    std::string_view extension;
    std::string_view name;
  };
  // An empty extension does not mean an unknown format: none and Obsolete have a name but no
  // extension, while a value outside the enum has neither.
  const Case cases[] = {
      {TextFormat::none, "", "none"},
      {TextFormat::JsonSingleRoot, ".json", "JsonSingleRoot"},
      {TextFormat::XmlSingleRoot, ".xml", "XmlSingleRoot"},
      {TextFormat::Obsolete, "", "Obsolete"},
      {TextFormat::JsonSeveralRoot, ".json", "JsonSeveralRoot"},
      {TextFormat::XmlSeveralRoot, ".xml", "XmlSeveralRoot"},
      {static_cast<TextFormat>(200), "", ""},  // no member: no name (the settings record's rule)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFormatExtension(c.format), c.extension);
    EXPECT_EQ(TextFormatName(c.format), c.name);
  }
}

}  // namespace
}  // namespace kelo
