// Console output for cron: with NETMAIL_QUIET set, both programs leave out
// their CR progress lines and blank lines; without it the console is as it
// always was.
#include <gtest/gtest.h>

#include "common/platform_files.h"
#include "mailsort/tests/demo_board.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

const std::vector<std::string> kQuiet = {"NETMAIL_QUIET=1"};

// The console as a terminal leaves it to be read: each piece that ends in
// CR is overwritten by the next, lines of blanks are dropped.
std::string WithoutProgressAndBlankLines(const std::string& text) {
  std::string out;
  size_t start = 0;
  bool line_start = true;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      out += text.substr(start);
      break;
    }
    const std::string piece = text.substr(start, end - start);
    const bool blank = piece.find_first_not_of(' ') == std::string::npos;
    if (text[end] == '\n' && !(blank && line_start)) {
      out += piece + "\n";
      line_start = true;
    }
    start = end + 1;
  }
  return out;
}

void ExpectNoCarriageReturnNorEmptyLine(const std::string& output) {
  EXPECT_EQ(output.find('\r'), std::string::npos) << output;
  EXPECT_EQ(output.find("\n\n"), std::string::npos) << output;
  EXPECT_NE(output.front(), '\n') << output;
}

// The whole demo (mailsort, meshcalc Y, mailsort) on two copies of the
// board: the quiet console is the default one less exactly its progress
// and blank lines, and the runs do the same work.
TEST(QuietConsoleE2eTest, DemoRunsShowOnlyWhatMatters) {
  const DemoBoard plain;
  const DemoBoard quiet;
  ASSERT_TRUE(plain.built()) << plain.make_output;
  ASSERT_TRUE(quiet.built()) << quiet.make_output;
  const struct {
    const char* program;
    std::vector<std::string> args;
  } steps[] = {{"mailsort", {}}, {"meshcalc", {"Y"}}, {"mailsort", {}}, {"mailsort", {}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.program);
    const ProgramResult as_before = plain.Run(step.program, step.args);
    const ProgramResult for_cron = quiet.Run(step.program, step.args, kQuiet);
    EXPECT_EQ(as_before.status, for_cron.status);
    ExpectNoCarriageReturnNorEmptyLine(for_cron.output);
    // The paths in the texts differ between the two boards.
    std::string expected = WithoutProgressAndBlankLines(as_before.output);
    for (size_t at = expected.find(plain.root); at != std::string::npos;
         at = expected.find(plain.root, at)) {
      expected.replace(at, plain.root.size(), quiet.root);
      at += quiet.root.size();
    }
    EXPECT_EQ(for_cron.output, expected);
  }
  // The default console keeps its progress lines and blank lines.
  const ProgramResult again = plain.Run("meshcalc", {"Y"});
  EXPECT_EQ(again.output.rfind("\n\nnet35: Analyzing DEMONET connections...\n\n", 0), 0u)
      << again.output;
  EXPECT_NE(again.output.find("Sending feedback...                   \r"), std::string::npos);
}

// A run with nothing to do: one line for cron, the blank lines as before
// without the setting ("0" is off).
TEST(QuietConsoleE2eTest, AnEmptyRunIsOneLine) {
  const struct {
    std::vector<std::string> env;
    const char* output;
  } cases[] = {
      {{}, "\n\nnet35: Unpacking NET1 local mail...\n\n"},
      {{"NETMAIL_QUIET=0"}, "\n\nnet35: Unpacking NET1 local mail...\n\n"},
      {{"NETMAIL_QUIET=1"}, "net35: Unpacking NET1 local mail...\n"},
  };
  for (const auto& c : cases) {
    Installation inst;
    const ProgramResult result = RunMailsort(inst, c.env);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, c.output);
  }
}

// A damaged packet: mailsort's dispatch progress lines are left out, its
// repair texts stay.
TEST(QuietConsoleE2eTest, MailsortKeepsItsRepairTexts) {
  Installation inst;
  std::vector<PacketMessage> messages = {MakeMessage(4, 0, "", 1, 2, 9),
                                         MakeMessage(4, 0, "", 1, 2, 9)};
  messages[1].header.length = 60000;  // damaged: runs past the end
  WriteLocalNet(inst, BuildPacket(messages));
  const ProgramResult result = RunMailsort(inst, kQuiet);
  EXPECT_EQ(result.status, 0) << result.output;
  ExpectNoCarriageReturnNorEmptyLine(result.output);
  EXPECT_NE(result.output.find("  Attempting recovery @"), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Analyzing #"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace mailsort_e2e
