/*
 * Checks that numbers turn into text and back the same way whatever locale the process runs under,
 * and that JSON text follows the same rule. One shared routine holds all the number checks, and
 * the tests run it under the classic locale, under a C++ locale with a comma facet and under an
 * installed C locale with a decimal comma. The locale is state of the whole process, so a test
 * that changes it puts the old one back. The last test covers malformed JSON and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

#include "platform/json.h"

namespace lumo {
namespace {

// A locale whose decimal point is a comma and which groups thousands, like many device locales.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The byte 3 means groups of three digits, so a stream using this locale would print 1234567 as
  // 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// The text is used in both directions, as the expected output for the value and as the input that
// must parse back to it.
struct Case {
  double value;
  const char* text;
};
constexpr Case kCases[] = {{0.5, "0.5"},           {1.0, "1"},      {-3.25, "-3.25"}, {0.1, "0.1"},
                           {1234567.0, "1234567"}, {1e21, "1e+21"}, {-0.0, "-0"},     {2.5e-7, "2.5e-07"}};

void ExpectInvariant() {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatNumber(c.value), c.text);
    EXPECT_EQ(ParseNumber(c.text), c.value);
  }
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  // Spaces around the number and a single plus sign are accepted, but the rest of the text has to
  // be used up completely, so 12abc fails instead of giving 12.
  EXPECT_EQ(ParseNumber(" +4 "), 4.0);
  for (const char* bad : {"0,5", "1.000,5", "1 000", "", "  ", "12abc", "--1", "0x10", "+-1"})
    EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
  EXPECT_EQ(ParseInteger("-42"), -42);
  // The second text has twenty digits and exceeds 64 bits, so overflow is a failure and not a
  // clamped value.
  for (const char* bad : {"4.2", "99999999999999999999", "4e2", "x"})
    EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
  EXPECT_TRUE(std::isnan(*ParseNumber("nan")));
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity()), "-inf");
  // Round trip of awkward values.
  for (double v : {1.0 / 3.0, 123456.789, std::numeric_limits<double>::max(), 5e-324})
    EXPECT_EQ(ParseNumber(FormatNumber(v)), v);
  // JSON text too.
  auto doc = ParseJson("{\"v\":0.25}");
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["v"].get<double>(), 0.25);
  EXPECT_EQ(DumpJson(Json{{"v", 0.25}}), "{\"v\":0.25}");
}

TEST(NumberText, IsInvariantUnderTheClassicLocale) { ExpectInvariant(); }

TEST(NumberText, IsInvariantUnderACommaLocale) {
  // The locale takes ownership of the facet, so it is not deleted here. A locale built from a
  // facet has no name and can't be relied on to change the C library's locale, which the next test
  // sets directly.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  ExpectInvariant();
  std::locale::global(old);
}

TEST(NumberText, IsInvariantUnderAGermanCLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "ru_RU.UTF-8", "fr_FR.UTF-8"};
  // The name is copied because a later setlocale call may overwrite the returned text.
  std::string old = std::setlocale(LC_ALL, nullptr);
  const char* found = nullptr;
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) {
      found = n;
      break;
    }
  // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
  if (!found) GTEST_SKIP() << "no comma-decimal locale installed";
  ExpectInvariant();
  std::setlocale(LC_ALL, old.c_str());
}

TEST(Json, MalformedTextIsAnErrorNotAThrow) {
  // The text breaks off after the colon. The parser must hand back an error with a reason, and
  // empty input counts as an error too.
  auto parsed = ParseJson("{\"a\":");
  EXPECT_FALSE(parsed.has_value());
  EXPECT_FALSE(parsed.error().empty());
  EXPECT_FALSE(ParseJson("").has_value());
  // Invalid UTF-8 in a string is replaced when dumped instead of throwing.
  EXPECT_NO_THROW(DumpJson(Json("bad \xff byte")));
}

}  // namespace
}  // namespace lumo
