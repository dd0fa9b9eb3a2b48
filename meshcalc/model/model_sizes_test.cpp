// Sizes beyond the original design's limits: node tables over 32767
// records, list files far over 64 KB, more than 255 part files and more
// than 256 part numbers.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "meshcalc/model/analysis_driver.h"
#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/system_list.h"

namespace {

using model_testing::ScratchNetwork;

TEST(ModelSizesTest, FortyThousandSystemsInOneLargeList) {
  ScratchNetwork net;
  constexpr int kSystems = 40000;
  std::string list;
  std::string connect = "@1 2=0.01 3=0.01\r\n";
  for (int s = kSystems; s >= 1; --s) {
    list += Format("@%d *206-555-%04d #2400 \"System number %d\"\r\n", s, s % 10000, s);
    if (s >= 2 && 2 * s <= kSystems) {
      connect += Format("@%d %d=0.01 %d=0.01\r\n", s, 2 * s, 2 * s + 1 <= kSystems ? 2 * s + 1 : 2 * s);
    }
  }
  ASSERT_GT(list.size(), 64u * 1024u * 20u);
  net.Write("BBSLIST.NET", list);
  net.Write("CONNECT.NET", connect);
  net.Write("CALLOUT.NET", "@2\r\n@3\r\n");
  NetworkModel model;
  model.directory = net.dir;
  model.this_system = 1;
  LoadAndAnalyze(&model);
  ASSERT_EQ(NodeCount(model), kSystems);
  EXPECT_EQ(CountRoutedNodes(model), kSystems);
  // System s lies in the tree below 2 or 3 (its two leading bits), as
  // many links below as it has further bits.
  for (int s = 2; s <= kSystems; s += 997) {
    const int32_t i = FindNodeIndex(&model, static_cast<uint16_t>(s));
    ASSERT_EQ(i, s - 1);
    int bits = 0;
    while ((s >> bits) > 3) ++bits;
    EXPECT_EQ(model.node_table[i].system, s);
    EXPECT_EQ(model.node_table[i].route, s >> bits) << s;
    EXPECT_EQ(model.node_table[i].hops, bits + 1) << s;
  }
  // 32768 is reached 2, 4, 8, ... : fifteen links after the first hop.
  EXPECT_EQ(model.node_table[32767].hops, 15);
  EXPECT_EQ(model.node_table[39999].hops, 15);
}

TEST(ModelSizesTest, MorePartsThanTheOriginalTablesHeld) {
  ScratchNetwork net;
  // 300 part numbers: every part once, the first 45 again.
  std::string index = ":A\r\n";
  for (int p = 1; p <= 255; ++p) index += Format("%d ", p);
  for (int p = 1; p <= 45; ++p) index += Format("%d ", p);
  net.Write("bbslist.0", index);
  for (int p = 1; p <= 255; ++p) {
    net.Write(SystemListPartName("", p), Format("@%d\r\n", 1000 + p));
    net.Write(ConnectionListPartName("", p), Format("@%d %d\r\n", 1000 + p, 1001 + p));
  }
  net.Write("BBSLIST.NET", "@1\r\n");
  net.Write("CONNECT.0", "@1 1001\r\n");
  net.Write("CALLOUT.NET", "@1001\r\n");
  NetworkModel model;
  model.directory = net.dir;
  model.this_system = 1;
  LoadAndAnalyze(&model);
  EXPECT_EQ(model.part_numbers.size(), 300u);
  EXPECT_EQ(model.part_lists.size(), 301u);
  EXPECT_EQ(NodeCount(model), 1 + 300);
  // The chain 1001 -> 1002 -> ... -> 1255 runs through all 255 parts.
  const int32_t last = FindNodeIndex(&model, 1255);
  ASSERT_GE(last, 0);
  EXPECT_EQ(model.node_table[last].route, 1001);
  EXPECT_EQ(model.node_table[last].hops, 255);
}

TEST(ModelSizesTest, DeltaThatCannotBeReadIsKept) {
  ScratchNetwork net;
  SetRetryDelayForTesting(1);
  net.Write("BBSLIST.6", "@10\r\n");
  net.Write("BBSLIST.518", "@11\r\n");
  const int writer = ShareOpen(net.dir + "BBSLIST.518");  // another program writes it
  ASSERT_GE(writer, 1);
  NetworkModel model;
  model.directory = net.dir;
  model.this_system = 1;
  LoadSystemListPart(&model, 6);
  CloseFile(writer);
  SetRetryDelayForTesting(100);
  ASSERT_EQ(model.node_table.size(), 1u);
  EXPECT_EQ(net.Read("BBSLIST.518"), "@11\r\n");
  EXPECT_EQ(net.Read("BBSLIST.6"), "@10\r\n");
}

}  // namespace
