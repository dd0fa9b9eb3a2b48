// Named fields of the binary records shared with the board: each field is
// its offset within the record and a width fixed by its kind. A record's
// layout is a list of such fields; FieldsInOrder checks at compile time that
// they follow one another without overlapping and that the last one ends
// where the record ends. Values are read and written little-endian through
// common/byte_order.h, never through struct layout.
#ifndef NETMAIL_COMMON_RECORD_FIELDS_H_
#define NETMAIL_COMMON_RECORD_FIELDS_H_

#include <cstddef>
#include <cstdint>

#include "common/byte_order.h"

struct U8Field {
  size_t offset;
  static constexpr size_t kWidth = 1;
};
struct U16Field {
  size_t offset;
  static constexpr size_t kWidth = 2;
};
struct U32Field {
  size_t offset;
  static constexpr size_t kWidth = 4;
};
struct F32Field {
  size_t offset;
  static constexpr size_t kWidth = 4;
};
// A run of bytes whose meaning is not a number (a text, a nested record,
// bytes carried unchanged).
template <size_t N>
struct BytesField {
  size_t offset;
  static constexpr size_t kWidth = N;
};

// The offset just past a field.
template <typename Field>
constexpr size_t FieldEnd(Field field) {
  return field.offset + Field::kWidth;
}

// True when the fields, given in the order of their offsets, do not overlap
// and the last one ends at record_size. Gaps between fields are bytes this
// system does not name.
template <typename... Fields>
constexpr bool FieldsInOrder(size_t record_size, Fields... fields) {
  size_t end = 0;
  bool in_order = true;
  ((in_order = in_order && fields.offset >= end, end = FieldEnd(fields)), ...);
  return in_order && end == record_size;
}

inline uint8_t Get(const uint8_t* record, U8Field f) { return record[f.offset]; }
inline uint16_t Get(const uint8_t* record, U16Field f) { return GetU16(record + f.offset); }
inline uint32_t Get(const uint8_t* record, U32Field f) { return GetU32(record + f.offset); }
inline float Get(const uint8_t* record, F32Field f) { return GetF32(record + f.offset); }

inline void Put(uint8_t* record, U8Field f, uint8_t v) { record[f.offset] = v; }
inline void Put(uint8_t* record, U16Field f, uint16_t v) { PutU16(record + f.offset, v); }
inline void Put(uint8_t* record, U32Field f, uint32_t v) { PutU32(record + f.offset, v); }
inline void Put(uint8_t* record, F32Field f, float v) { PutF32(record + f.offset, v); }

// The first byte of a field within record.
template <size_t N>
inline const uint8_t* At(const uint8_t* record, BytesField<N> f) {
  return record + f.offset;
}
template <size_t N>
inline uint8_t* At(uint8_t* record, BytesField<N> f) {
  return record + f.offset;
}

#endif  // NETMAIL_COMMON_RECORD_FIELDS_H_
