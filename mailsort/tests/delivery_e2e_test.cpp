// End-to-end runs of mailsort delivering into a board: e-mail by number and
// by name, returns, the kill list, forwarding into another network, short
// messages, the name index, and two instances at once.
#include <gtest/gtest.h>

#include <map>

#include "common/byte_order.h"
#include "common/platform_files.h"
#include "common/platform_process.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"
#include "mailsort/tests/mailsort_e2e_support.h"

using namespace std::string_literals;

namespace mailsort_e2e {
namespace {

constexpr size_t kWaitingMail = 423;  // waiting_mail in the default user record
constexpr size_t kUserStatus = 385;   // user_status (bit 0: deleted)

// Type 2/0 mail from user 3 on system 40 carries a fixed timestamp, so index records can be
// compared field by field.
PacketMessage Mail(uint16_t to_user, const std::string& title, const std::string& text,
                   const std::string& sender = "JOE #3 @40") {
  PacketMessage m = MakeMessage(2, 0, MailBody(title, sender, text), to_user, 40, 3);
  m.header.timestamp = 812345678;
  return m;
}

// Type 7 mail carries its recipient at the head of the body, ended by a NUL, with to_user 0. Its
// timestamp is one above Mail's, so each record shows which kind it came from.
PacketMessage MailByName(const std::string& name, const std::string& title,
                         const std::string& text, const std::string& sender = "JOE #3 @40") {
  PacketMessage m = MakeMessage(7, 0, name + '\0' + MailBody(title, sender, text), 0, 40, 3);
  m.header.timestamp = 812345679;
  return m;
}

// What the stored text of a MailBody reads as: everything after the title,
// closed by a Ctrl-Z.
std::string Stored(const std::string& text, const std::string& sender = "JOE #3 @40") {
  return sender + "\r\nSat Jul 01 08:56:43 1995\r\n" + text + "\x1A";
}

class DeliveryE2eTest : public DeliveryTest {
 protected:
  // Always writes the packet as network 0's LOCAL.NET before running.
  ProgramResult Run(const std::vector<PacketMessage>& messages,
                    const std::vector<std::string>& args = {}) {
    WriteLocalNet(*board, BuildPacket(messages));
    return RunMailsort(*board, {}, args);
  }
  // The spool packet of network index as the run leaves it, renamed.
  std::vector<PacketMessage> FinishedSpool(int index = 0) const {
    return ParsePacket(ReadWholeFile(board->NetDir(index) + "P1-2-0.NET"));
  }
};

TEST_F(DeliveryE2eTest, MailByNumberAndByNameLandsInIndexTextUserAndCounters) {
  const uint16_t mail_before = StatusFieldOnDisk(kStatusMailCount);
  const uint16_t feedback_before = StatusFieldOnDisk(kStatusFeedbackCount);
  const std::string long_text = std::string(1800, 'x') + "\r\nend";
  // There are five mails: two for user 2, one for the sysop, and two by name that must resolve to
  // users 3 and 4. The first text is over 1800 bytes with a line break and must be stored whole.
  const ProgramResult result =
      Run({Mail(2, "Greetings", long_text), Mail(1, "To the sysop", "hi"),
           MailByName("user c", "By name", "named"), MailByName("#4", "By number sign", "n4"),
           Mail(2, "Again", "second")});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(LogBody(*board).empty());
  EXPECT_FALSE(PathExists(LocalNetPath(*board)));

  struct Expected {
    uint16_t user;
    std::string title, text;
  } expected[] = {{2, "Greetings", long_text}, {1, "To the sysop", "hi"},
                  {3, "By name", "named"},     {4, "By number sign", "n4"},
                  {2, "Again", "second"}};
  const std::vector<HeaderRecord> index = EmailIndex();
  ASSERT_EQ(index.size(), std::size(expected));
  for (size_t i = 0; i < index.size(); ++i) {
    EXPECT_EQ(index[i].destination_user, expected[i].user) << i;
    EXPECT_EQ(index[i].destination_system, 0) << i;
    EXPECT_EQ(index[i].title, expected[i].title) << i;
    EXPECT_EQ(index[i].from_system, 40) << i;
    EXPECT_EQ(index[i].from_user, 3) << i;
    // Records 2 and 3 came by name, so they carry MailByName's timestamp.
    EXPECT_EQ(index[i].timestamp, i == 2 || i == 3 ? 812345679u : 812345678u) << i;
    EXPECT_EQ(StoredText(index[i].locator), Stored(expected[i].text)) << i;
  }
  EXPECT_EQ(UserRecord(2)[kWaitingMail], 2);
  EXPECT_EQ(UserRecord(1)[kWaitingMail], 1);
  EXPECT_EQ(UserRecord(3)[kWaitingMail], 1);
  EXPECT_EQ(UserRecord(5)[kWaitingMail], 0);
  // Mail to user 1 counts as feedback and the rest as mail, so the five messages add 4 + 1.
  EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), mail_before + 4);
  EXPECT_EQ(StatusFieldOnDisk(kStatusFeedbackCount), feedback_before + 1);
}

