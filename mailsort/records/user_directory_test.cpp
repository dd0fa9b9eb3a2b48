/*
 * Tests USER.LST record access and the NAMES.LST search against the delivery fixture's board,
 * where user records are 700 bytes and the waiting-mail count sits at byte 423. Each test reads
 * with ReadUser, works on the shared user buffer, then writes with WriteUser or releases with
 * CloseUsers, so that the deny-all lock is gone before the file is touched again. FindUserByName
 * gives 0 for every name until LoadNameIndex has run.
 */
#include "mailsort/records/user_directory.h"

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/status_record.h"

namespace {

using testing_support::WriteWholeFile;

using UserDirectoryTest = DeliveryTest;

TEST_F(UserDirectoryTest, RecordExistsOnlyWhenTheFileReachesPastItsStart) {
  // Users 0..5 of 700 bytes: record 6 would start exactly at the end.
  ReadUser(6);
  CloseUsers();
  EXPECT_TRUE(UserMissing());
  // One appended byte makes the file reach one byte past record 6's start, so the read returns 1
  // instead of 0 and the user counts as found; the other 699 bytes of the buffer are zero-filled.
  WriteWholeFile(Data("USER.LST"), ReadData("USER.LST") + std::string(1, '\x07'));
  ReadUser(6);
  CloseUsers();
  EXPECT_FALSE(UserMissing());
  EXPECT_EQ(CurrentMailsort().user_buffer[0], 7);
  EXPECT_EQ(CurrentMailsort().user_buffer[1], 0);  // beyond the end reads as zero
  ReadUser(0);  // user 0 is an ordinary record
  CloseUsers();
  EXPECT_FALSE(UserMissing());
}

TEST_F(UserDirectoryTest, ReadModifyWriteKeepsTheBoardsBytesAndHoldsTheLock) {
  SetUserByte(3, 10, 0xAB);
  SetUserByte(3, 699, 0xCD);
  ReadUser(3);
  // A second open must fail here because the lock taken by ReadUser is still held, which is what
  // makes the read and the following write one locked step.
  EXPECT_LT(ShareOpen(Data("USER.LST")), 1) << "USER.LST must stay locked until WriteUser";
  AddWaitingMail();
  // The whole 700-byte buffer is written back, so bytes 10 and 699 survive only because ReadUser
  // filled the buffer from the file; the write also releases the lock, as the open below shows.
  WriteUser(3);
  const std::vector<uint8_t> record = UserRecord(3);
  EXPECT_EQ(record[10], 0xAB);
  EXPECT_EQ(record[699], 0xCD);
  EXPECT_EQ(record[423], 1);
  const int handle = ShareOpen(Data("USER.LST"));
  EXPECT_GE(handle, 1) << "WriteUser closes the file";
  CloseFile(handle);
  EXPECT_EQ(UserRecord(2), std::vector<uint8_t>(700, 0));
}

TEST_F(UserDirectoryTest, MissingUserFileReportsMissingAndWritesNothing) {
  PlatformDelete(Data("USER.LST"));
  EXPECT_EQ(ReadUser(1), UserRead::kMissing);
  EXPECT_TRUE(UserMissing());
  EXPECT_FALSE(UserUnreadable());
  EXPECT_FALSE(WriteUser(1));
  EXPECT_FALSE(PlatformFileExists(Data("USER.LST")));
}

// A user file that is there but cannot be had is no proof that the user
// does not exist.
TEST_F(UserDirectoryTest, LockedUserFileIsUnreadableAfterTheRetries) {
  const int other = ShareOpen(Data("USER.LST"));
  ASSERT_GE(other, 1);
  // Another handle holds the file, so every retry fails with an error other than not-found and the
  // result is kUnreadable, which UserMissing also reports as true.
  EXPECT_EQ(ReadUser(1), UserRead::kUnreadable);
  EXPECT_TRUE(UserMissing());
  EXPECT_TRUE(UserUnreadable());
  EXPECT_EQ(LastOpenAttempts(), kShareOpenAttempts);
  EXPECT_FALSE(WriteUser(1));
  CloseFile(other);
  EXPECT_EQ(ReadUser(1), UserRead::kRead);
  CloseUsers();
}

TEST_F(UserDirectoryTest, DirectoryInPlaceOfTheUserFileIsUnreadable) {
  PlatformDelete(Data("USER.LST"));
  ASSERT_TRUE(PlatformMakeDirectory(Data("USER.LST")));
  EXPECT_EQ(ReadUser(1), UserRead::kUnreadable);
  EXPECT_FALSE(WriteUser(1));
}

TEST_F(UserDirectoryTest, WaitingMailWrapsAt256) {
  SetUserByte(2, 423, 255);
  ReadUser(2);
  AddWaitingMail();
  WriteUser(2);
  EXPECT_EQ(UserRecord(2)[423], 0);
}

TEST_F(UserDirectoryTest, FieldsOutsideTheRecordAreNeverTouched) {
  RunValues& run = CurrentRun();
  // A one-byte field at 700 needs 701 bytes in a 700-byte buffer, so FieldAt returns nullptr: the
  // count is not changed, the status at 900 reads as not deleted, and the record is written back
  // still all zeros.
  run.waiting_mail_offset = 700;
  run.user_status_offset = 900;
  ReadUser(2);
  AddWaitingMail();
  EXPECT_FALSE(UserDeleted());
  WriteUser(2);
  EXPECT_EQ(UserRecord(2), std::vector<uint8_t>(700, 0));
}

TEST(NoticeFlagsOffsetTest, ConfiguredDefaultOrNone) {
  struct Case {
    uint16_t record_length;
    uint16_t setting;
    int expected;
  } cases[] = {
      {700, 0, -1},   {832, 0, 800}, {700, 500, 500}, {832, 900, 800},
      {700, 800, -1}, {700, 698, 698}, {700, 699, -1},  // the word must fit
      // A configured last byte sets no flag, not the word at 800.
      {832, 830, 830}, {832, 831, -1}, {832, 832, 800}, {832, 1, 1},
  };
  RunValues& run = CurrentRun();
  for (const Case& c : cases) {
    run.user_record_length = c.record_length;
    run.notice_flags_setting = c.setting;
    EXPECT_EQ(NoticeFlagsOffset(), c.expected) << c.record_length << "/" << c.setting;
  }
}

TEST_F(UserDirectoryTest, NameSearchFoldsOnlyAsciiLettersAndStopsAtUserCount) {
  // The entries are in search order: 0xC9 sorts after 'Z' as an unsigned byte. Only a-z fold, so
  // "\xE9MILE" misses while "\xC9mile" folds to "\xC9MILE" and finds 15.
  board->names = {{"ANNA", 11}, {"BOB", 12}, {"CARL", 13}, {"ZED", 14}, {"\xC9MILE", 15}};
  board->WriteNames();
  Start();
  ASSERT_TRUE(LoadNameIndex());
  struct Case {
    const char* name;
    uint16_t expected;
  } cases[] = {
      {"ANNA", 11}, {"anna", 11}, {"bOb", 12}, {"CARL", 13}, {"ZED", 14},
      {"\xC9MILE", 15}, {"\xE9MILE", 0}, {"\xC9mile", 15}, {"ANN", 0}, {"ANNAB", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindUserByName(c.name), c.expected) << c.name;

  // With the count at 3 the search covers ANNA, BOB and CARL only, so ZED misses; 60 is capped at
  // the 5 entries loaded.
  Put(CurrentMailsort().status.data(), kStatusUserCount, 3);
  EXPECT_EQ(FindUserByName("CARL"), 13);
  EXPECT_EQ(FindUserByName("ZED"), 0);
  Put(CurrentMailsort().status.data(), kStatusUserCount, 60);  // more than loaded
  EXPECT_EQ(FindUserByName("\xC9MILE"), 15);
}

TEST_F(UserDirectoryTest, NameIndexLoadsOnceAndReleases) {
  EXPECT_FALSE(NameIndexLoaded());
  ASSERT_TRUE(LoadNameIndex());
  EXPECT_EQ(FindUserByName("USER C"), 3);
  PlatformDelete(Data("NAMES.LST"));
  EXPECT_TRUE(LoadNameIndex());  // already in memory: the file is not read again
  ReleaseNameIndex();
  EXPECT_FALSE(NameIndexLoaded());
  EXPECT_EQ(FindUserByName("USER C"), 0);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(LoadNameIndex());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n" + Data("NAMES.LST") + " NOT FOUND.\n");
}

TEST(CompareUserNamesTest, OrderOfTheIndex) {
  EXPECT_EQ(CompareUserNames("ABC", "abc"), 0);
  EXPECT_LT(CompareUserNames("AB", "ABC"), 0);
  EXPECT_GT(CompareUserNames("Z", "A"), 0);
  EXPECT_GT(CompareUserNames("_", "z"), 0);        // '_' (0x5F) after 'Z'
  EXPECT_GT(CompareUserNames("\xC9", "Z"), 0);     // unsigned bytes
  // The NUL at index 2 gives 0 on this side, and "AB" gives 0 past its end, so the comparison
  // stops there and the X is never looked at.
  EXPECT_EQ(CompareUserNames(std::string("AB\0X", 4), "AB"), 0);
}

}  // namespace
