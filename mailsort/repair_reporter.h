// mailsort's side of a repair of LOCAL.NET: what the sysop is told and what
// is kept. The repair itself (common/packet_repair.h) only reports; here its
// reports become the console texts, the "!" log lines and the copy of the
// skipped bytes in LOCAL.BAD.
#ifndef NETMAIL_MAILSORT_REPAIR_REPORTER_H_
#define NETMAIL_MAILSORT_REPAIR_REPORTER_H_

#include "common/packet_repair.h"

// Hooks for repairs of the open LOCAL.NET of this run's network directory.
// A repair prints "  Attempting recovery @%lld..." and then:
// - made: the skipped bytes are appended to LOCAL.BAD (a copy that cannot be
//   written is no reason to leave the packet damaged), the outcome text
//   follows on the console and the "! Recovered local net packet ..." line
//   goes to the log;
// - scan window not held: nothing more (the first pass ends with "Error.");
// - filler not written: the line ends, and "! PATH cannot be repaired: the
//   filler header at offset N cannot be written; LOCAL.NET left for the next
//   run" goes to the console and the log. Nothing is kept in LOCAL.BAD: the
//   next run repairs the same place and keeps the bytes then.
// A scan window is held only as far as the memory budget allows.
RepairHooks MailsortRepairHooks(int handle);

#endif  // NETMAIL_MAILSORT_REPAIR_REPORTER_H_
