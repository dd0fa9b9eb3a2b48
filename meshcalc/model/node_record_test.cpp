/*
 * Checks the byte encoding of a node record field by field, and the mapping of modifier characters
 * to system flag bits. The first test fills every field and encodes into a buffer one byte longer
 * than kNodeRecordSize. It then reads each field back at its offset, little-endian for the
 * numbers, and decodes and re-encodes to compare all bytes. The second test walks the fifteen
 * modifier characters and a set of characters that carry no flag.
 */
#include "meshcalc/model/node_record.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(NodeRecordTest, EncodesEveryFieldAtItsOffset) {
  NodeRecord r;
  r.system = 0x1234;
  std::strcpy(r.phone, "206-555-1212");
  std::strcpy(r.name, "Some Board");
  r.group = 7;
  r.speed = 49664;
  r.flags = 0x4821;
  r.route = -1;
  r.hops = 10000;
  r.cost = 10000.0f;
  uint8_t bytes[kNodeRecordSize + 1];
  // The sentinel past the end shows whether the encoder writes beyond kNodeRecordSize.
  bytes[kNodeRecordSize] = 0xAB;
  EncodeNodeRecord(r, bytes);
  EXPECT_EQ(bytes[kNodeRecordSize], 0xAB);  // nothing beyond 68 bytes
  EXPECT_EQ(bytes[0], 0x34);
  EXPECT_EQ(bytes[1], 0x12);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 2)), "206-555-1212");
  EXPECT_EQ(bytes[14], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 15)), "Some Board");
  EXPECT_EQ(bytes[54], 0);
  EXPECT_EQ(bytes[55], 7);
  EXPECT_EQ(bytes[56], 0x00);
  // 49664 is 0xC200, stored low byte first, so 0x00 comes before 0xC2.
  EXPECT_EQ(bytes[57], 0xC2);
  EXPECT_EQ(bytes[58], 0x21);
  EXPECT_EQ(bytes[59], 0x48);
  EXPECT_EQ(bytes[60], 0xFF);
  EXPECT_EQ(bytes[61], 0xFF);
  EXPECT_EQ(bytes[62], 0x10);
  EXPECT_EQ(bytes[63], 0x27);
  const uint8_t ten_thousand[4] = {0x00, 0x40, 0x1C, 0x46};
  EXPECT_EQ(std::memcmp(bytes + 64, ten_thousand, 4), 0);

  const NodeRecord back = DecodeNodeRecord(bytes);
  uint8_t again[kNodeRecordSize];
  EncodeNodeRecord(back, again);
  EXPECT_EQ(std::memcmp(bytes, again, kNodeRecordSize), 0);
}

TEST(NodeRecordTest, ModifierCharactersMapToTheirBits) {
  const std::string characters = "\\|<>^!$=%&/+?_~";
  uint16_t all = 0;
  for (size_t i = 0; i < characters.size(); ++i) {
    EXPECT_EQ(SystemFlagOf(characters[i]), 1u << i) << characters[i];
    all |= SystemFlagOf(characters[i]);
  }
  // Fifteen characters with one bit each fill exactly the low 15 bits.
  EXPECT_EQ(all, 0x7FFF);
  for (char c : std::string("@*\":.#a0 ;-")) EXPECT_EQ(SystemFlagOf(c), 0) << c;
}
