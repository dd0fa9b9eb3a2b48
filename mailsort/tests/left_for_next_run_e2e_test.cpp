// End-to-end runs of mailsort where a board file cannot be written or read:
// the message stays unmarked in LOCAL.NET with a "!" line, nothing refers to
// a text that was not stored, and the next run, with the file back, delivers
// it exactly once. Also the by-name return to an empty name and the notice
// flag's configured offset.
#include <gtest/gtest.h>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/platform_files.h"
#include "mailsort/records/block_file.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/delivery/email_delivery.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/user_directory.h"
#include "mailsort/tests/mailsort_e2e_support.h"

using namespace std::string_literals;

namespace mailsort_e2e {
namespace {

// Byte offset in the user record where the waiting-mail count sits; tests compare UserRecord(n) at
// this offset with the number of e-mails delivered to user n.
constexpr size_t kWaitingMail = 423;

// A type 2 e-mail from user 3 on system 40 with the sender line "JOE #3 @40"; the fixed timestamp
// makes every run build the same packet.
PacketMessage Mail(uint16_t to_user, const std::string& title, const std::string& text) {
  PacketMessage m = MakeMessage(2, 0, MailBody(title, "JOE #3 @40", text), to_user, 40, 3);
  m.header.timestamp = 812345678;
  return m;
}

// A type 7 message whose body starts with the addressee name and a NUL before the mail body;
// to_user stays 0, so the name alone decides where it goes.
PacketMessage MailByName(const std::string& name, const std::string& title) {
  PacketMessage m =
      MakeMessage(7, 0, name + '\0' + MailBody(title, "JOE #3 @40", "text"), 0, 40, 3);
  m.header.timestamp = 812345679;
  return m;
}

class LeftForNextRunTest : public DeliveryTest {
 protected:
  // Writes a fresh LOCAL.NET and runs mailsort once; second runs call RunMailsort directly, so
  // they work on whatever the first run left in the packet.
  ProgramResult Run(const std::vector<PacketMessage>& messages) {
    WriteLocalNet(*board, BuildPacket(messages));
    return RunMailsort(*board);
  }
  // Main types of LOCAL.NET's messages as now on disk; none when it is gone.
  std::vector<uint16_t> LocalTypes() const {
    // LocalMessages reports through this flag whether the kept packet still parses; the
    // expectation below needs a kept LOCAL.NET to stay readable.
    bool well_formed = false;
    std::vector<uint16_t> types;
    // Returns an empty list when the packet has been deleted, which is how the tests see that
    // every message was handled.
    if (!PathExists(LocalNetPath(*board))) return types;
    for (const PacketMessage& m : LocalMessages(*board, &well_formed)) {
      // Handled messages show up as main type 0xFFFF and unmarked ones keep their own type, so
      // this list shows which messages are still waiting.
      types.push_back(m.header.main_type);
    }
    EXPECT_TRUE(well_formed);
    return types;
  }
  // Blocks of section 0 of the e-mail block file that are in use.
  int BlocksInUse() const {
    // The file is read from the text directory, which is where the block-file case turns EMAIL.DAT
    // into a directory.
    const std::string file = ReadWholeFile(board->text_dir + "EMAIL.DAT");
    int used = 0;
    // Entry 0 is skipped, and the size test keeps each two-byte read inside the file; a short or
    // empty file counts as 0 blocks in use.
    for (size_t i = 1; i < kBlocksPerSection && 2 * i + 1 < file.size(); ++i) {
      used += GetU16(reinterpret_cast<const uint8_t*>(file.data()) + 2 * i) != 0;
    }
    return used;
  }
};

// A file the delivery needs is a directory (the tests run as root, so a
// denied permission cannot be staged): the first run leaves the mail, the
// second, with the file back, delivers it once.
TEST_F(LeftForNextRunTest, MailThatCannotBeStoredStaysForTheNextRunAndArrivesOnce) {
  struct Case {
    const char* what;
    bool in_text_directory;
    const char* name;
    // For example, the block-file case gives "text not stored in " + path, and the others give
    // path + " cannot be written" or " cannot be read".
    const char* cause_before;  // the cause is cause_before + path + cause_after
    const char* cause_after;
  } cases[] = {
      {"block file", true, "EMAIL.DAT", "text not stored in ", ""},
      {"e-mail index", false, "EMAIL.DAT", "", " cannot be written"},
      {"user file", false, "USER.LST", "", " cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh board for each case, so that no case sees the files or counts of the one before.
    MakeBoard(1, 5);
    const uint16_t mail_before = StatusFieldOnDisk(kStatusMailCount);
    const std::string blocked = (c.in_text_directory ? board->text_dir : board->data_dir) + c.name;
    // The contents are restored after the first run; a path that did not exist before is left
    // absent.
    const std::string saved = PathExists(blocked) ? ReadWholeFile(blocked) : "";
    PlatformDelete(blocked);
    // A directory under the file's name makes the open fail.
    ASSERT_TRUE(PlatformMakeDirectory(blocked));

    // At 1503 characters the text spans several blocks, so freeing it has to release a whole
    // chain, not one block.
    const std::string long_text = std::string(1500, 'y') + "end";
    const ProgramResult first = Run({Mail(2, "Kept", long_text)});
    // Exit status 1 reports that messages were left for the next run.
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.output.find("mailsort: 1 message(s) left in " + board->NetDir(0) +
                                "LOCAL.NET for the next run\n"),
              std::string::npos)
        << first.output;
    const std::string cause = c.cause_before + blocked + c.cause_after;
    EXPECT_EQ(LogBody(*board),
              (std::vector<std::string>{"! Left type 2/0 from #3 @40 for the next run: " + cause,
                                        "! 1 message(s) left in LOCAL.NET for the next run"}));
    EXPECT_NE(VisibleConsole(first.output).find("! Left type 2/0 from #3 @40"), std::string::npos);
    EXPECT_EQ(LocalTypes(), std::vector<uint16_t>{2}) << "unmarked, LOCAL.NET kept";
    // A storage failure must not be treated as an unknown user, so no return packet is spooled.
    EXPECT_FALSE(PathExists(board->NetDir(0) + "P1-2-0.NET")) << "no return: not unknown";
    // Only the index case can write a text before the failure; its blocks must be free again once
    // the record is not written.
    if (!c.in_text_directory && PathExists(board->text_dir + "EMAIL.DAT")) {
      EXPECT_EQ(BlocksInUse(), 0) << "the text of a record that was not written is freed";
    }
    // When the data-directory EMAIL.DAT is itself the directory, the index cannot be read, so this
    // check is skipped.
    if (std::string(c.name) != "EMAIL.DAT" || c.in_text_directory) {
      EXPECT_TRUE(EmailIndex().empty());
    }
    EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), mail_before) << "nothing counted";

