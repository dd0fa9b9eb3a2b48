// The short notice file SMW.DAT (data directory): an array of 85-byte
// records, one line of text for a user each. A record is in use when its
// destination system or destination user is not 0.
//
//   offset width  field
//   0      81     notice text, at most 80 characters, NUL-padded; byte 80
//                 always 0
//   81     u16    destination system (always 0)
//   83     u16    destination user
#ifndef NETMAIL_COMMON_NOTICE_RECORD_LAYOUT_H_
#define NETMAIL_COMMON_NOTICE_RECORD_LAYOUT_H_

#include <cstddef>

#include "common/record_fields.h"

inline constexpr size_t kNoticeRecordSize = 85;
inline constexpr size_t kNoticeTextMax = 80;

inline constexpr BytesField<kNoticeTextMax + 1> kNoticeText{0};
inline constexpr U16Field kNoticeDestinationSystem{81};
inline constexpr U16Field kNoticeDestinationUser{83};

static_assert(FieldsInOrder(kNoticeRecordSize, kNoticeText, kNoticeDestinationSystem,
                            kNoticeDestinationUser),
              "the SMW.DAT fields run in order up to the record's end");

#endif  // NETMAIL_COMMON_NOTICE_RECORD_LAYOUT_H_
