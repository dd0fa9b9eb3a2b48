// Plausibility test of message headers and the in-place repair of a damaged
// LOCAL.NET.
//
// A packet has no framing but the lengths in its headers, so one wrong
// length derails everything behind it. The repair overwrites the header of
// the message at the repair offset with a filler header (systems and users
// 1, main_type 0xFFFF, minor 0, no list, timestamp now, method 0) whose
// length steps exactly over the damaged bytes up to the next plausible
// header, or to the end of the file when none is found. A plausible header
// found by the scan is taken only when the chain holds past it: the message
// it introduces ends exactly at the end of the file or where another
// plausible header stands; otherwise the scan goes on. The packet is a
// valid chain again; the skipped bytes are lost and reported on the console
// and in the log.
#ifndef NETMAIL_MAILSORT_PACKET_RECOVERY_H_
#define NETMAIL_MAILSORT_PACKET_RECOVERY_H_

#include <cstdint>

#include "common/net_message.h"

// Bytes of the file after the repaired header that are searched.
inline constexpr uint32_t kRecoveryWindow = 49152;

// True when the header could start a message: list_count <= 4096; unless
// main_type is 0xFFFF, length <= 32767 and main_type in 1..64; and when
// to_system is not 0, to_user and from_user <= 32767 and from_system != 0.
bool IsHeaderValid(const NetMessageHeader& header);

// Writes a filler over the header at repair_offset of the open packet (see
// above). Prints "  Attempting recovery @%lld..." and the outcome text, logs
// the "!" line. Returns false, having changed nothing, when the scan window
// cannot be held.
bool RecoverPacket(int handle, uint64_t repair_offset);

#endif  // NETMAIL_MAILSORT_PACKET_RECOVERY_H_