    PlatformRemoveTree(blocked);
    if (!saved.empty()) WriteWholeFile(blocked, saved);
    // Deleting the log means the second run's lines are the only ones checked.
    PlatformDelete(board->log_dir + "NETDAT0.LOG");
    const ProgramResult second = RunMailsort(*board);
    EXPECT_EQ(second.status, 0);
    // A normal e-mail delivery writes no log line, so an empty log shows nothing was left or
    // refused.
    EXPECT_TRUE(LogBody(*board).empty()) << board->LogText();
    EXPECT_FALSE(PathExists(LocalNetPath(*board)));
    const std::vector<HeaderRecord> index = EmailIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].title, "Kept");
    EXPECT_EQ(StoredText(index[0].locator),
              "JOE #3 @40\r\nSat Jul 01 08:56:43 1995\r\n" + long_text + "\x1A");
    // The one stored text takes 4 blocks; a number above 4 would mean the first run's attempt left
    // blocks behind.
    EXPECT_EQ(BlocksInUse(), 4) << "exactly the chain of the one text";
    EXPECT_EQ(UserRecord(2)[kWaitingMail], 1);
    EXPECT_EQ(StatusFieldOnDisk(kStatusMailCount), mail_before + 1);
  }
}

// Messages that can be handled are, around one that cannot.
TEST_F(LeftForNextRunTest, OnlyTheMessageThatFailedIsLeft) {
  PlatformDelete(Data("SMW.DAT"));
  ASSERT_TRUE(PlatformMakeDirectory(Data("SMW.DAT")));
  // The notice sits between two e-mails, to show that the e-mails around it are still delivered.
  Run({Mail(2, "Before", "a"), MakeMessage(15, 0, "a notice", 3, 30, 8), Mail(4, "After", "b")});
  EXPECT_EQ(LogBody(*board),
            (std::vector<std::string>{
                "! Left type 15/0 from #8 @30 for the next run: " + Data("SMW.DAT") +
                    " cannot be written",
                "! 1 message(s) left in LOCAL.NET for the next run"}))
      << "no M: line for a notice that was not stored";
  // The two delivered e-mails are marked and only the notice keeps its type.
  EXPECT_EQ(LocalTypes(), (std::vector<uint16_t>{0xFFFF, 15, 0xFFFF}));
  EXPECT_EQ(EmailIndex().size(), 2u);

  PlatformRemoveTree(Data("SMW.DAT"));
  PlatformDelete(board->log_dir + "NETDAT0.LOG");
  RunMailsort(*board);
  EXPECT_EQ(LogBody(*board), std::vector<std::string>{"M: From #8 @30 to #3: 'a notice'"});
  EXPECT_FALSE(PathExists(LocalNetPath(*board)));
  // Exactly one notice record, stored on the second run.
  EXPECT_EQ(ReadData("SMW.DAT").size(), kNoticeRecordSize);
  EXPECT_EQ(EmailIndex().size(), 2u) << "the delivered mail is not delivered again";
}

