/*
 * Tests ParseBbslistIndex on edge-case texts and LoadAndAnalyze on small networks written into a
 * scratch directory. The network cases cover the early stops with their messages, cost routing
 * over CONNECT.NET, a system with no CONNECT.NET entry, a part listed twice, and group mode with
 * and without part connection files. The fixture points the model at the scratch directory with
 * this_system 1. Analyze turns quiet off only while it captures stdout, so tests can search the
 * progress lines, and Find looks nodes up by system number.
 */
#include "meshcalc/model/analysis_driver.h"

#include <gtest/gtest.h>

#include "meshcalc/model/model_lookups.h"
#include "meshcalc/model/model_test_support.h"

namespace {

using model_testing::ScratchNetwork;

// 300, 0 and 256 are out of range and dropped while the repeated 2 is kept; 'X' ends the options;
// "~1 :A" is the skipped stamp line and lower-case 'a' sets nothing; the huge number is clamped
// and dropped; a ':' after a number is not a mode.
TEST(BbslistIndexTest, ModesAndPartNumbers) {
  struct Case {
    const char* text;
    bool group_mode, all_parts, group_routes;
    std::vector<uint16_t> parts;
  } cases[] = {
      {"~123\r\n3 5 7\r\n", false, false, false, {3, 5, 7}},
      {":AG1 2 300 0 2,255;256", true, true, true, {1, 2, 2, 255}},
      {":GX 4", true, false, true, {4}},
      {"~1 :A\r\n:a 5", true, false, false, {5}},
      {"~1\r\n:\r\n99999999999999 6", true, false, false, {6}},
      {"4 :A", false, false, false, {4}},
  };
  for (const Case& c : cases) {
    NetworkModel model;
    ParseBbslistIndex(c.text, &model);
    EXPECT_EQ(model.group_mode, c.group_mode) << c.text;
    EXPECT_EQ(model.all_parts, c.all_parts) << c.text;
    EXPECT_EQ(model.group_routes, c.group_routes) << c.text;
    EXPECT_EQ(model.part_numbers, c.parts) << c.text;
  }
}

class AnalysisDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    model_.directory = net_.dir;
    model_.this_system = 1;
  }
  // Runs the analysis and returns what it showed.
  std::string Analyze() {
    // Progress lines appear only when not quiet; quiet is restored so other tests stay silent.
    SetQuiet(false);
    testing::internal::CaptureStdout();
    LoadAndAnalyze(&model_);
    const std::string shown = testing::internal::GetCapturedStdout();
    SetQuiet(true);
    return shown;
  }
  const NodeRecord* Find(uint16_t system) {
    const int32_t i = FindNodeIndex(&model_, system);
    return i < 0 ? nullptr : &model_.node_table[i];
  }
  ScratchNetwork net_;
  NetworkModel model_;
};

TEST_F(AnalysisDriverTest, StopsWithoutTheFilesItNeeds) {
  model_.this_system = 0;
  // Each step supplies one more file, so each run stops one check later. The third run still
  // creates an empty BBSLIST.NET before stopping for CONNECT.NET.
  EXPECT_NE(Analyze().find("No system number set in INIT..."), std::string::npos);
  EXPECT_FALSE(model_.has_node_table);

  model_.this_system = 1;
  EXPECT_NE(Analyze().find("No BBSLIST.NET or BBSLIST.0..."), std::string::npos);
  EXPECT_FALSE(model_.has_node_table);

  net_.Write("bbslist.0", "~5\r\n3 5 7\r\n");
  EXPECT_NE(Analyze().find("No CONNECT.NET..."), std::string::npos);
  EXPECT_FALSE(model_.has_node_table);
  EXPECT_EQ(net_.Read("BBSLIST.NET"), "\r\n");
  EXPECT_EQ(model_.part_numbers, (std::vector<uint16_t>{3, 5, 7}));

  net_.Write("CONNECT.NET", "@1 2=1\r\n");
  EXPECT_NE(Analyze().find("No CALLOUT.NET..."), std::string::npos);
  EXPECT_FALSE(model_.has_node_table);
}

TEST_F(AnalysisDriverTest, CostModeRoutesOverConnectNet) {
  net_.Write("BBSLIST.NET", "@3 #2400\r\n@1 #2400\r\n@2 #2400\r\n@4\r\n");
  net_.Write("CONNECT.NET", "@1 2=1.0 3=10.0\r\n@2 3=1.0\r\n");
  net_.Write("CALLOUT.NET", "@3\r\n@2\r\n");
  const std::string shown = Analyze();
  EXPECT_NE(shown.find("About to analyze......"), std::string::npos);
  ASSERT_TRUE(model_.has_node_table);
  ASSERT_EQ(model_.node_table.size(), 4u);
  // Each link cost is figure * 216 / speed, and with #2400 at both ends 1.0 becomes 216/2400.
  // System 3 costs 10 units directly but 2 units through 2, so it is reached through 2 in two
  // hops, while 4 has no link and stays unreached.
  const float unit = 216.0f / 2400.0f;
  EXPECT_EQ(Find(1)->cost, 0.0f);
  EXPECT_EQ(Find(2)->route, 2);
  EXPECT_EQ(Find(2)->cost, 1.0f * unit);
  EXPECT_EQ(Find(3)->route, 2);
  EXPECT_EQ(Find(3)->hops, 2);
  EXPECT_EQ(Find(4)->route, -1);
  EXPECT_EQ(Find(4)->cost, kUnreachedCost);
  EXPECT_TRUE(model_.plus_count.empty());
}

