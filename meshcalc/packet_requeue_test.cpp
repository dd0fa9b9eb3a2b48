/*
 * Tests the re-queue rules against a small hand-built model in which 77 and 80 are one hop away,
 * 78 is two hops away and 79 has no route. The first test parses names, and the second checks each
 * S/Z and callout combination. The third runs the whole pass on a temporary directory and checks
 * which files took numbered outbound names, and in what order.
 */
#include "meshcalc/packet_requeue.h"

#include <gtest/gtest.h>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"
#include "meshcalc/model/node_sort.h"

namespace {

NodeRecord Routed(uint16_t system, int16_t route, int16_t hops) {
  NodeRecord r;
  r.system = system;
  r.route = route;
  r.hops = hops;
  return r;
}

// callout_flags_77 lands on the second of two entries for 77, and the first entry always carries
// ';'. System 80 gets no callout entry at all.
NetworkModel Model(uint16_t callout_flags_77) {
  NetworkModel model;
  model.node_table = {Routed(77, 77, 1), Routed(78, 77, 2), Routed(79, -1, 10000),
                      Routed(80, 80, 1)};
  SetQuiet(true);
  SortNodeTable(&model);
  CalloutEntry c;
  c.system = 77;
  c.flags = kCalloutSemicolon;
  model.callout_table.push_back(c);
  c.flags = callout_flags_77;
  model.callout_table.push_back(c);  // the last entry of 77 counts
  return model;
}

TEST(PacketRequeueTest, SystemNumberOfAName) {
  const struct {
    const char* name;
    int32_t n;
  } cases[] = {{"S812.NET", 812}, {"S.NET", 0}, {"SX.NET", 0}, {"Z77.NET", 77},
               {"s5x.net", 5},    {"S", 0},     {"S0.NET", 0},
               // Only a digit in the second place starts the number.
               {"S-5.NET", 0},    {"S+5.NET", 0}, {"S 5.NET", 0}};
  // s5x.net gives 5, which shows that the first letter is not checked and that the number ends at
  // the first non-digit.
  for (const auto& c : cases) EXPECT_EQ(PacketSystemNumber(c.name), c.n) << c.name;
}

TEST(PacketRequeueTest, WhichPacketsGoBack) {
  const struct {
    uint16_t flags_77;
    int32_t n;
    bool z_file;
    bool requeued;
  } cases[] = {
      {0, 77, false, false},  {0, 77, true, true},
      {kCalloutSemicolon, 77, false, true}, {kCalloutSemicolon, 77, true, false},
      {0, 78, false, true},   {0, 78, true, true},    // two hops away
      {0, 79, false, true},   {0, 79, true, true},    // no route
      {0, 99, false, true},   {0, 70000, false, true},  // unknown
      {0, 80, false, false},  {0, 80, true, true},    // no callout entry: no ';'
  };
  for (const auto& c : cases) {
    // A fresh model is built for each case because flags_77 changes the callout table.
    NetworkModel model = Model(c.flags_77);
    EXPECT_EQ(PacketNeedsRequeue(&model, c.n, c.z_file), c.requeued)
        << c.n << (c.z_file ? " Z" : " S") << " flags " << c.flags_77;
  }
}

TEST(PacketRequeueTest, FilesGetNumberedNamesInOrder) {
  const std::string dir = PlatformMakeTempDirectory();
  for (const char* name : {"DEAD.NET", "S.NET", "SX.NET", "S77.NET", "Z77.NET", "S99.NET",
                           "S78.NET", "P1-3-1.NET", "z80.net"}) {
    testing_support::WriteWholeFile(dir + name, name);
  }
  NetworkModel model = Model(0);
  // Five files move: DEAD.NET, S78 (two hops), S99 (unknown), Z77 (no ';') and z80.net (no callout
  // entry, so no ';'). S77 stays, and S.NET and SX.NET parse to 0.
  EXPECT_EQ(RequeueOutboundPackets(&model, dir), 5u);
  const std::vector<std::string> expected = {"P1-3-0.NET", "P1-3-1.NET", "P1-3-2.NET",
                                             "P1-3-3.NET", "P1-3-4.NET", "P1-3-5.NET",
                                             "S.NET",      "S77.NET",    "SX.NET"};
  // P1-3-1.NET already existed, so the numbering passes over it: DEAD.NET takes 0 and the next
  // packet takes 2.
  EXPECT_EQ(PlatformFindFiles(dir, "*"), expected);
  EXPECT_EQ(testing_support::ReadWholeFile(dir + "P1-3-0.NET"), "DEAD.NET");
  EXPECT_EQ(testing_support::ReadWholeFile(dir + "P1-3-2.NET"), "S78.NET");
  EXPECT_EQ(testing_support::ReadWholeFile(dir + "P1-3-3.NET"), "S99.NET");
  EXPECT_EQ(testing_support::ReadWholeFile(dir + "P1-3-4.NET"), "Z77.NET");
  EXPECT_EQ(testing_support::ReadWholeFile(dir + "P1-3-5.NET"), "z80.net");
  PlatformRemoveTree(dir);
}

}  // namespace
