// netxfer route killed at random points and started again: every copy of
// every message reaches its file, at most one message is repeated per kill,
// and no file holds a partial message.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "common/log_console.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "netxfer/tests/route_e2e_support.h"

namespace netxfer_e2e {
namespace {

// 3 packets of 1500 messages give 4500 numbered messages per run, with 900 in each of the five
// classes.
constexpr int kRuns = 50;
constexpr int kPackets = 3;
constexpr int kPerPacket = 1500;

// Message n goes, by n % 5: to 4 (S2), to 5 (Z3), to this system
// (LOCAL), to 7 (DEAD), or to the list 4, 5, 6 (S2 with 4 and 6, Z3 to 5).
PacketMessage Numbered(uint32_t n) {
  switch (n % 5) {
    case 0: return Mail(4, 1, n);
    case 1: return Mail(5, 1, n);
    case 2: return Mail(1, 1, n);
    case 3: return Mail(7, 1, n);
  }
  // Remainder 4 falls out of the switch and becomes the list message.
  return Mail(0, 1, n, {4, 5, 6});
}

// file, number, to_system
using CopyKey = std::tuple<std::string, uint32_t, uint16_t>;

// A list message adds two keys: the S2 copy keeps `to_system` 0 because it still carries 4 and 6,
// and the Z3 copy is addressed to 5. For example, n = 4 adds {S2.NET, 4, 0} and {Z3.NET, 4, 5}. In
// total there are 900 × 4 + 900 × 2 = 5400 keys.
std::map<CopyKey, int> ExpectedCopies() {
  std::map<CopyKey, int> out;
  for (uint32_t n = 0; n < kPackets * kPerPacket; ++n) {
    switch (n % 5) {
      case 0: out[{"S2.NET", n, 4}] = 1; break;
      case 1: out[{"Z3.NET", n, 5}] = 1; break;
      case 2: out[{"LOCAL.NET", n, 1}] = 1; break;
      case 3: out[{"DEAD.NET", n, 7}] = 1; break;
      default:
        out[{"S2.NET", n, 0}] = 1;
        out[{"Z3.NET", n, 5}] = 1;
    }
  }
  return out;
}

void WritePackets(const RoutedBoard& board) {
  for (int p = 0; p < kPackets; ++p) {
    std::vector<PacketMessage> messages;
    for (int i = 0; i < kPerPacket; ++i) messages.push_back(Numbered(p * kPerPacket + i));
    // The names are P1-2-0.NET, P1-2-1.NET and P1-2-2.NET.
    board.Write(Format("P1-2-%d.NET", p), testing_support::BuildPacket(messages));
  }
}

void ClearOutputs(const RoutedBoard& board) {
  for (const char* name : {"S2.NET", "Z3.NET", "LOCAL.NET", "DEAD.NET"}) {
    PlatformDelete(board.Path(name));
  }
}

// Times one full run so the kill delay can be drawn between zero and that length. The outputs are
// cleared afterwards so this run's copies do not count toward the checks.
int64_t MicrosecondsOfOneRun(const RoutedBoard& board) {
  WritePackets(board);
  const int64_t start = MonotonicMicroseconds();
  const ProgramResult result = board.Route();
  const int64_t took = MonotonicMicroseconds() - start;
  EXPECT_EQ(result.status, 0) << result.output;
  ClearOutputs(board);
  return took;
}

TEST(RouteKillE2eTest, KilledRunsLoseNothingAndRepeatAtMostOneMessage) {
  RoutedBoard board;
  ASSERT_TRUE(board.meshcalc_ok) << board.meshcalc_output;
  const int64_t one_run = MicrosecondsOfOneRun(board);
  const std::map<CopyKey, int> expected = ExpectedCopies();
  // A fixed seed makes the same kill delays recur on every test run.
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int64_t> kill_after(0, one_run);
  int killed_midway = 0;

  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    WritePackets(board);
    ChildOptions options;
    options.working_directory = board.inst.root;
    // These variables are removed from the child's environment, so values set in the test's shell
    // do not reach it.
    options.unset_environment = {"VARN_NET", "VARN_INSTANCE", "VARN_NODE"};
    options.output_path = board.inst.root + "killed_run.txt";
    const int pid = StartChild(testing_support::BinaryPath("netxfer"),
                               {"netxfer", "!" + board.inst.config_path, "route"}, options);
    ASSERT_GT(pid, 0);
    const int64_t deadline = MonotonicMicroseconds() + kill_after(random);
    // A busy wait, so the kill lands as close to the drawn moment as the loop allows.
    while (MonotonicMicroseconds() < deadline) {
    }
    KillChild(pid);
    const int status = WaitChild(pid);
    const bool packets_left = !board.Files("P*").empty() || !board.Files("XFER*").empty();
    // A run counts as killed midway only if it ended with status 128 + 9 and input packets or
    // claim files remained afterwards.
    if (status == 128 + 9 && packets_left) {
      ++killed_midway;
    }

    // The restarted run must finish all leftover work with a zero exit.
    const ProgramResult again = board.Route();
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(board.Files("P*").empty());
    EXPECT_TRUE(board.Files("XFER*").empty());

    std::map<CopyKey, int> seen;
    std::map<uint32_t, bool> repeated;
    for (const char* name : {"S2.NET", "Z3.NET", "LOCAL.NET", "DEAD.NET"}) {
      bool well_formed = false;
      for (const PacketMessage& m : board.Messages(name, &well_formed)) {
        const CopyKey key{name, m.header.timestamp, m.header.to_system};
        if (++seen[key] > 1) repeated[m.header.timestamp] = true;
        EXPECT_EQ(m.body, Mail(1, 1, m.header.timestamp).body);
      }
      EXPECT_TRUE(well_formed) << name << " holds a partial message";
    }
    for (const auto& [key, count] : expected) {
      EXPECT_GE(seen[key], 1) << std::get<0>(key) << " lacks message " << std::get<1>(key);
      // No copy may appear more than twice, and the check below also allows only one repeated
      // message number per run.
      EXPECT_LE(seen[key], 2) << std::get<0>(key) << " message " << std::get<1>(key);
    }
    // Together with the checks above, no copy may exist that was not expected.
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_LE(repeated.size(), 1u);
    ClearOutputs(board);
  }
  // Most kills must land while packets were being routed, or the test
  // proves little.
  EXPECT_GE(killed_midway, kRuns / 2);
}

}  // namespace
}  // namespace netxfer_e2e
