// The board's user files in the data directory.
//
// USER.LST: one record per user number, record n at n * record length. The
// length and the places of the fields used come from CONFIG.DAT (0 there:
// the default below):
//   waiting_mail  u8   e-mail waiting for the user (wraps at 256)
//   user_status   u8   bit 0: the user is deleted
//   notice_flags  u16  bit 0x20: a short notice waits (see
//                      NoticeFlagsOffsetFor for where it lies)
// Every other byte is the board's and is written back as read.
//
// NAMES.LST: 33-byte entries, no header, sorted by user name:
//   offset width  field
//   0      31     user name, NUL-terminated
//   31     u16    user number
#ifndef NETMAIL_COMMON_USER_RECORD_LAYOUT_H_
#define NETMAIL_COMMON_USER_RECORD_LAYOUT_H_

#include <cstddef>
#include <cstdint>

#include "common/record_fields.h"

inline constexpr uint16_t kDefaultUserRecordLength = 700;
inline constexpr uint16_t kDefaultWaitingMailOffset = 423;
inline constexpr uint16_t kDefaultUserStatusOffset = 385;

inline constexpr uint8_t kUserDeletedBit = 0x01;
inline constexpr uint16_t kNoticeWaitingFlag = 0x20;
inline constexpr size_t kNoticeFlagsWidth = 2;

// Records of this length keep notice_flags at a fixed offset when the
// configuration names none.
inline constexpr uint16_t kLongUserRecordLength = 832;
inline constexpr int kLongRecordNoticeFlagsOffset = 800;

// The offset of the notice_flags word in records of record_length bytes
// given CONFIG.DAT's setting, or -1 when the record has none. A setting
// above 0 and below the record length is the one: used when the word fits,
// none when it starts at the last byte (the configuration named that place;
// no other is taken). Otherwise 800 in 832-byte records, none in others.
inline constexpr int NoticeFlagsOffsetFor(uint16_t record_length, uint16_t setting) {
  if (setting > 0 && setting < record_length) {
    return setting + kNoticeFlagsWidth <= record_length ? setting : -1;
  }
  return record_length == kLongUserRecordLength ? kLongRecordNoticeFlagsOffset : -1;
}

inline constexpr size_t kNameEntrySize = 33;
inline constexpr BytesField<31> kNameEntryName{0};
inline constexpr U16Field kNameEntryUser{31};
static_assert(FieldsInOrder(kNameEntrySize, kNameEntryName, kNameEntryUser),
              "the NAMES.LST fields run in order up to the entry's end");

#endif  // NETMAIL_COMMON_USER_RECORD_LAYOUT_H_
