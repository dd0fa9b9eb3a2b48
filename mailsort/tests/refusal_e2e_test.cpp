// End-to-end runs of mailsort: the dispatcher's own refusals, the
// too-much-mail rule and short messages, as they reach the log.
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "mailsort/tests/mailsort_e2e_support.h"

namespace mailsort_e2e {
namespace {

struct Outcome {
  std::vector<std::string> log;
  std::vector<uint16_t> main_types_after;  // as LOCAL.NET holds them; empty when deleted
};

Outcome RunOn(Installation& inst, const std::vector<PacketMessage>& messages) {
  WriteLocalNet(inst, BuildPacket(messages));
  RunMailsort(inst);
  Outcome outcome;
  outcome.log = LogBody(inst);
  bool well_formed = false;
  for (const PacketMessage& m : LocalMessages(inst, &well_formed)) {
    outcome.main_types_after.push_back(m.header.main_type);
  }
  return outcome;
}

TEST(RefusalE2eTest, DispatcherRefusalsAreLoggedAndMarked) {
  struct Case {
    PacketMessage message;
    std::string line;
  } cases[] = {
      {MakeMessage(1, 2, "net update", 1, 20, 3),
       "3 Bad method de0 for type 1/2 from #3 @20"},
      {MakeMessage(14, 0, "group mail", 1, 20, 3),
       "3 Bad method de0 for type 14/0 from #3 @20"},
      {MakeMessage(8, 6, "link", 1, 20, 3),
       "5 Unwanted LINKTOOL message type 6 from #3 @20"},
      {MakeMessage(21, 4, "", 12, 20, 3), "4 Unknown message type 21/4 to #12 from #3 @20"},
      {MakeMessage(64, 0, "", 12, 20, 3), "4 Unknown message type 64/0 to #12 from #3 @20"},
      {MakeMessage(10, 1, "", 12, 20, 3), "4 Unknown message type 10/1 to #12 from #3 @20"},
  };
  for (const Case& c : cases) {
    Installation inst;
    const Outcome outcome = RunOn(inst, {c.message});
    EXPECT_EQ(outcome.log, std::vector<std::string>{c.line});
    EXPECT_TRUE(outcome.main_types_after.empty()) << c.line << ": packet deleted";
  }
}

TEST(RefusalE2eTest, LinktoolMessagesAllowedButNotAcceptedAreDroppedSilently) {
  Installation inst;
  PutU16(inst.status.data() + 98, 1);
  inst.WriteStatus();
  const Outcome outcome = RunOn(inst, {MakeMessage(8, 6, "link", 1, 20, 3)});
  EXPECT_TRUE(outcome.log.empty());
  EXPECT_TRUE(outcome.main_types_after.empty());
  EXPECT_FALSE(testing_support::PathExists(inst.NetDir(0) + "LINKTOOL.DAT"));
}

// The e-mail records in EMAIL.DAT, by destination user (100-byte records,
// destination user at offset 89).
std::vector<uint16_t> MailRecipients(const Installation& inst) {
  const std::string index = testing_support::ReadWholeFile(inst.data_dir + "EMAIL.DAT");
  std::vector<uint16_t> users;
  for (size_t at = 0; at + 100 <= index.size(); at += 100) {
    users.push_back(GetU16(reinterpret_cast<const uint8_t*>(index.data()) + at + 89));
  }
  return users;
}

// A subscription request waits for its handler: it keeps LOCAL.NET so that the marks of
// the messages before it can be looked at.
PacketMessage KeptPost() { return KeptSubList("list"); }

TEST(RefusalE2eTest, SixteenMailsWithin600SecondsBlockTheSender) {
  struct Case {
    uint32_t last_after;  // seconds from the first e-mail to the 16th
    bool blocked;
  } cases[] = {{599, true}, {600, false}};
  for (const Case& c : cases) {
    Installation inst(1, 20);
    BlockSubLists(inst);
    std::vector<PacketMessage> messages;
    // One e-mail of the sender before the burst, after another type.
    messages.push_back(MakeMessage(2, 0, "early", 7, 10, 5));
    messages.push_back(MakeMessage(4, 0, "", 1, 10, 5));
    for (uint32_t i = 0; i < 16; ++i) {
      PacketMessage m = MakeMessage(2, 0, "burst", static_cast<uint16_t>(i + 1), 10, 5);
      m.header.timestamp = 800000000 + (i == 15 ? c.last_after : i);
      messages.push_back(m);
    }
    messages.push_back(MakeMessage(2, 0, "other sender", 2, 11, 5));
    messages.push_back(KeptPost());
    const Outcome outcome = RunOn(inst, messages);

    std::vector<std::string> expected;
    if (c.blocked) expected.push_back("9 Too much mail from #5 @10; deleted (to #7)");
    expected.push_back("4 Unknown message type 4/0 to #1 from #5 @10");
    for (int i = 0; c.blocked && i < 16; ++i) {
      expected.push_back("9 Too much mail from #5 @10; deleted (to #" + std::to_string(i + 1) +
                         ")");
    }
    for (const std::string& line : KeptLines()) expected.push_back(line);
    EXPECT_EQ(outcome.log, expected) << c.last_after;
    // Blocked or delivered, every e-mail is marked; only delivered ones reach
    // EMAIL.DAT.
    std::vector<uint16_t> after(19, 0xFFFF);
    after.push_back(9);
    EXPECT_EQ(outcome.main_types_after, after) << c.last_after;
    std::vector<uint16_t> recipients;
    if (!c.blocked) {
      recipients.push_back(7);
      for (uint16_t u = 1; u <= 16; ++u) recipients.push_back(u);
    }
    recipients.push_back(2);
    EXPECT_EQ(MailRecipients(inst), recipients) << c.last_after;
  }
}

TEST(RefusalE2eTest, ShortMessagesAreLoggedCutTo80Characters) {
  Installation inst;
  BlockSubLists(inst);
  const std::string long_text(120, 'a');
  const Outcome outcome = RunOn(
      inst, {MakeMessage(15, 0, "###route check", 4, 30, 8), MakeMessage(15, 0, long_text, 4, 30, 8),
             MakeMessage(15, 0, std::string("hi\0junk", 7), 6, 30, 8), KeptPost()});
  EXPECT_EQ(outcome.log, (std::vector<std::string>{
                             "MR: From #8 @30 to #4: '###route check'",
                             "M: From #8 @30 to #4: '" + std::string(80, 'a') + "'",
                             "M: From #8 @30 to #6: 'hi'",
                             KeptLines()[0],
                             KeptLines()[1],
                         }));
  EXPECT_EQ(outcome.main_types_after, (std::vector<uint16_t>{0xFFFF, 0xFFFF, 0xFFFF, 9}));
  // The route check is only logged; the other notice is stored for user 4
  // (user 6 does not exist on this board).
  const std::string smw = testing_support::ReadWholeFile(inst.data_dir + "SMW.DAT");
  ASSERT_EQ(smw.size(), 85u);
  EXPECT_EQ(smw.substr(0, 81), std::string(80, 'a') + '\0');
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + 83), 4);
}

TEST(RefusalE2eTest, ThreeHashesGiveAnOrdinaryNoticeOnOtherSystems) {
  Installation inst;
  inst.networks[0].net_system = 2;
  inst.WriteNetworks();
  const Outcome outcome = RunOn(inst, {MakeMessage(15, 0, "###x", 4, 30, 8)});
  EXPECT_EQ(outcome.log, std::vector<std::string>{"M: From #8 @30 to #4: '###x'"});
}

TEST(RefusalE2eTest, SubsInformationOfOtherMinorTypesIsIgnoredAndMarked) {
  Installation inst;
  const Outcome outcome = RunOn(inst, {MakeMessage(20, 2, "what")});
  EXPECT_TRUE(outcome.log.empty());
  EXPECT_TRUE(outcome.main_types_after.empty());
}

}  // namespace
}  // namespace mailsort_e2e
