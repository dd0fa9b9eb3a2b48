// LINKTOOL messages (main type 8): requests and updates for the network
// editor tool, kept in files it reads.
//
// The acceptance flags (kStatusLinktoolFlags of the status record): bit 15
// accepts LINKTOOL messages at all; bit 0 drops updates (even minor types)
// that came without a decoding method. Minor types 0 to 3 go to
// BBSLIST/CONNECT (bit 1) .UPD/.REQ (bit 0), the rest to LINKTOOL.DAT with
// their header in front. Each file holds the last message of its kind.
#ifndef NETMAIL_MAILSORT_UPDATES_LINKTOOL_H_
#define NETMAIL_MAILSORT_UPDATES_LINKTOOL_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/net_message.h"
#include "mailsort/core/dispatch_result.h"

// The file (without directory) a LINKTOOL message is stored in, or "" when
// the message is dropped, for the flags and the message as received.
std::string LinktoolFileName(uint16_t flags, const NetMessageHeader& header);

DispatchResult ReceiveLinktool(const NetMessageHeader& header, const std::string& body);

#endif  // NETMAIL_MAILSORT_UPDATES_LINKTOOL_H_
