// A message left unmarked by three runs in a row is set aside into
// LOCAL.HLD, so that LOCAL.NET can be done with; a sysop puts it back by
// appending it to LOCAL.NET.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/platform_files.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

PacketMessage Mail(uint16_t to_user, const std::string& title) {
  return MakeMessage(2, 0, MailBody(title, "JOE #3 @40", "text"), to_user, 40, 3);
}

bool LogHas(const Installation& inst, const std::string& line) {
  const std::vector<std::string> log = LogBody(inst);
  return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(HeldMessagesE2eTest, MessageLeftByThreeRunsIsHeldAndCanBePutBack) {
  Installation inst;
  const std::string net = inst.NetDir(0);
  // Two kept sub lists alike in every header byte: told apart by their order.
  const PacketMessage kept = KeptSubList("kept");
  WriteLocalNet(inst, BuildPacket({Mail(2, "First"), kept, Mail(3, "Second"), kept}));
  BlockSubLists(inst);
  const std::string held_line = "! Held type 9/0 from #9 @7 in LOCAL.HLD after 3 runs";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(RunMailsort(inst).status, 1) << "messages wait for the next run";
    EXPECT_TRUE(PathExists(LocalNetPath(inst)));
    EXPECT_TRUE(PlatformFileExists(net + "LOCAL.CNT")) << "the count of runs";
    EXPECT_FALSE(PlatformFileExists(net + "LOCAL.HLD"));
    EXPECT_FALSE(LogHas(inst, held_line));
  }
  const ProgramResult holding = RunMailsort(inst);
  EXPECT_EQ(holding.status, 1) << "messages were held";
  EXPECT_NE(holding.output.find("mailsort: 2 message(s) held in " + net + "LOCAL.HLD\n"),
            std::string::npos)
      << holding.output;
  EXPECT_EQ(ReadWholeFile(net + "LOCAL.HLD"), BuildPacket({kept, kept}));
  EXPECT_FALSE(PathExists(LocalNetPath(inst))) << "nothing else was left in it";
  EXPECT_FALSE(PlatformFileExists(net + "LOCAL.CNT"));
  const std::vector<std::string> log = LogBody(inst);
  EXPECT_EQ(std::count(log.begin(), log.end(), held_line), 2);
  EXPECT_EQ(log.back(), held_line);

  // Put back once the sub lists can be stored: taken as any message is.
  PlatformRemoveTree(net + "SUBS.LST");
  WriteLocalNet(inst, ReadWholeFile(net + "LOCAL.HLD"));
  PlatformDelete(net + "LOCAL.HLD");
  EXPECT_EQ(RunMailsort(inst).status, 0);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  EXPECT_EQ(ReadWholeFile(net + "SUBS.LST"), "kept");
  EXPECT_FALSE(PlatformFileExists(net + "LOCAL.CNT"));
  EXPECT_FALSE(PlatformFileExists(net + "LOCAL.HLD"));
}

// Only runs in a row count: a message done in between starts again, and a
// run that leaves nothing unmarked leaves no count behind (nor makes one).
TEST(HeldMessagesE2eTest, OnlySuccessiveRunsCountAndANormalRunLeavesNoFile) {
  Installation inst;
  const std::string net = inst.NetDir(0);
  WriteLocalNet(inst, BuildPacket({Mail(2, "Plain")}));
  RunMailsort(inst);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  EXPECT_FALSE(PlatformFileExists(net + "LOCAL.CNT"));

  const PacketMessage kept = KeptSubList("kept");
  BlockSubLists(inst);
  WriteLocalNet(inst, BuildPacket({kept}));
  RunMailsort(inst);
  RunMailsort(inst);
  EXPECT_TRUE(PlatformFileExists(net + "LOCAL.CNT"));
  // The packet is replaced by a new one before the third run: the message
  // now stands second, after one that is done; it is the same message and
  // its third run holds it.
  WriteLocalNet(inst, BuildPacket({Mail(3, "New"), kept}));
  RunMailsort(inst);
  EXPECT_EQ(ReadWholeFile(net + "LOCAL.HLD"), BuildPacket({kept}));
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  PlatformDelete(net + "LOCAL.HLD");

  // Two runs leave it, then one delivers it: the count is gone, and two more
  // runs that leave it again do not hold it.
  WriteLocalNet(inst, BuildPacket({kept}));
  RunMailsort(inst);
  RunMailsort(inst);
  PlatformRemoveTree(net + "SUBS.LST");
  RunMailsort(inst);
  EXPECT_FALSE(PathExists(LocalNetPath(inst)));
  EXPECT_FALSE(PlatformFileExists(net + "LOCAL.CNT"));
  PlatformDelete(net + "SUBS.LST");  // the list just stored
  BlockSubLists(inst);
  WriteLocalNet(inst, BuildPacket({kept}));
  RunMailsort(inst);
  RunMailsort(inst);
  EXPECT_TRUE(PathExists(LocalNetPath(inst)));
  EXPECT_FALSE(PlatformFileExists(net + "LOCAL.HLD"));
}

}  // namespace
}  // namespace mailsort_e2e
