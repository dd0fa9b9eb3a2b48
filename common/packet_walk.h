// Walking a packet by the lengths in its headers, and the plausibility test
// that tells a header from damage.
//
// A packet has no framing but the lengths in its headers: the message at an
// offset is its 24-byte header, 2 x list_count bytes of destination list and
// length bytes of body, and the next header follows at once. A header that
// fails the plausibility test, or whose message runs past the end of the
// packet, marks damage (packet_repair.h mends it).
#ifndef NETMAIL_COMMON_PACKET_WALK_H_
#define NETMAIL_COMMON_PACKET_WALK_H_

#include <cstdint>
#include <functional>

#include "common/net_message.h"
#include "common/packet_bytes.h"

// True when the header could start a message: list_count <= 4096; unless
// main_type is 0xFFFF, length <= 32767 and main_type in 1..64; and when
// to_system is not 0, to_user and from_user <= 32767 and from_system != 0.
bool IsHeaderValid(const NetMessageHeader& header);

// One message as the walk meets it.
struct PacketStep {
  uint64_t offset = 0;
  NetMessageHeader header;  // bytes missing at the end of the packet read as 0
  bool whole = true;        // all 24 header bytes are in the packet
  bool plausible = true;    // the header passes IsHeaderValid
  uint64_t end = 0;         // offset + header, list and body: where the next one starts
  bool fits = true;         // end is within the packet
};

// True when the message is sound: a whole, plausible header whose message
// ends within the packet.
inline bool IsSoundStep(const PacketStep& step) {
  return step.whole && step.plausible && step.fits;
}

// The step at offset of a packet of the given length. (Inline: the walks
// call it once per message.)
inline PacketStep ReadStep(PacketBytes* packet, uint64_t offset, uint64_t length) {
  PacketStep step;
  step.offset = offset;
  uint8_t bytes[kHeaderSize] = {};
  step.whole = packet->ReadAt(offset, bytes, kHeaderSize) == kHeaderSize;
  step.header = DecodeHeader(bytes);
  step.plausible = IsHeaderValid(step.header);
  step.end = offset + kHeaderSize + 2ull * step.header.list_count + step.header.length;
  step.fits = step.end <= length;
  return step;
}

// Walks every message from offset 0 by the lengths of the headers, up to
// the end of the packet (the last one may be cut short or implausible),
// handing each to visit. True when the walk lands exactly on the end.
bool WalkPacket(PacketBytes* packet, const std::function<void(const PacketStep&)>& visit);

#endif  // NETMAIL_COMMON_PACKET_WALK_H_
