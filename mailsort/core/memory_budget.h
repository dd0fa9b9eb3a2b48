// How much memory mailsort lets one buffer take. A body, a decoded body or a
// scan window that would need more than the limit "cannot be held": the
// caller refuses the message (code 8) or gives up the repair, as it would
// when an allocation fails. No message of the network comes near the limit;
// it keeps a damaged or hostile length from taking the machine's memory.
#ifndef NETMAIL_MAILSORT_CORE_MEMORY_BUDGET_H_
#define NETMAIL_MAILSORT_CORE_MEMORY_BUDGET_H_

#include <cstdint>

inline constexpr uint64_t kDefaultBufferLimit = 16u * 1024u * 1024u;

// True when a buffer of bytes may be allocated.
bool CanHold(uint64_t bytes);

// Replaces the limit (tests drive the out-of-memory paths with a small one).
void SetBufferLimitForTesting(uint64_t bytes);

#endif  // NETMAIL_MAILSORT_CORE_MEMORY_BUDGET_H_
