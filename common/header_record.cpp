/*
 * Packs a HeaderRecord into the 100-byte record and unpacks it again, for either layout. Encoding
 * writes the cut title, then any method and network index into the title tail, then the fixed
 * fields. Decoding reads the flags first, because only they decide which tail values exist and
 * where the network index sits. TitleRoom sets how much title fits in front of the tail.
 */
#include "common/header_record.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"

// Without a tail the title keeps 80 bytes with its NUL at 80. A method takes bytes 79-80 and
// leaves 78. A network index takes one byte more below that. Both together give 78 - 1 = 77.
size_t TitleRoom(bool has_method, bool has_network_index) {
  size_t end = kTitleFieldSize - 1;  // the NUL that ends a full title
  if (has_method) end = kTitleTailIndexWithMethod.offset;
  if (has_network_index) end -= 1;
  return end;
}

void EncodeLocator(const TextLocator& locator, uint8_t* bytes) {
  Put(bytes, kLocatorStorageType, locator.storage_type);
  Put(bytes, kLocatorTextRef, locator.text_ref);
}

TextLocator DecodeLocator(const uint8_t* bytes) {
  return TextLocator{Get(bytes, kLocatorStorageType), Get(bytes, kLocatorTextRef)};
}

HeaderBytes EncodeHeaderRecord(const HeaderRecord& r) {
  // The buffer starts zero-filled, so the NUL after a cut title and any unused tail bytes are
  // already in place.
  HeaderBytes bytes{};
  uint8_t* b = bytes.data();
  const size_t room = TitleRoom(r.method.has_value(), r.network_index.has_value());
  std::memcpy(At(b, kHeaderTitle), r.title.data(), std::min(room, r.title.size()));
  // Tail values are written from the optionals alone and the flags are not derived from them. A
  // caller must set matching flags, or decoding will not read the values back.
  if (r.method) Put(b, kTitleTailMethod, *r.method);
  if (r.network_index) {
    Put(b, r.method ? kTitleTailIndexWithMethod : kTitleTailIndexAlone, *r.network_index);
  }
  Put(b, kHeaderZero, 0);
  Put(b, kHeaderFlags, r.flags);
  Put(b, kHeaderFromSystem, r.from_system);
  Put(b, kHeaderFromUser, r.from_user);
  if (r.sub_layout) {
    // The sub layout's u32 serial covers both destination words at 87-90.
    Put(b, kHeaderSerial, r.serial);
  } else {
    Put(b, kHeaderDestinationSystem, r.destination_system);
    Put(b, kHeaderDestinationUser, r.destination_user);
  }
  Put(b, kHeaderTimestamp, r.timestamp);
  EncodeLocator(r.locator, At(b, kHeaderLocator));
  return bytes;
}

HeaderRecord DecodeHeaderRecord(const uint8_t* b, bool sub_layout) {
  HeaderRecord r;
  r.sub_layout = sub_layout;
  r.title = GetFixedText(At(b, kHeaderTitle), kTitleFieldSize);
  r.flags = Get(b, kHeaderFlags);
  const bool has_method = !sub_layout && (r.flags & kEmailFlagMethod) != 0;
  const bool has_index = sub_layout ? (r.flags & kPostStatusNetworkIndex) != 0
                                    : (r.flags & kEmailFlagNetworkIndex) != 0;
  if (has_method) r.method = Get(b, kTitleTailMethod);
  if (has_index) {
    r.network_index = Get(b, has_method ? kTitleTailIndexWithMethod : kTitleTailIndexAlone);
  }
  r.from_system = Get(b, kHeaderFromSystem);
  r.from_user = Get(b, kHeaderFromUser);
  if (sub_layout) {
    r.serial = Get(b, kHeaderSerial);
  } else {
    r.destination_system = Get(b, kHeaderDestinationSystem);
    r.destination_user = Get(b, kHeaderDestinationUser);
  }
  r.timestamp = Get(b, kHeaderTimestamp);
  r.locator = DecodeLocator(At(b, kHeaderLocator));
  return r;
}
