#include "common/record_fields.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The layout check must refuse every way a table can be wrong, or the
// compile-time checks of the record layouts prove nothing.
TEST(RecordFieldsTest, LayoutCheckRefusesOverlapsOrderAndWrongEnds) {
  static_assert(FieldsInOrder(8, U16Field{0}, U16Field{2}, U32Field{4}));
  static_assert(FieldsInOrder(8, U8Field{1}, BytesField<3>{5}), "gaps are unnamed bytes");
  static_assert(!FieldsInOrder(8, U16Field{0}, U32Field{1}, U16Field{6}), "overlap");
  static_assert(!FieldsInOrder(8, U16Field{4}, U16Field{0}, U16Field{6}), "out of order");
  static_assert(!FieldsInOrder(8, U16Field{0}, U32Field{2}), "ends short of the record");
  static_assert(!FieldsInOrder(8, U16Field{0}, U32Field{6}), "runs past the record");
  EXPECT_EQ(FieldEnd(BytesField<31>{120}), 151u);
}

// Values land little-endian at their field's offset and nowhere else.
TEST(RecordFieldsTest, ValuesGoLittleEndianIntoTheirBytesOnly) {
  std::array<uint8_t, 16> r{};
  Put(r.data(), U16Field{1}, 0x1234);
  Put(r.data(), U32Field{4}, 0xA1B2C3D4u);
  Put(r.data(), U8Field{9}, 0x7F);
  Put(r.data(), F32Field{12}, 3.0f);
  const std::array<uint8_t, 16> expected = {0,    0x34, 0x12, 0, 0xD4, 0xC3, 0xB2, 0xA1,
                                            0,    0x7F, 0,    0, 0x00, 0x00, 0x40, 0x40};
  EXPECT_EQ(r, expected);
  EXPECT_EQ(Get(r.data(), U16Field{1}), 0x1234);
  EXPECT_EQ(Get(r.data(), U32Field{4}), 0xA1B2C3D4u);
  EXPECT_EQ(Get(r.data(), U8Field{9}), 0x7F);
  EXPECT_EQ(Get(r.data(), F32Field{12}), 3.0f);
  EXPECT_EQ(At(r.data(), BytesField<2>{4}), r.data() + 4);
}

}  // namespace
