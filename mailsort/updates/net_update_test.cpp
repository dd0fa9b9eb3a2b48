/*
 * Tests ReceiveNetUpdate for each minor type. It checks the stored file, the "+Got" log line and
 * the sysop notice for the plain updates. It checks the stamp rule that decides whether a system
 * or connection list is taken or refused. It also checks that a full disk leaves every file, stamp
 * and notice as it was.
 */
#include "mailsort/updates/net_update.h"

#include "common/testing/file_size_limit.h"
#include "mailsort/records/status_record.h"
#include "mailsort/updates/update_stamps.h"
#include "mailsort/updates/updates_test_support.h"

namespace {

using NetUpdateTest = UpdatesTest;

TEST_F(NetUpdateTest, ControlFilesByMinorType) {
  struct Case {
    uint16_t minor;
    const char* file;
    const char* before;  // nullptr: no file
    const char* after;
    const char* line;
    const char* notice;  // nullptr: none
  } cases[] = {
      {3, "SUBS.LST", "an older, longer sub list", "subs", "+Got SUBS.LST",
       "New SUBS.LST file received"},
      {4, "VARNNEWS.NET", "old news, longer", "news", "+Got VARNNEWS.NET",
       "New VARNNEWS.NET file received"},
      {5, "FBACKHDR.NET", nullptr, "header", "+Got FBACKHDR.NET", nullptr},
      {6, "VARNNEWS.NET", "news", "news+more", "+Got more VARNNEWS.NET info", nullptr},
      {7, "CATEG.NET", "old categories", "categ", "+Got CATEG.NET", nullptr},
      {8, "NETWORKS.LST", nullptr, "networks", "+Got NETWORKS.LST", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Each case starts from a freshly made board, so only that case's file, log line and notice
    // are checked.
    MakeBoard(1, 5);
    if (c.before != nullptr) WriteNet(c.file, c.before);
    // Minor 6 appends, so "+more" on the stored "news" gives "news+more". Every other minor sends
    // the expected content whole.
    const std::string body = c.minor == 6 ? "+more" : c.after;
    EXPECT_EQ(ReceiveNetUpdate(Header(1, c.minor, 1), body), DispatchResult::kDone);
    EXPECT_EQ(ReadNet(c.file), c.after);
    EXPECT_EQ(LogLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(Notices(), c.notice == nullptr ? std::vector<std::string>{}
                                             : std::vector<std::string>{c.notice});
  }
}

// On a board of several networks, the notice ends with the network's name ("for NET1").
TEST_F(NetUpdateTest, NoticeNamesTheNetworkOnBoardsOfSeveralNetworks) {
  MakeBoard(2, 5);
  EXPECT_EQ(ReceiveNetUpdate(Header(1, 3, 1), "subs"), DispatchResult::kDone);
  EXPECT_EQ(Notices(), std::vector<std::string>{"New SUBS.LST file received for NET1"});
}

TEST_F(NetUpdateTest, WholeListsNeedACurrentStamp) {
  struct Case {
    uint16_t minor;
    const char* file;
    const char* stored;  // nullptr: none
    const char* body;
    bool taken;
  } cases[] = {
      {1, "BBSLIST.NET", "~800\r\n@1", "~700\r\n@2", false},
      {1, "BBSLIST.NET", "~800\r\n@1", "~800\r\n@2", true},
      {1, "BBSLIST.NET", nullptr, "@2 *555", false},
      {2, "CONNECT.NET", "~800\r\n@1", "~799\r\n@2", false},
      {2, "CONNECT.NET", "~800\r\n@1", "~801\r\n@2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    MakeBoard(1, 5);
    if (c.stored != nullptr) WriteNet(c.file, c.stored);
    const DispatchResult result = ReceiveNetUpdate(Header(1, c.minor, 1), c.body);
    const U32Field field = c.minor == 1 ? kStatusSystemListStamp : kStatusConnectListStamp;
    if (c.taken) {
      EXPECT_EQ(result, DispatchResult::kDone);
      EXPECT_EQ(ReadNet(c.file), c.body);
      EXPECT_EQ(LogLines(), std::vector<std::string>{std::string("+Got ") + c.file});
      int32_t stamp = 0;
      ASSERT_TRUE(BodyStamp(c.body, &stamp));
      // A list that is taken stores its body's stamp in the status field that matches its minor.
      EXPECT_EQ(StatusU32(field), static_cast<uint32_t>(stamp));
    } else {
      EXPECT_EQ(result, DispatchResult::kRefused);
      // A refusal leaves the stored file as it was, or absent when there was none, and leaves the
      // stamp field at 0.
      EXPECT_EQ(NetExists(c.file), c.stored != nullptr);
      if (c.stored != nullptr) {
        EXPECT_EQ(ReadNet(c.file), c.stored);
      }
      EXPECT_EQ(LogLines(), std::vector<std::string>{
                                "6 Outdated net update type 1/" + std::to_string(c.minor) +
                                " from #8 @30"});
      EXPECT_EQ(StatusU32(field), 0u);
    }
    EXPECT_TRUE(Notices().empty());
  }
}

TEST_F(NetUpdateTest, AFileThatCannotBeWrittenLeavesTheMessageWithoutATrace) {
  WriteNet("SUBS.LST", "old");
  DispatchResult subs, list;
  {
    // Files may not grow past 2048 bytes here, so both 5000-byte bodies fail at the write.
    testing_support::FileSizeLimit full_disk(2048);
    ASSERT_TRUE(full_disk.active());
    subs = ReceiveNetUpdate(Header(1, 3, 1), std::string(5000, 's'));
    // The "~5" stamp gets this list past the outdated check when no list is stored, so it fails at
    // the write rather than being refused.
    list = ReceiveNetUpdate(Header(1, 1, 1), "~5\r\n" + std::string(5000, 's'));
  }

  EXPECT_EQ(subs, DispatchResult::kNotNow);
  EXPECT_EQ(list, DispatchResult::kNotNow);
  EXPECT_EQ(ReadNet("SUBS.LST"), "old");
  EXPECT_FALSE(NetExists("BBSLIST.NET"));
  // The failed list write must not have stored its stamp.
  EXPECT_EQ(StatusU32(kStatusSystemListStamp), 0u);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "! Left type 1/3 from #8 @30 for the next run: cannot write SUBS.LST",
                            "! Left type 1/1 from #8 @30 for the next run: cannot write BBSLIST.NET"}));
  EXPECT_TRUE(Notices().empty());
}

}  // namespace
