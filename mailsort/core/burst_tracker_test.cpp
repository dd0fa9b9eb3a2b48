#include "mailsort/core/burst_tracker.h"

#include <gtest/gtest.h>

namespace {

NetMessageHeader Mail(uint16_t user, uint16_t system, uint32_t time, uint16_t type = 2) {
  NetMessageHeader h;
  h.main_type = type;
  h.from_user = user;
  h.from_system = system;
  h.timestamp = time;
  return h;
}

// Feeds count e-mails of one sender, the i-th at start + times(i).
template <typename TimeOf>
void FeedRun(BurstTracker* t, uint16_t user, uint16_t system, int count, TimeOf time_of) {
  for (int i = 0; i < count; ++i) FeedBurstTracker(t, Mail(user, system, time_of(i)));
}

TEST(BurstTrackerTest, SixteenthMailDecides) {
  struct Case {
    int count;
    uint32_t last_offset;  // time of the last mail after the first
    bool blocked;
  } cases[] = {
      {16, 599, true}, {16, 600, false}, {15, 10, false}, {17, 10, true},
  };
  for (const Case& c : cases) {
    BurstTracker t;
    FeedRun(&t, 5, 10, c.count, [&](int i) {
      return 1000u + (i == c.count - 1 ? c.last_offset : static_cast<uint32_t>(i));
    });
    EXPECT_EQ(IsBlockedSender(t, 5, 10), c.blocked) << c.count << " " << c.last_offset;
    EXPECT_FALSE(IsBlockedSender(t, 5, 11));
  }
}

TEST(BurstTrackerTest, SlidingRunContinuesFromCountTen) {
  BurstTracker t;
  // 16th at +600 slides the run: it now starts at the 16th with count 10, so
  // six more within 600 s of it make the 16th of the new run.
  FeedRun(&t, 5, 10, 16, [](int i) { return i == 15 ? 1600u : 1000u; });
  EXPECT_FALSE(IsBlockedSender(t, 5, 10));
  FeedRun(&t, 5, 10, 5, [](int) { return 1700u; });
  EXPECT_FALSE(IsBlockedSender(t, 5, 10));
  FeedBurstTracker(&t, Mail(5, 10, 2199));
  EXPECT_TRUE(IsBlockedSender(t, 5, 10));
}

TEST(BurstTrackerTest, OtherTypesAndOtherSendersEndARun) {
  BurstTracker t;
  FeedRun(&t, 5, 10, 10, [](int) { return 1000u; });
  FeedBurstTracker(&t, Mail(5, 10, 1000, 0xFFFF));
  FeedRun(&t, 5, 10, 10, [](int) { return 1000u; });
  FeedBurstTracker(&t, Mail(6, 10, 1000));
  FeedRun(&t, 5, 10, 10, [](int) { return 1000u; });
  EXPECT_TRUE(t.blocked.empty());
}

TEST(BurstTrackerTest, AtMostFifteenSendersAreBlocked) {
  BurstTracker t;
  for (uint16_t user = 1; user <= 17; ++user) {
    FeedRun(&t, user, 10, 16, [](int) { return 5000u; });
  }
  ASSERT_EQ(t.blocked.size(), kMaxBlockedSenders);
  EXPECT_TRUE(IsBlockedSender(t, 15, 10));
  EXPECT_FALSE(IsBlockedSender(t, 16, 10));
  // A blocked sender bursting again is not listed twice.
  BurstTracker twice;
  FeedRun(&twice, 1, 10, 32, [](int) { return 5000u; });
  EXPECT_EQ(twice.blocked.size(), 1u);
}

TEST(BurstTrackerTest, TimeSumWrapsIn32Bits) {
  BurstTracker t;
  // first + 600 wraps to a small number, so any later time counts as 600 s
  // or more: the run slides instead of blocking.
  FeedRun(&t, 5, 10, 16, [](int) { return 0xFFFFFF00u; });
  EXPECT_FALSE(IsBlockedSender(t, 5, 10));
}

}  // namespace