TEST_F(LeftForNextRunTest, UnreadableUserFileLeavesNoticesAndMailByNameToo) {
  // USER B is user 2; the lower-case lookup "user b" below still reaches that user.
  board->names = {{"USER B", 2}};
  board->WriteNames();
  const std::string users = ReadData("USER.LST");
  PlatformDelete(Data("USER.LST"));
  ASSERT_TRUE(PlatformMakeDirectory(Data("USER.LST")));
  Run({MakeMessage(15, 0, "a notice", 3, 30, 8), MailByName("user b", "Named"),
       MailByName("2", "Numbered")});
  // All three stay unmarked: the notice and both by-name messages need the unreadable user file.
  EXPECT_EQ(LocalTypes(), (std::vector<uint16_t>{15, 7, 7}));
  EXPECT_FALSE(PathExists(board->NetDir(0) + "P1-2-0.NET")) << "nothing returned";
  const std::string cause = " for the next run: " + Data("USER.LST") + " cannot be read";
  EXPECT_EQ(LogBody(*board), (std::vector<std::string>{
                                 "! Left type 15/0 from #8 @30" + cause,
                                 "! Left type 7/0 from #3 @40" + cause,
                                 "! Left type 7/0 from #3 @40" + cause,
                                 "! 3 message(s) left in LOCAL.NET for the next run",
                             }));

  PlatformRemoveTree(Data("USER.LST"));
  WriteWholeFile(Data("USER.LST"), users);
  PlatformDelete(board->log_dir + "NETDAT0.LOG");
  RunMailsort(*board);
  EXPECT_EQ(LogBody(*board), std::vector<std::string>{"M: From #8 @30 to #3: 'a notice'"});
  EXPECT_FALSE(PathExists(LocalNetPath(*board)));
  EXPECT_EQ(EmailIndex().size(), 2u);
  // Both by-name messages, "user b" and "2", reach user 2, so its waiting count is 2.
  EXPECT_EQ(UserRecord(2)[kWaitingMail], 2);
  EXPECT_EQ(ReadData("SMW.DAT").size(), kNoticeRecordSize);
}

