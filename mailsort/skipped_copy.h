// Keeping what a packet repair stepped over: each repair of LOCAL.NET
// appends one record to LOCAL.BAD (the format is in common/skipped_records.h)
// holding exactly the bytes its filler covers. A record that could not be
// written whole is cut off again, so the file stays a chain of whole records.
#ifndef NETMAIL_MAILSORT_SKIPPED_COPY_H_
#define NETMAIL_MAILSORT_SKIPPED_COPY_H_

#include "common/packet_repair.h"
#include "common/skipped_records.h"

// Appends the record for a repair made in the open packet (report.stage
// kRepaired): the replaced header's bytes from the report, then the bytes
// the filler now steps over, from the packet. Returns false when nothing was
// kept: no network directory in this run, LOCAL.BAD not to be had, or a
// failed read or write.
bool CopySkippedBytes(int packet_handle, const RepairReport& report);

#endif  // NETMAIL_MAILSORT_SKIPPED_COPY_H_
