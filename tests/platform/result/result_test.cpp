/*
 * Checks how a failure travels through Result: a digit parser fails, a two-digit parser hands that
 * failure on unchanged, and a void wrapper does the same through LUMO_CHECK. A table of good and
 * bad strings runs through both outer functions.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/result.h"

namespace {

using lumo::Fail;
using lumo::Result;

Result<int> Digit(char c) {
  if (c < '0' || c > '9') return Fail(std::string("'") + c + "' is not a digit");
  return c - '0';
}

// Two digits read through the early return: the first failure comes back with its context.
Result<int> TwoDigits(const std::string& text) {
  if (text.size() != 2) return Fail("not two characters");
  LUMO_TRY(int tens, Digit(text[0]));
  int ones = 0;
  // This form assigns to an existing variable, while the tens line declares one inside the macro;
  // both must work.
  LUMO_TRY(ones, Digit(text[1]));
  return tens * 10 + ones;
}

Result<void> CheckedTwoDigits(const std::string& text) {
  LUMO_CHECK(TwoDigits(text));
  return {};
}

TEST(Result, CarriesAValueOrTheFirstFailureOutward) {
  // "4x" reads 4 as the tens and then stops at 'x', while "123" fails on its length before any
  // digit is read.
  const struct {
    const char* text;
    int value;          // when ok
    const char* error;  // when not
  } cases[] = {{"42", 42, nullptr},
               {"4x", 0, "'x' is not a digit"},
               {"y2", 0, "'y' is not a digit"},
               {"123", 0, "not two characters"}};
  for (const auto& c : cases) {
    Result<int> r = TwoDigits(c.text);
    Result<void> checked = CheckedTwoDigits(c.text);
    EXPECT_EQ(r.ok(), c.error == nullptr) << c.text;
    EXPECT_EQ(checked.ok(), c.error == nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(r.error(), c.error);
      EXPECT_EQ(checked.error(), c.error);
      EXPECT_EQ(r.value_or(-1), -1);
      EXPECT_FALSE(r.optional().has_value());
    } else {
      EXPECT_EQ(r, c.value);
      EXPECT_EQ(r.error(), "");
    }
  }
}

TEST(Result, AskingAFailureForItsValueIsACallerFault) {
  Result<std::string> r = Fail("missing");
  EXPECT_THROW((void)r.value(), std::logic_error);
  EXPECT_THROW((void)r->size(), std::logic_error);
  // In() puts its context in front of the message, joined by ": ".
  EXPECT_EQ(r.failure().In("key 'title'").message, "key 'title': missing");
}

}  // namespace
