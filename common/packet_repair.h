// The in-place repair of a damaged packet, and the check that walks a packet
// and repairs it wherever the walk meets damage.
//
// The repair overwrites the header of the message at the repair offset with
// a filler header (systems and users 1, main_type 0xFFFF, minor 0, no list,
// timestamp now, method 0) whose length steps exactly over the damaged bytes
// up to the next plausible header, or to the end of the packet when none is
// found. A plausible header found by the scan is taken only when the chain
// holds past it: the message it introduces ends exactly at the end of the
// packet or where another plausible header stands, and it covers no real
// messages (no later plausible header inside it heads a chain that lands
// exactly at its end, or runs on past it to a message that ends at a
// plausible header or the end of the packet); otherwise the scan goes on. The packet is a valid chain again.
//
// The repair prints and writes nothing but the filler: it tells a reporter
// what it does, and the caller turns that into texts (mailsort's console
// and log, the packet tool's listing) and keeps the skipped bytes.
#ifndef NETMAIL_COMMON_PACKET_REPAIR_H_
#define NETMAIL_COMMON_PACKET_REPAIR_H_

#include <cstdint>
#include <functional>
#include <string>

#include "common/packet_bytes.h"
#include "common/packet_walk.h"

// Bytes of the packet after the repaired header that are searched.
inline constexpr uint32_t kRecoveryWindow = 49152;

enum class RepairStage {
  kAttempting,        // the scan is about to begin at scan_start
  kScanNotHeld,       // the scan window could not be held: nothing changed
  kFillerNotWritten,  // the filler could not be written (tried twice)
  kRepaired,          // the filler stands at offset
};

struct RepairReport {
  RepairStage stage = RepairStage::kAttempting;
  uint64_t offset = 0;      // of the header the filler replaces
  uint64_t scan_start = 0;  // offset + 24, where the scan begins
  // From kFillerNotWritten on:
  bool found = false;     // a plausible header ends the skipped bytes; else they
                          // run to the end of the packet
  uint64_t skipped = 0;   // the filler's length: bytes after the replaced header
  uint64_t covered = 0;   // bytes from offset the filler covers, as the packet
                          // stood (fewer than 24 + skipped only when the packet
                          // ended inside the replaced header)
  std::string replaced;   // the replaced header's bytes as they stood (up to 24);
                          // the rest of the covered bytes follow the filler
};

struct RepairHooks {
  // Told of every stage of every repair, in order; may be empty.
  std::function<void(const RepairReport&)> report;
  // True when a scan buffer of that many bytes may be taken; empty: always.
  std::function<bool(uint64_t)> can_hold;
};

// Writes a filler over the header at repair_offset (see above). The stages
// reported: kAttempting, then one of the others, which is also returned.
RepairStage RepairPacketAt(PacketBytes* packet, uint64_t repair_offset, const RepairHooks& hooks);

enum class CheckEnd {
  kExactly,           // the walk ends exactly at the end of the packet
  kOffTheEnd,         // a repair could not be made (scan not held); the walk
                      // stopped there
  kFillerNotWritten,  // a filler could not be written; the walk stopped there
};

struct PacketCheck {
  CheckEnd end = CheckEnd::kExactly;
  uint32_t header_reads = 0;  // headers looked at
};

// Walks the packet from offset 0 by its lengths, handing every header read
// to visit (when given), and repairs it where a header is implausible or a
// message runs past the end: an implausible header was reached through the
// length of the message before it, so that message is replaced (or the
// first when the very first header is implausible); a packet cut short in
// its last message (a plausible header whose message runs past the end, or
// a header that is not whole) is damaged only there, so that message is
// replaced. After a repair the walk goes on at the filler. A message walked
// twice after a repair is visited twice.
PacketCheck CheckPacket(PacketBytes* packet, const RepairHooks& hooks,
                        const std::function<void(const PacketStep&)>& visit = nullptr);

#endif  // NETMAIL_COMMON_PACKET_REPAIR_H_
