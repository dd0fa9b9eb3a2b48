// Whether the cached header window of the selected sub may still be trusted.
// RefreshStatus sets kStatusChanged when another program advanced the
// message serial or the change counter of STATUS.DAT; the sub index moves
// through kRecountDue and kRecounted as it re-reads the post count, and back
// to kCurrent when it selects a sub or appends a post.
#ifndef NETMAIL_MAILSORT_RECORDS_SUB_CACHE_STATE_H_
#define NETMAIL_MAILSORT_RECORDS_SUB_CACHE_STATE_H_

enum class SubCacheState { kCurrent, kStatusChanged, kRecountDue, kRecounted };

// The run's one cache state (starts kCurrent).
SubCacheState& SubIndexCacheState();

#endif  // NETMAIL_MAILSORT_RECORDS_SUB_CACHE_STATE_H_
