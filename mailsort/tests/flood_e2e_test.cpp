// The too-much-mail rule keeps what it refuses: every e-mail of a blocked
// sender goes whole, as received, into LOCAL.FLD before it is marked, and
// one that cannot be kept there waits in LOCAL.NET with its "!" line.
#include <gtest/gtest.h>

#include "common/file_names.h"
#include "common/platform_files.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

// Sixteen e-mails from #5 @10 within ten minutes (the last 599 s after the
// first). Their bodies hold the bytes a copy must not change (NUL, Ctrl-Z,
// CR LF, bytes above 0x7F); one carries a destination list.
std::vector<PacketMessage> Burst() {
  std::vector<PacketMessage> burst;
  for (uint32_t i = 0; i < 16; ++i) {
    const std::string body = std::string("Buy now ") + std::to_string(i) + std::string("\0", 1) +
                             "SPAMMER #5 @10\r\nline\xE9\x1A";
    PacketMessage m = MakeMessage(2, 0, body, static_cast<uint16_t>(i + 1), 10, 5);
    m.header.timestamp = 800000000 + (i == 15 ? 599 : i * 30);
    if (i == 3) {
      m.list = {7, 9};
      m.header.list_count = 2;
    }
    burst.push_back(m);
  }
  return burst;
}

int CountLines(const std::vector<std::string>& lines, const std::string& start) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

TEST(FloodE2eTest, RefusedMailIsKeptWholeInLocalFld) {
  Installation inst(1, 20);
  const std::vector<PacketMessage> burst = Burst();
  std::vector<PacketMessage> packet = burst;
  // Another sender's e-mail after the burst is delivered and not kept.
  packet.push_back(MakeMessage(2, 0, std::string("Hello\0ALICE #2 @11\r\nhi", 21), 2, 11, 2));
  WriteLocalNet(inst, BuildPacket(packet));

  const ProgramResult run = RunMailsort(inst);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> log = LogBody(inst);
  ASSERT_EQ(log.size(), 16u);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(log[i], "9 Too much mail from #5 @10; deleted (to #" + std::to_string(i + 1) + ")");
  }
  EXPECT_FALSE(PathExists(LocalNetPath(inst))) << "every message was marked";

  const std::string kept = ReadWholeFile(FloodPacketName(inst.NetDir(0)));
  EXPECT_EQ(kept, BuildPacket(burst)) << "LOCAL.FLD holds the burst byte for byte";

  // netpkt reads LOCAL.FLD as any packet: sixteen e-mails.
  const ProgramResult list =
      RunBinary("netpkt", {"list", FloodPacketName(inst.NetDir(0))}, inst.root);
  EXPECT_EQ(list.status, 0) << list.output;
  size_t listed = 0;
  for (size_t at = list.output.find("e-mail by number (2/0)"); at != std::string::npos;
       at = list.output.find("e-mail by number (2/0)", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 16u) << list.output;
}

// A second flood in a later run is added after the first.
TEST(FloodE2eTest, LaterFloodsAreAppended) {
  Installation inst(1, 20);
  const std::vector<PacketMessage> burst = Burst();
  WriteLocalNet(inst, BuildPacket(burst));
  EXPECT_EQ(RunMailsort(inst).status, 0);
  WriteLocalNet(inst, BuildPacket(burst));
  EXPECT_EQ(RunMailsort(inst).status, 0);
  EXPECT_EQ(ReadWholeFile(FloodPacketName(inst.NetDir(0))),
            BuildPacket(burst) + BuildPacket(burst));
  EXPECT_EQ(CountLines(LogBody(inst), "9 Too much mail from #5 @10"), 32);
}

// Mail is never dropped without its copy: when LOCAL.FLD cannot be written
// the e-mails stay unmarked in LOCAL.NET, each with its "!" line and no
// refusal line, and the run says so by its status. Once the file can be
// written, the next run keeps and refuses them.
TEST(FloodE2eTest, MailThatCannotBeKeptWaitsForTheNextRun) {
  Installation inst(1, 20);
  const std::vector<PacketMessage> burst = Burst();
  const std::string fld = FloodPacketName(inst.NetDir(0));
  ASSERT_TRUE(PlatformMakeDirectory(fld));
  WriteLocalNet(inst, BuildPacket(burst));

  const ProgramResult blocked = RunMailsort(inst);
  EXPECT_EQ(blocked.status, 1) << blocked.output;
  const std::vector<std::string> log = LogBody(inst);
  EXPECT_EQ(CountLines(log, "9 "), 0);
  EXPECT_EQ(CountLines(log, "! Left type 2/0 from #5 @10 for the next run: too much mail, and " +
                                fld + " cannot be written"),
            16);
  bool well_formed = false;
  const std::vector<PacketMessage> left = LocalMessages(inst, &well_formed);
  ASSERT_EQ(left.size(), 16u);
  for (const PacketMessage& m : left) EXPECT_EQ(m.header.main_type, 2) << "not marked";
  EXPECT_EQ(ReadWholeFile(LocalNetPath(inst)), BuildPacket(burst));

  PlatformRemoveTree(fld);
  const ProgramResult again = RunMailsort(inst);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(ReadWholeFile(fld), BuildPacket(burst));
  EXPECT_EQ(CountLines(LogBody(inst), "9 Too much mail from #5 @10"), 16);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
}

}  // namespace
}  // namespace mailsort_e2e
