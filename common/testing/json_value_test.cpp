#include "common/testing/json_value.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

// The reader stands behind the tests' "this line is valid JSON": it must
// turn down what is not.
TEST(ParseJson, TakesValidDocumentsOnly) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"{}", true},
      {" {\"a\": [1, -2.5e3, true, false, null, \"x\"]} \n", true},
      {"{\"a\": {\"b\": {}}}", true},
      {"\"\\u00e9\\n\"", true},
      {"", false},
      {"{", false},
      {"{\"a\": 1,}", false},
      {"{\"a\" 1}", false},
      {"{a: 1}", false},
      {"{\"a\": 1} x", false},
      {"{\"a\": 1}{}", false},
      {"[1 2]", false},
      {"\"tab\there\"", false},
      {"\"\\x41\"", false},
      {"\"open", false},
      {"01", false},
      {"1.", false},
      {"-", false},
      {"+1", false},
      {"tru", false},
      {"{\"a\": 1, \"a\": 2}", false},
  };
  // The text is streamed on failure so the failing case is named.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseJson(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(ParseJson, ReadsValuesAndKinds) {
  // 5000000000 does not fit 32 bits, so it shows that integer keeps the full 64-bit value.
  const auto v = ParseJson(
      "{\"n\": 5000000000, \"f\": 1.5, \"s\": \"a\\\"b\\\\c\\u00E9\\u0000\", \"o\": {\"k\": 2}}");
  ASSERT_TRUE(v.has_value());
  ASSERT_EQ(v->members.size(), 4u);
  EXPECT_TRUE(v->Find("n")->IsWholeNumber());
  EXPECT_EQ(v->Find("n")->integer, 5000000000);
  EXPECT_FALSE(v->Find("f")->IsWholeNumber());
  EXPECT_DOUBLE_EQ(v->Find("f")->number, 1.5);
  EXPECT_EQ(v->Find("s")->text, std::string("a\"b\\c\xE9\0", 7));
  EXPECT_EQ(v->Find("o")->Find("k")->integer, 2);
  EXPECT_EQ(v->Find("missing"), nullptr);
}

}  // namespace
}  // namespace testing_support
