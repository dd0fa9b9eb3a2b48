// The index file of a sub: data directory + the sub's area name + ".SUB",
// an array of 100-byte records. Record 0 is a control record; records
// 1..post_total are the posts' header records (common/header_record.h, sub
// layout), post n at n * 100.
//
// Control record:
//   offset width  field
//   0      85     carried unchanged (a new file gets zeros)
//   85     u16    post_total: the number of posts
//   87     13     carried unchanged
#ifndef NETMAIL_COMMON_SUB_INDEX_LAYOUT_H_
#define NETMAIL_COMMON_SUB_INDEX_LAYOUT_H_

#include <cstddef>
#include <cstdint>

#include "common/header_record.h"
#include "common/record_fields.h"

inline constexpr size_t kSubIndexRecordSize = kHeaderRecordSize;

inline constexpr BytesField<85> kControlLead{0};
inline constexpr U16Field kControlPostTotal{85};
inline constexpr BytesField<13> kControlTail{87};

static_assert(FieldsInOrder(kSubIndexRecordSize, kControlLead, kControlPostTotal, kControlTail),
              "the control record's fields run in order up to the record's end");

// Byte offset of record n (0: the control record).
inline int64_t SubIndexRecordOffset(uint32_t n) {
  return static_cast<int64_t>(n) * kSubIndexRecordSize;
}

#endif  // NETMAIL_COMMON_SUB_INDEX_LAYOUT_H_
