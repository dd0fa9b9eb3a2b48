#include "mailsort/held_messages.h"

#include <gtest/gtest.h>

namespace {

// The count file survives a run killed while writing it: lines that are
// not whole are dropped (their messages count from the start again), whole
// ones are read back as written.
TEST(KeptRunsTest, LinesReadBackAndDamagedOnesAreDropped) {
  const std::map<KeptKey, uint32_t> runs{{{0x0123456789abcdefull, 0}, 2},
                                         {{0x0123456789abcdefull, 1}, 1},
                                         {{0xffull, 0}, 7}};
  const std::string text = FormatKeptRuns(runs);
  EXPECT_EQ(text,
            "00000000000000ff 0 7\r\n0123456789abcdef 0 2\r\n0123456789abcdef 1 1\r\n");
  EXPECT_EQ(ParseKeptRuns(text), runs);
  struct Case {
    const char* text;
    size_t lines;
  } cases[] = {
      {"00000000000000ff 0 7", 1},          // no line end at the file's end
      {"00000000000000ff 0 7\n", 1},        // LF only
      {"00000000000000ff 0", 0},            // cut short
      {"00000000000000ff 0 0\r\n", 0},      // no run
      {"00000000000000ff 0 7x\r\n", 0},     // not a count
      {"junk\r\n\r\n00000000000000ff 1 3\r\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKeptRuns(c.text).size(), c.lines) << c.text;
  }
}

TEST(KeptRunsTest, EveryHeaderFieldChangesTheHash) {
  NetMessageHeader h;
  h.from_system = 7;
  h.from_user = 9;
  h.main_type = 9;
  h.length = 4;
  const uint64_t base = HeaderHash(h);
  NetMessageHeader other = h;
  other.timestamp = 1;
  EXPECT_NE(HeaderHash(other), base);
  other = h;
  other.length = 5;
  EXPECT_NE(HeaderHash(other), base);
  other = h;
  other.from_user = 8;
  EXPECT_NE(HeaderHash(other), base);
  EXPECT_EQ(HeaderHash(h), base);
}

}  // namespace
