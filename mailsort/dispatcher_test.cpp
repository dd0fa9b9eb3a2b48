/*
 * Tests the dispatcher's pieces. ShortMessageText is checked for where it cuts the text, and
 * AnalyzingLine for matching the printf form of the line. Dispatch is then checked, main type by
 * main type, for its result and the exact log text. Further tests cover the splitting of sub type
 * text in type 26 and the rule for blocked e-mail senders. The fixture supplies the directory dir_
 * and Log(), whose text each case compares.
 */
#include "mailsort/dispatcher.h"

#include "common/byte_order.h"
#include "common/log_console.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/frame_test_support.h"

namespace {

TEST(ShortMessageTextTest, EndsAtNulAndAt80) {
  // 120 characters are cut to 80.
  EXPECT_EQ(ShortMessageText(std::string(120, 'a')), std::string(80, 'a'));
  // Exactly 80 characters are kept whole.
  EXPECT_EQ(ShortMessageText(std::string(80, 'b')), std::string(80, 'b'));
  // The text ends at the embedded NUL, giving "hi" out of 8 bytes.
  EXPECT_EQ(ShortMessageText(std::string("hi\0there", 8)), "hi");
}

class DispatchTest : public FrameTest {};

TEST(AnalyzingLineTest, SameTextAsTheFormat) {
  // The values run from zeros up to 4294967295, the longest number the 10-digit buffer in
  // AnalyzingLine must hold.
  const uint32_t values[][4] = {{0, 0, 0, 0}, {1, 3, 2, 0}, {99, 100, 26, 7},
                                {123456, 4294967295u, 65535, 65535}};
  for (const auto& v : values) {
    EXPECT_EQ(AnalyzingLine(v[0], v[1], v[2], v[3]),
              Format("  Analyzing #%u/%u,  Type=%u/%u          \r", v[0], v[1], v[2], v[3]));
  }
}

TEST_F(DispatchTest, RoutingByType) {
  using R = DispatchResult;
  struct Case {
    uint16_t main_type, minor_type, linktool_switch;
    R result;
    const char* log;
  } cases[] = {
      {0, 0, 0, R::kRefused, "4 Unknown message type 0/0 to #3 from #5 @10\r\n"},
      {1, 0, 0, R::kRefused, "3 Bad method de0 for type 1/0 from #5 @10\r\n"},
      // No board in this fixture: e-mail reaches delivery, which finds no user 3.
      {2, 0, 0, R::kRefused, "1 Unknown user #3 from #5 @10\r\n"},
      {3, 1, 0, R::kRefused, "1 Unknown sub type 1 from @10\r\n"},
      {4, 0, 0, R::kRefused, "4 Unknown message type 4/0 to #3 from #5 @10\r\n"},
      {5, 1, 0, R::kRefused, "1 Unknown sub type 1 from @10\r\n"},
      {6, 1, 0, R::kRefused, "5 Unwanted external type 1 from #5 @10\r\n"},
      {7, 0, 0, R::kNotNow, ""},  // the name index is not loaded: kept, not dropped
      {8, 4, 0, R::kRefused, "5 Unwanted LINKTOOL message type 4 from #5 @10\r\n"},
      {8, 4, 1, R::kDone, ""},  // allowed, but not accepted (bit 15 clear)
      {9, 0, 0, R::kDone, "+Got SUBS.LST\r\n"},
      {10, 0, 0, R::kRefused, "4 Unknown message type 10/0 to #3 from #5 @10\r\n"},
      {11, 0, 0, R::kRefused, "3 Bad method de0 for type 11/0 from #5 @10\r\n"},
      {12, 0, 0, R::kRefused, "3 Bad method de0 for type 12/0 from #5 @10\r\n"},
      {13, 0, 0, R::kRefused, "4 Unknown message type 13/0 to #3 from #5 @10\r\n"},
      {14, 0, 0, R::kRefused, "3 Bad method de0 for type 14/0 from #5 @10\r\n"},
      {15, 0, 0, R::kDone, "M: From #5 @10 to #3: 'text'\r\n"},
      {16, 0, 0, R::kDone, "Sub type text, @10 - Req Add: Can't add to sub - don't host it.\r\n"},
      {19, 2, 0, R::kDone, "Sub type 2, @10 - Resp Drop: Couldn't be deleted from sub.\r\n"},
      {20, 0, 0, R::kDone, ""},  // no public sub: no answer
      {20, 1, 0, R::kDone, ""},  // no SUBS.INF, no detail directory
      {20, 2, 0, R::kDone, ""},
      {21, 0, 0, R::kRefused, "4 Unknown message type 21/0 to #3 from #5 @10\r\n"},
      {25, 0, 0, R::kRefused, "4 Unknown message type 25/0 to #3 from #5 @10\r\n"},
      {26, 0, 0, R::kRefused, "1 Unknown sub type text from @10\r\n"},
      {27, 0, 0, R::kRefused, "5 Unwanted new external type 0 from #5 @10\r\n"},
      {28, 0, 0, R::kRefused, "4 Unknown message type 28/0 to #3 from #5 @10\r\n"},
      {0xFFFF, 0, 0, R::kDone, ""},
  };
  for (const Case& c : cases) {
    // Sets the 16-bit status value at byte 98, which the two 8/4 cases set to 0 and 1.
    PutU16(CurrentMailsort().status.data() + 98, c.linktool_switch);
    NetMessageHeader h;
    h.to_system = 1;
    h.to_user = 3;
    h.from_system = 10;
    h.from_user = 5;
    h.main_type = c.main_type;
    h.minor_type = c.minor_type;
    std::string body = "text";
    h.length = 4;
    // A fresh state per case, so messages_done starts at 0.
    DispatchState state;
    EXPECT_EQ(Dispatch(&state, &h, &body), c.result) << c.main_type << "/" << c.minor_type;
    EXPECT_EQ(Log(), c.log) << c.main_type << "/" << c.minor_type;
    // Only the already-processed type 0xFFFF returns before the counter is raised.
    EXPECT_EQ(state.messages_done, c.main_type == 0xFFFF ? 0u : 1u);
    // NETDAT0.LOG is removed after each case, since every case expects only its own log lines.
    PlatformDelete(dir_ + "NETDAT0.LOG");
  }
}

TEST_F(DispatchTest, SubTypeTextIsTakenOffTheBodyOfType26) {
  struct Case {
    std::string body;
    uint32_t length_after;
  } cases[] = {
      {std::string("GAMES\0the post", 14), 8},
      {std::string("GAMES", 5), 0},  // shorter than text and NUL: length 0
  };
  // "GAMES\0the post" is 14 bytes; the text and its NUL take 6, leaving 8. The bare "GAMES" is
  // shorter than text plus NUL, so the length floors at 0.
  for (const Case& c : cases) {
    NetMessageHeader h;
    h.main_type = 26;
    h.from_system = 10;
    h.length = static_cast<uint32_t>(c.body.size());
    std::string body = c.body;
    DispatchState state;
    Dispatch(&state, &h, &body);
    EXPECT_EQ(h.length, c.length_after);
    EXPECT_EQ(body.size(), c.length_after);
  }
}

TEST_F(DispatchTest, BlockedSenderIsRefusedOnlyForEmail) {
  DispatchState state;
  // Blocks user 5 at system 10, the sender of both messages below.
  state.tracker.blocked.push_back({5, 10});
  NetMessageHeader h;
  h.to_user = 3;
  h.from_system = 10;
  h.from_user = 5;
  h.main_type = 2;
  ReceivedMessage received;
  received.header = h;
  received.header.length = 2;
  received.body = "hi";
  // The copy the flood rule keeps in LOCAL.FLD before refusing.
  state.as_received = &received;
  std::string body = "hi";
  EXPECT_EQ(Dispatch(&state, &h, &body), DispatchResult::kRefused);
  // The refused e-mail is kept as received.
  EXPECT_EQ(testing_support::ParsePacket(testing_support::ReadWholeFile(dir_ + "LOCAL.FLD"))
                .size(),
            1u);
  // A short message from the same sender is not refused: it is logged and
  // stored as a notice.
  h.main_type = 15;
  // The log is not cleared, so it ends up holding the refusal line and then the notice line.
  body.clear();
  EXPECT_EQ(Dispatch(&state, &h, &body), DispatchResult::kDone);
  EXPECT_EQ(Log(), "9 Too much mail from #5 @10; deleted (to #3)\r\n"
                   "M: From #5 @10 to #3: ''\r\n");
}

// An e-mail of a blocked sender whose copy cannot be kept is not refused:
// it waits for the next run with its "!" line.
TEST_F(DispatchTest, BlockedSenderMailWithoutItsCopyWaits) {
  const std::string fld = dir_ + "LOCAL.FLD";
  const std::string cause = "too much mail, and " + fld + " cannot be written";
  ReceivedMessage received;
  received.header.to_user = 3;
  received.header.from_system = 10;
  received.header.from_user = 5;
  received.header.main_type = 2;
  const struct {
    const char* what;
    bool copy_given;
    bool fld_writable;
  } cases[] = {{"no copy", false, true}, {"LOCAL.FLD not writable", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared per case so the previous case's file or directory does not carry over.
    PlatformRemoveTree(fld);
    PlatformDelete(dir_ + "NETDAT0.LOG");
    if (!c.fld_writable) {
      // A directory in LOCAL.FLD's place makes writing the file fail.
      ASSERT_TRUE(PlatformMakeDirectory(fld));
    }
    DispatchState state;
    state.tracker.blocked.push_back({5, 10});
    state.as_received = c.copy_given ? &received : nullptr;
    NetMessageHeader h = received.header;
    std::string body;
    EXPECT_EQ(Dispatch(&state, &h, &body), DispatchResult::kNotNow);
    EXPECT_EQ(Log(), "! Left type 2/0 from #5 @10 for the next run: " + cause + "\r\n");
  }
  // Removes the directory the second case left behind.
  PlatformRemoveTree(fld);
}

}  // namespace
