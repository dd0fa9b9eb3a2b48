/*
 * Merges one RunCounts into another field by field, so the counts of a message can be folded into
 * the totals of the run.
 */
#include "common/run_counts.h"

void AddCounts(const RunCounts& from, RunCounts* to) {
  to->emails_delivered += from.emails_delivered;
  to->notices += from.notices;
  // Map counts merge key by key, and a key only in from is created in to with its count; e.g. from
  // {RETRO: 2} into {GENERAL: 7} gives {GENERAL: 7, RETRO: 2}.
  for (const auto& [sub, n] : from.posts_stored) to->posts_stored[sub] += n;
  for (const auto& [code, n] : from.refused) to->refused[code] += n;
  to->returned += from.returned;
  for (const auto& [network, n] : from.forwarded) to->forwarded[network] += n;
  to->received_files += from.received_files;
  to->left_for_next_run += from.left_for_next_run;
  to->held += from.held;
  to->repairs += from.repairs;
  to->bytes_skipped += from.bytes_skipped;
  to->outbound_packets += from.outbound_packets;
}
