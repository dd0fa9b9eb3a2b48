// The two passes over LOCAL.NET.
//
// Both passes take the packet's bytes from a window read in large pieces
// (packet_window.h), not a read per header and per body.
//
// The first pass checks every header, repairs the packet in place where a
// header is implausible or a message runs past the end of the file, counts
// the unprocessed messages and feeds the burst tracker. It looks only at the
// 24-byte headers and steps over lists and bodies.
//
// The second pass takes one body at a time, hands a copy of the header and
// the body to the dispatcher, and marks the message processed in place
// (main_type 0xFFFF) before the next one is read, so a run cut short can
// simply be started again.
#ifndef NETMAIL_MAILSORT_LOCAL_PACKET_H_
#define NETMAIL_MAILSORT_LOCAL_PACKET_H_

#include <cstdint>
#include <vector>

#include "mailsort/dispatcher.h"

// The longest packet that is walked. A longer one (4 GiB or more) is left
// as it is for the sysop: a repair's filler could not state a length past
// 32 bits.
inline constexpr uint64_t kLargestPacketLength = 0xFFFFFFFFull;

// True when the open packet is longer than kLargestPacketLength allows;
// prints "LOCAL.NET too large (%llu bytes); left as it is.\n" and logs the
// same text as a "!" line.
bool RefuseOversizedPacket(int handle);

struct FirstPassResult {
  bool ended_exactly = true;        // the walk landed on the end of the file
  bool filler_not_written = false;  // a repair's filler could not be written:
                                    // the pass stopped there, the packet as it was
  uint32_t header_reads = 0;        // headers looked at
};

// Runs the first pass on the open packet (common/packet_repair.h, with the
// texts and the copy of mailsort/repair_reporter.h); fills
// state->messages_total and state->tracker. Prints "Error.\n" when the walk
// does not end exactly at the end of the file because a repair could not be
// made; a filler that cannot be written says so itself.
FirstPassResult FirstPass(int handle, DispatchState* state);

enum class SecondPassEnd {
  kAllMarked,    // every message is marked: the packet may be deleted
  kSomeKept,     // some message was left unmarked: keep the packet
  kCutShort,     // the pass stopped before the end (a mark could not be
                 // written): keep the packet, hold nothing
  kStopProgram,  // the name index is missing: stop the program now
};

// A message the second pass left unmarked: where it lies and its header.
struct KeptMessage {
  uint64_t offset = 0;
  uint64_t span = 0;  // header, list and body bytes
  NetMessageHeader header;
};

// Runs the second pass on the open packet; the messages it leaves unmarked
// go to kept (when given), in packet order.
SecondPassEnd SecondPass(int handle, DispatchState* state,
                         std::vector<KeptMessage>* kept = nullptr);

// Writes the processed mark into the header at offset (the header as read,
// main_type replaced). A write that fails is tried once more. False when the
// mark could not be written.
bool MarkProcessedAt(int handle, uint64_t offset, NetMessageHeader header);

#endif  // NETMAIL_MAILSORT_LOCAL_PACKET_H_
