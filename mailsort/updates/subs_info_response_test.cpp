/*
 * Tests where a subs information answer is filed, depending on whether SUBS.INF and the detail
 * directory exist. It also checks that an answer which cannot be filed in both places is taken
 * back from SUBS.INF and left for the next run.
 */
#include "mailsort/updates/subs_info_response.h"

#include "mailsort/updates/updates_test_support.h"

namespace {

using SubsInfoResponseTest = UpdatesTest;

TEST_F(SubsInfoResponseTest, CollectedOnlyWhereTheSysopKeepsFiles) {
  // Neither SUBS.INF nor a detail directory: nothing is written.
  EXPECT_EQ(ReceiveSubsInfoResponse(Header(20, 1), "answer 0\r\n"), DispatchResult::kDone);
  EXPECT_TRUE(NetFiles().empty());

  // With only the detail directory, the answer goes to the sending system's file (30.RSP here) and
  // SUBS.INF is not created.
  ASSERT_TRUE(PlatformMakeDirectory(Net("detail")));
  EXPECT_EQ(ReceiveSubsInfoResponse(Header(20, 1), "answer 1\r\n"), DispatchResult::kDone);
  EXPECT_TRUE(NetFiles().empty()) << "SUBS.INF is not created";
  EXPECT_EQ(ReadNet("detail/30.RSP"), "answer 1\r\n");

  // The stored file is spelled "subs.inf" and is still found and appended to.
  WriteNet("subs.inf", "head\r\n");
  NetMessageHeader other = Header(20, 1);
  other.from_system = 31;
  // Answers from systems 30 and 31 both go into SUBS.INF, but each goes into its own .RSP file.
  EXPECT_EQ(ReceiveSubsInfoResponse(Header(20, 1), "answer 2\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReceiveSubsInfoResponse(other, "answer 3\r\n"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("subs.inf"), "head\r\nanswer 2\r\nanswer 3\r\n");
  EXPECT_EQ(ReadNet("detail/30.RSP"), "answer 1\r\nanswer 2\r\n");
  EXPECT_EQ(ReadNet("detail/31.RSP"), "answer 3\r\n");
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(SubsInfoResponseTest, ResponseThatCannotBeFiledWholeIsLeftAndSubsInfTakenBack) {
  WriteNet("SUBS.INF", "head\r\n");
  ASSERT_TRUE(PlatformMakeDirectory(Net("detail")));
  WriteNet("detail/30.RSP", "old\r\n");
  // holder keeps 30.RSP open, so the detail append fails at open and the SUBS.INF append is
  // undone.
  const int holder = ShareOpen(Net("detail/30.RSP"), ShareExtra::kExisting);
  ASSERT_GE(holder, 1);
  EXPECT_EQ(ReceiveSubsInfoResponse(Header(20, 1), "answer\r\n"), DispatchResult::kNotNow);
  CloseFile(holder);
  EXPECT_EQ(ReadNet("SUBS.INF"), "head\r\n");
  EXPECT_EQ(ReadNet("detail/30.RSP"), "old\r\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{
                            "! Left type 20/1 from #8 @30 for the next run: cannot open 30.RSP"});
}

}  // namespace
