/*
 * Tests the part file names, the method check, receipts, write failures, outdated refusals,
 * deltas, numbered and index parts, and the sub list timestamp check against a test network
 * directory. Each fixture test starts with the saved list time reset, because it is global and
 * would otherwise carry a time over from an earlier test.
 */
#include "mailsort/updates/list_parts.h"

#include "common/file_names.h"
#include "common/log_console.h"
#include "mailsort/records/status_record.h"
#include "mailsort/updates/update_stamps.h"
#include "mailsort/updates/updates_test_support.h"

namespace {

TEST(ListPartFileNameTest, LetteredNamesOnlyBetween0x101And0x1FF) {
  // Both ends of the lettered range are checked: 0x100 and 0x200 fall outside and get decimal
  // names, and 0x1FF gives AFF in upper case.
  struct Case {
    uint16_t main_type;
    uint16_t m;
    const char* name;
  } cases[] = {
      {11, 0, "BBSLIST.0"},     {11, 7, "BBSLIST.7"},     {11, 0x100, "BBSLIST.256"},
      {11, 0x101, "BBSLIST.A01"}, {11, 0x105, "BBSLIST.A05"}, {11, 0x1FF, "BBSLIST.AFF"},
      {11, 0x200, "BBSLIST.512"}, {11, 0x203, "BBSLIST.515"}, {11, 0xFFFF, "BBSLIST.65535"},
      {12, 0, "CONNECT.0"},     {12, 0x10A, "CONNECT.A0A"}, {12, 12, "CONNECT.12"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListPartFileName(c.main_type, c.m), c.name);
}

class ListPartsTest : public UpdatesTest {
 protected:
  void SetUp() override {
    UpdatesTest::SetUp();
    ResetSavedListTime();
  }
  DispatchResult Part(uint16_t main_type, uint16_t m, uint16_t method, const std::string& body) {
    return ReceiveListPart(Header(main_type, m, method), body);
  }
};

TEST_F(ListPartsTest, MethodTest) {
  // 259 is 0x103, the decoder of part 3, so it fits while 260 does not. Method 1 fits any part,
  // even connection 0x205, which is beyond the decoder range. A low byte of 0, as in 0x200, 0x300
  // and part 0 with 0x100, never fits.
  struct Case {
    uint16_t main_type;
    uint16_t m;
    uint16_t method;
    bool accepted;
  } cases[] = {
      {11, 3, 259, true},        {11, 3, 1, true},         {11, 3, 260, false},
      {11, 3, 0, false},         {11, 0x105, 0x105, true}, {11, 0x203, 0x103, true},
      {11, 0x300, 0x100, false}, {11, 0x200, 0x100, false}, {11, 0x305, 0x105, false},
      {12, 0x105, 0x105, true},  {12, 0x205, 0x105, false}, {12, 0x205, 1, true},
      {12, 0, 1, true},          {12, 0, 0x100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.main_type << "/" << c.m << " method " << c.method);
    // A refused part must write nothing, which the NetFiles check below can show only if each case
    // starts without files.
    MakeBoard(1, 5);
    const DispatchResult result = Part(c.main_type, c.m, c.method, "~1\r\n@5\r\n");
    EXPECT_EQ(result, c.accepted ? DispatchResult::kDone : DispatchResult::kRefused);
    if (!c.accepted) {
      EXPECT_EQ(LogLines(), std::vector<std::string>{Format(
                                "3 Bad method de%u for type %u/%u from #8 @30", c.method,
                                c.main_type, c.m)});
      EXPECT_TRUE(NetFiles().empty());
    }
  }
}

TEST_F(ListPartsTest, LetteredPartIsAcknowledgedToItsSender) {
  // Method 1 is used, so the lettered part passes the method check without its own decoder.
  ASSERT_EQ(Part(11, 0x105, 1, "~20\r\n@5 *555\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("BBSLIST.A05"), "~20\r\n@5 *555\r\n");
  // The log gives 261, the decimal minor type, while the file and the receipt use A05 and 5.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"+Got BBSLIST.261"});
  // The body's ~20 line becomes the stored system list stamp.
  EXPECT_EQ(StatusU32(kStatusSystemListStamp), 20u);
  EXPECT_FALSE(NetExists("BBSLIST.NET")) << "lettered parts leave the whole list alone";
  const auto spool = Spool();
  ASSERT_EQ(spool.size(), 1u);
  const NetMessageHeader& h = spool[0].header;
  EXPECT_EQ(h.main_type, 15);
  EXPECT_EQ(h.minor_type, 0);
  // The receipt goes back to the part's sender, user 8 at system 30 as in the log lines, and comes
  // from this system 1 as user 0.
  EXPECT_EQ(h.to_system, 30);
  EXPECT_EQ(h.to_user, 8);
  EXPECT_EQ(h.from_system, 1);
  EXPECT_EQ(h.from_user, 0);
  EXPECT_EQ(h.list_count, 0);
  EXPECT_EQ(h.method, 0);
  EXPECT_EQ(spool[0].body, "BBSLIST.5 received on @1.NET1 on " + DateText());
  EXPECT_EQ(h.length, spool[0].body.size());

  // A connection part with its own decoder 0x10A is acknowledged too, and its low byte prints as
  // 10.
  ASSERT_EQ(Part(12, 0x10A, 0x10A, "~3\r\n@5 7\r\n"), DispatchResult::kDone);
  EXPECT_EQ(Spool().back().body, "CONNECT.10 received on @1.NET1 on " + DateText());
  EXPECT_EQ(StatusU32(kStatusConnectListStamp), 3u);
}

TEST_F(ListPartsTest, ReceiptThatCannotBeSentLeavesThePartForTheNextRun) {
  // A directory where the spool packet goes: the receipt cannot be written.
  // The part waits for the next run, which stores the same content again
  // and sends the receipt.
  const std::string spool = SpoolPacketName(board->NetDir(0), CurrentRun().instance);
  ASSERT_TRUE(PlatformMakeDirectory(spool));
  // The part is stored before the receipt is tried, so the not-now result comes after the write.
  ASSERT_EQ(Part(12, 0x105, 1, "~4\r\n@5 7\r\n"), DispatchResult::kNotNow);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "! Left type 12/261 from #8 @30 for the next run: receipt for @30 not sent: "
                "cannot write " +
                SpoolPacketName("", CurrentRun().instance)}));
  PlatformRemoveTree(spool);
  EXPECT_TRUE(Spool().empty()) << "nothing of the receipt reached a spool";
  // Once the directory is gone, the same part is accepted again and yields exactly one receipt.
  ASSERT_EQ(Part(12, 0x105, 1, "~4\r\n@5 7\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("CONNECT.A05"), "~4\r\n@5 7\r\n");
  EXPECT_EQ(StatusU32(kStatusConnectListStamp), 4u);
  ASSERT_EQ(Spool().size(), 1u);
  EXPECT_EQ(Spool()[0].body, "CONNECT.5 received on @1.NET1 on " + DateText());
}

TEST_F(ListPartsTest, PartThatCannotBeWrittenIsLeftWithoutATrace) {
  // A replaced part reports a write failure and an appended delta an open failure. Either way the
  // status stamp stays at 0, with no receipt and no whole list, since the write comes before all
  // later steps.
  struct Case {
    uint16_t m;
    const char* file;
    const char* cause;
  } cases[] = {
      {0x105, "BBSLIST.A05", "cannot write BBSLIST.A05"},  // replaced
      {0x205, "BBSLIST.517", "cannot open BBSLIST.517"},   // appended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MakeBoard(1, 5);
    // A directory where the part goes: it cannot be written.
    ASSERT_TRUE(PlatformMakeDirectory(Net(c.file)));
    EXPECT_EQ(Part(11, c.m, 1, "~7\r\n@5\r\n"), DispatchResult::kNotNow);
    EXPECT_EQ(LogLines(), std::vector<std::string>{Format(
                              "! Left type 11/%u from #8 @30 for the next run: %s", c.m, c.cause)});
    EXPECT_EQ(StatusU32(kStatusSystemListStamp), 0u);
    EXPECT_TRUE(Spool().empty()) << "no receipt for a part not stored";
    EXPECT_FALSE(NetExists("BBSLIST.NET"));
    EXPECT_TRUE(NetFiles().empty()) << "no replacement left beside the part";
  }
}

TEST_F(ListPartsTest, OutdatedPartIsRefusedAndNothingChanges) {
  // The stored part carries stamp 50, so 49 is older and is refused.
  WriteNet("CONNECT.5", "~50\r\n@5 7\r\n");
  EXPECT_EQ(Part(12, 5, 1, "~49\r\n@5 9\r\n"), DispatchResult::kRefused);
  // A part without a stamp line is refused as well, even though no file is stored for it.
  EXPECT_EQ(Part(11, 6, 1, "@6 no stamp\r\n"), DispatchResult::kRefused);
  EXPECT_EQ(ReadNet("CONNECT.5"), "~50\r\n@5 7\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"6 Outdated net update type 12/5 from #8 @30",
                                                  "6 Outdated net update type 11/6 from #8 @30"}));
  // Refused parts send no receipt.
  EXPECT_TRUE(Spool().empty());
}

TEST_F(ListPartsTest, DeltaIsAppendedAndTheWholeListTakesItsTime) {
  // 0x203 is the delta of part 3, BBSLIST.515. It is extended, and the whole list keeps its
  // content but takes the delta's new file time.
  WriteNet("BBSLIST.515", "@20 *1\r\n");
  WriteNet("BBSLIST.NET", "~9\r\n");
  PlatformSetStamp(Net("BBSLIST.515"), FileStamp{1000000000, 5});
  ASSERT_EQ(Part(11, 0x203, 1, "@21 *2\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("BBSLIST.515"), "@20 *1\r\n@21 *2\r\n");
  EXPECT_EQ(ReadNet("BBSLIST.NET"), "~9\r\n");
  FileStamp part, whole;
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.515"), &part));
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.NET"), &whole));
  EXPECT_EQ(whole.seconds, part.seconds);
  EXPECT_EQ(whole.nanoseconds, part.nanoseconds);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"+Got BBSLIST.515"});
  // The delta has no ~ stamp line, so the system list stamp is not set.
  EXPECT_EQ(StatusU32(kStatusSystemListStamp), 0u);
}

TEST_F(ListPartsTest, NumberedPartReplacesAndDropsItsDelta) {
  // The old part is longer than the new one, so the exact content check shows it was replaced
  // rather than written over in place.
  WriteNet("BBSLIST.7", "~1\r\n@70 old, longer part\r\n");
  WriteNet("BBSLIST.519", "@71\r\n");
  WriteNet("BBSLIST.520", "@80\r\n");
  ASSERT_EQ(Part(11, 7, 1, "~2\r\n@70\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("BBSLIST.7"), "~2\r\n@70\r\n");
  // 519 is the delta of part 7 and goes; 520 belongs to part 8 and stays.
  EXPECT_FALSE(NetExists("BBSLIST.519"));
  EXPECT_TRUE(NetExists("BBSLIST.520"));
  EXPECT_EQ(ReadNet("BBSLIST.NET"), "") << "created empty to carry the time";
  FileStamp part, whole;
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.7"), &part));
  ASSERT_TRUE(PlatformGetStamp(Net("BBSLIST.NET"), &whole));
  EXPECT_EQ(whole.seconds, part.seconds);
  EXPECT_EQ(whole.nanoseconds, part.nanoseconds);

  // A connection part creates CONNECT.NET but removes no system delta.
  ASSERT_EQ(Part(12, 7, 1, "~2\r\n@70 71\r\n"), DispatchResult::kDone);
  EXPECT_TRUE(NetExists("CONNECT.NET"));
  EXPECT_TRUE(NetExists("BBSLIST.520"));
}

TEST_F(ListPartsTest, PartZeroEmptiesTheWholeList) {
  // Part 0 of each list replaces the whole list file with a single line break, whatever it held.
  WriteNet("BBSLIST.NET", "~5\r\n@1 *555\r\n@2 *556\r\n");
  WriteNet("CONNECT.NET", "~5\r\n@1 2=1\r\n");
  ASSERT_EQ(Part(11, 0, 1, "~6\r\n:G 3 5\r\n"), DispatchResult::kDone);
  ASSERT_EQ(Part(12, 0, 1, "~6\r\n@1 2\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("BBSLIST.0"), "~6\r\n:G 3 5\r\n");
  EXPECT_EQ(ReadNet("BBSLIST.NET"), "\r\n");
  EXPECT_EQ(ReadNet("CONNECT.0"), "~6\r\n@1 2\r\n");
  EXPECT_EQ(ReadNet("CONNECT.NET"), "\r\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"+Got BBSLIST.0", "+Got CONNECT.0"}));
}

TEST_F(ListPartsTest, SubListsCarryATimestampCheck) {
  // Any timestamp that is a multiple of 47, zero included, keeps the message. Minor 998 is the
  // highest numbered part name, and 999 already gives SUBS.LST.
  struct Case {
    uint16_t minor;
    uint32_t timestamp;
    const char* file;  // nullptr: dropped
  } cases[] = {
      {12, 47u * 17280000u, "SUBS.12"},
      {12, 47u * 17280000u + 1, nullptr},
      {0, 0, "SUBS.LST"},
      {998, 47, "SUBS.998"},
      {999, 94, "SUBS.LST"},
      {65535, 47u * 91382282u, "SUBS.LST"},
      {5, 0xFFFFFFFFu, nullptr},  // unsigned remainder 41
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minor << " at " << c.timestamp);
    MakeBoard(1, 5);
    NetMessageHeader h = Header(9, c.minor);
    h.timestamp = c.timestamp;
    // Dropped and kept sub lists both report done.
    EXPECT_EQ(ReceiveSubList(h, "sub list"), DispatchResult::kDone);
    if (c.file == nullptr) {
      EXPECT_TRUE(NetFiles().empty());
      EXPECT_TRUE(LogLines().empty());
    } else {
      EXPECT_EQ(NetFiles(), std::vector<std::string>{c.file});
      EXPECT_EQ(ReadNet(c.file), "sub list");
      EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("+Got ") + c.file});
    }
    // Sub lists send no notice either way.
    EXPECT_TRUE(Notices().empty());
  }
}

}  // namespace
