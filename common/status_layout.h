// The board's status record STATUS.DAT (data directory), shared by the BBS,
// mailsort (its counters, serial, stamps and LINKTOOL flags) and meshcalc
// (version, bias, change counter, upgrade). The first 151 bytes are read and
// written whole; every byte not named here is carried unchanged.
//
//   offset width  field
//   62     7      change bytes, of which two are used:
//   64     u8       message base change counter; mailsort only reads it
//                   (a change marks its cached sub index stale)
//   66     u8       network change counter; meshcalc adds 1 after a run
//   71     u16    user_count: NAMES.LST entries that are searched
//   77     u16    post_count: +1 for every post stored
//   79     u16    mail_count: +1 for every e-mail to a user other than #1
//   81     u16    feedback_count: +1 for every e-mail to user #1
//   87     u32    message_serial: next serial of a post header or of a text
//                 stored in a file of its own
//   98     u16    LINKTOOL acceptance flags (0: LINKTOOL messages unwanted)
//   102    u16    network version of the record (meshcalc's is 35)
//   104    f32    routing bias, dollars per kilobyte per hop
//   108    u32    update stamp of the connection list
//   112    u32    update stamp of the system list
//   116    f32    3.0, stored by meshcalc on every upgrade
//   120    31     the board's, carried unchanged
#ifndef NETMAIL_COMMON_STATUS_LAYOUT_H_
#define NETMAIL_COMMON_STATUS_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/record_fields.h"

inline constexpr size_t kStatusRecordSize = 151;

// The record as read, whole.
using StatusImage = std::array<uint8_t, kStatusRecordSize>;

inline constexpr U8Field kStatusChangeCounter{64};
inline constexpr U8Field kStatusNetworkChangeCounter{66};
inline constexpr U16Field kStatusUserCount{71};
inline constexpr U16Field kStatusPostCount{77};
inline constexpr U16Field kStatusMailCount{79};
inline constexpr U16Field kStatusFeedbackCount{81};
inline constexpr U32Field kStatusMessageSerial{87};
inline constexpr U16Field kStatusLinktoolFlags{98};
inline constexpr U16Field kStatusNetworkVersion{102};
inline constexpr F32Field kStatusBias{104};
inline constexpr U32Field kStatusConnectListStamp{108};
inline constexpr U32Field kStatusSystemListStamp{112};
inline constexpr F32Field kStatusUpgradeMark{116};
inline constexpr BytesField<31> kStatusBoardTail{120};

static_assert(FieldsInOrder(kStatusRecordSize, kStatusChangeCounter, kStatusNetworkChangeCounter,
                            kStatusUserCount, kStatusPostCount, kStatusMailCount,
                            kStatusFeedbackCount, kStatusMessageSerial, kStatusLinktoolFlags,
                            kStatusNetworkVersion, kStatusBias, kStatusConnectListStamp,
                            kStatusSystemListStamp, kStatusUpgradeMark, kStatusBoardTail),
              "the STATUS.DAT fields run in order up to the record's end");

// The network version meshcalc writes, and the mark it stores beside it.
inline constexpr uint16_t kStatusCurrentVersion = 35;
inline constexpr float kStatusUpgradeMarkValue = 3.0f;

// LINKTOOL acceptance flags: bit 15 accepts LINKTOOL messages at all; bit 0
// drops update messages that came without decoding.
inline constexpr uint16_t kLinktoolAccepted = 0x8000;
inline constexpr uint16_t kLinktoolDropUndecodedUpdates = 0x0001;

#endif  // NETMAIL_COMMON_STATUS_LAYOUT_H_
