/*
 * Checks that the title is cut to the room in front of each of the four tail combinations. Also
 * checks that fields and tail values survive a round trip in both layouts.
 */
#include "common/header_record.h"

#include <gtest/gtest.h>

#include "common/byte_order.h"

namespace {

TEST(HeaderRecordTest, TitleTailRules) {
  // The title is longer than any room, so every case cuts it.
  const std::string long_title(90, 'T');
  struct Case {
    std::optional<uint16_t> method;
    std::optional<uint8_t> index;
    size_t room;
  } cases[] = {
      {std::nullopt, std::nullopt, 80},
      {std::nullopt, uint8_t{3}, 79},
      {uint16_t{0x1234}, std::nullopt, 78},
      {uint16_t{3}, uint8_t{2}, 77},
  };
  for (const Case& c : cases) {
    HeaderRecord r;
    r.title = long_title;
    r.method = c.method;
    r.network_index = c.index;
    const HeaderBytes b = EncodeHeaderRecord(r);
    EXPECT_EQ(TitleRoom(c.method.has_value(), c.index.has_value()), c.room);
    EXPECT_EQ(GetFixedText(b.data(), 81), long_title.substr(0, c.room));
    // With a method alone the room is 78: the title fills 0..77, the NUL sits at 78 and the method
    // at 79-80.
    EXPECT_EQ(b[c.room], 0) << "NUL after the title";
    if (c.method) {
      EXPECT_EQ(GetU16(&b[79]), *c.method);
    }
    if (c.index) {
      EXPECT_EQ(b[c.method ? 78 : 80], *c.index);
    }
    EXPECT_EQ(b[81], 0);
  }
}

TEST(HeaderRecordTest, FieldsRoundTripInBothLayouts) {
  HeaderRecord r;
  r.title = "Hello";
  // 0x06 sets both the method flag and the network index flag. Without them, decoding would leave
  // both optionals empty.
  r.flags = 0x06;
  r.method = 3;
  r.network_index = 1;
  r.from_system = 0xBEEF;
  r.from_user = 0x1234;
  r.destination_user = 77;
  r.timestamp = 0x89ABCDEF;
  r.locator = TextLocator{2, 0x01020304};
  const HeaderBytes b = EncodeHeaderRecord(r);
  EXPECT_EQ(GetU16(&b[83]), 0xBEEF);
  EXPECT_EQ(GetU16(&b[85]), 0x1234);
  EXPECT_EQ(GetU16(&b[87]), 0);
  EXPECT_EQ(GetU16(&b[89]), 77);
  EXPECT_EQ(GetU32(&b[91]), 0x89ABCDEFu);
  EXPECT_EQ(b[95], 2);
  EXPECT_EQ(GetU32(&b[96]), 0x01020304u);
  const HeaderRecord back = DecodeHeaderRecord(b.data(), false);
  EXPECT_EQ(back.title, "Hello");
  EXPECT_EQ(back.method, std::optional<uint16_t>(3));
  EXPECT_EQ(back.network_index, std::optional<uint8_t>(1));
  EXPECT_EQ(back.destination_user, 77);
  EXPECT_EQ(back.locator.text_ref, 0x01020304u);

  HeaderRecord sub;
  sub.sub_layout = true;
  sub.serial = 0xA0B0C0D0;
  // 0x20 is the sub layout's network index status. A method is never decoded in this layout.
  sub.flags = 0x20;
  sub.network_index = 4;
  const HeaderBytes s = EncodeHeaderRecord(sub);
  // The serial sits where the e-mail layout keeps its destination.
  EXPECT_EQ(GetU32(&s[87]), 0xA0B0C0D0u);
  const HeaderRecord sub_back = DecodeHeaderRecord(s.data(), true);
  EXPECT_EQ(sub_back.serial, 0xA0B0C0D0u);
  EXPECT_EQ(sub_back.network_index, std::optional<uint8_t>(4));
  EXPECT_FALSE(sub_back.method.has_value());
}

}  // namespace
