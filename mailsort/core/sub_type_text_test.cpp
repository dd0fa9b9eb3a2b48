/*
 * Covers a NUL-ended text, one cut at seven characters (rest 8, so the eighth byte is skipped), an
 * empty text and an empty body, which still reports rest 1.
 */
#include "mailsort/core/sub_type_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SubTypeTextTest, Table) {
  struct Case {
    std::string body;
    std::string text;
    size_t rest;
  } cases[] = {
      {std::string("GAMES\0post", 10), "GAMES", 6},
      {std::string("ABCDEFGHIJ", 10), "ABCDEFG", 8},  // at most 7 characters
      {std::string("\0post", 5), "", 1},
      {"", "", 1},
  };
  for (const Case& c : cases) {
    size_t rest = 0;
    EXPECT_EQ(TakeSubTypeText(c.body, &rest), c.text);
    EXPECT_EQ(rest, c.rest);
  }
}

}  // namespace
