#include "common/header_record.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

size_t TitleRoom(bool has_method, bool has_network_index) {
  size_t end = kTitleFieldSize - 1;  // the NUL that ends a full title
  if (has_method) end = 78;
  if (has_network_index) end -= 1;
  return end;
}

void EncodeLocator(const TextLocator& locator, uint8_t* bytes) {
  bytes[0] = locator.storage_type;
  PutU32(bytes + 1, locator.text_ref);
}

TextLocator DecodeLocator(const uint8_t* bytes) {
  return TextLocator{bytes[0], GetU32(bytes + 1)};
}

HeaderBytes EncodeHeaderRecord(const HeaderRecord& r) {
  HeaderBytes b{};
  const size_t room = TitleRoom(r.method.has_value(), r.network_index.has_value());
  std::memcpy(b.data(), r.title.data(), std::min(room, r.title.size()));
  if (r.method) PutU16(&b[79], *r.method);
  if (r.network_index) b[r.method ? 78 : 80] = *r.network_index;
  b[81] = 0;
  b[82] = r.flags;
  PutU16(&b[83], r.from_system);
  PutU16(&b[85], r.from_user);
  if (r.sub_layout) {
    PutU32(&b[87], r.serial);
  } else {
    PutU16(&b[87], r.destination_system);
    PutU16(&b[89], r.destination_user);
  }
  PutU32(&b[91], r.timestamp);
  EncodeLocator(r.locator, &b[95]);
  return b;
}

HeaderRecord DecodeHeaderRecord(const uint8_t* b, bool sub_layout) {
  HeaderRecord r;
  r.sub_layout = sub_layout;
  r.title = GetFixedText(b, kTitleFieldSize);
  r.flags = b[82];
  const bool has_method = !sub_layout && (r.flags & 0x02) != 0;
  const bool has_index = sub_layout ? (r.flags & 0x20) != 0 : (r.flags & 0x04) != 0;
  if (has_method) r.method = GetU16(b + 79);
  if (has_index) r.network_index = b[has_method ? 78 : 80];
  r.from_system = GetU16(b + 83);
  r.from_user = GetU16(b + 85);
  if (sub_layout) {
    r.serial = GetU32(b + 87);
  } else {
    r.destination_system = GetU16(b + 87);
    r.destination_user = GetU16(b + 89);
  }
  r.timestamp = GetU32(b + 91);
  r.locator = DecodeLocator(b + 95);
  return r;
}
