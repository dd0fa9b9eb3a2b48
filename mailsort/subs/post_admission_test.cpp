/*
 * Tests AdmitPost end to end on a two-network board. The fixture writes the sub table, SUBS.XTR
 * and the subscriber lists, then starts a run and loads the net sub table. Each test admits packet
 * messages built by Post and checks the result, the stored sub index and text, the spooled copies
 * per network, the status counts and the refusal log lines.
 */
#include "mailsort/subs/post_admission.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_files.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/testing/delivery_fixture.h"
#include "mailsort/records/status_record.h"
#include "mailsort/records/text_store.h"
#include "mailsort/subs/net_sub_table.h"

using testing_support::PacketMessage;
using testing_support::WriteWholeFile;

namespace {

// Sub 0 GEN: hosted here on NET1 as type 100 and carried on NET2 as "gen",
// hosted there by @300. Sub 1 SUBD: hosted by @50 on NET1 as type 200.
// Sub 2 QUIET (flag 0x10): hosted here on NET1 as type 300.
class PostTest : public DeliveryTest {
 protected:
  void SetUp() override {
    MakeBoard(2, 3);
    WriteSubsTable({{"General", "GEN"}, {"Subscribed", "SUBD"}, {"Quiet", "QUIET", 0x10}});
    // Setup has to run after WriteSubsTable because it starts the run and loads the table from the
    // files just written.
    Setup("!0\n$NET1 100\n$NET2 gen 0 300\n!1\n$NET1 200 0 50\n!2\n$NET1 300\n");
    // Sub type 100's list holds systems 5, 1, 7 and 9; sub type 300's holds only 5.
    WriteWholeFile(board->NetDir(0) + "N100.NET", "5\r\n1\r\n7\r\n9\r\n");
    WriteWholeFile(board->NetDir(0) + "N300.NET", "5\r\n");
  }
  void Setup(const std::string& xtr) {
    WriteWholeFile(Data("SUBS.XTR"), xtr);
    Start();
    LoadNetSubTable(CurrentRun(), &CurrentMailsort());
  }
  static PacketMessage Post(uint16_t main_type, uint16_t minor, uint16_t from_system,
                            const std::string& title, uint32_t time = 900000000) {
    PacketMessage m = testing_support::MakeMessage(
        main_type, minor, MailBody(title, "Someone #4 @" + std::to_string(from_system), "Hello"),
        0, from_system, 4);
    m.header.timestamp = time;
    return m;
  }
  DispatchResult Admit(const PacketMessage& m, const std::string& text = "") {
    return AdmitPost(m.header, m.body, text);
  }
  // The log is closed first so every line reaches the file before it is split at each CRLF.
  std::vector<std::string> LogLines() {
    LogClose();
    std::vector<std::string> lines;
    const std::string log = board->LogText();
    size_t p = 0;
    while (p < log.size()) {
      const size_t end = log.find("\r\n", p);
      lines.push_back(log.substr(p, end - p));
      p = end + 2;
    }
    return lines;
  }
};

TEST_F(PostTest, StoredPostHasItsRecordTextAndCounts) {
  const uint16_t posts_before = StatusU16(kStatusPostCount);
  const uint32_t serial = StatusU32(kStatusMessageSerial);
  const PacketMessage m = Post(3, 100, 5, "First");
  ASSERT_EQ(Admit(m), DispatchResult::kDone);
  const std::vector<HeaderRecord> posts = SubPosts("GEN");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].title, "First");
  EXPECT_EQ(posts[0].flags, 0x20);  // two networks: network index kept
  ASSERT_TRUE(posts[0].network_index.has_value());
  EXPECT_EQ(*posts[0].network_index, 0);
  EXPECT_EQ(posts[0].from_system, 5);
  EXPECT_EQ(posts[0].from_user, 4);
  EXPECT_EQ(posts[0].timestamp, 900000000u);
  EXPECT_EQ(posts[0].serial, serial);
  // The stored text is the body's author line, a date line from the timestamp and the message
  // text, ended by Ctrl-Z.
  EXPECT_EQ(StoredText(posts[0].locator, "GEN"),
            "Someone #4 @5\r\nSat Jul 01 08:56:43 1995\r\nHello\x1a");
  EXPECT_EQ(StatusU16(kStatusPostCount), posts_before + 1);
  EXPECT_EQ(StatusU32(kStatusMessageSerial), serial + 1);
}

