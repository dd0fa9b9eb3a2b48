/*
 * Tests whether a decoded 24-byte header is plausible, and walks a packet by each step's end
 * offset, reporting whether the walk lands exactly on the packet length.
 */
#include "common/packet_walk.h"

bool IsHeaderValid(const NetMessageHeader& h) {
  if (h.list_count > 4096) return false;
  if (h.main_type != kProcessedType) {
    if (h.length > 32767) return false;
    if (h.main_type < 1 || h.main_type > 64) return false;
  }
  if (h.to_system == 0) return true;
  return h.to_user <= 32767 && h.from_user <= 32767 && h.from_system != 0;
}

bool WalkPacket(PacketBytes* packet, const std::function<void(const PacketStep&)>& visit) {
  const uint64_t length = packet->Length();
  uint64_t offset = 0;
  while (offset < length) {
    const PacketStep step = ReadStep(packet, offset, length);
    visit(step);
    // An end past the packet leaves the loop with offset above length, so the result is false.
    offset = step.end;
  }
  return offset == length;
}
