#include "meshcalc/model/model_lookups.h"

#include <random>

#include <gtest/gtest.h>

#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/node_sort.h"

namespace {

using model_testing::Callout;
using model_testing::Slot;
using model_testing::Connect;
using model_testing::SetConnections;
using model_testing::Node;

NetworkModel SortedModel(std::vector<NodeRecord> nodes, bool literal) {
  NetworkModel model;
  model.literal = literal;
  model.node_table = std::move(nodes);
  SetQuiet(true);
  SortNodeTable(&model);
  return model;
}

// Every lookup runs both as the literal scan and through the index.
class LookupTest : public testing::TestWithParam<bool> {};

TEST_P(LookupTest, FindNodeIndexAtTheEdges) {
  NetworkModel model = SortedModel({Node(30), Node(10), Node(20)}, GetParam());
  EXPECT_EQ(FindNodeIndex(&model, 5), -1);
  EXPECT_EQ(FindNodeIndex(&model, 35), -1);
  EXPECT_EQ(FindNodeIndex(&model, 15), -1);
  EXPECT_EQ(FindNodeIndex(&model, 10), 0);
  EXPECT_EQ(FindNodeIndex(&model, 20), 1);
  EXPECT_EQ(FindNodeIndex(&model, 30), 2);

  NetworkModel one = SortedModel({Node(7)}, GetParam());
  EXPECT_EQ(FindNodeIndex(&one, 7), 0);
  EXPECT_EQ(FindNodeIndex(&one, 6), -1);
  EXPECT_EQ(FindNodeIndex(&one, 8), -1);

  NetworkModel empty = SortedModel({}, GetParam());
  EXPECT_EQ(FindNodeIndex(&empty, 7), -1);
}

TEST_P(LookupTest, FindRoutedNodeNeedsARoute) {
  std::vector<NodeRecord> nodes = {Node(1), Node(2)};
  nodes[1].route = 1;
  NetworkModel model = SortedModel(nodes, GetParam());
  EXPECT_EQ(FindRoutedNode(&model, 1), nullptr);
  ASSERT_NE(FindRoutedNode(&model, 2), nullptr);
  EXPECT_EQ(FindRoutedNode(&model, 2)->system, 2);
  EXPECT_EQ(FindRoutedNode(&model, 3), nullptr);
}

TEST_P(LookupTest, LinkSpeedRules) {
  struct Case {
    uint16_t speed_a, flags_a, speed_b, flags_b, expected;
  } cases[] = {
      {14400, 0, 2400, 0, 2400},
      {14400, 0, 14400, 0, 2400},
      {0, 0, 2400, 0, 300},
      {1200, 0, 2400, 0, 1200},
      {300, 0, 300, 0, 300},
      {300, kFlagBar, 1200, kFlagBar, 19200},
      {49664, 0, 49664, 0, 2400},  // 115200 held as 49664
      {9600, kFlagBang, 9600, kFlagGreater, 2400},
      {2400, kFlagBang, 1200, kFlagBang, 9600},
      {2400, kFlagSlash | kFlagBar, 1200, kFlagSlash, 9600},
      {2400, kFlagLess, 1200, kFlagLess | kFlagGreater, 9600},
  };
  for (const Case& c : cases) {
    NetworkModel model =
        SortedModel({Node(1, c.speed_a, c.flags_a), Node(2, c.speed_b, c.flags_b)}, GetParam());
    EXPECT_EQ(LinkSpeed(&model, 1, 2), c.expected) << c.speed_a << "/" << c.speed_b;
    EXPECT_EQ(LinkSpeed(&model, 2, 1), c.expected);
  }
  NetworkModel model = SortedModel({Node(1, 14400, kFlagBar)}, GetParam());
  EXPECT_EQ(LinkSpeed(&model, 1, 9), 300);
  EXPECT_EQ(LinkSpeed(&model, 9, 1), 300);
}

TEST_P(LookupTest, LinkSpeedUsesTheFirstRecordOfANumber) {
  // After the sort both records of system 2 are adjacent; the first one in
  // table order counts.
  NetworkModel model = SortedModel(
      {Node(2, 1200), Node(1, 9600, kFlagBar), Node(2, 9600, kFlagBar)}, GetParam());
  const int32_t first = model.node_table[1].speed == 1200 ? 1 : 2;
  EXPECT_EQ(LinkSpeed(&model, 1, 2), first == 1 ? 1200 : 19200);
}

TEST_P(LookupTest, ConnectAndCalloutLookupsPickTheirEnd) {
  NetworkModel model;
  model.literal = GetParam();
  SetConnections(&model, {Connect(5, {{1, 1.0f}}), Connect(6, {}), Connect(5, {{2, 2.0f}})});
  model.callout_table = {Callout(9, kCalloutSemicolon), Callout(8), Callout(9)};
  EXPECT_EQ(FindConnectIndex(&model, 5), 2);
  EXPECT_EQ(FindFirstConnectIndex(&model, 5), 0);
  EXPECT_EQ(FindConnectIndex(&model, 6), 1);
  EXPECT_EQ(FindConnectIndex(&model, 7), -1);
  EXPECT_EQ(FindFirstConnectIndex(&model, 7), -1);
  EXPECT_EQ(FindCalloutIndex(&model, 9), 2);
  EXPECT_EQ(FindCalloutIndex(&model, 8), 1);
  EXPECT_EQ(FindCalloutIndex(&model, 1), -1);
}

TEST_P(LookupTest, PartListsEnumerateSlotBySlotEntryByEntry) {
  NetworkModel model;
  model.literal = GetParam();
  model.part_lists.push_back(Slot({{12, 34, 56}, {7, 1}, {12, 78}}));
  model.part_lists.push_back(Slot({{12}, {12, 90, 34}}));
  std::vector<int32_t> seen;
  for (int32_t x = FirstListed(&model, 12); x != -1; x = NextListed(&model)) seen.push_back(x);
  EXPECT_EQ(seen, (std::vector<int32_t>{34, 56, 78, 90, 34}));
  EXPECT_EQ(NextListed(&model), -1);
  EXPECT_EQ(FirstListed(&model, 7), 1);
  EXPECT_EQ(NextListed(&model), -1);
  EXPECT_EQ(FirstListed(&model, 99), -1);
  EXPECT_TRUE(IsListed(&model, 12, 90));
  EXPECT_FALSE(IsListed(&model, 12, 7));
  EXPECT_FALSE(IsListed(&model, 34, 12));
}

INSTANTIATE_TEST_SUITE_P(LiteralAndIndexed, LookupTest, testing::Bool());

// Random tables with many duplicate numbers: every indexed lookup returns
// exactly what the literal scan returns. One more indexed model is reused
// from round to round with a new node table, as a model lives across the
// files of a run: its rebuilt index must forget the tables before.
TEST(LookupComparisonTest, IndexedLookupsMatchLiteralScansOnRandomTables) {
  std::mt19937 random(12345);
  NetworkModel reused;
  for (int round = 0; round < 40; ++round) {
    const int range = round % 2 == 0 ? 60 : 65536;
    auto number = [&] { return static_cast<uint16_t>(random() % range); };
    std::vector<NodeRecord> nodes(random() % 300);
    for (NodeRecord& r : nodes) {
      r = Node(number(), static_cast<uint16_t>(random() % 20000),
               static_cast<uint16_t>(random() & 0x0FFF));
    }
    NetworkModel fast = SortedModel(nodes, false);
    NetworkModel literal = SortedModel(nodes, true);
    reused.node_table = nodes;
    SortNodeTable(&reused);
    InvalidateLookups(&reused);
    for (int i = 0; i < static_cast<int>(random() % 200); ++i) {
      ConnectEntry e;
      e.system = number();
      fast.connect_table.push_back(e);
      literal.connect_table.push_back(e);
      const CalloutEntry c = Callout(number());
      fast.callout_table.push_back(c);
      literal.callout_table.push_back(c);
    }
    for (int s = 0; s < 3; ++s) {
      std::vector<std::vector<uint16_t>> entries(random() % 50);
      for (auto& entry : entries) {
        entry.resize(1 + random() % 6);
        for (uint16_t& w : entry) w = number();
      }
      fast.part_lists.push_back(Slot(entries));
      literal.part_lists.push_back(Slot(entries));
    }
    for (int q = 0; q < 300; ++q) {
      const uint16_t a = number();
      const uint16_t b = number();
      ASSERT_EQ(FindNodeIndex(&fast, a), FindNodeIndex(&literal, a));
      ASSERT_EQ(FindFirstNodeRecord(&fast, a), FindFirstNodeRecord(&literal, a));
      ASSERT_EQ(LinkSpeed(&fast, a, b), LinkSpeed(&literal, a, b));
      ASSERT_EQ(FindNodeIndex(&reused, a), FindNodeIndex(&literal, a)) << "round " << round;
      ASSERT_EQ(FindFirstNodeRecord(&reused, a), FindFirstNodeRecord(&literal, a));
      ASSERT_EQ(LinkSpeed(&reused, a, b), LinkSpeed(&literal, a, b));
      ASSERT_EQ(FindConnectIndex(&fast, a), FindConnectIndex(&literal, a));
      ASSERT_EQ(FindFirstConnectIndex(&fast, a), FindFirstConnectIndex(&literal, a));
      ASSERT_EQ(FindCalloutIndex(&fast, a), FindCalloutIndex(&literal, a));
      int32_t x = FirstListed(&fast, a);
      int32_t y = FirstListed(&literal, a);
      for (;;) {
        ASSERT_EQ(x, y);
        if (x == -1) break;
        x = NextListed(&fast);
        y = NextListed(&literal);
      }
    }
  }
}

}  // namespace
