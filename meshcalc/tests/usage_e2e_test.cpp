// meshcalc asked for its usage text or version: the text on the console,
// status 0, and the installation left exactly as it was, even with Y given.
#include <gtest/gtest.h>

#include "common/testing/installation.h"
#include "common/testing/tree_snapshot.h"

namespace {

using testing_support::Installation;
using testing_support::ProgramResult;
using testing_support::RunBinary;
using testing_support::SnapshotTree;
using testing_support::TreeDifferences;
using testing_support::WriteWholeFile;

// Fixture on a fresh installation whose three-system network links @1 to @2 and @3, so that a real
// run has routes to write and a report to mail.
class MeshcalcUsageTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteWholeFile(inst_.NetDir(0) + "BBSLIST.NET", "@1 #2400\r\n@2 #2400\r\n@3 #2400\r\n");
    WriteWholeFile(inst_.NetDir(0) + "CONNECT.NET", "@1 2=1 3=1\r\n@2 1=1\r\n@3 1=1\r\n");
    WriteWholeFile(inst_.NetDir(0) + "CALLOUT.NET", "@2\r\n@3\r\n");
    WriteWholeFile(inst_.NetDir(0) + "S9.NET", "");  // a run hands this back: system 9 is unknown
  }
  ProgramResult Run(std::vector<std::string> args) {
    // The configuration goes first as "!path", so every run reads this installation's
    // configuration whatever arguments follow.
    args.insert(args.begin(), "!" + inst_.config_path);
    return RunBinary("meshcalc", args, inst_.root);
  }
  Installation inst_;
};

TEST_F(MeshcalcUsageTest, HelpAndVersionChangeNoFile) {
  const std::vector<std::vector<std::string>> requests = {
      {"-h"}, {"--help"}, {"-?"}, {"/?"}, {"Y", "D", "-h"}, {"--version", "Y"}};
  for (const auto& args : requests) {
    const auto before = SnapshotTree(inst_.root);
    const ProgramResult result = Run(args);
    // Picks the argument named in failure messages and tested below. It is the last argument
    // except in {"--version", "Y"}, where Y trails and the first one is taken.
    const std::string& shown = args.back() == "Y" ? args.front() : args.back();
    EXPECT_EQ(result.status, 0) << shown;
    // An empty difference list means the tree is unchanged file for file. This holds even where Y
    // and D come before -h.
    EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst_.root)), "") << shown;
    if (shown == "--version") {
      EXPECT_EQ(result.output.rfind("meshcalc version 35 (built ", 0), 0u) << result.output;
    } else {
      EXPECT_EQ(result.output.rfind("meshcalc version 35: ", 0), 0u) << result.output;
      EXPECT_NE(result.output.find("Usage: meshcalc [!config-path] [.network] [B<bias>] [D] [Y]\n"),
                std::string::npos);
    }
  }
}

TEST_F(MeshcalcUsageTest, AnyOtherArgumentStillRuns) {
  const auto before = SnapshotTree(inst_.root);
  // Neither "-x" nor "help" is a usage request, so Y still builds and mails the report. The run
  // must change the tree the way any real run does.
  const ProgramResult result = Run({"-x", "help", "Y"});
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string changes = TreeDifferences(before, SnapshotTree(inst_.root));
  EXPECT_NE(changes.find("added: net1/BBSDATA.NET"), std::string::npos) << changes;
  EXPECT_NE(changes.find("added: net1/LOCAL.NET"), std::string::npos) << changes;
  // The file written as an empty S9.NET in SetUp must be gone after the run.
  EXPECT_NE(changes.find("removed: net1/S9.NET"), std::string::npos) << changes;
}

}  // namespace
