/*
 * Tests for e-mail delivery by number and by name, for notices, and for the slot helper behind the
 * e-mail index. Each test runs on a board built by the DeliveryTest fixture, calls the delivery
 * function, and then reads the results back from disk: the index records through EmailIndex, the
 * stored text through StoredText, plus user record bytes, status counters, the spool and the board
 * log. The helpers below build headers and files the same way in every test, so expected values
 * depend on their fixed sender, system and timestamp.
 */
#include "mailsort/delivery/email_delivery.h"

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "common/testing/file_size_limit.h"
#include "mailsort/core/not_now.h"
#include "mailsort/records/block_file.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/index_file.h"
#include "mailsort/records/notice_file.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"

using namespace std::string_literals;
using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

namespace {

// Builds a header from user 3 on system 40 to system 1. Main type 2 addresses by number; callers
// pass 7 for mail by name.
NetMessageHeader Mail(uint16_t to_user, uint16_t main_type = 2) {
  NetMessageHeader h;
  h.to_system = 1;
  h.to_user = to_user;
  h.from_system = 40;
  h.from_user = 3;
  h.main_type = main_type;
  h.timestamp = 812345678;
  return h;
}

class EmailDeliveryTest : public DeliveryTest {
 protected:
  // The body is taken by value and handed over by pointer, so the Ctrl-Z that DeliverMail may
  // append changes only this copy. The length is set from the body so the header matches what is
  // passed.
  DispatchResult Deliver(uint16_t user, std::string body, uint16_t method = 0) {
    NetMessageHeader h = Mail(user);
    h.method = method;
    h.length = static_cast<uint32_t>(body.size());
    return DeliverMail(user, h, &body);
  }
  // A main type 7 body opens with the recipient name and a NUL. to_user stays 0 because the name
  // carries the recipient, and the result is ignored; tests check the files instead.
  void DeliverByName(const std::string& name, std::string text) {
    std::string body = name + '\0' + text;
    NetMessageHeader h = Mail(0, 7);
    h.length = static_cast<uint32_t>(body.size());
    DeliverMailByName(h, &body);
  }
  // EMAIL.DAT with records whose destination user is given (0: free).
  void WriteIndex(const std::vector<uint16_t>& users) {
    // Every record gets the title "old" so that the newly delivered record, titled "New", can be
    // told apart. The file is rewritten whole, so no records from an earlier case remain.
    std::string bytes;
    for (uint16_t u : users) {
      HeaderRecord r;
      r.title = "old";
      r.destination_user = u;
      const HeaderBytes b = EncodeHeaderRecord(r);
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    WriteWholeFile(Data("EMAIL.DAT"), bytes);
  }
};

// Two deliveries fill slots 0 and 1. Mail to user 2 counts in mail_count and mail to user 1 in
// feedback_count, and each recipient's byte 423 goes to 1. The long text checks that all of it
// comes back through the locator.
TEST_F(EmailDeliveryTest, MailByNumberLandsInIndexBlockFileUserAndCounters) {
  const std::string text = std::string(1800, 'x') + "end";
  Deliver(2, MailBody("Greetings", "JOE #3 @40", text));
  Deliver(1, MailBody("To the sysop", "JOE #3 @40", "hi"));
  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 2u);
  const HeaderRecord& r = index[0];
  EXPECT_EQ(r.title, "Greetings");
  EXPECT_EQ(r.flags, 0);
  EXPECT_EQ(r.from_system, 40);
  EXPECT_EQ(r.from_user, 3);
  EXPECT_EQ(r.destination_system, 0);
  EXPECT_EQ(r.destination_user, 2);
  EXPECT_EQ(r.timestamp, 812345678u);
  EXPECT_EQ(r.locator.storage_type, 2);
  // The stored text is the sender line, a date line, the body text and the appended Ctrl-Z.
  EXPECT_EQ(StoredText(r.locator), "JOE #3 @40\r\nSat Jul 01 08:56:43 1995\r\n" + text + "\x1A");
  EXPECT_EQ(index[1].destination_user, 1);
  EXPECT_EQ(UserRecord(2)[423], 1);
  EXPECT_EQ(UserRecord(1)[423], 1);
  EXPECT_EQ(StatusU16(kStatusMailCount), 1);
  EXPECT_EQ(StatusU16(kStatusFeedbackCount), 1);
  EXPECT_EQ(board->LogText(), "");
}

// The title ends at a NUL, a CR LF or a lone CR, and a body already ending in Ctrl-Z gets no
// second one. The title is capped at 80 characters; with 85, some of the overflow stays in the
// stored text, NUL included. A body with no separator gets its Ctrl-Z first, so the Ctrl-Z ends up
// in the title and the stored text is empty.
TEST_F(EmailDeliveryTest, TitleSplitAndCtrlZ) {
  struct Case {
    std::string body;
    std::string title;
    std::string stored;
  } cases[] = {
      {"T\0text"s, "T", "text\x1A"},
      {"T\r\ntext"s, "T", "text\x1A"},
      {"T\rtext"s, "T", "text\x1A"},
      {"T\0text\x1A"s, "T", "text\x1A"},
      {std::string(85, 'a') + "\0text"s, std::string(80, 'a'), "aaaa\0text\x1A"s},
      {std::string(80, 'a') + "\0text"s, std::string(80, 'a'), "text\x1A"},
      {"only a title"s, "only a title\x1A", ""},  // the Ctrl-Z comes first
  };
  for (const Case& c : cases) {
    // Deleting the index before each case puts every delivery in slot 0.
    PlatformDelete(Data("EMAIL.DAT"));
    Deliver(2, c.body);
    const auto index = EmailIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].title, c.title);
    EXPECT_EQ(StoredText(index[0].locator), c.stored) << c.title;
  }
}

