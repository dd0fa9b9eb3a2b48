// The 100-byte header record of the e-mail index (EMAIL.DAT in the data
// directory) and of the sub indexes (*.SUB), and the text locator it ends
// with.
//
//   offset width     e-mail index               sub index
//   0      81 bytes  title, NUL-terminated, tail bytes as below (both)
//   81     u8        0                          0
//   82     u8        flags: 0x02 method in the  status: 0x20 network index
//                    title tail, 0x04 network   in the title tail, 0x08 set
//                    index in the title tail    on arrival, 0x04 never set
//   83     u16       from_system                from_system
//   85     u16       from_user                  from_user
//   87     u16+u16   destination system (0)     u32 message_serial
//                    and destination user
//   91     u32       timestamp                  timestamp
//   95     5 bytes   TextLocator                TextLocator
//
// TextLocator: u8 storage_type, then u32 text_ref (file serial, or
// section * 2048 + first block of a block file).
//
// Title tail: a method is kept as u16 in bytes 79-80 (NUL at 78); a network
// index as one byte just below that (80 without method, 78 with) with a NUL
// below it. The title proper is cut to fit in front of them.
#ifndef NETMAIL_COMMON_HEADER_RECORD_H_
#define NETMAIL_COMMON_HEADER_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/record_fields.h"

inline constexpr size_t kHeaderRecordSize = 100;
inline constexpr size_t kTitleFieldSize = 81;
inline constexpr size_t kTextLocatorSize = 5;

// The layout table of both indexes; the sub index's serial overlays the
// e-mail index's destination.
inline constexpr BytesField<kTitleFieldSize> kHeaderTitle{0};
inline constexpr U8Field kHeaderZero{81};
inline constexpr U8Field kHeaderFlags{82};
inline constexpr U16Field kHeaderFromSystem{83};
inline constexpr U16Field kHeaderFromUser{85};
inline constexpr U16Field kHeaderDestinationSystem{87};  // e-mail index
inline constexpr U16Field kHeaderDestinationUser{89};    // e-mail index
inline constexpr U32Field kHeaderSerial{87};             // sub index
inline constexpr U32Field kHeaderTimestamp{91};
inline constexpr BytesField<kTextLocatorSize> kHeaderLocator{95};

static_assert(FieldsInOrder(kHeaderRecordSize, kHeaderTitle, kHeaderZero, kHeaderFlags,
                            kHeaderFromSystem, kHeaderFromUser, kHeaderDestinationSystem,
                            kHeaderDestinationUser, kHeaderTimestamp, kHeaderLocator),
              "the e-mail index fields run in order up to the record's end");
static_assert(FieldsInOrder(kHeaderRecordSize, kHeaderTitle, kHeaderZero, kHeaderFlags,
                            kHeaderFromSystem, kHeaderFromUser, kHeaderSerial, kHeaderTimestamp,
                            kHeaderLocator),
              "the sub index fields run in order up to the record's end");

// The title tail inside the title field: the method, and the network index
// below it (or in the last byte without a method).
inline constexpr U16Field kTitleTailMethod{79};
inline constexpr U8Field kTitleTailIndexWithMethod{78};
inline constexpr U8Field kTitleTailIndexAlone{80};
static_assert(FieldEnd(kTitleTailMethod) == kTitleFieldSize &&
                  FieldEnd(kTitleTailIndexAlone) == kTitleFieldSize &&
                  FieldEnd(kTitleTailIndexWithMethod) == kTitleTailMethod.offset,
              "the title tail ends the title field");

// Flags of an e-mail index record.
inline constexpr uint8_t kEmailFlagMethod = 0x02;        // method in the title tail
inline constexpr uint8_t kEmailFlagNetworkIndex = 0x04;  // network index in the tail
// Status of a sub index record.
inline constexpr uint8_t kPostStatusKept = 0x04;  // passed over by the size limit
inline constexpr uint8_t kPostStatusArrived = 0x08;
inline constexpr uint8_t kPostStatusNetworkIndex = 0x20;  // network index in the tail

// The text locator's layout.
inline constexpr U8Field kLocatorStorageType{0};
inline constexpr U32Field kLocatorTextRef{1};
static_assert(FieldsInOrder(kTextLocatorSize, kLocatorStorageType, kLocatorTextRef),
              "the text locator's fields run in order up to its end");

// Storage types of a text locator; 3..254 store nothing.
inline constexpr uint8_t kStoreOwnFile = 0;        // own file in the text directory
inline constexpr uint8_t kStoreOwnFileInArea = 1;  // own file in the area's subdirectory
inline constexpr uint8_t kStoreBlockFile = 2;      // the area's block file
inline constexpr uint8_t kStoreFullPath = 255;     // the file whose path is the area

struct TextLocator {
  uint8_t storage_type = 0;
  uint32_t text_ref = 0;
};

struct HeaderRecord {
  std::string title;  // the title proper, before any tail
  std::optional<uint16_t> method;         // kept in the title tail
  std::optional<uint8_t> network_index;   // kept in the title tail
  uint8_t flags = 0;
  uint16_t from_system = 0;
  uint16_t from_user = 0;
  uint16_t destination_system = 0;  // e-mail index: always 0
  uint16_t destination_user = 0;    // e-mail index
  uint32_t serial = 0;              // sub index: overlays the destination
  bool sub_layout = false;          // serial at 87 instead of destination
  uint32_t timestamp = 0;
  TextLocator locator;
};

using HeaderBytes = std::array<uint8_t, kHeaderRecordSize>;

HeaderBytes EncodeHeaderRecord(const HeaderRecord& record);
// Decodes the fields; the title is read up to its NUL. The tail values are
// taken as the flags say (e-mail layout: 0x02 and 0x04; sub layout: 0x20).
HeaderRecord DecodeHeaderRecord(const uint8_t* bytes, bool sub_layout);

// The room the title proper has in front of the tail (80, 79, 78 or 77).
size_t TitleRoom(bool has_method, bool has_network_index);

void EncodeLocator(const TextLocator& locator, uint8_t* bytes);
TextLocator DecodeLocator(const uint8_t* bytes);

#endif  // NETMAIL_COMMON_HEADER_RECORD_H_
