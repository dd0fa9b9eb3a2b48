// The network map drawn from a routing database that the real meshcalc
// wrote: every system present, one edge per route (this system to each
// system it calls, the first hop to each system further away), the
// systems without a route set apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace {

using testing_support::Installation;
using testing_support::ProgramResult;
using testing_support::ReadWholeFile;
using testing_support::RunBinary;
using testing_support::WriteWholeFile;

// The parts of a Graphviz SVG that the checks need, keyed by each group's title.
struct Drawing {
  std::map<std::string, std::string> nodes;  // title -> the node's SVG group
  std::set<std::string> edges;               // "@1->@2"
  std::set<std::string> clusters;
};

// Each entity is replaced in turn, and &amp; comes last. Edge titles such as "@1&#45;&gt;@2"
// become "@1->@2". Because a replaced '&' is not scanned again for the earlier entities,
// "&amp;gt;" ends as "&gt;".
std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&#45;", "-"}, {"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, std::string(from).size(), to);
    }
  }
  return text;
}

// The groups Graphviz writes: <g id=".." class="node|edge|cluster"><title>..</title>..</g>.
Drawing ReadSvg(const std::string& svg) {
  Drawing d;
  size_t at = 0;
  while ((at = svg.find("<g id=\"", at)) != std::string::npos) {
    // The group's own part ends at its first nested group or at its end.
    const size_t end = std::min(svg.find("</g>", at), svg.find("<g id=\"", at + 1));
    const std::string group = svg.substr(at, end - at);
    at = end;
    const size_t t = group.find("<title>");
    if (t == std::string::npos) continue;
    const std::string title =
        Unescape(group.substr(t + 7, group.find("</title>", t) - t - 7));
    if (group.find("class=\"node\"") != std::string::npos) d.nodes[title] = group;
    if (group.find("class=\"edge\"") != std::string::npos) d.edges.insert(title);
    if (group.find("class=\"cluster\"") != std::string::npos) d.clusters.insert(title);
  }
  return d;
}

class NetmapTest : public testing::Test {
 protected:
  void SetUp() override {
    // 1 calls 2 and 3; 4 and 5 are reached through 2; 6 has no link.
    Net("BBSLIST.NET",
        "@1 #2400 \"Home\"\r\n@2 #2400\r\n@3 #2400\r\n@4 #2400\r\n@5 #2400\r\n@6 #2400\r\n");
    // Hops from 1: 2 and 3 take one, 4 takes two (via 2), 5 takes three (via 2 and 4), and 6 has
    // no link at all.
    Net("CONNECT.NET", "@1 2=1 3=1\r\n@2 1=1 4=1\r\n@3 1=1\r\n@4 2=1 5=1\r\n@5 4=1\r\n");
    Net("CALLOUT.NET", "@2\r\n@3\r\n");
    const ProgramResult run = RunBinary("meshcalc", {"!" + inst_.config_path}, inst_.root);
    ASSERT_EQ(run.status, 0) << run.output;
  }
  void Net(const std::string& name, const std::string& text) {
    WriteWholeFile(inst_.NetDir(0) + name, text);
  }
  Installation inst_;
};

TEST_F(NetmapTest, SvgShowsEverySystemEachRouteAndTheUnreachable) {
  bool have_dot = false;
  // Looks in three fixed directories instead of PATH, and skips the test when dot is in none of
  // them.
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    have_dot = have_dot || PlatformFileExists(std::string(dir) + "dot");
  }
  if (!have_dot) GTEST_SKIP() << "Graphviz is not installed";
  const std::string database = ReadWholeFile(inst_.NetDir(0) + "BBSDATA.NET");
  const std::string svg_path = inst_.root + "map.svg";
  const ProgramResult drawn = RunBinary("netmap", {inst_.NetDir(0), svg_path, "NET1"}, inst_.root);
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  // Six systems, counting the unreachable @6.
  EXPECT_EQ(drawn.output, svg_path + ": 6 systems\n");
  EXPECT_EQ(ReadWholeFile(inst_.NetDir(0) + "BBSDATA.NET"), database) << "only read";

  const Drawing d = ReadSvg(ReadWholeFile(svg_path));
  std::set<std::string> nodes;
  for (const auto& [title, group] : d.nodes) nodes.insert(title);
  EXPECT_EQ(nodes, (std::set<std::string>{"@1", "@2", "@3", "@4", "@5", "@6"}));
  // Each far system is joined to its first hop, not to the system before it: 5 lies behind 4, but
  // its edge starts at @2.
  EXPECT_EQ(d.edges, (std::set<std::string>{"@1->@2", "@1->@3", "@2->@4", "@2->@5"}));
  EXPECT_EQ(d.clusters, (std::set<std::string>{"cluster_unreachable"}));
  // @6 is drawn inside the unreachable cluster with its own fill.
  EXPECT_NE(d.nodes.at("@6").find("fill=\"mistyrose\""), std::string::npos);
  EXPECT_NE(d.nodes.at("@1").find("fill=\"gold\""), std::string::npos) << "this system";
  EXPECT_NE(d.nodes.at("@1").find(">Home<"), std::string::npos) << "its name";
  for (const char* called : {"@2", "@3"}) {
    EXPECT_NE(d.nodes.at(called).find("fill=\"lightblue\""), std::string::npos) << called;
  }
  // @4 is reached through 2, not called by this system, so it must not be drawn as a called
  // system.
  EXPECT_EQ(d.nodes.at("@4").find("fill=\"lightblue\""), std::string::npos);
}

TEST_F(NetmapTest, DotTextHasOneColumnPerHopCount) {
  const std::string dot_path = inst_.root + "map.dot";
  const ProgramResult drawn = RunBinary("netmap", {"--dot", inst_.NetDir(0), dot_path}, inst_.root);
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  const std::string dot = ReadWholeFile(dot_path);
  // Each ring is named by its hop count: @1 at 0, @2 at 1, @4 at 2 and @5 at 3, following 1 → 2 →
  // 4 → 5.
  for (const char* ring : {"subgraph ring0 {\n    rank=same;\n    \"@1\"",
                           "subgraph ring1 {\n    rank=same;\n    \"@2\"",
                           "subgraph ring2 {\n    rank=same;\n    \"@4\"",
                           "subgraph ring3 {\n    rank=same;\n    \"@5\""}) {
    EXPECT_NE(dot.find(ring), std::string::npos) << ring << "\n" << dot;
  }
  // The installation root has no BBSDATA.NET, so netmap must exit with status 2.
  EXPECT_EQ(RunBinary("netmap", {inst_.root, dot_path}, inst_.root).status, 2)
      << "no BBSDATA.NET there";
}

}  // namespace