// With network index 1 and method 3, the 81-byte title area keeps only 77 characters and a NUL.
// Byte 78 holds the network index, bytes 79 to 80 the method, and byte 82 is checked against a
// fixed value.
TEST_F(EmailDeliveryTest, MethodAndNetworkIndexGoIntoTheTitleTail) {
  MakeBoard(2, 5);
  CurrentRun().network_index = 1;
  Deliver(2, std::string(90, 'T') + "\0x"s, 3);
  const std::string bytes = ReadData("EMAIL.DAT");
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(0, 78), std::string(77, 'T') + '\0');
  EXPECT_EQ(bytes[78], 1);
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(bytes.data()) + 79), 3);
  EXPECT_EQ(bytes[82], 0x06);
}

// The new record goes right after the last record in use. The free record at index 3 in the middle
// is skipped (slot 7), free records at the end are reused, and an all-free file or an empty file
// gives slot 0.
TEST_F(EmailDeliveryTest, SlotFollowsTheLastRecordInUse) {
  struct Case {
    std::vector<uint16_t> users;
    uint32_t slot;
  } cases[] = {
      {{}, 0},
      {{1, 2, 3, 4, 5, 6, 7, 0, 0, 0}, 7},
      {{1, 2, 3, 0, 5, 6, 7, 0, 0, 0}, 7},
      {{1, 2, 3, 4}, 4},
      {{0, 0, 0}, 0},
      {{1, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    WriteIndex(c.users);
    Deliver(4, MailBody("New", "S", "x"));
    const auto index = EmailIndex();
    ASSERT_GT(index.size(), c.slot);
    EXPECT_EQ(index[c.slot].title, "New");
    EXPECT_EQ(index[c.slot].destination_user, 4);
    // The file never shrinks: free records past the chosen slot stay, so the size is the larger of
    // the old count and slot + 1.
    EXPECT_EQ(index.size(), std::max<size_t>(c.users.size(), c.slot + 1));
  }
  // A missing index is created holding exactly one 100-byte record.
  PlatformDelete(Data("EMAIL.DAT"));
  Deliver(4, MailBody("New", "S", "x"));
  EXPECT_EQ(ReadData("EMAIL.DAT").size(), 100u);
}

// SlotAfterLastInUse probes from index count − 1 downward and stops at the first record in use.
// Here record 2 answers, giving 3, and records 0 and 1 are never asked.
TEST(SlotAfterLastInUseTest, AsksFromTheEndAndStopsAtTheFirstInUse) {
  std::vector<uint32_t> asked;
  const uint32_t slot = SlotAfterLastInUse(6, [&](uint32_t i) {
    asked.push_back(i);
    return i == 2;
  });
  EXPECT_EQ(slot, 3u);
  EXPECT_EQ(asked, (std::vector<uint32_t>{5, 4, 3, 2}));
}

// Setting byte 385 to 1 marks users 5 and 1 as deleted, and user 77 is past the end of the list.
// Only the mail to user 1 is stored. Each refusal logs code 1 and returns the mail to #3 @40, with
// a body that opens with the original recipient and then quotes the title and sender. mail_count
// stays 0 because the one stored mail counts as feedback.
TEST_F(EmailDeliveryTest, UnknownOrDeletedUserGetsTheMailReturned) {
  SetUserByte(5, 385, 1);
  SetUserByte(1, 385, 1);
  Deliver(77, MailBody("Lost", "JOE #3 @40", "text"));
  Deliver(5, MailBody("Deleted", "JOE #3 @40", "text"));
  Deliver(1, MailBody("Sysop", "JOE #3 @40", "text"));
  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].title, "Sysop");
  EXPECT_EQ(board->LogText(),
            "1 Unknown user #77 from #3 @40\r\n1 Unknown user #5 from #3 @40\r\n");
  const auto spool = Spool();
  ASSERT_EQ(spool.size(), 2u);
  EXPECT_EQ(spool[0].header.to_system, 40);
  EXPECT_EQ(spool[0].header.to_user, 3);
  EXPECT_EQ(spool[0].body.substr(0, 20), "Your mail to #77 @1\0"s);
  EXPECT_NE(spool[0].body.find("Title: Lost\r\nFrom: JOE #3 @40\r\n"), std::string::npos);
  EXPECT_EQ(StatusU16(kStatusMailCount), 0);
}

