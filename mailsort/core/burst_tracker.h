// The too-much-mail rule. The first pass feeds every plausible header in
// file order; a sender whose run of consecutive e-mails (main type 2)
// reaches 16 within less than 600 seconds of the run's first is blocked,
// and the second pass refuses every e-mail of that sender in the packet.
// Any other message, processed ones included, ends a run. At most 15
// senders are blocked; after that no further burst is detected.
#ifndef NETMAIL_MAILSORT_CORE_BURST_TRACKER_H_
#define NETMAIL_MAILSORT_CORE_BURST_TRACKER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/net_message.h"

inline constexpr size_t kMaxBlockedSenders = 15;

struct Sender {
  uint16_t user = 0;
  uint16_t system = 0;
  bool operator==(const Sender&) const = default;
};

struct BurstTracker {
  Sender run_sender;
  uint32_t run_first_time = 0;  // 0: no current run
  uint32_t run_count = 0;
  std::vector<Sender> blocked;  // in the order they were blocked
};

void FeedBurstTracker(BurstTracker* tracker, const NetMessageHeader& header);

bool IsBlockedSender(const BurstTracker& tracker, uint16_t user, uint16_t system);

#endif  // NETMAIL_MAILSORT_CORE_BURST_TRACKER_H_
