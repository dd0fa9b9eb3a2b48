// A repair of LOCAL.NET on a disk that has gone bad: every write from the
// n-th on fails, n walking over every write a clean run makes. Each run is a
// whole mailsort run in a forked copy of the test. Where the filler cannot
// be written the run must end at once, say so in one "!" line, dispatch
// nothing and leave LOCAL.NET as it was; nothing may be kept twice in
// LOCAL.BAD, then or after the rerun on a mended disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/testing/fault_door.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "common/skipped_records.h"
#include "common/startup.h"
#include "mailsort/mailsort_run.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

using testing_support::FaultKind;
using testing_support::FaultPlan;

PacketMessage Refused(uint16_t id, const std::string& body) {
  return MakeMessage(4, 0, body, 1, 2, id);
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

class RepairFaultsTest : public ::testing::Test {
 protected:
  RepairFaultsTest() {
    head_ = BuildPacket({Refused(1, "one")});
    piece_ = BuildPacket({Refused(2, "two")}) + std::string(40, '\xFF');
    packet_ = head_ + piece_ + BuildPacket({Refused(3, "three")});
  }

  struct Outcome {
    int status = -1;
    std::string console;
    uint64_t writes = 0;
  };

  // One whole mailsort run in a forked copy with the plan set, on a fresh
  // LOCAL.NET (or the one the last run left); LOCAL.BAD stays as earlier
  // runs left it.
  Outcome Run(const FaultPlan& plan, bool fresh_packet = true) {
    if (fresh_packet) WriteLocalNet(inst_, packet_);
    PlatformDelete(inst_.log_dir + "NETDAT0.LOG");
    const std::string counts_path = inst_.root + "counts.txt";
    ChildOptions options;
    options.working_directory = inst_.root;
    options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
    options.output_path = inst_.root + "console.txt";
    Outcome outcome;
    outcome.status = RunForked(
        [&] {
          SetProgramKind(ProgramKind::kMailsort);
          SetRetryDelayForTesting(0);
          StartupArgs args;
          args.config_path = inst_.config_path;
          testing_support::FaultDoor faults(&SystemDoor());
          testing_support::DoorInUse in_use(&faults);
          faults.SetPlan(plan);
          const int status = ::RunMailsort(args);
          const uint64_t writes = faults.Count(FaultKind::kWrite);
          faults.ClearPlan();
          WriteWholeFile(counts_path, std::to_string(writes));
          return status;
        },
        options);
    std::istringstream(ReadWholeFile(counts_path)) >> outcome.writes;
    outcome.console = ReadWholeFile(options.output_path);
    return outcome;
  }

  std::string FillerLine() const {
    return "! " + LocalNetPath(inst_) +
           Format(" cannot be repaired: the filler header at offset %zu cannot be written; "
                  "LOCAL.NET left for the next run",
                  head_.size());
  }
  std::vector<SkippedRecord> Kept() const {
    return ParseSkippedCopies(ReadWholeFile(inst_.NetDir(0) + kSkippedCopyName));
  }

  Installation inst_;
  std::string head_, piece_, packet_;
};

TEST_F(RepairFaultsTest, FillerThatKeepsFailingEndsTheRunAndKeepsThePacket) {
  const Outcome clean = Run(FaultPlan{});
  ASSERT_EQ(clean.status, 0);
  ASSERT_NE(clean.console.find("Success (skipped 43 bytes)"), std::string::npos) << clean.console;
  ASSERT_FALSE(PathExists(LocalNetPath(inst_))) << "every message was refused and marked";
  PlatformDelete(inst_.NetDir(0) + kSkippedCopyName);

  uint64_t unchanged_runs = 0;
  for (uint64_t n = 1; n <= clean.writes; ++n) {
    FaultPlan plan;
    plan.kind = FaultKind::kWrite;
    plan.nth = n;
    plan.error = n % 2 ? EIO : ENOSPC;
    plan.persistent = true;
    const Outcome faulty = Run(plan);
    const std::string what = "writes failing from " + std::to_string(n);
    EXPECT_EQ(faulty.status, 1) << what << ": work left for the next run, or a warning";
    const std::vector<SkippedRecord> kept = Kept();
    EXPECT_LE(kept.size(), 1u) << what;
    if (!kept.empty()) {
      EXPECT_EQ(kept[0].bytes, piece_) << what;
    }
    PlatformDelete(inst_.NetDir(0) + kSkippedCopyName);
    const bool unchanged = PathExists(LocalNetPath(inst_)) &&
                           ReadWholeFile(LocalNetPath(inst_)) == packet_;
    if (!unchanged) {
      EXPECT_EQ(Count(faulty.console, FillerLine()), 0u) << what;
      continue;
    }
    // The runs that cannot write the filler come first: every write from
    // the filler's on fails in them.
    ++unchanged_runs;
    EXPECT_EQ(unchanged_runs, n) << what;
    EXPECT_EQ(Count(faulty.console, FillerLine() + "\n"), 1u) << what << "\n" << faulty.console;
    EXPECT_EQ(Count(faulty.console, "Attempting recovery"), 1u) << what;
    EXPECT_EQ(faulty.console.find("Success"), std::string::npos) << what;
    EXPECT_EQ(faulty.console.find("Analyzing"), std::string::npos) << what << ": nothing dispatched";
    EXPECT_EQ(faulty.console.find("Error."), std::string::npos) << what;
    EXPECT_LE(Count(inst_.LogText(), FillerLine() + "\r\n"), 1u) << what;
    if (HasFailure()) return;
  }
  EXPECT_GE(unchanged_runs, 1u) << "no run met a filler that could not be written";
  std::printf("%llu failure points, %llu of them at or before the filler\n",
              static_cast<unsigned long long>(clean.writes),
              static_cast<unsigned long long>(unchanged_runs));

  // A run on a disk that goes bad at the filler itself (the last of the
  // runs above that kept the packet), then one on a mended disk: the rerun
  // repairs the packet and dispatches it, and LOCAL.BAD holds the piece once.
  FaultPlan bad_disk;
  bad_disk.kind = FaultKind::kWrite;
  bad_disk.nth = unchanged_runs;
  bad_disk.error = EIO;
  bad_disk.persistent = true;
  Run(bad_disk);
  ASSERT_EQ(ReadWholeFile(LocalNetPath(inst_)), packet_);
  const Outcome rerun = Run(FaultPlan{}, false);
  EXPECT_EQ(rerun.status, 0);
  EXPECT_NE(rerun.console.find("Success (skipped 43 bytes)"), std::string::npos) << rerun.console;
  EXPECT_FALSE(PathExists(LocalNetPath(inst_)));
  const std::vector<SkippedRecord> kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].bytes, piece_);
}

}  // namespace
}  // namespace mailsort_e2e