// The kill-list entry matches sender user 3 on system 40. The mail is refused with code 10, and
// nothing is stored or returned.
TEST_F(EmailDeliveryTest, KillListRefusesWithoutReturn) {
  CurrentMailsort().kill_list.push_back({3, 40});
  Deliver(2, MailBody("Spam", "JOE #3 @40", "text"));
  EXPECT_FALSE(PlatformFileExists(Data("EMAIL.DAT")));
  EXPECT_TRUE(Spool().empty());
  EXPECT_EQ(board->LogText(), "10 Killed type 2/0 from #3 @40\r\n");
}

TEST_F(EmailDeliveryTest, IndexThatCannotBeOpenedLeavesCountersAlone) {
  // Holding EMAIL.DAT open from the test keeps delivery from opening it, so the result is kNotNow.
  const int other = ShareOpen(Data("EMAIL.DAT"), ShareExtra::kCreate);
  EXPECT_EQ(Deliver(2, MailBody("T", "S", "x")), DispatchResult::kNotNow);
  CloseFile(other);
  EXPECT_EQ(ReadData("EMAIL.DAT").size(), 0u);
  EXPECT_EQ(UserRecord(2)[423], 0);
  EXPECT_EQ(StatusU16(kStatusMailCount), 0);
  // A block file table that is all zero shows that the text written before the index failure was
  // released.
  EXPECT_EQ(ReadWholeFile(board->text_dir + "EMAIL.DAT").substr(0, kTableSize),
            std::string(kTableSize, '\0'))
      << "the stored text is freed again";
}

// LoadNameIndex must succeed before name lookups work. The three cases cover a plain name,
// "#number" and a leading number followed by other words.
TEST_F(EmailDeliveryTest, MailByName) {
  ASSERT_TRUE(LoadNameIndex());
  DeliverByName("user b", MailBody("By name", "S", "x"));
  DeliverByName("#3", MailBody("By number sign", "S", "x"));
  DeliverByName("4 Anybody", MailBody("By leading number", "S", "x"));
  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].destination_user, 2);
  EXPECT_EQ(index[1].destination_user, 3);
  EXPECT_EQ(index[2].destination_user, 4);
  EXPECT_EQ(StoredText(index[0].locator), "S\r\nSat Jul 01 08:56:43 1995\r\nx\x1A");
  EXPECT_EQ(board->LogText(), "");
}

// A leading "05" parses as user 5. "00" gives 0, which names nobody, so that mail is returned, and
// the log shows the name in upper case.
TEST_F(EmailDeliveryTest, LeadingNumberWithZerosStillNamesTheUser) {
  ASSERT_TRUE(LoadNameIndex());
  DeliverByName("05 Anybody", MailBody("Leading zero", "S", "x"));
  DeliverByName("00 Nobody", MailBody("Zero", "JOE #3 @40", "x"));
  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].destination_user, 5);
  EXPECT_EQ(board->LogText(), "1 Unknown user '00 NOBODY' from #3 @40\r\n");
}