TEST_F(DeliveryE2eTest, UnknownUsersGetTheMailReturnedAndDeletedUserOneStillGetsMail) {
  // Users 1 and 5 are marked deleted. User 5's mail is returned like the mail to the unknown #77
  // and JANE DOE, while user 1 still receives mail.
  SetUserByte(1, kUserStatus, 1);
  SetUserByte(5, kUserStatus, 1);
  Run({Mail(77, "Lost", "text"), MailByName("Jane Doe", "Hi", "by name"),
       Mail(5, "Deleted", "text"), Mail(1, "Sysop", "still here")});
  // Each return is logged with code 1 and the recipient as written, with a by-name recipient
  // upper-cased.
  EXPECT_EQ(LogBody(*board), (std::vector<std::string>{
                                 "1 Unknown user #77 from #3 @40",
                                 "1 Unknown user 'JANE DOE' from #3 @40",
                                 "1 Unknown user #5 from #3 @40",
                             }));
  const std::vector<HeaderRecord> index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].destination_user, 1);
  EXPECT_EQ(StoredText(index[0].locator), Stored("still here"));

  const std::vector<PacketMessage> spool = FinishedSpool();
  ASSERT_EQ(spool.size(), 3u);
  struct Expected {
    std::string recipient, title, text;
  } expected[] = {{"#77", "Lost", "text"}, {"JANE DOE", "Hi", "by name"},
                  {"#5", "Deleted", "text"}};
  for (size_t i = 0; i < spool.size(); ++i) {
    const PacketMessage& m = spool[i];
    // Each return goes back to the sender, #3 @40, from the sysop of system 1, in the order the
    // mails arrived.
    EXPECT_EQ(m.header.main_type, 2) << i;
    EXPECT_EQ(m.header.to_system, 40) << i;
    EXPECT_EQ(m.header.to_user, 3) << i;
    EXPECT_EQ(m.header.from_system, 1) << i;
    EXPECT_EQ(m.header.from_user, 1) << i;
    const std::string& r = expected[i].recipient;
    // The head is the return's title, a NUL, then the sysop's sender line. The s suffix keeps the
    // embedded NUL inside the string.
    const std::string head = "Your mail to " + r + " @1\0THE SYSOP #1 @1\r\n"s;
    ASSERT_EQ(m.body.substr(0, head.size()), head) << i;
    // The time line is the time of the run: "Www Mmm dd hh:mm:ss yyyy".
    ASSERT_GE(m.body.size(), head.size() + 26) << i;
    // The 24-character time of the run varies, so only the line break that must follow it is
    // compared.
    EXPECT_EQ(m.body.substr(head.size() + 24, 2), "\r\n") << i;
    EXPECT_EQ(m.body.substr(head.size() + 26),
              "\r\nThere is no " + r + " @1 on this system.\r\n"
              "\r\nYour undelivered mail is:\r\n\r\n"
              "Title: " + expected[i].title + "\r\nFrom: JOE #3 @40\r\n"
              "Date: Sat Jul 01 08:56:43 1995\r\n\r\n" + expected[i].text + "\r\n\r\n")
        << i;
  }
}

TEST_F(DeliveryE2eTest, KillListRefusesMailWithCode10AndNoReturn) {
  // With the KILL.NET line "3 40", mail from #3 @40 is killed. The same sender name coming from
  // system 41 is still delivered, as the index check below shows.
  WriteWholeFile(board->NetDir(0) + "KILL.NET", "3 40\r\n");
  PacketMessage other_system = Mail(2, "Welcome", "text", "ANN #3 @41");
  other_system.header.from_system = 41;
  // A name found in the index is delivered as main type 2; a leading number
  // keeps main type 7 in the line.
  Run({Mail(2, "Spam", "text"), MailByName("user b", "Spam", "text"),
       MailByName("2 Someone", "Spam", "text"), other_system});
  EXPECT_EQ(LogBody(*board), (std::vector<std::string>{"10 Killed type 2/0 from #3 @40",
                                                      "10 Killed type 2/0 from #3 @40",
                                                      "10 Killed type 7/0 from #3 @40"}));
  // Killed mail is dropped without a return, so nothing is spooled.
  EXPECT_TRUE(FinishedSpool().empty()) << "no return for killed mail";
  const std::vector<HeaderRecord> index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].from_system, 41);
}

TEST_F(DeliveryE2eTest, GatewayAddressIsForwardedIntoTheOtherNetworksSpool) {
  MakeBoard(2, 5);
  board->networks[1].net_name = "OTHERNET";
  board->networks[1].net_system = 77;
  board->WriteNetworks();
  Run({MailByName("#5@1234.othernet", "Across", "x", "JOHN SMITH #3")});
  EXPECT_TRUE(LogBody(*board).empty());
  EXPECT_TRUE(EmailIndex().empty());
  EXPECT_TRUE(FinishedSpool(0).empty());
  const std::vector<PacketMessage> spool = FinishedSpool(1);
  ASSERT_EQ(spool.size(), 1u);
  EXPECT_EQ(spool[0].header.main_type, 2);
  EXPECT_EQ(spool[0].header.to_system, 1234);
  EXPECT_EQ(spool[0].header.to_user, 5);
  // The from system is this board's number in the other network, 77.
  EXPECT_EQ(spool[0].header.from_system, 77);
  // The sender line is rewritten with the source system and network, and unlike the stored texts
  // the body has no Ctrl-Z ending.
  EXPECT_EQ(spool[0].body, "Across\0``JOHN SMITH`` #3@40.NET1\r\nSat Jul 01 08:56:43 1995\r\nx"s);
}

