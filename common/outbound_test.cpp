/*
 * Tests the outbound writers, each in a fresh temporary directory that becomes the run's network
 * directory, with instance 7 so the spool packet is P1-2.007. Each test sends, finishes or moves
 * packets, then reads the files back with ParsePacket. Together they check header normalization,
 * body capping and prefixing, the claiming of numbered names, the reports given when a spool
 * cannot be opened or a write is cut short by a file-size limit, and that separate processes
 * finishing packets at the same time never overwrite one another.
 */
#include "common/outbound.h"

#include <gtest/gtest.h>

#include <set>

#include "common/file_routines.h"
#include "common/platform_process.h"
#include "common/run_values.h"
#include "common/testing/file_size_limit.h"
#include "common/testing/installation.h"

using testing_support::ParsePacket;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace {

class OutboundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = PlatformMakeTempDirectory();
    // CurrentRun is process-wide state read by the writers, so each test points it at its own
    // directory.
    CurrentRun().network_directory = dir_;
    CurrentRun().instance = 7;
  }
  void TearDown() override { PlatformRemoveTree(dir_); }
  // Reads the instance-7 spool and fails the test unless it parses as a well-formed chain; the
  // messages are returned in file order.
  std::vector<testing_support::PacketMessage> Spool() {
    bool well_formed = false;
    auto messages = ParsePacket(ReadWholeFile(dir_ + "P1-2.007"), &well_formed);
    EXPECT_TRUE(well_formed);
    return messages;
  }
  std::string dir_;
};

TEST_F(OutboundTest, ListForcesToSystemZero) {
  NetMessageHeader h;
  // A nonzero to_system lets the test see it cleared both in the caller's header and in the
  // written packet.
  h.to_system = 17;
  h.main_type = 3;
  h.list_count = 3;
  const uint16_t list[] = {5, 6, 700};
  const std::string body = "post";
  h.length = 4;
  SendMessage(&h, list, reinterpret_cast<const uint8_t*>(body.data()), nullptr);
  EXPECT_EQ(h.to_system, 0);
  const auto messages = Spool();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.to_system, 0);
  EXPECT_EQ(messages[0].list, (std::vector<uint16_t>{5, 6, 700}));
  EXPECT_EQ(messages[0].body, "post");
}

TEST_F(OutboundTest, LongBodyIsCutTo32755) {
  const std::string body(40000, 'b');
  NetMessageHeader h;
  h.to_system = 3;
  h.list_count = 2;  // no list given: cleared
  h.length = 40000;
  SendMessage(&h, nullptr, reinterpret_cast<const uint8_t*>(body.data()), nullptr);
  EXPECT_EQ(h.length, 32755u);
  EXPECT_EQ(h.list_count, 0);
  EXPECT_EQ(h.to_system, 3);
  const auto messages = Spool();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].body, std::string(32755, 'b'));
  // One message of 24 header bytes plus the capped body, so none of the 40000 bytes past the cap
  // reached the file.
  EXPECT_EQ(ReadWholeFile(dir_ + "P1-2.007").size(), 24u + 32755u);
}

TEST_F(OutboundTest, PrefixComesFirstWithItsNul) {
  NetMessageHeader h;
  h.length = 10;
  SendMessage(&h, nullptr, reinterpret_cast<const uint8_t*>("0123456789"), "ABC");
  EXPECT_EQ(h.length, 14u);
  NetMessageHeader empty_prefix;
  empty_prefix.length = 2;
  // An empty prefix adds no NUL, so this body stays "xy" with length 2.
  SendMessage(&empty_prefix, nullptr, reinterpret_cast<const uint8_t*>("xy"), "");
  NetMessageHeader no_body;
  no_body.length = 99;
  // A null body zeroes the claimed length of 99, so the message is a bare header.
  SendMessage(&no_body, nullptr, nullptr, nullptr);
  const auto messages = Spool();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].body, std::string("ABC\0" "0123456789", 14));
  EXPECT_EQ(messages[1].body, "xy");
  EXPECT_EQ(messages[2].header.length, 0u);
}

TEST_F(OutboundTest, FinishSpoolTakesTheFirstFreeName) {
  WriteWholeFile(dir_ + "P1-2-0.NET", "zero");
  // The test expects this file to be read back as P1-2-1.NET, so it assumes names match without
  // regard to case; number 1 is then taken and the spool lands on 2.
  WriteWholeFile(dir_ + "p1-2-1.net", "one");
  WriteWholeFile(dir_ + "P1-2.007", "spool");
  FinishSpool(dir_ + "P1-2.007", dir_);
  EXPECT_EQ(ReadWholeFile(dir_ + "P1-2-2.NET"), "spool");
  EXPECT_EQ(ReadWholeFile(dir_ + "P1-2-0.NET"), "zero");
  EXPECT_EQ(ReadWholeFile(dir_ + "P1-2-1.NET"), "one");
  EXPECT_FALSE(PlatformFileExists(dir_ + "P1-2.007"));
}