// An unknown name is logged in upper case in quotes. The returned body names the recipient: the
// upper-cased name for a name, "#9" for a leading number.
TEST_F(EmailDeliveryTest, UnknownNameIsReturnedWithTheName) {
  ASSERT_TRUE(LoadNameIndex());
  DeliverByName("Jane Doe", MailBody("Hi", "JOE #3 @40", "x"));
  DeliverByName("9 Nobody", MailBody("Hi", "JOE #3 @40", "x"));
  EXPECT_FALSE(PlatformFileExists(Data("EMAIL.DAT")));
  EXPECT_EQ(board->LogText(),
            "1 Unknown user 'JANE DOE' from #3 @40\r\n1 Unknown user '9 NOBODY' from #3 @40\r\n");
  const auto spool = Spool();
  ASSERT_EQ(spool.size(), 2u);
  EXPECT_EQ(spool[0].body.substr(0, 26), "Your mail to JANE DOE @1\0T"s);
  EXPECT_EQ(spool[1].body.substr(0, 20), "Your mail to #9 @1\0T"s);
}

// The first body has no NUL at all. The second has its NUL at offset 200, one past the limit. Both
// vanish with no log line and no return.
TEST_F(EmailDeliveryTest, NameWithoutItsNulIsDroppedSilently) {
  ASSERT_TRUE(LoadNameIndex());
  for (std::string body : {std::string(250, 'N'), std::string(200, 'N') + '\0' + "x"}) {
    NetMessageHeader h = Mail(0, 7);
    DeliverMailByName(h, &body);
  }
  EXPECT_FALSE(PlatformFileExists(Data("EMAIL.DAT")));
  EXPECT_TRUE(Spool().empty());
  EXPECT_EQ(board->LogText(), "");
}

TEST_F(EmailDeliveryTest, GatewayAddressIsForwardedNotDeliveredLocally) {
  // Network 1 is named OTHERNET with its own system number 77, and Start reloads the run values so
  // the gateway parser sees them.
  MakeBoard(2, 5);
  board->networks[1].net_name = "OTHERNET";
  board->networks[1].net_system = 77;
  board->WriteNetworks();
  Start();
  ASSERT_TRUE(LoadNameIndex());
  DeliverByName("#5@1234.othernet", MailBody("Across", "JOHN SMITH #3", "x"));
  DeliverByName("OTHERNET Pat Jones AT 12", MailBody("By name", "JOHN SMITH #3", "y"));
  EXPECT_FALSE(PlatformFileExists(Data("EMAIL.DAT")));
  // Spool(1) is the spool of network 1, the target of both forwards.
  const auto spool = Spool(1);
  ASSERT_EQ(spool.size(), 2u);
  EXPECT_EQ(spool[0].header.main_type, 2);
  EXPECT_EQ(spool[0].header.to_user, 5);
  EXPECT_EQ(spool[0].header.to_system, 1234);
  EXPECT_EQ(spool[0].header.from_system, 77);
  EXPECT_EQ(spool[0].header.from_user, 0);
  // The sender line is rewritten for the other network. The trailing "#3" is taken off, the name
  // goes in backquotes because the sender's user number is not 0, and the address is #3@40
  // followed by the source network's name.
  EXPECT_EQ(spool[0].body,
            "Across\0``JOHN SMITH`` #3@40.NET1\r\nSat Jul 01 08:56:43 1995\r\nx"s);
  // A form 1 name stays main type 7 with to_user 0. Its body opens with the name and a NUL ahead
  // of the original title.
  EXPECT_EQ(spool[1].header.main_type, 7);
  EXPECT_EQ(spool[1].header.to_user, 0);
  EXPECT_EQ(spool[1].header.to_system, 12);
  EXPECT_EQ(spool[1].body.substr(0, 18), "Pat Jones\0By name\0"s);
  EXPECT_EQ(spool[1].header.length, spool[1].body.size());
}

