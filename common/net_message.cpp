/*
 * Converts between the 24-byte little-endian header and NetMessageHeader, builds reply headers and
 * whole messages as byte strings, and reads, writes or marks one header in place in an open
 * packet. DecodeHeader and EncodeHeader use the same offsets, so bytes decoded and encoded again
 * come back unchanged. The file helpers seek to the given offset first and then move exactly
 * kHeaderSize bytes.
 */
#include "common/net_message.h"

#include "common/byte_order.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"

// b must hold at least kHeaderSize bytes. No field is checked, so any bytes decode.
NetMessageHeader DecodeHeader(const uint8_t* b) {
  NetMessageHeader h;
  h.to_system = GetU16(b + 0);
  h.to_user = GetU16(b + 2);
  h.from_system = GetU16(b + 4);
  h.from_user = GetU16(b + 6);
  h.main_type = GetU16(b + 8);
  h.minor_type = GetU16(b + 10);
  h.list_count = GetU16(b + 12);
  h.timestamp = GetU32(b + 14);
  h.length = GetU32(b + 18);
  h.method = GetU16(b + 22);
  return h;
}

void EncodeHeader(const NetMessageHeader& h, uint8_t* b) {
  PutU16(b + 0, h.to_system);
  PutU16(b + 2, h.to_user);
  PutU16(b + 4, h.from_system);
  PutU16(b + 6, h.from_user);
  PutU16(b + 8, h.main_type);
  PutU16(b + 10, h.minor_type);
  PutU16(b + 12, h.list_count);
  PutU32(b + 14, h.timestamp);
  PutU32(b + 18, h.length);
  PutU16(b + 22, h.method);
}

// The addresses are swapped: a request from system 5 user 1 to system 10 user 0 gets a reply to
// 5/1 from 10/0.
NetMessageHeader ReplyHeader(const NetMessageHeader& request, uint16_t main_type,
                             uint16_t minor_type) {
  NetMessageHeader out;
  out.to_system = request.from_system;
  out.to_user = request.from_user;
  out.from_system = request.to_system;
  out.from_user = request.to_user;
  out.main_type = main_type;
  out.minor_type = minor_type;
  out.list_count = 0;
  out.timestamp = static_cast<uint32_t>(NowSeconds());
  out.length = 0;
  out.method = 0;
  return out;
}

std::string EncodeMessage(const NetMessageHeader& header, const std::vector<uint16_t>& list,
                          const std::string& body) {
  // Header and list share one zero-filled buffer and the body is appended after it. The header's
  // list_count and length are written as given, not taken from list.size() or body.size().
  std::string bytes(kHeaderSize + 2 * list.size(), '\0');
  auto* out = reinterpret_cast<uint8_t*>(bytes.data());
  EncodeHeader(header, out);
  for (size_t i = 0; i < list.size(); ++i) PutU16(out + kHeaderSize + 2 * i, list[i]);
  return bytes + body;
}

uint32_t MessageSpan(const NetMessageHeader& h) {
  // Computed in 32 bits: list_count 3 and length 100 give 24 + 6 + 100 = 130.
  return kHeaderSize + 2u * h.list_count + h.length;
}

bool ReadHeaderAt(int handle, uint64_t offset, NetMessageHeader* header) {
  uint8_t bytes[kHeaderSize];
  if (PlatformSeek(handle, static_cast<int64_t>(offset), 0) < 0) return false;
  // A failed seek or short read returns before *header is assigned, so the caller's header keeps
  // its old value.
  if (PlatformRead(handle, bytes, kHeaderSize) != kHeaderSize) return false;
  *header = DecodeHeader(bytes);
  return true;
}

bool WriteHeaderAt(int handle, uint64_t offset, const NetMessageHeader& header) {
  uint8_t bytes[kHeaderSize];
  EncodeHeader(header, bytes);
  if (PlatformSeek(handle, static_cast<int64_t>(offset), 0) < 0) return false;
  return PlatformWrite(handle, bytes, kHeaderSize) == kHeaderSize;
}

// header is taken by value, so the caller's copy keeps its real main_type. Only main_type changes,
// so the span stays the same and the packet can still be walked.
bool MarkProcessed(int handle, uint64_t offset, NetMessageHeader header) {
  header.main_type = kProcessedType;
  return WriteHeaderAt(handle, offset, header);
}
