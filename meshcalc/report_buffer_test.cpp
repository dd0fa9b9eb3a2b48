#include "meshcalc/report_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportBufferTest, TextThatDoesNotFitIsDroppedWhole) {
  ReportBuffer buffer = MakeReportBuffer(10);
  EXPECT_TRUE(AppendReportText(&buffer, "abcd"));
  EXPECT_FALSE(AppendReportText(&buffer, "efghij"));  // 4 + 6 is not below 10
  EXPECT_EQ(buffer.length, 4u);
  EXPECT_TRUE(AppendReportText(&buffer, "efghi"));    // 4 + 5 is
  EXPECT_EQ(ReportText(buffer), "abcdefghi");
  EXPECT_EQ(buffer.data[9], '\0');
  EXPECT_FALSE(AppendReportText(&buffer, "x"));
  AppendReportNul(&buffer);  // no room left for it and the end byte
  EXPECT_EQ(buffer.length, 9u);
}

TEST(ReportBufferTest, NulIsCounted) {
  ReportBuffer buffer = MakeReportBuffer(100);
  AppendReportText(&buffer, "title");
  AppendReportNul(&buffer);
  AppendReportText(&buffer, "next");
  EXPECT_EQ(ReportText(buffer), std::string("title\0next", 10));
}

// A 40000-byte block still keeps the text below the longest body mailsort
// accepts, so the report with its 0x1A is at most 32755 bytes.
TEST(ReportBufferTest, TextStaysWithinTheLongestMessageBody) {
  ReportBuffer buffer = MakeReportBuffer(kReportBufferSize);
  const std::string line(100, 'x');
  int appended = 0;
  while (AppendReportText(&buffer, line)) ++appended;
  EXPECT_EQ(appended, 327);
  EXPECT_EQ(buffer.length, 32700u);
  EXPECT_TRUE(AppendReportText(&buffer, std::string(54, 'y')));
  EXPECT_FALSE(AppendReportText(&buffer, "z"));
  EXPECT_EQ(buffer.length, 32754u);
  EXPECT_EQ(ReportTextLimit(buffer), kReportTextLimit);

  ReportBuffer small = MakeReportBuffer(1088);
  EXPECT_EQ(ReportTextLimit(small), 1088u);
}

TEST(ReportBufferTest, AllocationTakesTheFullSizeWhenMemoryAllows) {
  ReportBuffer buffer = AllocateReportBuffer();
  EXPECT_EQ(buffer.limit, kReportBufferSize);
  EXPECT_EQ(buffer.length, 0u);
}

}  // namespace