TEST_F(EmailDeliveryTest, NoticesAreCutAndFlaggedWhereTheRecordHasAFlag) {
  // 832-byte user records carry a flag word. The 120-character notice is cut to 80 characters plus
  // a NUL, its system field is 0 and its user field 2, and the word at offset 800 of user 2's
  // record is checked.
  MakeBoard(1, 5, 832);
  const std::string long_text(120, 'm');
  WriteNotice(2, 0, long_text);
  WriteNotice(3, 0, "short");
  const std::string smw = ReadData("SMW.DAT");
  ASSERT_EQ(smw.size(), 2 * kNoticeRecordSize);
  EXPECT_EQ(smw.substr(0, 81), std::string(80, 'm') + '\0');
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + 81), 0);
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(smw.data()) + 83), 2);
  EXPECT_EQ(smw.substr(85, 81), "short" + std::string(76, '\0'));
  EXPECT_EQ(GetU16(UserRecord(2).data() + 800), 0x20);

  // With 700-byte records, USER.LST stays byte for byte the same, yet the notice is still stored.
  MakeBoard(1, 5);  // 700-byte records: no flag word
  const std::string users = ReadData("USER.LST");
  WriteNotice(2, 0, "hello");
  EXPECT_EQ(ReadData("USER.LST"), users);
  EXPECT_EQ(ReadData("SMW.DAT").size(), kNoticeRecordSize);
}

// Notices for a deleted user 1, a user past the end of the list, user 0, user 0xFFFF and another
// system are all dropped without creating SMW.DAT.
TEST_F(EmailDeliveryTest, NoticesForNobodyAreNotStored) {
  SetUserByte(1, 385, 1);
  WriteNotice(1, 0, "deleted sysop");  // user 1 is not exempt here
  WriteNotice(9, 0, "missing");
  WriteNotice(0, 0, "user 0");
  WriteNotice(0xFFFF, 0, "everyone");
  WriteNotice(2, 5, "other system");
  EXPECT_FALSE(PlatformFileExists(Data("SMW.DAT")));
  // A successful ShareOpen here shows that WriteNotice released USER.LST afterwards.
  const int handle = ShareOpen(Data("USER.LST"));
  EXPECT_GE(handle, 1) << "USER.LST is closed again";
  CloseFile(handle);
}

TEST_F(EmailDeliveryTest, NoticeSlotReusesFreeRecordsAtTheEnd) {
  // Three zeroed records, with only record 0 given a user, so records 1 and 2 are free at the end.
  std::string smw(3 * kNoticeRecordSize, '\0');
  PutU16(reinterpret_cast<uint8_t*>(smw.data()) + 83, 4);  // record 0 in use
  WriteWholeFile(Data("SMW.DAT"), smw);
  WriteNotice(2, 0, "new");
  const std::string after = ReadData("SMW.DAT");
  ASSERT_EQ(after.size(), 3 * kNoticeRecordSize);
  // The new notice lands in record 1 and the file keeps its three records.
  EXPECT_EQ(after.substr(kNoticeRecordSize, 3), "new");
}

// The disk fills while the index record is written: the record is cut
// short with its destination in place. The slot is put back and the text
// freed, so that nothing names a text that is not there.
TEST_F(EmailDeliveryTest, IndexRecordCutShortIsTakenBackWithItsText) {
  // 808 records of 100 bytes each.
  WriteIndex(std::vector<uint16_t>(808, 4));  // 80,800 bytes
  const std::string index_before = ReadData("EMAIL.DAT");
  DispatchResult result;
  {
    testing_support::FileSizeLimit full_disk(kNewBlockFileSize);  // the record's last 4 bytes
    ASSERT_TRUE(full_disk.active());
    result = Deliver(2, MailBody("Cut", "JOE #3 @40", "text"));
  }
  EXPECT_EQ(result, DispatchResult::kNotNow);
  // The index comes back exactly as before, so the partial record is gone.
  EXPECT_EQ(ReadData("EMAIL.DAT"), index_before);
  const std::string blocks = ReadWholeFile(board->text_dir + "EMAIL.DAT");
  ASSERT_GE(blocks.size(), kTableSize);
  EXPECT_EQ(blocks.substr(0, kTableSize), std::string(kTableSize, '\0')) << "the text is freed";
  EXPECT_EQ(UserRecord(2)[423], 0);
  EXPECT_EQ(StatusU16(kStatusMailCount), 0);
  // The mail is kept for the next run, and byte 423 and mail_count stay 0.
  EXPECT_EQ(MessagesLeftForNextRun(), 1u);
  EXPECT_EQ(board->LogText(), "! Left type 2/0 from #3 @40 for the next run: " +
                                  Data("EMAIL.DAT") + " cannot be written\r\n");
}

