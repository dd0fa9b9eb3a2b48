// What a scheduler learns from a run: the exit status, and one line on
// stderr naming the cause and the path for every status other than 0.
#include <gtest/gtest.h>

#include "common/platform_files.h"
#include "common/testing/tree_snapshot.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::SnapshotTree;
using testing_support::TreeDifferences;

// A message of a type no board takes: refused with a log line, work done.
PacketMessage Refused() { return MakeMessage(4, 0, "", 1, 2, 9); }

struct Case {
  const char* what;
  void (*arrange)(Installation& inst);
  std::vector<std::string> args;
  int status;
  const char* stderr_line;  // the part after "mailsort: " before the path-free tail
  bool board_untouched;
};

void Nothing(Installation&) {}

TEST(ExitStatusE2eTest, EachEndHasItsStatusAndItsLine) {
  const Case cases[] = {
      {"work done", Nothing, {}, 0, nullptr, false},
      {"unknown -- argument", Nothing, {"--dry-runs"}, 2,
       "mailsort: unknown argument '--dry-runs'; nothing was done", true},
      {"network directory missing",
       [](Installation& inst) { PlatformRemoveTree(inst.NetDir(0)); }, {}, 2,
       "mailsort: network directory @NET not found", false},
      {"LOCAL.NET not a file",
       [](Installation& inst) {
         PlatformDelete(LocalNetPath(inst));
         PlatformMakeDirectory(LocalNetPath(inst));
       },
       {}, 2, "mailsort: @NETLOCAL.NET cannot be opened for reading and writing", false},
      {"log directory missing",
       [](Installation& inst) { PlatformRemoveTree(inst.log_dir); }, {}, 1,
       "mailsort: the log @LOGNETDAT0.LOG cannot be written", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    WriteLocalNet(inst, BuildPacket({Refused()}));
    c.arrange(inst);
    const auto before = SnapshotTree(inst.root);
    const ProgramResult result = RunMailsort(inst, {}, c.args);
    EXPECT_EQ(result.status, c.status) << result.output;
    if (c.stderr_line == nullptr) {
      EXPECT_EQ(result.output.find("mailsort: "), std::string::npos) << result.output;
      EXPECT_FALSE(PlatformFileExists(LocalNetPath(inst))) << "the packet was done";
    } else {
      std::string line = c.stderr_line;
      const std::pair<std::string, std::string> marks[] = {{"@NET", inst.NetDir(0)},
                                                            {"@LOG", inst.log_dir}};
      for (const auto& [mark, path] : marks) {
        const size_t at = line.find(mark);
        if (at != std::string::npos) line.replace(at, mark.size(), path);
      }
      EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << result.output;
    }
    if (c.board_untouched) {
      EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), "");
    }
  }
}

// A run whose log cannot be written still delivers: the warning is a
// status of 1, not a stop.
TEST(ExitStatusE2eTest, AMissingLogDirectoryIsAWarningAndTheRunGoesOn) {
  Installation inst;
  WriteLocalNet(inst, BuildPacket({Refused()}));
  PlatformRemoveTree(inst.log_dir);
  const ProgramResult result = RunMailsort(inst);
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(PlatformFileExists(LocalNetPath(inst))) << "the packet was processed";
}

// meshcalc stops on an unknown "--" argument before it touches anything.
TEST(ExitStatusE2eTest, MeshcalcStopsOnAnUnknownDoubleDashArgument) {
  Installation inst;
  const auto before = SnapshotTree(inst.root);
  const ProgramResult result =
      RunBinary("meshcalc", {"!" + inst.config_path, "--dry-run"}, inst.root);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.output, "meshcalc: unknown argument '--dry-run'; nothing was done\n");
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(inst.root)), "");
}

}  // namespace
}  // namespace mailsort_e2e