// The first run has no CONNECT.NET, so the nodes load but routing is skipped; in the second only
// system 2 has an entry, so this system has none and 2 stays unrouted.
TEST_F(AnalysisDriverTest, WithoutAnEntryForThisSystemNothingIsRouted) {
  net_.Write("BBSLIST.NET", "@1\r\n@2\r\n");
  net_.Write("CALLOUT.NET", "@2\r\n");
  EXPECT_NE(Analyze().find("Cannot read CONNECT.NET"), std::string::npos);
  EXPECT_TRUE(model_.has_node_table);
  EXPECT_FALSE(model_.has_connect_table);
  net_.Write("CONNECT.NET", "@2 1=1\r\n");
  Analyze();
  EXPECT_TRUE(model_.has_node_table);
  EXPECT_EQ(Find(2)->route, -1);
  EXPECT_EQ(CountRoutedNodes(model_), 1);
}

// System 1 has no record of its own, yet its CONNECT.NET entry still lets routing reach 3 through
// 2.
TEST_F(AnalysisDriverTest, ThisSystemNeedNotBeListed) {
  net_.Write("BBSLIST.NET", "@2\r\n@3\r\n");
  net_.Write("CONNECT.NET", "@1 2=1\r\n@2 3=1\r\n");
  net_.Write("CALLOUT.NET", "@2\r\n");
  Analyze();
  EXPECT_EQ(Find(1), nullptr);
  EXPECT_EQ(Find(3)->route, 2);
}

// "4 4" loads BBSLIST.4 twice, giving four records that sort with both copies of 1 first; my_group
// becomes 4, the part whose list holds this system.
TEST_F(AnalysisDriverTest, PartsListedTwiceLoadTwice) {
  net_.Write("bbslist.0", "4 4\r\n");
  net_.Write("BBSLIST.4", "@1\r\n@2\r\n");
  net_.Write("CONNECT.NET", "@1 2=1\r\n");
  net_.Write("CALLOUT.NET", "@2\r\n");
  Analyze();
  ASSERT_EQ(model_.node_table.size(), 4u);
  EXPECT_EQ(model_.node_table[0].system, 1);
  EXPECT_EQ(model_.node_table[2].system, 2);
  EXPECT_EQ(model_.my_group, 4);
  EXPECT_EQ(CountRoutedNodes(model_), 3);  // one record of 2 found and routed
}

// 'G' without 'A' loads only CONNECT.0 and CONNECT.3, this system's group, which makes two part
// lists. Systems of group 7 are reached through 2, which CONNECT.0 links to 70, with the cost left
// at 0.
TEST_F(AnalysisDriverTest, GroupModeLoadsPartsAndSharesGroupRoutes) {
  net_.Write("bbslist.0", ":G\r\n3 7\r\n");
  net_.Write("BBSLIST.3", "@1\r\n@2\r\n");
  net_.Write("BBSLIST.7", "@70\r\n@71\r\n@72\r\n");
  net_.Write("CONNECT.0", "@2 70\r\n");
  net_.Write("CONNECT.3", "@1 2\r\n");
  net_.Write("CONNECT.7", "@70 71\r\n");  // not loaded: only this system's group
  net_.Write("CALLOUT.NET", "@2\r\n");
  Analyze();
  EXPECT_TRUE(model_.group_mode);
  EXPECT_EQ(model_.my_group, 3);
  EXPECT_EQ(model_.part_lists.size(), 2u);
  EXPECT_EQ(net_.Read("CONNECT.NET"), "\r\n");
  for (uint16_t s : {70, 71, 72}) {
    EXPECT_EQ(Find(s)->route, 2) << s;
    EXPECT_EQ(Find(s)->hops, 2) << s;
    EXPECT_EQ(Find(s)->cost, 0.0f);
  }
}

TEST_F(AnalysisDriverTest, GroupModeWithoutPartsFallsBackToCostRouting) {
  net_.Write("bbslist.0", ":AG 5\r\n");
  net_.Write("BBSLIST.5", "@1\r\n@2\r\n@3\r\n");
  net_.Write("CALLOUT.NET", "@2\r\n");
  Analyze();
  EXPECT_FALSE(model_.group_mode);
  EXPECT_FALSE(model_.group_routes);
  EXPECT_TRUE(model_.has_connect_table);  // created empty
  EXPECT_EQ(Find(2)->route, -1);
  EXPECT_EQ(Find(2)->cost, 0.0f);

  net_.Write("CONNECT.NET", "@1 2=1\r\n");
  Analyze();
  EXPECT_EQ(Find(2)->route, 2);
  EXPECT_EQ(Find(3)->route, -1);
  EXPECT_EQ(Find(3)->cost, 0.0f);  // costs were prepared for group mode
}

}  // namespace
