// What one run of either program did, counted where each outcome happens and
// written to the run ledger at the end (run_ledger.h).
#ifndef NETMAIL_COMMON_RUN_COUNTS_H_
#define NETMAIL_COMMON_RUN_COUNTS_H_

#include <cstdint>
#include <map>
#include <string>

struct RunCounts {
  uint32_t emails_delivered = 0;   // e-mail stored for a user of the board
  uint32_t notices = 0;            // short messages left as notices
  std::map<std::string, uint32_t> posts_stored;  // by the sub's area name
  std::map<int, uint32_t> refused;               // by refusal code
  uint32_t returned = 0;           // undeliverable mail sent back
  std::map<std::string, uint32_t> forwarded;     // into another network, by its name
  uint32_t received_files = 0;     // network files stored from messages
  uint32_t left_for_next_run = 0;  // unmarked in LOCAL.NET for the next run
  uint32_t held = 0;               // set aside into LOCAL.HLD
  uint32_t repairs = 0;            // fillers written over damage in LOCAL.NET
  uint64_t bytes_skipped = 0;      // bytes those fillers cover
  uint32_t outbound_packets = 0;   // packets given an outbound name
};

// Adds every count of from to to.
void AddCounts(const RunCounts& from, RunCounts* to);

#endif  // NETMAIL_COMMON_RUN_COUNTS_H_
