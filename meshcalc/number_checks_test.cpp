/*
 * Tests the number checks on a network analyzed from a temporary directory, with SUBS.XTR placed
 * in a separate data directory. Run clears the flag and returns the report text, so each test
 * checks both the exact lines and whether the flag was set.
 */
#include "meshcalc/number_checks.h"

#include <gtest/gtest.h>

#include "meshcalc/output_test_support.h"

namespace {

using output_testing::AnalyzeNetwork;
using output_testing::TempDirectory;

// Systems 1 (this one) and 2 are routed; 3 is listed without a route; 999
// is not in the network.
class NumberChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net.Write("BBSLIST.NET", "@1 \"One\"\r\n@2 \"Two\"\r\n@3 \"Three\"\r\n");
    net.Write("CONNECT.NET", "@1 2=1.00\r\n@2 1=1.00\r\n");
    net.Write("CALLOUT.NET", "@2\r\n");
    model = AnalyzeNetwork(net.path, 1);
    places = ReportPlaces{"TESTNET", net.path, data.path};
  }

  std::string Run(bool* problems) {
    ReportBuffer buffer = MakeReportBuffer(kReportBufferSize);
    *problems = false;
    CheckSystemNumbers(&model, places, &buffer, problems);
    return ReportText(buffer);
  }

  TempDirectory net, data;
  NetworkModel model;
  ReportPlaces places;
};

TEST_F(NumberChecksTest, SubHostsOfThisNetworkAreChecked) {
  // Expected: @999 for sub 12, and @3 for sub 14, which matches without regard to case and with
  // tabs as separators. OTHERNET is another network, host 0 of sub 15 is skipped, and @2 of sub 16
  // is routed.
  data.Write("SUBS.XTR",
             "!0\r\n"
             "$TESTNET 12 0 999\r\n"
             "$OTHERNET 13 0 999\r\n"
             "$testnet\t14 1\t3 5\r\n"
             "$TESTNET 15 0 0\r\n"
             "\r\n\r\n"
             "$TESTNET 16 0 2\n"
             "$TESTNET 17\r");
  net.Write("NNALL.NET", "12 999\r\n");  // not read while SUBS.XTR exists
  bool problems = false;
  EXPECT_EQ(Run(&problems),
            "Unknown system @999 hosting sub 12.\r\n"
            "Unknown system @3 hosting sub 14.\r\n");
  EXPECT_TRUE(problems);
}

TEST_F(NumberChecksTest, EmptySubsXtrStillKeepsNnallUnread) {
  data.Write("SUBS.XTR", "");
  net.Write("NNALL.NET", "12 999\r\n");
  // The flag starts true to show that Run clears it and nothing sets it again.
  bool problems = true;
  EXPECT_EQ(Run(&problems), "");
  EXPECT_FALSE(problems);
}

TEST_F(NumberChecksTest, NnallIsReadInTypedFormWithoutSubsXtr) {
  // The lowercase name is still taken as NNALL.NET. In "13 3 999 4" only the host 3 is checked.
  // "14" names no host, and "15 2" names a routed host.
  net.Write("nnall.net",
            "12 999\r\n"
            "13 3 999 4\r\n"
            "14\r\n"
            "15 2\r\n");
  bool problems = false;
  EXPECT_EQ(Run(&problems),
            "Unknown system @999 listed in nnall.net for type 12.\r\n"
            "Unknown system @3 listed in nnall.net for type 13.\r\n");
  EXPECT_TRUE(problems);
}

TEST_F(NumberChecksTest, EveryNumberOfASubscriberListIsChecked) {
  // System 0 is reported like any other number that has no routed node.
  net.Write("N5.NET", "0\r\n2\r\n999 3\r\n65537\r\n");
  net.Write("N7.NET", "1 2\r\n");
  net.Write("X5.NET", "999\r\n");  // not an N*.NET file
  bool problems = false;
  EXPECT_EQ(Run(&problems),
            "Unknown system @0 listed in N5.NET.\r\n"
            "Unknown system @999 listed in N5.NET.\r\n"
            "Unknown system @3 listed in N5.NET.\r\n");
  EXPECT_TRUE(problems);
  // 65537 is checked by its low 16 bits: system 1, which is routed.
}

TEST_F(NumberChecksTest, NothingToCheckLeavesTheFlagAlone) {
  // Both numbers are routed, so no line is written and the flag stays false.
  net.Write("N7.NET", "1 2\r\n");
  bool problems = false;
  EXPECT_EQ(Run(&problems), "");
  EXPECT_FALSE(problems);
}

}  // namespace
