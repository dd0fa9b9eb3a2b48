// The answer to a subs information request (main type 20, minor type 0):
// one line per public sub hosted here on the network being processed,
// sent back as main type 20, minor type 1.
//
// Line: sub type left-aligned in 7 columns, a blank, this system's number
// right-aligned in 5 columns, a blank; the flag letters A (sub flag 0x20),
// G (carried on more than one network), N (sub flag 0x10), R (requests
// handled automatically), T (sub flag 0x40), padded to 6 columns; the
// description (at most 60 bytes) or else the sub's name (at most 40 bytes),
// a byte 0x03 and the byte after it left out but counted; "~category" when
// not 0; CR LF.
#ifndef NETMAIL_MAILSORT_SUBS_SUBS_INFO_H_
#define NETMAIL_MAILSORT_SUBS_SUBS_INFO_H_

#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/sub_tables.h"

// The line of one entry of sub.
std::string SubsInfoLine(uint32_t sub, const NetSubEntry& entry);

// Answers the request: subs whose subscriber list file exists; nothing is
// sent or logged when none qualifies. False (nothing sent, nothing logged)
// when the answer could not be appended to the spool packet.
bool SendSubsInfo(const NetMessageHeader& request);

#endif  // NETMAIL_MAILSORT_SUBS_SUBS_INFO_H_
