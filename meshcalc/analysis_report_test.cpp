/*
 * Tests the analysis report by building it for small networks written into temporary directories.
 * A fixed date, tick counts and free memory make every byte comparable. Build fills the context,
 * places and moment and returns the buffer's text, and kHeadingText and kClosing are the parts
 * every full report shares. Two tests compare whole reports in cost and group mode. Others check
 * the cut after an unknown system, the coordinator fallback, the FBACKHDR.NET size limit, elapsed
 * time across midnight, and the message SendFeedback appends to LOCAL.NET.
 */
#include "meshcalc/analysis_report.h"

#include <gtest/gtest.h>

#include "common/run_values.h"
#include "meshcalc/output_test_support.h"

namespace {

using output_testing::AnalyzeNetwork;
using output_testing::TempDirectory;

// Tuesday, 4 July 1995, 13:05:09.
LocalTime FixedNow() {
  // weekday 2 yields the "Tue" of the date line, and day, month and year yield the title's
  // "07/04/95".
  return LocalTime{.year = 1995, .month = 7, .day = 4, .hour = 13, .minute = 5, .second = 9, .weekday = 2};
}

std::string Build(NetworkModel* model, const TempDirectory& net, const TempDirectory& data,
                  uint16_t this_system) {
  ReportContext context;
  context.this_system = this_system;
  context.status_version = 35;
  context.start_ticks = 100;
  // The fields are network name, network directory and data directory, in that order. "TESTNET" is
  // the name the heading and the closing lines carry.
  ReportPlaces places{"TESTNET", net.path, data.path};
  ReportMoment moment;
  moment.now = FixedNow();
  moment.ticks = 282;  // 182 ticks: 10 seconds
  // Appears in kClosing as "(512k free for analysis)".
  moment.free_kb = 512;
  ReportBuffer buffer = MakeReportBuffer(kReportBufferSize);
  BuildAnalysisReportAt(model, context, places, moment, &buffer);
  return ReportText(buffer);
}

const char kHeading[] =
    "TESTNET Analysis as of 07/04/95\0"
    "TESTNET @1\r\n"
    "Tue Jul 04 13:05:09 1995\r\nRE: net35 analysis from system @1:\r\n\r\n";
// The literal holds the title's NUL, so the string is built from sizeof minus the terminating NUL
// rather than stopping at the first NUL.
const std::string kHeadingText(kHeading, sizeof(kHeading) - 1);

// The closing for 512k free and 182 elapsed ticks, ended by colour code 1 and the network name.
const std::string kClosing =
    "(512k free for analysis)\r\n"
    "(10 seconds for analysis)\r\n"
    "\r\n\r\n\x03" "1TESTNET";

// The callout warning both full reports contain, using colour codes 2, 0 and 1.
const std::string kCalloutWarning =
    "\r\n\x03" "2>WARNING<\x03" "0  CALLOUT.NET problems - Fix \x03" "1IMMEDIATELY\x03" "0\r\n";

// Cost mode: this system @1 is an area coordinator ('^'); @4 is the
// network and @2 the group coordinator. 1 lists 2 at 1.50, 2 lists 1 at
// 2.00; 6 calls 1 but 1 does not call 6; 4 is in CALLOUT.NET but two hops
// away; 5 and 6 cannot be reached.
void WriteCostNetwork(const TempDirectory& net) {
  net.Write("BBSLIST.NET",
            "@1 *555-0001 #2400 ^ \"Home\"\r\n"
            "@2 *555-0002 #2400 % \"Two\"\r\n"
            "@3 *555-0003 #2400 \"Three\"\r\n"
            "@4 *666-0004 #2400 & \"Four\"\r\n"
            "@5 *555-0005 #2400 \"Five\"\r\n"
            "@6 *555-0006 #2400 \"Six\"\r\n");
  net.Write("CONNECT.NET",
            "@1 2=1.50 3=1.00\r\n"
            "@2 1=2.00 4=1.00\r\n"
            "@3 1=1.00\r\n"
            "@4 2=1.00\r\n"
            "@6 1=1.00\r\n");
  net.Write("CALLOUT.NET", "@2\r\n@3\r\n@4\r\n");
  // The NUL ends the text the report takes, so "ignored" must not appear in it.
  const char header[] = "Welcome to the network.\r\n\0ignored";
  net.Write("FBACKHDR.NET", std::string(header, sizeof(header) - 1));
  // N1.NET lists @4 and @5; the expected report names @5 as unknown there.
  net.Write("N1.NET", "4\r\n5\r\n");
}

TEST(AnalysisReportTest, CostModeMatchesTheTextsByteForByte) {
  TempDirectory net, data;
  WriteCostNetwork(net);
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  // The model's shape is asserted first, so a setup failure is reported apart from a text
  // mismatch.
  ASSERT_TRUE(model.has_node_table);
  ASSERT_FALSE(model.group_mode);

  // The hop average comes from two systems at 1 hop and one at 2: (2 + 2) / 3 = 1.33.
  const std::string expected =
      kHeadingText +
      "Welcome to the network.\r\n"
      "\r\n"
      "Network Coordinator is @4\r\n"
      "Group Coordinator is @2\r\n"
      "Area Coordinator is @1\r\n"
      "\r\n"
      "Using bias of 0.00100 $/k/hop.\r\n\r\n"
      "Can call system @2 for  1.50, but it calls back at  2.00.\r\n"
      "System @6 can call for  1.00, but can't call it back.\r\n"
      "Can connect with system @4, but is 2 hops away.\r\n"
      "\r\n"
      "System @4 is listed in CALLOUT.NET, but can't connect with it.\r\n"
      "  -> Remove from CALLOUT.NET.\r\n"
      "\r\n"
      "System @6 can call, but isn't in CALLOUT.NET.\r\n"
      "  -> Add to CALLOUT.NET, using ~ modifier\r\n"
      "\r\n"
      "\r\n"
      "System @5 not connected to the rest of the network.\r\n"
      "System @6 not connected to the rest of the network.\r\n"
      "\r\n"
      "2 systems are 1 hop away.\r\n"
      "1 system is 2 hops away.\r\n"
      "\r\n"
      "3 systems total, average  1.33 hops.\r\n\r\n"
      "2 systems route through @2.\r\n"
      "1 system routes through @3.\r\n"
      "0 systems route through @4.\r\n" +
      kCalloutWarning +
      "\r\n"
      "Unknown system @5 listed in N1.NET.\r\n"
      "\r\n" +
      kClosing;
  EXPECT_EQ(Build(&model, net, data, 1), expected);
}

// Group mode: part 1 holds every system, CONNECT.0 the part lists. 1 calls
// 2 and 3; 3 does not call back; 4 calls 1 but is not called and not in
// CALLOUT.NET; 6 and 1 list each other but 6 is not in CALLOUT.NET. Only
// callout problems arise, so the report ends with "Everything is fine.".
void WriteGroupNetwork(const TempDirectory& net) {
  net.Write("bbslist.0", ":\r\n1\r\n");
  net.Write("BBSLIST.1",
            "@1 *555-0001 #2400 % \"Home\"\r\n"
            "@2 *555-0002 #2400 \"Two\"\r\n"
            "@3 *555-0003 #2400 \"Three\"\r\n"
            "@4 *555-0004 #2400 \"Four\"\r\n"
            "@5 *555-0005 #2400 \"Five\"\r\n"
            "@6 *555-0006 #2400 \"Six\"\r\n");
  net.Write("CONNECT.0",
            "@1 2 3 6\r\n"
            "@2 1\r\n"
            "@3 4\r\n"
            "@4 1 3\r\n"
            "@6 1\r\n");
  net.Write("CALLOUT.NET", "@2\r\n@3\r\n");
  net.Write("DE257.EXE", "decoder");
}

TEST(AnalysisReportTest, GroupModeMatchesTheTextsByteForByte) {
  TempDirectory net, data;
  WriteGroupNetwork(net);
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  ASSERT_TRUE(model.has_node_table);
  ASSERT_TRUE(model.group_mode);
  ASSERT_EQ(model.my_group, 1);

  const std::string expected =
      kHeadingText +
      "\r\n"
      "Group Coordinator is @1\r\n"
      "Area Coordinator is @1\r\n"
      "\r\n"
      "\r\n"
      "Can call @3, but it can't call back.\r\n"
      "Can connect with @6, but isn't in CALLOUT.NET  -> Add to CALLOUT.NET.\r\n"
      "@4 can call, but can't call it back, and it isn't in CALLOUT.NET\r\n"
      "  -> Add to CALLOUT.NET.\r\n"
      "\r\n"
      "System @5 not connected to the rest of the network.\r\n"
      "System @6 not connected to the rest of the network.\r\n"
      "\r\n"
      "2 systems are 1 hop away.\r\n"
      "1 system is 2 hops away.\r\n"
      "\r\n"
      "3 systems total, average  1.33 hops.\r\n\r\n"
      "1 system routes through @2.\r\n"
      "2 systems route through @3.\r\n" +
      kCalloutWarning +
      "\r\n"
      "\r\n"
      "Everything is fine.\r\n" +
      kClosing;
  EXPECT_EQ(Build(&model, net, data, 1), expected);
}

TEST(AnalysisReportTest, UnknownSystemEndsTheReportAfterTheHeading) {
  TempDirectory net, data;
  WriteCostNetwork(net);
  // The new CONNECT.NET leaves @1 without a line of its own, so the report ends right after the
  // heading.
  net.Write("CONNECT.NET", "@2 1=2.00\r\n");
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  ASSERT_TRUE(model.has_node_table);
  EXPECT_EQ(Build(&model, net, data, 1), kHeadingText + "UNKNOWN SYSTEM\r\n\r\n");
}

// Only a network coordinator: it is named for all three roles, and the
// decoder warning of group 7 names it as the GC.
TEST(AnalysisReportTest, NetworkCoordinatorStandsInForGroupAndAreaAndDecoderWarning) {
  TempDirectory net, data;
  net.Write("BBSLIST.NET",
            "@1 *555-0001 #2400 :7 \"Home\"\r\n"
            "@9 *777-0009 #2400 & \"Nine\"\r\n");
  net.Write("CONNECT.NET", "@1 9=1.00\r\n@9 1=1.00\r\n");
  net.Write("CALLOUT.NET", "@9\r\n");
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  ASSERT_EQ(model.my_group, 7);
  const std::string text = Build(&model, net, data, 1);
  EXPECT_NE(text.find("\r\nNetwork Coordinator is @9\r\nGroup Coordinator is @9\r\n"
                      "Area Coordinator is @9\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\n\x03" "2>WARNING<\x03" "0  File 'DE263.EXE' not found.  "
                      "Get a copy from your GC (1@9) ASAP.\r\n"),
            std::string::npos);
  // A missing decoder counts as a problem, so the closing verdict is left out. Writing the file
  // below brings the verdict back.
  EXPECT_EQ(text.find("Everything is fine."), std::string::npos);

  net.Write("DE263.EXE", "decoder");
  const std::string with_decoder = Build(&model, net, data, 1);
  EXPECT_EQ(with_decoder.find("WARNING"), std::string::npos);
  EXPECT_NE(with_decoder.find("Everything is fine.\r\n"), std::string::npos);
}

TEST(AnalysisReportTest, FeedbackHeaderOf4096BytesOrMoreIsLeftOut) {
  TempDirectory net, data;
  WriteCostNetwork(net);
  NetworkModel model = AnalyzeNetwork(net.path, 1);
  // 4095 bytes is just under the 4096 limit, so the whole text is copied, followed by the line
  // ending before the coordinators.
  const std::string below(4095, 'h');
  net.Write("FBACKHDR.NET", below);
  EXPECT_NE(Build(&model, net, data, 1).find(below + "\r\nNetwork Coordinator"), std::string::npos);
  net.Write("FBACKHDR.NET", below + "h");
  const std::string text = Build(&model, net, data, 1);
  EXPECT_EQ(text.find("hhh"), std::string::npos);
  // With the header left out, the blank line after RE is followed straight by the empty line
  // before the coordinators.
  EXPECT_NE(text.find("RE: net35 analysis from system @1:\r\n\r\n\r\nNetwork Coordinator"),
            std::string::npos);
}

TEST(AnalysisReportTest, ElapsedSecondsCountsAcrossMidnight) {
  // Start 1572000 and now 200 make 680 ticks, which is 37 seconds. Start 1572479 and now 1 are 2
  // ticks apart, under a second, so the result is 0.
  struct Case {
    uint32_t start, now;
    int32_t seconds;
  } cases[] = {
      {100, 282, 10},
      {0, 0, 0},
      {1572000, 200, (680 * 10) / 182},  // 480 ticks before and 200 after midnight
      {1572479, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ElapsedSeconds(c.start, c.now), c.seconds) << c.start << " " << c.now;
  }
}

TEST(AnalysisReportTest, FeedbackGoesToLocalNetAsMailForUserOne) {
  TempDirectory net;
  // SendFeedback writes into the run's network directory, so that directory is pointed at the
  // temporary one first.
  CurrentRun().network_directory = net.path;
  ReportBuffer buffer = MakeReportBuffer(2000);
  AppendReportText(&buffer, "NET Analysis");
  AppendReportNul(&buffer);
  AppendReportText(&buffer, "text");
  SendFeedback(&buffer);
  SendFeedback(&buffer);  // a second report is appended after the first

  bool well_formed = false;
  const auto messages =
      testing_support::ParsePacket(net.Read("LOCAL.NET"), &well_formed);
  EXPECT_TRUE(well_formed);
  // Two messages show the second SendFeedback appended after the first instead of replacing it.
  ASSERT_EQ(messages.size(), 2u);
  const NetMessageHeader& h = messages[0].header;
  EXPECT_EQ(h.to_system, 0);
  EXPECT_EQ(h.to_user, 1);
  EXPECT_EQ(h.from_system, 0);
  EXPECT_EQ(h.from_user, 65535);
  EXPECT_EQ(h.main_type, 2);
  EXPECT_EQ(h.minor_type, 0);
  EXPECT_EQ(h.list_count, 0);
  EXPECT_EQ(h.method, 0);
  // The timestamp comes from the clock, so it is only checked to lie within 5 seconds of now.
  EXPECT_NEAR(static_cast<double>(h.timestamp), static_cast<double>(NowSeconds()), 5.0);
  // The body is 12 bytes of title, the NUL, 4 bytes of text and 0x1A, which makes 18, the length
  // the header must carry.
  EXPECT_EQ(messages[0].body, std::string("NET Analysis\0text\x1A", 18));
  EXPECT_EQ(h.length, 18u);
}

}  // namespace
