/*
 * Tests the header codec and the packet helpers: field offsets with a distinct value in each byte,
 * a round trip of random bytes, span arithmetic, EncodeMessage leaving list_count as given, and
 * MarkProcessed on a real two-message packet in a temporary directory.
 */
#include "common/net_message.h"

#include <gtest/gtest.h>

#include <random>

#include "common/platform_files.h"
#include "common/testing/installation.h"

namespace {

TEST(NetMessageTest, HeaderFieldsSitAtTheirOffsets) {
  NetMessageHeader h;
  h.to_system = 0x0102;
  h.to_user = 0x0304;
  h.from_system = 0x0506;
  h.from_user = 0x0708;
  h.main_type = 0x090A;
  h.minor_type = 0x0B0C;
  h.list_count = 0x0D0E;
  h.timestamp = 0x11121314;
  h.length = 0x15161718;
  h.method = 0x191A;
  uint8_t bytes[kHeaderSize];
  EncodeHeader(h, bytes);
  // Each field's low byte comes first: to_system 0x0102 is stored as 02 01, and timestamp
  // 0x11121314 as 14 13 12 11 at offset 14.
  const uint8_t expected[kHeaderSize] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07,
                                         0x0A, 0x09, 0x0C, 0x0B, 0x0E, 0x0D, 0x14, 0x13,
                                         0x12, 0x11, 0x18, 0x17, 0x16, 0x15, 0x1A, 0x19};
  EXPECT_EQ(0, memcmp(bytes, expected, kHeaderSize));
}

TEST(NetMessageTest, RandomHeadersRoundTrip) {
  // A fixed seed makes a failure repeat. Every random 24-byte pattern must survive decode and
  // encode, since no field is dropped or normalised.
  std::mt19937 rng(7);
  for (int i = 0; i < 1000; ++i) {
    uint8_t bytes[kHeaderSize];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    uint8_t again[kHeaderSize];
    EncodeHeader(DecodeHeader(bytes), again);
    ASSERT_EQ(0, memcmp(bytes, again, kHeaderSize));
  }
}

TEST(NetMessageTest, SpanCoversHeaderListAndBody) {
  NetMessageHeader h;
  h.list_count = 3;
  h.length = 0;
  // With no body, the span is 24 + 2 * 3 = 30.
  EXPECT_EQ(MessageSpan(h), 30u);
  h.length = 100;
  EXPECT_EQ(MessageSpan(h), 130u);
}

TEST(NetMessageTest, EncodedMessageIsHeaderListAndBodyAsGiven) {
  NetMessageHeader h;
  h.main_type = 3;
  h.list_count = 7;  // as given, not taken from the list
  h.length = 1;
  const std::string bytes = EncodeMessage(h, {0x0102, 0xFFFE}, std::string("ab\0", 3));
  // A 24-byte header, two list entries of 2 bytes each and 3 body bytes; the NUL inside the body
  // is kept.
  ASSERT_EQ(bytes.size(), 24u + 4u + 3u);
  const NetMessageHeader back = DecodeHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(back.list_count, 7);
  EXPECT_EQ(back.length, 1u);
  // List entries are little-endian too: 0x0102 becomes 02 01, and 0xFFFE becomes FE FF.
  EXPECT_EQ(bytes.substr(24), std::string("\x02\x01\xFE\xFF" "ab\0", 7));
}

TEST(NetMessageTest, MarkingRewritesOnlyTheMainType) {
  const std::string dir = PlatformMakeTempDirectory();
  using testing_support::MakeMessage;
  const std::string packet = testing_support::BuildPacket(
      {MakeMessage(2, 0, "first"), MakeMessage(7, 3, "second body")});
  testing_support::WriteWholeFile(dir + "LOCAL.NET", packet);
  OpenRequest rw{Access::kReadWrite, Sharing::kDenyAll, false, false};
  OpenError error;
  const int handle = PlatformOpen(dir + "LOCAL.NET", rw, &error);
  ASSERT_GE(handle, 1);
  NetMessageHeader second;
  // The second message starts after the first's 24-byte header and its 5 body bytes, "first".
  const uint32_t offset = kHeaderSize + 5;
  ASSERT_TRUE(ReadHeaderAt(handle, offset, &second));
  EXPECT_EQ(second.main_type, 7);
  ASSERT_TRUE(MarkProcessed(handle, offset, second));
  PlatformClose(handle);
  const std::string after = testing_support::ReadWholeFile(dir + "LOCAL.NET");
  bool well_formed = false;
  const auto messages = testing_support::ParsePacket(after, &well_formed);
  EXPECT_TRUE(well_formed);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].header.main_type, 2);
  EXPECT_EQ(messages[1].header.main_type, kProcessedType);
  EXPECT_EQ(messages[1].header.minor_type, 3);
  EXPECT_EQ(messages[1].body, "second body");
  // Marking overwrites only the header's 24 bytes, so the file keeps its size and still walks
  // exactly to its end.
  EXPECT_EQ(after.size(), packet.size());
  PlatformRemoveTree(dir);
}

}  // namespace
