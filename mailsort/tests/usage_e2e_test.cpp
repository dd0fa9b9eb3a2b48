// mailsort asked for its usage text or version: the text on the console,
// status 0, and the installation (LOCAL.NET included) left exactly as it was.
#include <gtest/gtest.h>

#include "common/testing/tree_snapshot.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::SnapshotTree;
using testing_support::TreeDifferences;

class MailsortUsageTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteLocalNet(inst_, BuildPacket({MakeMessage(2, 0, std::string("Hi\0S\r\nD\r\ntext", 13), 2),
                                      MakeMessage(2, 0, std::string("X\0S\r\nD\r\nt", 9), 40)}));
  }
  Installation inst_;
};

TEST_F(MailsortUsageTest, HelpAndVersionChangeNoFile) {
  const std::vector<std::vector<std::string>> requests = {
      {"-h"}, {"--help"}, {"-?"}, {"/?"}, {".0", "--help"}, {"--version"}};
  for (const auto& args : requests) {
    const auto before = SnapshotTree(inst_.root);
    const ProgramResult result = RunMailsort(inst_, {}, args);
    EXPECT_EQ(result.status, 0) << args.back();
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst_.root)), "") << args.back();
    EXPECT_EQ(result.output.find("net35: "), std::string::npos) << result.output;
    if (args.back() == "--version") {
      EXPECT_EQ(result.output.rfind("mailsort version 35 (built ", 0), 0u) << result.output;
    } else {
      EXPECT_EQ(result.output.rfind("mailsort version 35: ", 0), 0u) << result.output;
      EXPECT_NE(result.output.find("Usage: mailsort [!config-path] [.network] [--dry-run | -n]\n"),
                std::string::npos);
    }
  }
  // Help from the board's own directory, reading CONFIG.DAT there by default.
  const auto before = SnapshotTree(inst_.root);
  EXPECT_EQ(testing_support::RunBinary("mailsort", {"-h"}, inst_.root).status, 0);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst_.root)), "");
}

TEST_F(MailsortUsageTest, AnyOtherArgumentStillRuns) {
  // The comparison above would see a run: this one delivers, returns the
  // mail for the unknown user and removes LOCAL.NET.
  const auto before = SnapshotTree(inst_.root);
  const ProgramResult result = RunMailsort(inst_, {}, {"-x", "help", "-H"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.rfind("mailsort: argument '-x' ignored\n"
                                "mailsort: argument 'help' ignored\n"
                                "mailsort: argument '-H' ignored\n"
                                "\n\nnet35: Unpacking NET1 local mail...\n",
                                0),
            0u)
      << result.output;
  const std::string changes = TreeDifferences(before, SnapshotTree(inst_.root));
  EXPECT_NE(changes.find("removed: net1/LOCAL.NET"), std::string::npos) << changes;
  EXPECT_NE(changes.find("added: net1/P1-2-0.NET"), std::string::npos) << changes;
}

}  // namespace
}  // namespace mailsort_e2e
