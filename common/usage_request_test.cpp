/*
 * Checks FindUsageRequest against a table of argument lists, each run behind a program name, and
 * checks the start and the end of VersionText's line.
 */
#include "common/usage_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UsageRequestTest, OnlyTheExactHelpAndVersionWordsAreRequests) {
  struct Case {
    std::vector<const char*> args;
    UsageRequest expected;
  } cases[] = {
      {{}, UsageRequest::kNone},
      {{"-h"}, UsageRequest::kHelp},
      {{"--help"}, UsageRequest::kHelp},
      {{"-?"}, UsageRequest::kHelp},
      {{"/?"}, UsageRequest::kHelp},
      {{"--version"}, UsageRequest::kVersion},
      {{"!CONFIG.DAT", ".1", "-h"}, UsageRequest::kHelp},
      {{"--version", "/?"}, UsageRequest::kHelp},  // help wins wherever it stands
      {{"/?", "--version"}, UsageRequest::kHelp},
      // Arguments a board's batch files may pass keep their meaning.
      {{"!-h"}, UsageRequest::kNone},
      {{".-h"}, UsageRequest::kNone},
      {{"-H"}, UsageRequest::kNone},
      {{"-help"}, UsageRequest::kNone},
      {{"-hx"}, UsageRequest::kNone},
      {{"?"}, UsageRequest::kNone},
      {{"--versions"}, UsageRequest::kNone},
      {{"Y", "D", "B0.5", ".0"}, UsageRequest::kNone},
  };
  for (const Case& c : cases) {
    // FindUsageRequest skips index 0, so a program name goes in front of each case's arguments.
    std::vector<const char*> argv{"prog"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // On failure the message names the case's last argument, or "(none)" for the empty list.
    EXPECT_EQ(FindUsageRequest(static_cast<int>(argv.size()), argv.data()), c.expected)
        << (c.args.empty() ? "(none)" : c.args.back());
  }
}

TEST(UsageRequestTest, VersionTextNamesProgramVersionAndBuild) {
  const std::string text = VersionText("mailsort");
  // rfind from position 0 tests only the prefix, because the build date and time that follow
  // change with each build.
  EXPECT_EQ(text.rfind("mailsort version 35 (built ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '\n');
}

}  // namespace
