/*
 * Checks that text splits at any run of CR and LF with empty lines skipped, and that a "$" line
 * fills network, type, flags, host and category in order, with "" for missing ones.
 */
#include "common/subs_xtr_lines.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SubsXtrLinesTest, LinesSplitAtAnyRunOfCrAndLfAndSkipEmptyOnes) {
  std::vector<std::string> lines;
  ForEachTextLine("!3\r\n\r\n@Chat\r$A 1\n\n#7", [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, (std::vector<std::string>{"!3", "@Chat", "$A 1", "#7"}));
}

TEST(SubsXtrLinesTest, EntryFieldsSplitAtBlanksAndTabs) {
  struct Case {
    const char* line;
    const char* network;
    const char* type;
    const char* flags;
    const char* host;
    const char* category;
  };
  // The case with a blank right after "$" leaves network empty and moves every field one place on;
  // the last case shows that words past category are dropped.
  const Case cases[] = {
      {"$NET1 1234 1 0 2", "NET1", "1234", "1", "0", "2"},
      {"$NET2\t chat \t0   77", "NET2", "chat", "0", "77", ""},
      {"$NET3", "NET3", "", "", "", ""},
      {"$NET3   ", "NET3", "", "", "", ""},
      {"$ NET4 5", "", "NET4", "5", "", ""},
      {"$N 5 1 2 3 extra words", "N", "5", "1", "2", "3"},
  };
  for (const Case& c : cases) {
    const SubsXtrEntryLine e = SplitSubsXtrEntryLine(c.line);
    EXPECT_EQ(e.network, c.network) << c.line;
    EXPECT_EQ(e.type, c.type) << c.line;
    EXPECT_EQ(e.flags, c.flags) << c.line;
    EXPECT_EQ(e.host, c.host) << c.line;
    EXPECT_EQ(e.category, c.category) << c.line;
  }
}