// The counts go in before the index record: a counter that cannot be
// written back leaves the mail for the next run, with the waiting-mail count
// taken back and the text freed, so that the next run counts it once.
TEST_F(EmailDeliveryTest, CounterNotWrittenLeavesTheMailForTheNextRunWithoutATrace) {
  // With multi_instance set and STATUS.DAT held open by the test, writing the counter fails.
  // Afterwards no index record remains, byte 423 is 0 again and the text is released.
  CurrentMailsort().multi_instance = true;
  const int holder = ShareOpen(Data("STATUS.DAT"));
  ASSERT_GE(holder, 1);
  EXPECT_EQ(Deliver(2, MailBody("Kept", "JOE #3 @40", "text")), DispatchResult::kNotNow);
  CloseFile(holder);
  CurrentMailsort().multi_instance = false;
  EXPECT_EQ(EmailIndex().size(), 0u);
  EXPECT_EQ(UserRecord(2)[423], 0);
  const std::string blocks = ReadWholeFile(board->text_dir + "EMAIL.DAT");
  ASSERT_GE(blocks.size(), kTableSize);
  EXPECT_EQ(blocks.substr(0, kTableSize), std::string(kTableSize, '\0')) << "the text is freed";
  EXPECT_EQ(board->LogText(), "! Left type 2/0 from #3 @40 for the next run: mail not counted in " +
                                  Data("STATUS.DAT") + "\r\n");
}

TEST_F(EmailDeliveryTest, OutcomesOfDelivery) {
  // KILL.NET in network 0's directory lists user 9 on system 40, and Start loads it.
  WriteWholeFile(board->NetDir(0) + "KILL.NET", "9 40\r\n");
  Start();
  SetUserByte(5, 385, 1);
  struct Case {
    uint16_t user, from_user;
    DispatchResult result;
  } cases[] = {
      {2, 3, DispatchResult::kDone},
      {1, 3, DispatchResult::kDone},
      {77, 3, DispatchResult::kRefused},  // unknown: returned, code 1
      {5, 3, DispatchResult::kRefused},   // deleted
      {2, 9, DispatchResult::kRefused},   // kill list, code 10
  };
  for (const Case& c : cases) {
    std::string body = MailBody("T", "S", "x");
    NetMessageHeader h = Mail(c.user);
    h.from_user = c.from_user;
    h.length = static_cast<uint32_t>(body.size());
    EXPECT_EQ(DeliverMail(c.user, h, &body), c.result) << c.user << " from " << c.from_user;
  }
  // Only the two kDone cases leave index records.
  EXPECT_EQ(EmailIndex().size(), 2u);
}

// The board's files stay open between messages; one that another program
// replaces or deletes between two messages is opened anew, so that the
// second message lands in the files the board has then.
TEST_F(EmailDeliveryTest, BoardFilesReplacedOrDeletedBetweenMessagesAreOpenedAnew) {
  ASSERT_EQ(Deliver(2, MailBody("First", "JOE #3 @40", "one")), DispatchResult::kDone);
  // The replacement USER.LST sets byte 423 of user 2 to 7. It goes in by rename, so a file handle
  // opened earlier would still see the old contents.
  std::string users = ReadWholeFile(Data("USER.LST"));
  users[2 * board->user_record_length + 423] = 7;
  WriteWholeFile(Data("USER.NEW"), users);
  ASSERT_TRUE(PlatformRenameReplace(Data("USER.NEW"), Data("USER.LST")));
  ASSERT_TRUE(PlatformDelete(Data("EMAIL.DAT")));
  ASSERT_TRUE(PlatformDelete(board->text_dir + "EMAIL.DAT"));

  // The second delivery must reopen every file. Byte 423 reaches 8 by counting from the replaced
  // 7, the index holds only this mail, and its text is entry 1 of a fresh block file.
  ASSERT_EQ(Deliver(2, MailBody("Second", "JOE #3 @40", "two")), DispatchResult::kDone);
  EXPECT_EQ(UserRecord(2)[423], 8);
  const auto index = EmailIndex();
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index[0].title, "Second");
  EXPECT_EQ(index[0].locator.text_ref, 1u);
  EXPECT_EQ(StoredText(index[0].locator), "JOE #3 @40\r\nSat Jul 01 08:56:43 1995\r\ntwo\x1A");
}

}  // namespace