TEST_F(DeliveryE2eTest, ShortMessageIsLoggedAndStoredCutTo80WithTheNoticeFlag) {
  MakeBoard(1, 5, 832);
  const std::string text(120, 'm');
  // This is a 120-character short message to user 2, of which only the first 80 characters are
  // logged and stored.
  Run({MakeMessage(15, 0, text, 2, 30, 8)});
  EXPECT_EQ(LogBody(*board),
            std::vector<std::string>{"M: From #8 @30 to #2: '" + std::string(80, 'm') + "'"});
  const std::string smw = ReadData("SMW.DAT");
  ASSERT_EQ(smw.size(), kNoticeRecordSize);
  // The stored notice is the cut text and a NUL, then a u16 0 at offset 81 and the recipient, 2,
  // at offset 83.
  EXPECT_EQ(smw.substr(0, 81), std::string(80, 'm') + '\0');
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + 81), 0);
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + 83), 2);
  // Only the recipient's u16 at offset 800 gets the waiting flag; user 3 keeps 0.
  EXPECT_EQ(GetU16(UserRecord(2).data() + 800), kNoticeWaitingFlag);
  EXPECT_EQ(GetU16(UserRecord(3).data() + 800), 0);
}

TEST_F(DeliveryE2eTest, MissingNameIndexStopsAtTheFirstMailByName) {
  PlatformDelete(Data("NAMES.LST"));
  // Type 4 is unknown, so it is logged and marked. "Before" is delivered. The by-name mail finds
  // no NAMES.LST and stops the run with status 2 before "After" is reached.
  const ProgramResult result =
      Run({MakeMessage(4, 0, "", 1, 2, 9), Mail(2, "Before", "delivered"),
           MailByName("user b", "By name", "x"), Mail(3, "After", "not reached")});
  EXPECT_EQ(result.status, 2);
  const std::string stop = "\n" + Data("NAMES.LST") + " NOT FOUND.\n" + "mailsort: " +
                           Data("NAMES.LST") + " not found; the rest of " +
                           board->NetDir(0) + "LOCAL.NET waits for the next run\n";
  ASSERT_GE(result.output.size(), stop.size());
  EXPECT_EQ(result.output.substr(result.output.size() - stop.size()), stop);
  EXPECT_EQ(LogBody(*board),
            std::vector<std::string>{"4 Unknown message type 4/0 to #1 from #9 @2"});
  ASSERT_EQ(EmailIndex().size(), 1u);
  EXPECT_EQ(EmailIndex()[0].title, "Before");
  bool well_formed = false;
  std::vector<uint16_t> types;
  for (const PacketMessage& m : LocalMessages(*board, &well_formed)) {
    types.push_back(m.header.main_type);
  }
  // 0xFFFF marks the two finished messages. The by-name mail and the one after it keep types 7 and
  // 2, so the next run takes them.
  EXPECT_EQ(types, (std::vector<uint16_t>{0xFFFF, 0xFFFF, 7, 2})) << "kept for the next run";
}

TEST_F(DeliveryE2eTest, TwoInstancesDeliveringAtOnceLoseNoRecordAndNoCount) {
  constexpr int kUsers = 20;
  constexpr int kPerProcess = 400;
  // Each of the two instances delivers 400 mails spread over the same 20 users and counters, and
  // expect collects what both packets must leave.
  PrepareConcurrentBoard(2, kUsers);
  ConcurrentExpectation expect;
  std::vector<int> pids;
  for (int instance = 1; instance <= 2; ++instance) {
    // Each instance works on the LOCAL.NET of its own network.
    WriteLocalNet(*board, BuildPacket(ConcurrentMail(instance, kPerProcess, kUsers, &expect)),
                  instance - 1);
    ChildOptions options;
    options.working_directory = board->root;
    options.set_environment = {"VARN_INSTANCE=" + std::to_string(instance)};
    options.unset_environment = {"VARN_NET", "VARN_NODE"};
    options.output_path = board->root + "output" + std::to_string(instance);
    // VARN_INSTANCE and the "." network argument give each child its own instance number and
    // network. Both children are started before either is waited for, so they run at once.
    pids.push_back(StartChild(testing_support::BinaryPath("mailsort"),
                              {"mailsort", "!" + board->config_path,
                               "." + std::to_string(instance - 1)},
                              options));
  }
  for (int pid : pids) {
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitChild(pid), 0);
  }
  EXPECT_TRUE(LogBody(*board).empty()) << board->LogText();
  // Compares the board with what both packets should have left.
  CheckConcurrentDelivery(expect);
}

}  // namespace
}  // namespace mailsort_e2e
