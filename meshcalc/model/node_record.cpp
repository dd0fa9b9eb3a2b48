/*
 * Maps system-list modifier characters to their flag bits, and converts a NodeRecord to and from
 * its 68-byte little-endian image at the offsets listed in node_record.h.
 */
#include "meshcalc/model/node_record.h"

#include <cstring>

#include "common/byte_order.h"

uint16_t SystemFlagOf(char c) {
  switch (c) {
    case '\\': return kFlagBackslash;
    case '|': return kFlagBar;
    case '<': return kFlagLess;
    case '>': return kFlagGreater;
    case '^': return kFlagCaret;
    case '!': return kFlagBang;
    case '$': return kFlagDollar;
    case '=': return kFlagEquals;
    case '%': return kFlagPercent;
    case '&': return kFlagAmpersand;
    case '/': return kFlagSlash;
    case '+': return kFlagPlus;
    case '?': return kFlagQuestion;
    case '_': return kFlagUnderscore;
    case '~': return kFlagTilde;
    // Every other character, spaces and letters included, sets no flag.
    default: return 0;
  }
}

void EncodeNodeRecord(const NodeRecord& record, uint8_t* out) {
  std::memset(out, 0, kNodeRecordSize);
  PutU16(out + 0, record.system);
  // Phone and name are copied at full width, bytes after the NUL included, so zeros that follow
  // the text in the record reach the file unchanged.
  std::memcpy(out + 2, record.phone, sizeof record.phone);
  std::memcpy(out + 15, record.name, sizeof record.name);
  out[55] = record.group;
  PutU16(out + 56, record.speed);
  PutU16(out + 58, record.flags);
  // Route and hops are written as 16-bit two's-complement patterns; kNoRoute becomes 0xFFFF, and
  // the int16_t cast on reading turns it back into -1.
  PutU16(out + 60, static_cast<uint16_t>(record.route));
  PutU16(out + 62, static_cast<uint16_t>(record.hops));
  PutF32(out + 64, record.cost);
}

NodeRecord DecodeNodeRecord(const uint8_t* bytes) {
  NodeRecord record;
  record.system = GetU16(bytes + 0);
  std::memcpy(record.phone, bytes + 2, sizeof record.phone);
  std::memcpy(record.name, bytes + 15, sizeof record.name);
  record.group = bytes[55];
  record.speed = GetU16(bytes + 56);
  record.flags = GetU16(bytes + 58);
  record.route = static_cast<int16_t>(GetU16(bytes + 60));
  record.hops = static_cast<int16_t>(GetU16(bytes + 62));
  record.cost = GetF32(bytes + 64);
  return record;
}
