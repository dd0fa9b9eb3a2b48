/*
 * Finds bursts of e-mail from one sender: FeedBurstTracker follows one run of consecutive e-mails
 * and blocks its sender, and IsBlockedSender looks the sender up in that list.
 */
#include "mailsort/core/burst_tracker.h"

#include <algorithm>

#include "common/message_types.h"

void FeedBurstTracker(BurstTracker* t, const NetMessageHeader& h) {
  if (h.main_type != kMainEmail) {
    t->run_first_time = 0;
    t->run_count = 0;
    return;
  }
  if (t->blocked.size() >= kMaxBlockedSenders) return;
  const Sender sender{h.from_user, h.from_system};
  if (t->run_first_time == 0 || !(sender == t->run_sender)) {
    t->run_sender = sender;
    t->run_first_time = h.timestamp;
    t->run_count = 1;
    return;
  }
  // The sixteenth e-mail decides: with the first at 1000, a sixteenth at 1599 blocks the sender,
  // while one at 1600 restarts the run there with count 10.
  if (++t->run_count <= 15) return;
  // Unsigned 32-bit sum, as the times are compared in the packet's own width.
  if (h.timestamp >= static_cast<uint32_t>(t->run_first_time + 600u)) {
    t->run_first_time = h.timestamp;
    t->run_count = 10;
    return;
  }
  // A zero time means the next e-mail starts a new run, even from this sender.
  t->run_first_time = 0;
  if (std::find(t->blocked.begin(), t->blocked.end(), sender) == t->blocked.end()) {
    t->blocked.push_back(sender);
  }
}

bool IsBlockedSender(const BurstTracker& t, uint16_t user, uint16_t system) {
  return std::find(t.blocked.begin(), t.blocked.end(), Sender{user, system}) != t.blocked.end();
}