TEST_F(PostTest, SamePostTwiceIsStoredOnceAndRefusedWithCode9) {
  const PacketMessage m = Post(3, 100, 5, "Twice");
  ASSERT_EQ(Admit(m), DispatchResult::kDone);
  EXPECT_EQ(Admit(m), DispatchResult::kRefused);
  EXPECT_EQ(SubPosts("GEN").size(), 1u);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"9 Duplicate post from #4 @5 (type 100); deleted"});
  // Another time, sender or title is another post.
  PacketMessage other = Post(3, 100, 5, "Twice", 900000001);
  EXPECT_EQ(Admit(other), DispatchResult::kDone);
  other = Post(3, 100, 7, "Twice");
  EXPECT_EQ(Admit(other), DispatchResult::kDone);
  other = Post(3, 100, 5, "twice");
  EXPECT_EQ(Admit(other), DispatchResult::kDone);
  EXPECT_EQ(SubPosts("GEN").size(), 4u);
}

TEST_F(PostTest, LongTitleDuplicateIsCaughtByTheTitleAsStored) {
  // A 95-character title still makes the second arrival of the same post a duplicate.
  const PacketMessage m = Post(3, 100, 5, std::string(95, 'T'));
  ASSERT_EQ(Admit(m), DispatchResult::kDone);
  EXPECT_EQ(Admit(m), DispatchResult::kRefused);
}

TEST_F(PostTest, DuplicateOnlyWithinTheLast163Posts) {
  ASSERT_EQ(Admit(Post(3, 100, 5, "Old")), DispatchResult::kDone);
  for (int i = 0; i < 162; ++i) {
    ASSERT_EQ(Admit(Post(3, 100, 5, "P" + std::to_string(i))), DispatchResult::kDone);
  }
  // "Old" and 162 later posts make 163 stored posts, so the first "Old" is still within reach and
  // the repeat is refused without being stored.
  EXPECT_EQ(Admit(Post(3, 100, 5, "Old")), DispatchResult::kRefused) << "163 back";
  for (int i = 162; i < 200; ++i) {
    ASSERT_EQ(Admit(Post(3, 100, 5, "P" + std::to_string(i))), DispatchResult::kDone);
  }
  // After 38 more posts the first "Old" has 200 posts after it and is no longer compared, so the
  // same post is taken again.
  EXPECT_EQ(Admit(Post(3, 100, 5, "Old")), DispatchResult::kDone) << "201 back";
}

TEST_F(PostTest, FullSubDeletesTheFirstPostWithoutStatus04) {
  // The fourth value for GEN makes it full at three posts, as the outcome below shows. The table
  // is reloaded after the new sub table is written.
  WriteSubsTable({{"General", "GEN", 0, 3}, {"Subscribed", "SUBD"}, {"Quiet", "QUIET", 0x10}});
  LoadNetSubTable(CurrentRun(), &CurrentMailsort());
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(Admit(Post(3, 100, 5, "P" + std::to_string(i))), DispatchResult::kDone);
  std::string index = ReadData("GEN.SUB");
  index[100 + 82] = 0x24;  // post 1 is kept
  WriteWholeFile(Data("GEN.SUB"), index);
  const TextLocator second = SubPosts("GEN")[1].locator;
  const size_t length = ReadData("GEN.SUB").size();
  // With post 1 marked as kept, the fourth post displaces post 2. Its text block is freed, and the
  // index keeps its length because one record goes out as one comes in.
  ASSERT_EQ(Admit(Post(3, 100, 5, "P4")), DispatchResult::kDone);
  std::vector<std::string> titles;
  for (const HeaderRecord& r : SubPosts("GEN")) titles.push_back(r.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"P1", "P3", "P4"}));
  EXPECT_FALSE(TextBlockInUse(second, "GEN"));
  EXPECT_EQ(ReadData("GEN.SUB").size(), length);
}

