// Routing under a failing disk: whichever write fails, the message is
// handed on whole or taken back from every file, the run says it left work
// for the next run, and the next run finishes with nothing lost and at most
// one message repeated.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/os_door.h"
#include "common/platform_files.h"
#include "common/testing/fault_door.h"
#include "common/testing/installation.h"
#include "netxfer/route/route_run.h"

namespace {

using testing_support::FaultDoor;
using testing_support::FaultKind;
using testing_support::FaultPlan;
using testing_support::PacketMessage;

PacketMessage Mail(uint16_t to_system, uint32_t number, std::vector<uint16_t> list = {}) {
  PacketMessage m = testing_support::MakeMessage(2, 0, "body " + std::to_string(number), 3, 1, 5);
  m.header.to_system = list.empty() ? to_system : 0;
  m.header.timestamp = number;
  m.header.list_count = static_cast<uint16_t>(list.size());
  m.list = list;
  return m;
}

TEST(RouteFaultsTest, FailedWriteLeavesTheMessageWholeForTheNextRun) {
  RouteTable table;
  table.this_system = 1;
  table.hop[1] = 1;
  table.hop[2] = 2;
  table.hop[3] = 3;
  table.hop[4] = 2;
  table.hop[5] = 3;
  const std::string packet = testing_support::BuildPacket(
      {Mail(4, 1), Mail(0, 2, {4, 5, 1}), Mail(5, 3), Mail(0, 4, {6, 2})});
  // S2/Z... copies each message must end up with: (file, number, to_system).
  const std::map<std::tuple<std::string, uint32_t, uint16_t>, int> expected = {
      {{"S2.NET", 1, 4}, 1}, {{"S2.NET", 2, 4}, 1}, {{"S3.NET", 2, 5}, 1},
      {{"LOCAL.NET", 2, 1}, 1}, {{"S3.NET", 3, 5}, 1}, {{"DEAD.NET", 4, 6}, 1},
      {{"S2.NET", 4, 2}, 1}};
  SetProgramKind(ProgramKind::kMeshcalc);  // no waits between retries
  int runs_left = 0;
  for (uint64_t nth = 1; nth <= 12; ++nth) {
    for (const bool torn : {false, true}) {
      SCOPED_TRACE(testing::Message() << "write " << nth << (torn ? " torn" : ""));
      const std::string dir = PlatformMakeTempDirectory();
      SetLogDirectory(dir);
      testing_support::WriteWholeFile(dir + "P1-2-0.NET", packet);
      FaultDoor door(&SystemDoor());
      OsDoor* previous = UseDoor(&door);
      FaultPlan plan;
      plan.kind = FaultKind::kWrite;
      plan.nth = nth;
      plan.error = EIO;
      plan.torn = torn;
      door.SetPlan(plan);
      const RouteOutcome first = RouteNetwork(dir, table);
      const bool failed = door.Injected() > 0;
      UseDoor(previous);
      // Work is left only after a fault; a failed log line (the DEAD.NET
      // line) is dropped and leaves nothing.
      if (!first.left.empty()) {
        EXPECT_TRUE(failed);
        ++runs_left;
      }

      const RouteOutcome second = RouteNetwork(dir, table);
      EXPECT_TRUE(second.left.empty());
      EXPECT_TRUE(PlatformFindFiles(dir, "XFER*").empty());
      EXPECT_TRUE(PlatformFindFiles(dir, "P*").empty());
      std::map<std::tuple<std::string, uint32_t, uint16_t>, int> seen;
      std::map<uint32_t, bool> repeated;
      for (const char* name : {"S2.NET", "S3.NET", "LOCAL.NET", "DEAD.NET"}) {
        bool well_formed = false;
        const std::string bytes =
            PlatformFileExists(dir + name) ? testing_support::ReadWholeFile(dir + name) : "";
        for (const PacketMessage& m : testing_support::ParsePacket(bytes, &well_formed)) {
          if (++seen[{name, m.header.timestamp, m.header.to_system}] > 1) {
            repeated[m.header.timestamp] = true;
          }
        }
        EXPECT_TRUE(well_formed) << name;
      }
      EXPECT_EQ(seen.size(), expected.size());
      for (const auto& [key, count] : expected) {
        EXPECT_GE(seen[key], 1) << std::get<0>(key) << " " << std::get<1>(key);
      }
      EXPECT_LE(repeated.size(), 1u);
      PlatformRemoveTree(dir);
    }
  }
  // Nearly every failing write (copies, marks) left work for the next run.
  EXPECT_GE(runs_left, 18);
}

}  // namespace
