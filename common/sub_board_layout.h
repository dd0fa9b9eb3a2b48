// The board's sub table SUBS.DAT (data directory): one 63-byte record per
// sub, the sub number being the record's index.
//
//   offset width  field
//   0      40     sub name, NUL-terminated (may fill its room)
//   40     u8     network index (signed), used without SUBS.XTR when byte
//                 54 has 0x80
//   41     12     area name, NUL-terminated: names the .SUB index, the
//                 block file and the own-file subdirectory of the sub's texts
//   53     u8     sub flags: 0x10 posts are not passed on (N), 0x20 (A),
//                 0x40 (T)
//   54     u8     more flags: 0x80 byte 40 holds the network index
//   55     u16    maximum number of posts
//   59     u8     storage type of the sub's texts
//   61     u16    numeric sub type, used without SUBS.XTR
// Every other byte is the board's.
#ifndef NETMAIL_COMMON_SUB_BOARD_LAYOUT_H_
#define NETMAIL_COMMON_SUB_BOARD_LAYOUT_H_

#include <cstddef>
#include <cstdint>

#include "common/record_fields.h"

inline constexpr size_t kSubBoardRecordSize = 63;

inline constexpr BytesField<40> kSubBoardName{0};
inline constexpr U8Field kSubBoardNetwork{40};
inline constexpr BytesField<12> kSubBoardArea{41};
inline constexpr U8Field kSubBoardFlags{53};
inline constexpr U8Field kSubBoardMoreFlags{54};
inline constexpr U16Field kSubBoardMaximumPosts{55};
inline constexpr U8Field kSubBoardStorageType{59};
inline constexpr U16Field kSubBoardNumericType{61};

static_assert(FieldsInOrder(kSubBoardRecordSize, kSubBoardName, kSubBoardNetwork, kSubBoardArea,
                            kSubBoardFlags, kSubBoardMoreFlags, kSubBoardMaximumPosts,
                            kSubBoardStorageType, kSubBoardNumericType),
              "the SUBS.DAT fields run in order up to the record's end");

// Sub flags (byte 53) and more flags (byte 54).
inline constexpr uint8_t kSubNoResend = 0x10;
inline constexpr uint8_t kSubFlagA = 0x20;
inline constexpr uint8_t kSubFlagT = 0x40;
inline constexpr uint8_t kSubNetworkInRecord = 0x80;

#endif  // NETMAIL_COMMON_SUB_BOARD_LAYOUT_H_