TEST_F(PostTest, PostFromSubscriberGoesToTheOtherSubscribersAndTheOtherNetworksHost) {
  const PacketMessage m = Post(3, 100, 5, "Spread");
  ASSERT_EQ(Admit(m), DispatchResult::kDone);
  const std::vector<PacketMessage> here = Spool(0);
  ASSERT_EQ(here.size(), 1u);
  EXPECT_EQ(here[0].header.main_type, 3);
  EXPECT_EQ(here[0].header.minor_type, 100);
  EXPECT_EQ(here[0].header.to_system, 0);
  // The NET1 copy keeps type 3/100 and is addressed by list, to systems 7 and 9 only. The NET2
  // copy goes to that network's host @300 as type 26, with "gen" and a NUL ahead of the text.
  EXPECT_EQ(here[0].list, (std::vector<uint16_t>{7, 9}));
  EXPECT_EQ(here[0].body, m.body) << "the body as received, no Ctrl-Z added";
  EXPECT_EQ(here[0].header.from_system, 5);
  EXPECT_EQ(here[0].header.timestamp, m.header.timestamp);
  const std::vector<PacketMessage> there = Spool(1);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].header.main_type, 26);
  EXPECT_EQ(there[0].header.minor_type, 0);
  EXPECT_EQ(there[0].header.to_system, 300);
  EXPECT_EQ(there[0].body.substr(0, 4), std::string("gen\0", 4));
  EXPECT_NE(there[0].body.find("Hello"), std::string::npos);
}

TEST_F(PostTest, PostFromTheHostIsNotSentBackButPassedToTheOtherNetwork) {
  // Arriving on NET2 from its host @300 as type 26 "gen".
  CurrentRun().network_index = 1;
  CurrentRun().network_directory = board->NetDir(1);
  const PacketMessage m = Post(26, 0, 300, "From host");
  ASSERT_EQ(Admit(m, "GEN"), DispatchResult::kDone);
  EXPECT_TRUE(Spool(1).empty()) << "not back to the host";
  const std::vector<PacketMessage> net1 = Spool(0);
  ASSERT_EQ(net1.size(), 1u);
  EXPECT_EQ(net1[0].header.main_type, 3);
  // Taken on NET2, the post reaches NET1's list of 5, 7 and 9 as type 3.
  EXPECT_EQ(net1[0].list, (std::vector<uint16_t>{5, 7, 9}));
  EXPECT_EQ(SubPosts("GEN").size(), 1u);
}

TEST_F(PostTest, PostOnASubHostedElsewhereIsStoredAndNotSentBack) {
  // Arriving on the entry of its host @50 (any sender): stored, sent nowhere.
  ASSERT_EQ(Admit(Post(3, 200, 50, "From host")), DispatchResult::kDone);
  ASSERT_EQ(Admit(Post(3, 200, 8, "Relayed")), DispatchResult::kDone);
  EXPECT_TRUE(Spool(0).empty());
  EXPECT_EQ(SubPosts("SUBD").size(), 2u);
}

TEST_F(PostTest, PostOnASecondNetworksEntryGoesToThatHostAsType5) {
  // GEN arriving on NET1 from subscriber @7: the NET2 entry is hosted by @300.
  Setup("!0\n$NET1 100\n$NET2 400 0 300\n");
  ASSERT_EQ(Admit(Post(3, 100, 7, "Across")), DispatchResult::kDone);
  const std::vector<PacketMessage> there = Spool(1);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(there[0].header.main_type, 5);
  EXPECT_EQ(there[0].header.minor_type, 400);
  EXPECT_EQ(there[0].header.to_system, 300);
  EXPECT_TRUE(there[0].list.empty());
}

TEST_F(PostTest, RefusalsOfUnknownSubStrangerAndKilledSender) {
  // Kills user 4 on system 7. Post "d" passes the subscriber check because @7 is listed, and is
  // then refused with code 10.
  CurrentMailsort().kill_list.push_back({4, 7});
  EXPECT_EQ(Admit(Post(3, 999, 5, "a")), DispatchResult::kRefused);
  EXPECT_EQ(Admit(Post(26, 0, 5, "b"), "nosuch"), DispatchResult::kRefused);
  EXPECT_EQ(Admit(Post(3, 100, 8, "c")), DispatchResult::kRefused);
  EXPECT_EQ(Admit(Post(5, 100, 7, "d")), DispatchResult::kRefused);
  // A subscribed sub admits any sender.
  EXPECT_EQ(Admit(Post(3, 200, 8, "e")), DispatchResult::kDone);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "1 Unknown sub type 999 from @5",
                            "1 Unknown sub type nosuch from @5",
                            "7 Disallowed system @8 posting on sub type 100",
                            "10 Killed type 5/100 from #4 @7",
                        }));
  EXPECT_TRUE(SubPosts("GEN").empty());
  EXPECT_EQ(SubPosts("SUBD").size(), 1u);
}

