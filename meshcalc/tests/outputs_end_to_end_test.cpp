// meshcalc run as a program on a temporary installation: the routing
// database, the contact file and the report appended to LOCAL.NET as a
// message that mailsort accepts.
#include <gtest/gtest.h>

#include <string>

#include "common/outbound.h"
#include "common/testing/installation.h"

namespace {

using testing_support::Installation;
using testing_support::ParsePacket;
using testing_support::ReadWholeFile;
using testing_support::RunBinary;
using testing_support::WriteWholeFile;

// The header test mailsort applies before it delivers a message.
bool PlausibleHeader(const NetMessageHeader& h) {
  if (h.list_count > 4096) return false;
  if (h.main_type != kProcessedType) {
    if (h.length > 32767 || h.main_type < 1 || h.main_type > 64) return false;
  }
  if (h.to_system == 0) return true;
  return h.to_user <= 32767 && h.from_user <= 32767 && h.from_system != 0;
}

void WriteSmallNetwork(const std::string& net) {
  WriteWholeFile(net + "BBSLIST.NET",
                 "@1 *555-0001 #2400 \"Home\"\r\n"
                 "@2 *555-0002 #2400 \"Two\"\r\n"
                 "@3 *555-0003 #2400 \"Three\"\r\n");
  WriteWholeFile(net + "CONNECT.NET", "@1 2=1.00\r\n@2 1=1.00 3=1.00\r\n@3 2=1.00\r\n");
  WriteWholeFile(net + "CALLOUT.NET", "@2\r\n");
}

TEST(OutputsEndToEndTest, SendFlagAppendsTheReportToLocalNet) {
  Installation inst;
  const std::string net = inst.NetDir(0);
  WriteSmallNetwork(net);
  // A message already waiting in LOCAL.NET stays in front of the report.
  const std::string waiting =
      testing_support::BuildPacket({testing_support::MakeMessage(2, 0, std::string("T\0x\r\n", 5))});
  WriteWholeFile(net + "LOCAL.NET", waiting);

  const auto result = RunBinary("meshcalc", {"Y", "D"}, inst.root);
  ASSERT_EQ(result.status, 0) << result.output;

  bool well_formed = false;
  const auto messages = ParsePacket(ReadWholeFile(net + "LOCAL.NET"), &well_formed);
  EXPECT_TRUE(well_formed);
  ASSERT_EQ(messages.size(), 2u);
  const auto& report = messages[1];
  EXPECT_TRUE(PlausibleHeader(report.header));
  EXPECT_EQ(report.header.to_user, 1);
  EXPECT_EQ(report.header.from_user, 65535);
  EXPECT_EQ(report.header.main_type, 2);
  EXPECT_EQ(report.header.length, report.body.size());
  EXPECT_EQ(report.body.rfind("NET1 Analysis as of ", 0), 0u);
  const size_t title_end = report.body.find('\0');
  ASSERT_NE(title_end, std::string::npos);
  EXPECT_EQ(report.body.substr(title_end + 1, 8), "NET1 @1\r");
  EXPECT_NE(report.body.find("RE: net35 analysis from system @1:\r\n\r\n"), std::string::npos);
  EXPECT_NE(report.body.find("2 systems route through @2.\r\n"), std::string::npos);
  EXPECT_NE(report.body.find("Everything is fine.\r\n"), std::string::npos);
  EXPECT_EQ(report.body.substr(report.body.size() - 9), std::string("\r\n\x03" "1NET1\x1A"));

  // The other outputs of the same run.
  EXPECT_EQ(ReadWholeFile(net + "BBSDATA.NET").size(), 3u * 68u);
  EXPECT_EQ(ReadWholeFile(net + "BBSDATA.IND"), std::string("\x01\0\x02\0\x03\0", 6));
  EXPECT_EQ(ReadWholeFile(net + "BBSDATA.ROU"), std::string("\x01\0\x02\0\x02\0", 6));
  EXPECT_EQ(ReadWholeFile(net + "CONTACT.NET"), std::string("\x02\0", 2) + std::string(32, '\0'));
  EXPECT_NE(inst.LogText().find("#meshcalc.exe: AT  "), std::string::npos);
  EXPECT_NE(inst.LogText().find(":  2 systems\r\n"), std::string::npos);
}

TEST(OutputsEndToEndTest, WithoutSendFlagNothingIsSent) {
  Installation inst;
  const std::string net = inst.NetDir(0);
  WriteSmallNetwork(net);
  const auto result = RunBinary("meshcalc", {"d"}, inst.root);
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_FALSE(testing_support::PathExists(net + "LOCAL.NET"));
  EXPECT_EQ(ReadWholeFile(net + "BBSDATA.NET").size(), 3u * 68u);
}

// A network coordinator with thousands of unreachable systems: the full
// report would be far longer than any message body mailsort accepts. It is
// cut to whole lines so that the message stays acceptable.
TEST(OutputsEndToEndTest, LongReportIsLimitedToAnAcceptableMessage) {
  Installation inst;
  const std::string net = inst.NetDir(0);
  std::string list = "@1 *555-0001 #2400 & \"Home\"\r\n@2 *555-0002 #2400 \"Two\"\r\n";
  for (int s = 100; s < 3100; ++s) list += "@" + std::to_string(s) + " *555-9999 #2400 \"X\"\r\n";
  WriteWholeFile(net + "BBSLIST.NET", list);
  WriteWholeFile(net + "CONNECT.NET", "@1 2=1.00\r\n@2 1=1.00\r\n");
  WriteWholeFile(net + "CALLOUT.NET", "@2\r\n");

  const auto result = RunBinary("meshcalc", {"Y", "D"}, inst.root);
  ASSERT_EQ(result.status, 0) << result.output;
  bool well_formed = false;
  const auto messages = ParsePacket(ReadWholeFile(net + "LOCAL.NET"), &well_formed);
  EXPECT_TRUE(well_formed);
  ASSERT_EQ(messages.size(), 1u);
  const auto& report = messages[0];
  EXPECT_TRUE(PlausibleHeader(report.header));
  EXPECT_LE(report.header.length, kMaxSentBody);
  EXPECT_GT(report.header.length, 30000u);
  EXPECT_EQ(report.body.back(), '\x1A');
  // Every line that made it in is whole.
  EXPECT_EQ(report.body.substr(report.body.size() - 3), "\r\n\x1A");
  EXPECT_NE(report.body.find("System @100 not connected to the rest of the network.\r\n"),
            std::string::npos);
}

}  // namespace
