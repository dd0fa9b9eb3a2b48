// The map's DOT text for a network larger than one column holds.
#include "tools/netmap/network_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

NodeRecord System(uint16_t system, int16_t route, int16_t hops) {
  NodeRecord n{};
  n.system = system;
  n.route = route;
  n.hops = hops;
  return n;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// 1 calls 2 and 3; 30 systems two hops away (half through each) and one
// three hops away.
TEST(NetworkMapDotTest, AHopCountWithManySystemsGetsSeveralColumnsInOrder) {
  std::vector<NodeRecord> nodes = {System(1, 1, 0), System(2, 2, 1), System(3, 3, 1)};
  for (uint16_t s = 100; s < 130; ++s) nodes.push_back(System(s, s % 2 ? 3 : 2, 2));
  nodes.push_back(System(200, 2, 3));
  const std::string dot = NetworkMapDot(nodes, "NET");

  // Columns: ring2 holds the first 24 (the 15 through @2, then 9 through
  // @3), ring2_1 the other 6 from @119 on, and ring3 comes after them.
  const size_t ring2 = dot.find("subgraph ring2 {");
  const size_t ring2_1 = dot.find("subgraph ring2_1 {");
  const size_t ring3 = dot.find("subgraph ring3 {");
  ASSERT_NE(ring2, std::string::npos);
  ASSERT_NE(ring2_1, std::string::npos);
  ASSERT_NE(ring3, std::string::npos);
  EXPECT_EQ(dot.find("subgraph ring2_2"), std::string::npos);
  EXPECT_EQ(Count(dot.substr(ring2, ring2_1 - ring2), "[label="), 24u);
  EXPECT_EQ(Count(dot.substr(ring2_1, ring3 - ring2_1), "[label="), 6u);
  EXPECT_LT(dot.find("\"@100\" [label"), dot.find("\"@101\" [label")) << "through @2 first";
  EXPECT_GT(dot.find("\"@129\" [label"), ring2_1);

  // The columns are chained left to right by invisible edges from each
  // column's first system; the routes stay the only visible edges.
  EXPECT_NE(dot.find("\"@1\" -> \"@2\" [style=invis];"), std::string::npos);
  EXPECT_NE(dot.find("\"@2\" -> \"@100\" [style=invis];"), std::string::npos);
  EXPECT_NE(dot.find("\"@100\" -> \"@119\" [style=invis];"), std::string::npos);
  EXPECT_NE(dot.find("\"@119\" -> \"@200\" [style=invis];"), std::string::npos);
  EXPECT_EQ(Count(dot, "[style=invis]"), 4u);
  EXPECT_EQ(Count(dot, "->") - 4, 2u + 30u + 1u);
  EXPECT_NE(dot.find("  \"@3\" -> \"@129\";"), std::string::npos);
}

}  // namespace