TEST_F(PostTest, NoResendSubStoresWithStatus08AndSendsNothing) {
  ASSERT_EQ(Admit(Post(3, 300, 5, "Quiet")), DispatchResult::kDone);
  EXPECT_TRUE(Spool(0).empty());
  const std::vector<HeaderRecord> posts = SubPosts("QUIET");
  ASSERT_EQ(posts.size(), 1u);
  // Flag 0x28 is the 0x20 of the two-network case plus the 0x08 the test's name speaks of.
  EXPECT_EQ(posts[0].flags, 0x28);
}

TEST_F(PostTest, UnreadableListOrLockedIndexLeavesThePostForLater) {
  const PacketMessage m = Post(3, 100, 5, "Later");
  // Holding the list open makes it unreadable, so the post waits: nothing is sent and nothing is
  // stored.
  int held = ShareOpen(board->NetDir(0) + "N100.NET");
  ASSERT_GE(held, 1);
  EXPECT_EQ(Admit(m), DispatchResult::kNotNow);
  CloseFile(held);
  EXPECT_TRUE(Spool(0).empty());
  EXPECT_TRUE(SubPosts("GEN").empty());

  // The index is locked: the copies go out, nothing is stored; the next try
  // sends again and stores.
  held = ShareOpen(Data("GEN.SUB"), ShareExtra::kCreate);
  ASSERT_GE(held, 1);
  EXPECT_EQ(Admit(m), DispatchResult::kNotNow);
  CloseFile(held);
  EXPECT_EQ(Spool(0).size(), 1u);
  EXPECT_TRUE(SubPosts("GEN").empty());
  EXPECT_EQ(Admit(m), DispatchResult::kDone);
  EXPECT_EQ(Spool(0).size(), 2u);
  EXPECT_EQ(SubPosts("GEN").size(), 1u);
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  // The first log line is the one for the post left for later, which begins with "!".
  EXPECT_EQ(log[0].substr(0, 1), "!");
}

TEST_F(PostTest, CopyThatCannotBeSentLeavesThePostUnstoredForTheNextRun) {
  // A directory stands where the spool packet of one network would go: the
  // post is neither stored nor marked, whichever network's copy fails.
  const PacketMessage m = Post(3, 100, 5, "Blocked");
  // When NET1 is blocked, no copy goes anywhere. When NET2 is blocked, NET1's copy is already in
  // its spool and stays there, which is why NET1 ends with two copies and NET2 with one.
  for (const int blocked : {0, 1}) {
    const std::string spool = SpoolPacketName(board->NetDir(blocked), CurrentRun().instance);
    ASSERT_TRUE(PlatformMakeDirectory(spool));
    EXPECT_EQ(Admit(m), DispatchResult::kNotNow) << blocked;
    EXPECT_TRUE(SubPosts("GEN").empty()) << blocked;
    ASSERT_TRUE(std::filesystem::remove(spool));
  }
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "! Left type 3/100 from #4 @5 for the next run: the copy for sub type 100 "
                    "on NET1 cannot be sent");
  EXPECT_EQ(log[1], "! Left type 3/100 from #4 @5 for the next run: the copy for sub type gen "
                    "on NET2 cannot be sent");
  // Nothing half-written stays behind: the next try sends both copies once
  // more and stores the post.
  EXPECT_EQ(Admit(m), DispatchResult::kDone);
  EXPECT_EQ(SubPosts("GEN").size(), 1u);
  EXPECT_EQ(Spool(0).size(), 2u) << "the copy of the second try, then of the third";
  EXPECT_EQ(Spool(1).size(), 1u);
}

}  // namespace
