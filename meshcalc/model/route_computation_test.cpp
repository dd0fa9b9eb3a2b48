/*
 * Checks ComputeRoutes and ShareGroupRoutes on small hand-built networks whose routes, hop counts
 * and costs are traced by hand. Each test builds a model with Prepared, adds connections (cost
 * mode) or part lists (hop mode) and callouts, runs the computation, and compares chosen records
 * through ExpectRoutes.
 */
#include "meshcalc/model/route_computation.h"

#include <gtest/gtest.h>

#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/model_test_support.h"
#include "meshcalc/model/node_sort.h"

namespace {

using model_testing::Callout;
using model_testing::Slot;
using model_testing::Connect;
using model_testing::SetConnections;
using model_testing::Node;

// A model of the given records, this system 1, prepared as the driver
// prepares it for the mode.
NetworkModel Prepared(std::vector<NodeRecord> nodes, bool group_mode) {
  NetworkModel model;
  model.this_system = 1;
  model.group_mode = group_mode;
  for (NodeRecord& r : nodes) {
    if (r.system == 1) {
      r.route = 1;
      r.hops = 0;
    }
    // In group mode every cost starts at 0 and seeding never sets it, so group tests expect 0.0
    // even for unreached records; in cost mode only this system starts at 0.
    r.cost = group_mode || r.system == 1 ? 0.0f : kUnreachedCost;
  }
  model.node_table = std::move(nodes);
  SetQuiet(true);
  SortNodeTable(&model);
  // ComputeRoutes needs one zero plus_count byte per record.
  model.plus_count.assign(model.node_table.size(), 0);
  return model;
}

const NodeRecord& At(NetworkModel* model, uint16_t system) {
  return model->node_table[FindNodeIndex(model, system)];
}

struct Expected {
  uint16_t system;
  int16_t route;
  int16_t hops;
  float cost;
};

void ExpectRoutes(NetworkModel* model, const std::vector<Expected>& expected) {
  for (const Expected& e : expected) {
    const NodeRecord& r = At(model, e.system);
    EXPECT_EQ(r.route, e.route) << "system " << e.system;
    EXPECT_EQ(r.hops, e.hops) << "system " << e.system;
    // Exact float comparison works because every expected cost is a sum of small whole numbers or
    // a seeded cost copied unchanged.
    EXPECT_EQ(r.cost, e.cost) << "system " << e.system;
  }
}

TEST(CostRoutingTest, WorkedExamplesForEachCalloutOrder) {
  struct Case {
    float direct_cost;
    std::vector<uint16_t> callouts;
    Expected three;
  } cases[] = {
      {5.0f, {3, 2}, {3, 2, 2, 2.0f}},
      {5.0f, {2, 3}, {3, 3, 1, 5.0f}},
      {1.9995f, {3, 2}, {3, 3, 1, 1.9995f}},
  };
  // Case 1: 3 is seeded at 5, then seeding 2 (cost 1) relaxes 3 to 1+1=2 at two hops. Case 2: 2
  // seeds first and gives 3 cost 2, but seeding 3 then overwrites it with the direct 5 at one hop,
  // since seeding does not compare. Case 3: the seeded 1.9995 is kept against the two-hop 2.0.
  for (const Case& c : cases) {
    NetworkModel model = Prepared({Node(1), Node(2), Node(3)}, false);
    SetConnections(&model, {Connect(1, {{2, 1.0f}, {3, c.direct_cost}}), Connect(2, {{3, 1.0f}})});
    for (uint16_t s : c.callouts) model.callout_table.push_back(Callout(s));
    ComputeRoutes(&model);
    ExpectRoutes(&model, {{1, 1, 0, 0.0f}, {2, 2, 1, 1.0f}, c.three});
  }
}

TEST(CostRoutingTest, UnderscoreTildeAndUnreachedSystems) {
  NetworkModel model = Prepared(
      {Node(1), Node(2), Node(3), Node(4, 2400, kFlagUnderscore), Node(5), Node(6), Node(7)},
      false);
  SetConnections(&model, {
      Connect(1, {{2, 1.0f}, {3, 1.0f}}),
      Connect(3, {{2, 1.0f}, {4, 1.0f}}),
      Connect(2, {{6, 1.0f}}),
      Connect(4, {{5, 1.0f}}),  // never used: 4 is no hop
      Connect(6, {{1, 1.0f}}),  // links back to this system are skipped
  });
  model.callout_table = {Callout(2, kCalloutTilde), Callout(3), Callout(9)};
  // 2 is skipped for its tilde and 9 has no record, so only 3 seeds; 2 and 4 get cost 2, 6 gets 3
  // in pass 1 through 2, and 5 stays unreached because 4, flagged '_', is never relaxed.
  ComputeRoutes(&model);
  ExpectRoutes(&model, {{1, 1, 0, 0.0f},
                        {2, 3, 2, 2.0f},
                        {3, 3, 1, 1.0f},
                        {4, 3, 2, 2.0f},
                        {5, -1, 10000, 10000.0f},
                        {6, 3, 3, 3.0f},
                        {7, -1, 10000, 10000.0f}});
}

TEST(CostRoutingTest, TheLastEntryOfASystemIsRelaxedFrom) {
  NetworkModel model = Prepared({Node(1), Node(2), Node(3), Node(4)}, false);
  SetConnections(&model, {Connect(1, {{2, 1.0f}}), Connect(2, {{3, 1.0f}}),
                         Connect(2, {{4, 1.0f}}), Connect(1, {{3, 1.0f}})});
  model.callout_table = {Callout(2), Callout(3)};
  // Relaxing from 2 reads its last entry, which reaches 4 but not 3.
  ComputeRoutes(&model);
  // Seeding uses this system's first entry: 3 is not called directly.
  ExpectRoutes(&model, {{2, 2, 1, 1.0f}, {3, -1, 10000, 10000.0f}, {4, 2, 2, 2.0f}});
}

TEST(CostRoutingTest, PassesShowProgressOnlyWhenSeedingImproved) {
  NetworkModel model = Prepared({Node(1), Node(2), Node(3)}, false);
  SetConnections(&model, {Connect(1, {{2, 1.0f}}), Connect(2, {{3, 1.0f}})});
  model.callout_table = {Callout(3)};  // no connection to 3: no seed
  SetQuiet(false);
  testing::internal::CaptureStdout();
  ComputeRoutes(&model);
  // With no seed, changed stays false and no pass line is printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  model.callout_table = {Callout(2)};
  testing::internal::CaptureStdout();
  // Seeding 2 marks 3; pass 1 relaxes 3, which has no links, so no second pass starts.
  ComputeRoutes(&model);
  const std::string shown = testing::internal::GetCapturedStdout();
  SetQuiet(true);
  EXPECT_NE(shown.find("Analyzing Pass 1..."), std::string::npos);
  EXPECT_EQ(shown.find("Analyzing Pass 2"), std::string::npos);
}

TEST(HopRoutingTest, RouteThroughAPlusSystemWins) {
  for (const auto& order : {std::vector<uint16_t>{2, 3}, std::vector<uint16_t>{3, 2}}) {
    NetworkModel model =
        Prepared({Node(1), Node(2), Node(3, 2400, kFlagPlus), Node(4)}, true);
    model.part_lists.push_back(Slot({{1, 2, 3}, {2, 4}, {3, 4}}));
    for (uint16_t s : order) model.callout_table.push_back(Callout(s));
    // In either order 4 ends at two hops through 3: that route carries plus count 1, which beats 0
    // through 2 at equal hops.
    ComputeRoutes(&model);
    ExpectRoutes(&model, {{2, 2, 1, 0.0f}, {3, 3, 1, 0.0f}, {4, 3, 2, 0.0f}});
  }
}

TEST(HopRoutingTest, AtEqualPlusCountAPlusFirstHopWins) {
  // 8 is three hops away through 2-6 and through 3-7, one '+' on each.
  for (const auto& order : {std::vector<uint16_t>{2, 3}, std::vector<uint16_t>{3, 2}}) {
    NetworkModel model = Prepared({Node(1), Node(2), Node(3, 2400, kFlagPlus),
                                   Node(6, 2400, kFlagPlus), Node(7), Node(8)},
                                  true);
    model.part_lists.push_back(Slot({{1, 2, 3}, {2, 6}, {3, 7}}));
    model.part_lists.push_back(Slot({{6, 8}, {7, 8}}));
    for (uint16_t s : order) model.callout_table.push_back(Callout(s));
    // Both paths give 8 three hops and one '+', so the tie goes to the route whose first hop, 3,
    // has '+'.
    ComputeRoutes(&model);
    ExpectRoutes(&model, {{6, 2, 2, 0.0f}, {7, 3, 2, 0.0f}, {8, 3, 3, 0.0f}});
  }
}

TEST(HopRoutingTest, FewerHopsWinAndUnlistedCalloutsAreNoStart) {
  NetworkModel model = Prepared({Node(1), Node(2), Node(3, 2400, kFlagPlus), Node(4), Node(5)}, true);
  model.part_lists.push_back(Slot({{1, 2, 3}, {2, 4}, {3, 5}, {5, 4}, {4, 5}}));
  model.callout_table = {Callout(3), Callout(2), Callout(5)};
  // 5 is not listed for 1, so its callout seeds nothing; 4 keeps two hops through 2 although the
  // three-hop route 3-5-4 would carry a '+'.
  ComputeRoutes(&model);
  ExpectRoutes(&model, {{4, 2, 2, 0.0f}, {5, 3, 2, 0.0f}});
}

TEST(GroupRoutesTest, OtherGroupsShareTheirNearestMember) {
  NetworkModel model = Prepared({Node(1, 2400, 0, 1), Node(2, 2400, 0, 1), Node(10, 2400, 0, 7),
                                 Node(11, 2400, 0, 7), Node(12, 2400, 0, 7), Node(20, 2400, 0, 0),
                                 Node(30, 2400, 0, 9)},
                                true);
  model.my_group = 1;
  model.part_lists.push_back(Slot({{1, 2}, {2, 11}, {11, 10, 20}}));
  model.callout_table = {Callout(2)};
  ComputeRoutes(&model);
  ExpectRoutes(&model, {{10, 2, 3, 0.0f}, {11, 2, 2, 0.0f}, {12, -1, 10000, 0.0f}});
  // Group 7's nearest reached member is 11 at two hops, so 10 drops from 3 to 2 hops and unreached
  // 12 takes the same route; 20 (group 0), 30 (group 9, none reached) and my group's records keep
  // theirs.
  ShareGroupRoutes(&model);
  ExpectRoutes(&model, {{1, 1, 0, 0.0f},
                        {2, 2, 1, 0.0f},
                        {10, 2, 2, 0.0f},
                        {11, 2, 2, 0.0f},
                        {12, 2, 2, 0.0f},
                        {20, 2, 3, 0.0f},
                        {30, -1, 10000, 0.0f}});
}

}  // namespace
