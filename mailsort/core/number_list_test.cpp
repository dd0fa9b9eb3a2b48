#include "mailsort/core/number_list.h"

#include "mailsort/frame_test_support.h"

namespace {

TEST(NumberListTest, TextTable) {
  struct Case {
    const char* text;
    uint16_t number;
    bool found;
  } cases[] = {
      {"12\r\n345\r\n7", 345, true},   {"12\r\n345\r\n7", 34, false},
      {"@12, @345; x7y", 7, true},     {"1234", 123, false},
      {"65537", 1, true},              // kept in 16 bits
      {"", 0, false},                  {"no numbers", 0, false},
      {"007", 7, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextContainsNumber(c.text, c.number), c.found) << c.text << " " << c.number;
  }
}

// A NUL byte in a list file separates numbers like any other byte: the
// numbers after it are found, as NumbersInText lists them.
TEST(NumberListTest, NumbersAfterANulAreFound) {
  const std::string text("1\r\n12\f\0" "15548\r\n", 14);
  EXPECT_TRUE(TextContainsNumber(text, 15548));
  EXPECT_FALSE(TextContainsNumber(text, 0));
  EXPECT_EQ(NumbersInText(text), (std::vector<uint16_t>{1, 12, 15548}));
}

class ListFileTest : public FrameTest {};

TEST_F(ListFileTest, ReadsTheFileAndTreatsAMissingOneAsEmpty) {
  testing_support::WriteWholeFile(dir_ + "NGAMES.NET", "1\r\n20\r\n300\r\n");
  EXPECT_TRUE(ListContainsSystem(dir_ + "ngames.net", 20));
  EXPECT_FALSE(ListContainsSystem(dir_ + "NGAMES.NET", 2));
  EXPECT_FALSE(ListContainsSystem(dir_ + "NOTHERE.NET", 1));
}

// Only a file that is not there reads as an empty list; a directory in its
// place is a list that cannot be read.
TEST_F(ListFileTest, OnlyAMissingFileIsAnEmptyList) {
  testing_support::WriteWholeFile(dir_ + "N1.NET", "7, 3\r\n12");
  ASSERT_TRUE(PlatformMakeDirectory(dir_ + "N2.NET"));
  struct Case {
    std::string path;
    NumberListRead read;
    std::vector<uint16_t> numbers;
  } cases[] = {
      {dir_ + "n1.net", NumberListRead::kRead, {7, 3, 12}},
      {dir_ + "N2.NET", NumberListRead::kUnreadable, {}},
      {dir_ + "N3.NET", NumberListRead::kMissing, {}},
      {dir_ + "NOWHERE/N1.NET", NumberListRead::kMissing, {}},
      {"", NumberListRead::kMissing, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> numbers{99};
    EXPECT_EQ(ReadNumberList(c.path, &numbers), c.read) << c.path;
    EXPECT_EQ(numbers, c.numbers) << c.path;
  }
}

}  // namespace
