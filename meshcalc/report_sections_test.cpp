/*
 * Tests the report sections on small networks that are written to a temporary directory and
 * analysed as system 1. CostNetwork writes four systems together with the given CONNECT.NET and
 * CALLOUT.NET. Section runs one Append function on a fresh full-size buffer and returns its text.
 * Each test then compares the whole section text and the problem flags left in ReportState.
 */
#include "meshcalc/report_sections.h"

#include <gtest/gtest.h>

#include "meshcalc/output_test_support.h"

namespace {

using output_testing::AnalyzeNetwork;
using output_testing::TempDirectory;

std::string Section(void (*append)(NetworkModel*, ReportState*, ReportBuffer*),
                    NetworkModel* model, ReportState* state) {
  ReportBuffer buffer = MakeReportBuffer(kReportBufferSize);
  append(model, state, &buffer);
  return ReportText(buffer);
}

NetworkModel CostNetwork(const TempDirectory& net, const std::string& connect,
                         const std::string& callout) {
  net.Write("BBSLIST.NET",
            "@1 *555-0001 #2400 \"One\"\r\n"
            "@2 *555-0002 #9600 \"Two\"\r\n"
            "@3 *555-0003 #1200 \"Three\"\r\n"
            "@4 *555-0004 #2400 \"Four\"\r\n");
  net.Write("CONNECT.NET", connect);
  net.Write("CALLOUT.NET", callout);
  return AnalyzeNetwork(net.path, 1);
}

TEST(ReportSectionsTest, ListedCostGivesBackTheFigureOfConnectNet) {
  TempDirectory net;
  NetworkModel model =
      CostNetwork(net, "@1 2=1.50 3=0.75 2=2.25\r\n@3 1=3.10\r\n", "@2\r\n");
  struct Case {
    uint16_t a, b;
    float figure;
  } cases[] = {
      {1, 2, 2.25f},  // the last listing of 2 counts
      {1, 3, 0.75f},  // priced at 1200
      {3, 1, 3.10f},
      {1, 4, -1.0f},  // not listed
      {4, 1, -1.0f},  // no entry
  };
  for (const Case& c : cases) {
    // EXPECT_NEAR absorbs the float rounding from dividing by 216 and multiplying back.
    EXPECT_NEAR(ListedCost(&model, c.a, c.b), c.figure, 1e-5) << c.a << "->" << c.b;
  }
}

TEST(ReportSectionsTest, CostComparisonNamesOnlyDifferingDirections) {
  TempDirectory net;
  // 1 and 3 price their link alike, so only @2 (1.50 out, 2.00 back) and @4 (no way back) are
  // reported.
  NetworkModel model = CostNetwork(net, "@1 2=1.50 3=1.00 4=0.50\r\n@2 1=2.00\r\n@3 1=1.00\r\n",
                                   "@2\r\n@3\r\n@4\r\n");
  ReportState state;
  state.this_system = 1;
  EXPECT_EQ(Section(AppendCostComparison, &model, &state),
            "Using bias of 0.00100 $/k/hop.\r\n\r\n"
            "Can call system @2 for  1.50, but it calls back at  2.00.\r\n"
            "Can call system @4 for  0.50, but it can't call back.\r\n");
  // AppendCostComparison sets problems, while callout_problems stays clear.
  EXPECT_TRUE(state.problems);
  EXPECT_FALSE(state.callout_problems);
}

// 3 can call 1 but 1 cannot call 3: "Use ~ modifier" unless the entry has
// '~'. 4 has no route at all: 10000 hops.
TEST(ReportSectionsTest, CalloutEntriesThisSystemCannotCall) {
  struct Case {
    const char* callout;
    std::string text;
    bool flagged;
  } cases[] = {
      {"@2\r\n@3\r\n",
       "Can connect with system @3, but is 10000 hops away.\r\n\r\n"
       "System @3 is listed in CALLOUT.NET, but can't call it.\r\n"
       "  -> Use ~ modifier.\r\n\r\n",
       true},
      {"@2\r\n@3 ~\r\n", "Can connect with system @3, but is 10000 hops away.\r\n\r\n", true},
      {"@2\r\n@4\r\n",
       "Can connect with system @4, but is 10000 hops away.\r\n\r\n"
       "System @4 is listed in CALLOUT.NET, but can't connect with it.\r\n"
       "  -> Remove from CALLOUT.NET.\r\n\r\n",
       true},
      {"@2\r\n@77\r\n", "\r\nSystem @77 is listed in CALLOUT.NET, but can't connect with it.\r\n"
                        "  -> Remove from CALLOUT.NET.\r\n\r\n", true},
      {"@2\r\n", "\r\n", false},
  };
  for (const Case& c : cases) {
    TempDirectory net;
    // CONNECT.NET links 1 and 2 both ways and lets 3 call 1 only. 77 appears in no other file, so
    // it has no node record, and only the callout check reports it, after the blank line.
    NetworkModel model = CostNetwork(net, "@1 2=1.00\r\n@2 1=1.00\r\n@3 1=1.00\r\n", c.callout);
    ReportState state;
    state.this_system = 1;
    EXPECT_EQ(Section(AppendCalloutChecks, &model, &state), c.text) << c.callout;
    EXPECT_EQ(state.problems, c.flagged) << c.callout;
    // callout_problems is expected exactly when advice with "->" was written. With '~' on 3, only
    // the hops line remains, and that still sets problems.
    EXPECT_EQ(state.callout_problems, c.text.find("->") != std::string::npos) << c.callout;
  }
}

TEST(ReportSectionsTest, CostModeConnectionsMissingFromCallout) {
  TempDirectory net;
  // @2 has '~' although 1 can call it, 3 is called but has no callout entry, and 4 calls 1 without
  // an entry.
  NetworkModel model = CostNetwork(net, "@1 2=1.00 3=1.00\r\n@2 1=1.00\r\n@4 1=1.00\r\n",
                                   "@2 ~\r\n");
  ReportState state;
  state.this_system = 1;
  EXPECT_EQ(Section(AppendMissingCallouts, &model, &state),
            "Can call system @2, but has ~ modifier in CALLOUT.NET.\r\n"
            "  -> Remove ~ modifier in CALLOUT.NET.\r\n\r\n"
            "Can call system @3, but isn't in CALLOUT.NET.\r\n"
            "  -> Add to CALLOUT.NET, or tell coordinator to remove connection.\r\n\r\n"
            "System @4 can call, but isn't in CALLOUT.NET.\r\n"
            "  -> Add to CALLOUT.NET, using ~ modifier\r\n\r\n");
  EXPECT_TRUE(state.problems);
  EXPECT_TRUE(state.callout_problems);
}

TEST(ReportSectionsTest, OneRecordGivesNoHopStatistics) {
  TempDirectory net;
  // BBSLIST.NET holds only system 1, so 2 gets no record, and the one-record table gives an empty
  // section.
  net.Write("BBSLIST.NET", "@1 \"One\"\r\n");
  net.Write("CONNECT.NET", "@1 2=1.00\r\n");
  net.Write("CALLOUT.NET", "@2\r\n");
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  ASSERT_EQ(model.node_table.size(), 1u);
  ReportState state;
  state.this_system = 1;
  EXPECT_EQ(Section(AppendHopStatistics, &model, &state), "");
}

TEST(ReportSectionsTest, HopStatisticsListEveryHopCountAndGroupTotals) {
  TempDirectory net;
  // 1 -> 2 -> 3 -> 4 -> 5 is cut after 4: hops 1, 2, 3; then 6 at 3 hops.
  net.Write("BBSLIST.NET", "@1 \"a\"\r\n@2 \"b\"\r\n@3 \"c\"\r\n@4 \"d\"\r\n@6 \"f\"\r\n@7 \"g\"\r\n");
  net.Write("CONNECT.NET", "@1 2=1.00\r\n@2 3=1.00\r\n@3 4=1.00 6=1.00\r\n");
  // @7 is in CALLOUT.NET but has no links, so it routes nothing and is shown with 0.
  net.Write("CALLOUT.NET", "@2\r\n@7\r\n");
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  ReportState state;
  state.this_system = 1;
  // The average of 2.25 is (1 + 2 + 3 + 3) / 4 for systems 2, 3, 4 and 6.
  EXPECT_EQ(Section(AppendHopStatistics, &model, &state),
            "1 system is 1 hop away.\r\n"
            "1 system is 2 hops away.\r\n"
            "2 systems are 3 hops away.\r\n"
            "\r\n"
            "4 systems total, average  2.25 hops.\r\n\r\n"
            "4 systems route through @2.\r\n"
            "0 systems route through @7.\r\n");
  // With group_routes set, the total alone replaces the per-hop lines and the average; the callout
  // counts stay.
  model.group_routes = true;
  EXPECT_EQ(Section(AppendHopStatistics, &model, &state),
            "\r\n4 systems total.\r\n\r\n"
            "4 systems route through @2.\r\n"
            "0 systems route through @7.\r\n");
}

TEST(ReportSectionsTest, HopCountsThatNoSystemHasAreListedWithZero) {
  // Built by hand without analysis. The record with 0 hops is this system and is left out, which
  // leaves hops 1 and 3, an average of 2.00, and hop count 2 listed with 0. With no callout table,
  // no route lines follow.
  NetworkModel model;
  model.this_system = 1;
  const int16_t hops[] = {0, 1, 3};
  for (int i = 0; i < 3; ++i) {
    NodeRecord r;
    r.system = static_cast<uint16_t>(i + 1);
    r.route = 1;
    r.hops = hops[i];
    model.node_table.push_back(r);
  }
  ReportState state;
  state.this_system = 1;
  EXPECT_EQ(Section(AppendHopStatistics, &model, &state),
            "1 system is 1 hop away.\r\n"
            "0 systems are 2 hops away.\r\n"
            "1 system is 3 hops away.\r\n"
            "\r\n"
            "2 systems total, average  2.00 hops.\r\n\r\n");
}

}  // namespace