// A return or a forwarded message that cannot be appended to its spool
// packet leaves the mail, without the refusal line, until a run can send it.
TEST_F(LeftForNextRunTest, ReturnsAndForwardsThatCannotBeSentStay) {
  MakeBoard(2, 5);
  board->networks[1].net_name = "OTHERNET";
  board->networks[1].net_system = 77;
  board->WriteNetworks();
  // Blocking the spool packet of each network makes both a return and a forward fail.
  const std::string spools[] = {SpoolPacketName(board->NetDir(0), 1),
                                SpoolPacketName(board->NetDir(1), 1)};
  for (const std::string& spool : spools) ASSERT_TRUE(PlatformMakeDirectory(spool));
  // User 77 does not exist on a 5-user board, so that mail is returned; the othernet address is
  // forwarded on network 1; "Jane Doe" matches no name and is returned.
  Run({Mail(77, "Lost", "text"), MailByName("#5@1234.othernet", "Across"),
       MailByName("Jane Doe", "Hi")});
  EXPECT_EQ(LocalTypes(), (std::vector<uint16_t>{2, 7, 7}));
  EXPECT_EQ(LogBody(*board),
            (std::vector<std::string>{
                "! Left type 2/0 from #3 @40 for the next run: " + spools[0] + " cannot be written",
                "! Left type 7/0 from #3 @40 for the next run: " + spools[1] + " cannot be written",
                "! Left type 7/0 from #3 @40 for the next run: " + spools[0] + " cannot be written",
                "! 3 message(s) left in LOCAL.NET for the next run"}));

  for (const std::string& spool : spools) PlatformRemoveTree(spool);
  PlatformDelete(board->log_dir + "NETDAT0.LOG");
  RunMailsort(*board);
  EXPECT_FALSE(PathExists(LocalNetPath(*board)));
  // The unknown-user lines appear only on the run that could send the returns.
  EXPECT_EQ(LogBody(*board), (std::vector<std::string>{"1 Unknown user #77 from #3 @40",
                                                      "1 Unknown user 'JANE DOE' from #3 @40"}));
  // Network 0's spool holds the two returns, and network 1's holds the one forward.
  EXPECT_EQ(ParsePacket(ReadWholeFile(board->NetDir(0) + "P1-2-0.NET")).size(), 2u);
  EXPECT_EQ(ParsePacket(ReadWholeFile(board->NetDir(1) + "P1-2-0.NET")).size(), 1u);
}

TEST_F(LeftForNextRunTest, MailToAnEmptyNameIsReturnedToThatName) {
  Run({MailByName("", "Nobody")});
  EXPECT_EQ(LogBody(*board), std::vector<std::string>{"1 Unknown user '' from #3 @40"});
  const std::vector<PacketMessage> spool = ParsePacket(ReadWholeFile(board->NetDir(0) + "P1-2-0.NET"));
  ASSERT_EQ(spool.size(), 1u);
  // The empty name leaves two spaces between "to" and "@1".
  const std::string head = "Your mail to  @1\0"s;
  EXPECT_EQ(spool[0].body.substr(0, head.size()), head);
  EXPECT_NE(spool[0].body.find("\r\nThere is no  @1 on this system.\r\n"), std::string::npos);
}

TEST_F(LeftForNextRunTest, NoticeFlagGoesWhereTheConfigurationSays) {
  struct Case {
    uint16_t record_length, setting;
    // Read from the table: a setting of 0 or one not below the record length puts the flag at 800,
    // and if the two-byte flag would end past the record, nothing is written. For example, 831 + 2
    // > 832 gives -1, and for 700/0 the default 800 is outside a 700-byte record.
    int flag_at;  // -1: the record is not changed
  } cases[] = {
      {832, 0, 800},   {832, 1, 1},      {832, 830, 830}, {832, 831, -1},
      {832, 832, 800}, {832, 2000, 800}, {700, 699, -1},  {700, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record_length) + "/" + std::to_string(c.setting));
    MakeBoard(1, 5, c.record_length, c.setting);
    Run({MakeMessage(15, 0, "note", 2, 30, 8)});
    // The rest of the record is expected to be zero, with only the flag written.
    std::vector<uint8_t> expected(c.record_length, 0);
    if (c.flag_at >= 0) PutU16(expected.data() + c.flag_at, kNoticeWaitingFlag);
    EXPECT_EQ(UserRecord(2), expected);
    // The notice itself is stored even when the user record is left unchanged.
    EXPECT_EQ(ReadData("SMW.DAT").size(), kNoticeRecordSize);
  }
}

}  // namespace
}  // namespace mailsort_e2e
