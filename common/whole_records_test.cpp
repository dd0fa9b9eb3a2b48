#include "common/whole_records.h"

#include <gtest/gtest.h>

#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace {

// Records of three bytes: a trailing piece of a record is never returned,
// and a file that cannot be read gives nothing.
TEST(WholeRecordsTest, ReadsOnlyTheWholeRecords) {
  const std::string dir = PlatformMakeTempDirectory();
  struct Case {
    const char* contents;  // nullptr: no file
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, ""},
      {"", ""},
      {"ab", ""},
      {"abc", "abc"},
      {"abcdefg", "abcdef"},
      {"abcdefghi", "abcdefghi"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir + "RECORDS." + std::to_string(n++);
    if (c.contents != nullptr) testing_support::WriteWholeFile(path, c.contents);
    const std::vector<uint8_t> got = ReadWholeRecords(path, 3);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.expected)
        << (c.contents != nullptr ? c.contents : "(no file)");
  }
  PlatformRemoveTree(dir);
}

}  // namespace