TEST_F(OutboundTest, FinishSpoolLeavesOutboundNamesAlone) {
  WriteWholeFile(dir_ + "done.net", "x");
  FinishSpool(dir_ + "done.net", dir_);
  EXPECT_TRUE(PlatformFileExists(dir_ + "done.net"));
  // No numbered name appears, which shows that the ".net" suffix check ignores case.
  EXPECT_FALSE(PlatformFileExists(dir_ + "P1-2-0.NET"));
}

TEST_F(OutboundTest, MoveToOutboundUsesTheP13Series) {
  // With number 0 taken the P1-3 series moves on to 1; the P1-2 series is not involved.
  WriteWholeFile(dir_ + "P1-3-0.NET", "taken");
  WriteWholeFile(dir_ + "S12.NET", "s");
  MoveToOutbound(dir_, "S12.NET");
  EXPECT_EQ(ReadWholeFile(dir_ + "P1-3-1.NET"), "s");
  EXPECT_FALSE(PlatformFileExists(dir_ + "S12.NET"));
}

TEST_F(OutboundTest, AppendMessageWritesTheHeaderAsGiven) {
  WriteWholeFile(dir_ + "LOCAL.NET", "");
  NetMessageHeader h;
  h.to_system = 9;
  h.main_type = 2;
  h.length = 3;
  AppendMessage("LOCAL", h, nullptr, reinterpret_cast<const uint8_t*>("abc"));
  // The test expects "local" to name the same LOCAL.NET file, so the second message is appended
  // after the first.
  AppendMessage("local", h, nullptr, reinterpret_cast<const uint8_t*>("def"));
  bool well_formed = false;
  const auto messages = ParsePacket(ReadWholeFile(dir_ + "LOCAL.NET"), &well_formed);
  EXPECT_TRUE(well_formed);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].header.to_system, 9);
  EXPECT_EQ(messages[1].body, "def");
}

// Each writer tells whether its message went out: a spool that cannot be
// opened, or a write the disk cuts short, is reported and leaves nothing.
TEST_F(OutboundTest, WritersReportMessagesTheyCouldNotWrite) {
  NetMessageHeader h;
  h.to_system = 3;
  h.list_count = 2;
  h.length = 4;
  // A directory standing where the spool belongs makes the packet impossible to open.
  PlatformMakeDirectory(dir_ + "P1-2.007");
  EXPECT_FALSE(SendMessage(&h, nullptr, reinterpret_cast<const uint8_t*>("body"), "PRE"));
  EXPECT_EQ(h.list_count, 2) << "header untouched when nothing was opened";
  EXPECT_EQ(h.length, 4u);
  PlatformRemoveTree(dir_ + "P1-2.007");
  // The same header, still holding list_count 2, now goes through and is normalized.
  EXPECT_TRUE(SendMessage(&h, nullptr, reinterpret_cast<const uint8_t*>("body"), "PRE"));
  EXPECT_EQ(Spool().size(), 1u);

  const std::string body(200, 'r');
  NetMessageHeader report;
  report.length = static_cast<uint32_t>(body.size());
  WriteWholeFile(dir_ + "LOCAL.NET", "");
  bool appended = true;
  {
    // The 100-byte limit is below the 224-byte message, so the write is cut short, and the test
    // expects the partial bytes to be gone afterwards.
    testing_support::FileSizeLimit limit(100);
    appended = AppendMessage("LOCAL", report, nullptr, reinterpret_cast<const uint8_t*>(body.data()));
  }
  EXPECT_FALSE(appended);
  EXPECT_EQ(ReadWholeFile(dir_ + "LOCAL.NET"), "");
  // Once the limit's scope has closed, the same append succeeds: 24 header bytes plus 200 body
  // bytes.
  EXPECT_TRUE(AppendMessage("LOCAL", report, nullptr, reinterpret_cast<const uint8_t*>(body.data())));
  EXPECT_EQ(ReadWholeFile(dir_ + "LOCAL.NET").size(), 24u + 200u);
}

TEST_F(OutboundTest, ConcurrentFinishersNeverOverwrite) {
  constexpr int kEach = 40;
  std::vector<int> children;
  for (int instance : {1, 2, 3}) {
    // The test waits for all three children to exit with status 0 and then expects 3 × 40 = 120
    // numbered packets, each holding one message with a distinct body, so no packet was renamed
    // over another.
    children.push_back(StartChild(testing_support::BinaryPath("file_tool"),
                                  {"file_tool", "finish", dir_, std::to_string(instance),
                                   std::to_string(kEach)},
                                  {}));
  }
  for (int pid : children) EXPECT_EQ(WaitChild(pid), 0);
  const auto names = PlatformFindFiles(dir_, "P1-2-*.NET");
  EXPECT_EQ(names.size(), 3u * kEach);
  std::set<std::string> bodies;
  for (const std::string& name : names) {
    const auto messages = ParsePacket(ReadWholeFile(dir_ + name));
    ASSERT_EQ(messages.size(), 1u) << name;
    bodies.insert(messages[0].body);
  }
  EXPECT_EQ(bodies.size(), 3u * kEach) << "every packet survived under its own name";
}

}  // namespace
