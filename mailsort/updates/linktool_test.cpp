/*
 * Tests the file choice over combinations of acceptance flags, method and minor type. They also
 * check that receiving replaces the chosen file and that a dropped message leaves nothing behind.
 */
#include "mailsort/updates/linktool.h"

#include "common/byte_order.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/updates/updates_test_support.h"

namespace {

TEST(LinktoolFileNameTest, AcceptanceFlagsMethodAndMinorType) {
  // With bit 15 clear every message is dropped, even with all other bits set. Bit 0 drops an
  // undecoded update but keeps requests such as 3 or 5. List updates 0 and 2 need method 1
  // whatever bit 0 says.
  struct Case {
    uint16_t flags;
    uint16_t method;
    uint16_t m;
    const char* file;  // "": dropped
  } cases[] = {
      {0x0001, 1, 0, ""},              // bit 15 clear: nothing at all
      {0x7FFF, 1, 5, ""},
      {0x8001, 0, 4, ""},              // undecoded update dropped by bit 0
      {0x8001, 0, 5, "LINKTOOL.DAT"},  // a request is kept
      {0x8000, 0, 4, "LINKTOOL.DAT"},
      {0x8000, 1, 0, "BBSLIST.UPD"},
      {0x8000, 1, 1, "BBSLIST.REQ"},
      {0x8000, 1, 2, "CONNECT.UPD"},
      {0x8000, 1, 3, "CONNECT.REQ"},
      {0x8000, 0, 0, ""},              // list updates need method 1
      {0x8000, 2, 2, ""},
      {0x8000, 0, 1, "BBSLIST.REQ"},
      {0x8000, 7, 3, "CONNECT.REQ"},
      {0x8001, 0, 3, "CONNECT.REQ"},
      {0x8001, 0, 2, ""},
      {0xFFFF, 1, 65535, "LINKTOOL.DAT"},
  };
  for (const Case& c : cases) {
    NetMessageHeader h;
    h.main_type = 8;
    h.minor_type = c.m;
    h.method = c.method;
    EXPECT_EQ(LinktoolFileName(c.flags, h), c.file)
        << std::hex << c.flags << " method " << c.method << " minor " << c.m;
  }
}

class LinktoolTest : public UpdatesTest {
 protected:
  void SetFlags(uint16_t flags) {
    Put(CurrentMailsort().status.data(), kStatusLinktoolFlags, flags);
  }
};

TEST_F(LinktoolTest, EachFileHoldsOnlyTheLastMessageOfItsKind) {
  SetFlags(0x8000);
  ASSERT_EQ(ReceiveLinktool(Header(8, 1, 1), "a long first request"), DispatchResult::kDone);
  // The shorter second request must leave no tail of the first, which shows the file is replaced
  // rather than written over.
  ASSERT_EQ(ReceiveLinktool(Header(8, 1, 1), "short"), DispatchResult::kDone);
  EXPECT_EQ(ReadNet("BBSLIST.REQ"), "short");

  NetMessageHeader h = Header(8, 5, 0);
  h.list_count = 3;
  // The length matches the body, so the expected bytes are simply the header encoded as it was
  // passed in.
  h.length = 4;
  ASSERT_EQ(ReceiveLinktool(h, "data"), DispatchResult::kDone);
  uint8_t expected[kHeaderSize];
  EncodeHeader(h, expected);
  EXPECT_EQ(ReadNet("LINKTOOL.DAT"),
            std::string(reinterpret_cast<const char*>(expected), kHeaderSize) + "data");
  // Bytes 12 and 13 of the stored header are read here as the list count.
  EXPECT_EQ(GetU16(reinterpret_cast<const uint8_t*>(ReadNet("LINKTOOL.DAT").data()) + 12), 3)
      << "the list count is kept";
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(LinktoolTest, DroppedMessagesWriteNothing) {
  // Bit 0 set and method 0 make minor 4 an undecoded update, which is dropped although the call
  // still reports done.
  SetFlags(0x8001);
  EXPECT_EQ(ReceiveLinktool(Header(8, 4, 0), "update"), DispatchResult::kDone);
  EXPECT_TRUE(NetFiles().empty());
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace
