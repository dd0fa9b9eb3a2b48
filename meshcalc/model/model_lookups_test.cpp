/*
 * Tests the lookups by system number. Each typed test runs twice: once through the model's indexes
 * (IndexedLookups) and once through the reference scans over a table sorted by the reference
 * selection sort, so both must produce the same expected numbers. A final randomized comparison
 * checks that every indexed lookup, part-list enumeration included, returns exactly what the
 * reference functions return. It also checks this on a model that is reused across rounds with a
 * new node table. Every node lookup needs a sorted table, so the models the tests query are built
 * through SortedModel.
 */
#include "meshcalc/model/model_lookups.h"

#include <random>

#include <gtest/gtest.h>

#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/node_sort.h"
#include "meshcalc/model/reference/reference_model.h"

namespace {

using model_testing::Callout;
using model_testing::Slot;
using model_testing::Connect;
using model_testing::SetConnections;
using model_testing::Node;

// Moves nodes into a fresh model and sorts them with the given sorter; SetQuiet(true) turns
// progress lines off during the sort.
NetworkModel SortedModel(std::vector<NodeRecord> nodes,
                         NodeSorter sort = SortDistinctOrTournament) {
  NetworkModel model;
  model.node_table = std::move(nodes);
  SetQuiet(true);
  SortNodeTable(&model, sort);
  return model;
}

// Every lookup runs both through the index and as the reference scan (on a
// table sorted by the reference selection sort).
struct Indexed {
  using Lookups = IndexedLookups;
  // Each kind queries a table sorted by its own sorter, so the two sets are compared on the tables
  // they are meant for.
  static constexpr NodeSorter kSort = SortDistinctOrTournament;
};
struct Scanned {
  using Lookups = reference::ScanLookups;
  static constexpr NodeSorter kSort = reference::SelectionSortNodes;
};

template <typename Kind>
class LookupTest : public testing::Test {
 protected:
  NetworkModel Sorted(std::vector<NodeRecord> nodes) {
    return SortedModel(std::move(nodes), Kind::kSort);
  }
  // Both lookup sets expose the same member names, so each test body is written once for both
  // kinds.
  typename Kind::Lookups lookups;
};
using LookupKinds = testing::Types<Indexed, Scanned>;
TYPED_TEST_SUITE(LookupTest, LookupKinds);

// With keys 10, 20, 30 sorted to positions 0..2, probes below the first (5), above the last (35)
// and between keys (15) all give -1; the one-record and empty tables test the ends of the search.
TYPED_TEST(LookupTest, FindNodeIndexAtTheEdges) {
  NetworkModel model = this->Sorted({Node(30), Node(10), Node(20)});
  EXPECT_EQ(this->lookups.FindNodeIndex(&model, 5), -1);
  EXPECT_EQ(this->lookups.FindNodeIndex(&model, 35), -1);
  EXPECT_EQ(this->lookups.FindNodeIndex(&model, 15), -1);
  EXPECT_EQ(this->lookups.FindNodeIndex(&model, 10), 0);
  EXPECT_EQ(this->lookups.FindNodeIndex(&model, 20), 1);
  EXPECT_EQ(this->lookups.FindNodeIndex(&model, 30), 2);

  NetworkModel one = this->Sorted({Node(7)});
  EXPECT_EQ(this->lookups.FindNodeIndex(&one, 7), 0);
  EXPECT_EQ(this->lookups.FindNodeIndex(&one, 6), -1);
  EXPECT_EQ(this->lookups.FindNodeIndex(&one, 8), -1);

  NetworkModel empty = this->Sorted({});
  EXPECT_EQ(this->lookups.FindNodeIndex(&empty, 7), -1);
}

// Traced through the rule: 14400 against 2400 gives slower 2400, not above the cap, so 2400; 0
// against 2400 gives slower 0, so 300; '!' against '>' shares no class flag, so 9600 is capped to
// 2400; '/'|'|' against '/' shares only '/', so 9600.
TYPED_TEST(LookupTest, LinkSpeedRules) {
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
  // Each case is checked in both argument orders, since the price of a link must not depend on
  // which end is named first.
  for (const Case& c : cases) {
    NetworkModel model =
        this->Sorted({Node(1, c.speed_a, c.flags_a), Node(2, c.speed_b, c.flags_b)});
    EXPECT_EQ(this->lookups.LinkSpeed(&model, 1, 2), c.expected)
        << c.speed_a << "/" << c.speed_b;
    EXPECT_EQ(this->lookups.LinkSpeed(&model, 2, 1), c.expected);
  }
  // System 9 has no record, so the link prices at 300 in either position, even against a '|'
  // system.
  NetworkModel model = this->Sorted({Node(1, 14400, kFlagBar)});
  EXPECT_EQ(this->lookups.LinkSpeed(&model, 1, 9), 300);
  EXPECT_EQ(this->lookups.LinkSpeed(&model, 9, 1), 300);
}

TYPED_TEST(LookupTest, LinkSpeedUsesTheFirstRecordOfANumber) {
  // After the sort both records of system 2 are adjacent; the first one in
  // table order counts.
  NetworkModel model =
      this->Sorted({Node(2, 1200), Node(1, 9600, kFlagBar), Node(2, 9600, kFlagBar)});
  // Position 1 holds the first record of system 2 after the sort, whichever the sorter put there:
  // if it is the 1200 one, no '|' is shared and the price is 1200; otherwise both carry '|' and it
  // is 19200.
  const int32_t first = model.node_table[1].speed == 1200 ? 1 : 2;
  EXPECT_EQ(this->lookups.LinkSpeed(&model, 1, 2), first == 1 ? 1200 : 19200);
}

// System 5 sits at connect positions 0 and 2, and system 9 at callout positions 0 and 2, so the
// last and first lookups must pick opposite ends.
TYPED_TEST(LookupTest, ConnectAndCalloutLookupsPickTheirEnd) {
  NetworkModel model;
  SetConnections(&model, {Connect(5, {{1, 1.0f}}), Connect(6, {}), Connect(5, {{2, 2.0f}})});
  model.callout_table = {Callout(9, kCalloutSemicolon), Callout(8), Callout(9)};
  EXPECT_EQ(this->lookups.FindConnectIndex(&model, 5), 2);
  EXPECT_EQ(this->lookups.FindFirstConnectIndex(&model, 5), 0);
  EXPECT_EQ(this->lookups.FindConnectIndex(&model, 6), 1);
  EXPECT_EQ(this->lookups.FindConnectIndex(&model, 7), -1);
  EXPECT_EQ(this->lookups.FindFirstConnectIndex(&model, 7), -1);
  EXPECT_EQ(this->lookups.FindCalloutIndex(&model, 9), 2);
  EXPECT_EQ(this->lookups.FindCalloutIndex(&model, 8), 1);
  EXPECT_EQ(this->lookups.FindCalloutIndex(&model, 1), -1);
}

// Key 12 heads entries {12,34,56} and {12,78} in slot 0, and {12} and {12,90,34} in slot 1, giving
// 34, 56, 78, 90, 34: slot order, then entry order, with the duplicate 34 kept.
TYPED_TEST(LookupTest, PartListsEnumerateSlotBySlotEntryByEntry) {
  NetworkModel model;
  model.part_lists.push_back(Slot({{12, 34, 56}, {7, 1}, {12, 78}}));
  model.part_lists.push_back(Slot({{12}, {12, 90, 34}}));
  std::vector<int32_t> seen;
  for (int32_t x = this->lookups.FirstListed(&model, 12); x != -1;
       x = this->lookups.NextListed(&model)) {
    seen.push_back(x);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{34, 56, 78, 90, 34}));
  // Once the enumeration has ended, further calls keep returning -1.
  EXPECT_EQ(this->lookups.NextListed(&model), -1);
  EXPECT_EQ(this->lookups.FirstListed(&model, 7), 1);
  EXPECT_EQ(this->lookups.NextListed(&model), -1);
  EXPECT_EQ(this->lookups.FirstListed(&model, 99), -1);
  EXPECT_TRUE(this->lookups.IsListed(&model, 12, 90));
  // 7 is a key here, not a system listed under 12; 34 is never a key, so nothing is listed for it.
  EXPECT_FALSE(this->lookups.IsListed(&model, 12, 7));
  EXPECT_FALSE(this->lookups.IsListed(&model, 34, 12));
}

TEST(FindRoutedNodeTest, NeedsARoute) {
  std::vector<NodeRecord> nodes = {Node(1), Node(2)};
  // Only system 2 gets a route; system 1 keeps kNoRoute from Node, so it is found but gives
  // nullptr, like the unknown 3.
  nodes[1].route = 1;
  NetworkModel model = SortedModel(nodes);
  EXPECT_EQ(FindRoutedNode(&model, 1), nullptr);
  ASSERT_NE(FindRoutedNode(&model, 2), nullptr);
  EXPECT_EQ(FindRoutedNode(&model, 2)->system, 2);
  EXPECT_EQ(FindRoutedNode(&model, 3), nullptr);
}

// Random tables with many duplicate numbers: every indexed lookup returns
// exactly what the reference scan returns. One more indexed model is reused
// from round to round with a new node table, as a model lives across the
// files of a run: its rebuilt index must forget the tables before.
TEST(LookupComparisonTest, IndexedLookupsMatchLiteralScansOnRandomTables) {
  // The fixed seed makes any failing round repeatable.
  std::mt19937 random(12345);
  NetworkModel reused;
  for (int round = 0; round < 40; ++round) {
    // Even rounds draw from 60 numbers over up to 299 records, so duplicates abound; odd rounds
    // draw from all 65536, so most probes miss.
    const int range = round % 2 == 0 ? 60 : 65536;
    auto number = [&] { return static_cast<uint16_t>(random() % range); };
    std::vector<NodeRecord> nodes(random() % 300);
    for (NodeRecord& r : nodes) {
      // Flags masked to 0x0FFF cover every bit from '\' to '+', so the speed-class bits meet in
      // random combinations.
      r = Node(number(), static_cast<uint16_t>(random() % 20000),
               static_cast<uint16_t>(random() & 0x0FFF));
    }
    NetworkModel fast = SortedModel(nodes);
    NetworkModel literal = SortedModel(nodes, reference::SelectionSortNodes);
    reference::ScanLookups scan;
    reused.node_table = nodes;
    SortNodeTable(&reused);
    // The reused model gets only a new node table, re-sorted and invalidated; an index entry left
    // from an earlier round would make its node lookups disagree with the reference.
    InvalidateLookups(&reused);
    for (int i = 0; i < static_cast<int>(random() % 200); ++i) {
      ConnectEntry e;
      e.system = number();
      fast.connect_table.push_back(e);
      literal.connect_table.push_back(e);
      // Connect and callout entries go to fast and literal in the same order, so last and first
      // positions must match.
      const CalloutEntry c = Callout(number());
      fast.callout_table.push_back(c);
      literal.callout_table.push_back(c);
    }
    for (int s = 0; s < 3; ++s) {
      std::vector<std::vector<uint16_t>> entries(random() % 50);
      for (auto& entry : entries) {
        // One key word followed by 0 to 5 listed systems.
        entry.resize(1 + random() % 6);
        for (uint16_t& w : entry) w = number();
      }
      fast.part_lists.push_back(Slot(entries));
      literal.part_lists.push_back(Slot(entries));
    }
    for (int q = 0; q < 300; ++q) {
      const uint16_t a = number();
      const uint16_t b = number();
      ASSERT_EQ(FindNodeIndex(&fast, a), reference::FindNodeIndex(literal, a));
      ASSERT_EQ(FindFirstNodeRecord(&fast, a), reference::FindFirstNodeRecord(literal, a));
      ASSERT_EQ(LinkSpeed(&fast, a, b), reference::LinkSpeed(literal, a, b));
      ASSERT_EQ(FindNodeIndex(&reused, a), reference::FindNodeIndex(literal, a))
          << "round " << round;
      ASSERT_EQ(FindFirstNodeRecord(&reused, a), reference::FindFirstNodeRecord(literal, a));
      ASSERT_EQ(LinkSpeed(&reused, a, b), reference::LinkSpeed(literal, a, b));
      ASSERT_EQ(FindConnectIndex(&fast, a), reference::FindConnectIndex(literal, a));
      ASSERT_EQ(FindFirstConnectIndex(&fast, a), reference::FindFirstConnectIndex(literal, a));
      ASSERT_EQ(FindCalloutIndex(&fast, a), reference::FindCalloutIndex(literal, a));
      int32_t x = FirstListed(&fast, a);
      int32_t y = scan.FirstListed(&literal, a);
      // The two enumerations are compared step by step, so they must also end on the same call.
      for (;;) {
        ASSERT_EQ(x, y);
        if (x == -1) break;
        x = NextListed(&fast);
        y = scan.NextListed(&literal);
      }
    }
  }
}

}  // namespace
