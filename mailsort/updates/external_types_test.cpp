/*
 * Tests the two external-type spoolers against files in a test network directory. The cases cover
 * which list contents accept minor type 7, the refusal and log line for types not taken, and the
 * out-of-memory refusal for a list too large to hold. They also cover which program's file takes a
 * main type 27 message.
 */
#include "mailsort/updates/external_types.h"

#include <optional>
#include <string>

#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/updates/updates_test_support.h"

namespace {

using testing_support::ParsePacket;

std::string HeaderBytes(const NetMessageHeader& h) {
  uint8_t bytes[kHeaderSize];
  EncodeHeader(h, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kHeaderSize);
}

class ExternalTypesTest : public UpdatesTest {
 protected:
  NetMessageHeader Message(uint16_t main_type, uint16_t minor, const std::string& body) {
    NetMessageHeader h = Header(main_type, minor, 0);
    h.list_count = 2;  // as the packet had it; the list itself was skipped
    h.length = static_cast<uint32_t>(body.size());
    return h;
  }
};

TEST_F(ExternalTypesTest, ListedTypesAreCollectedInExternalNet) {
  // Any byte that is not a digit separates numbers, as "x7y" shows. 65543 is 65536 + 7, so it
  // matches minor type 7 once cut to 16 bits. An empty list names no type and is refused like a
  // missing one.
  struct Case {
    std::optional<std::string> list;  // nothing: no EXT_LIST.NET
    bool accepted;
  } cases[] = {
      {"5\r\n17\r\n7\r\n", true},
      {"5\r\n17\r\n", false},  // 17 does not hold 7
      {"x7y", true},
      {"65543", true},  // numbers are taken in 16 bits
      {std::string("5\r\n\0\r\n7\r\n", 8), true},  // a NUL separates like any other byte
      {"", false},
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list ? *c.list : "missing");
    MakeBoard(1, 5);
    if (c.list) WriteNet("EXT_LIST.NET", *c.list);
    const NetMessageHeader h = Message(6, 7, "external body");
    if (!c.accepted) {
      EXPECT_EQ(SpoolExternalType(h, "external body"), DispatchResult::kRefused);
      EXPECT_EQ(LogLines(), std::vector<std::string>{"5 Unwanted external type 7 from #8 @30"});
      EXPECT_FALSE(NetExists("EXTERNAL.NET"));
      continue;
    }
    EXPECT_EQ(SpoolExternalType(h, "external body"), DispatchResult::kDone);
    // The second message is appended rather than replacing the first, so the packet parses to two
    // entries.
    EXPECT_EQ(SpoolExternalType(Message(6, 7, "second"), "second"), DispatchResult::kDone);
    bool well_formed = false;
    const auto spooled = ParsePacket(ReadNet("EXTERNAL.NET"), &well_formed);
    EXPECT_TRUE(well_formed);
    ASSERT_EQ(spooled.size(), 2u);
    // The spooled header must match the received one byte for byte except for its list count,
    // which SpoolEntry zeroes although Message set it to 2.
    NetMessageHeader expected = h;
    expected.list_count = 0;
    EXPECT_EQ(HeaderBytes(spooled[0].header), HeaderBytes(expected));
    EXPECT_EQ(spooled[0].body, "external body");
    EXPECT_EQ(spooled[1].body, "second");
    EXPECT_TRUE(LogLines().empty());
  }
}

TEST_F(ExternalTypesTest, ListTooLargeToHoldIsOutOfMemory) {
  // The list is 2002 bytes and names type 7, but with the limit at 1000 it cannot be held, so the
  // message is refused with code 8 before the list is read.
  WriteNet("EXT_LIST.NET", "7 " + std::string(2000, ' '));
  SetBufferLimitForTesting(1000);
  EXPECT_EQ(SpoolExternalType(Message(6, 7, "b"), "b"), DispatchResult::kRefused);
  // Restored right after the call, so the small limit reaches none of the checks that follow.
  SetBufferLimitForTesting(kDefaultBufferLimit);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"8 Out of memory for type 6/7 from #8 @30"});
}

TEST_F(ExternalTypesTest, NewExternalTypeGoesToTheFirstProgramWhoseRangeHoldsIt) {
  auto& programs = CurrentMailsort().external_programs;
  // Minor 40 falls in both the second and third ranges; the second program takes it, so the third
  // stays not pending and only TEMP1.NET, named after index 1, is written.
  programs = {{"LOW", false, 10, 19}, {"MID", false, 30, 49}, {"ALSO", false, 40, 40}};
  EXPECT_EQ(SpoolNewExternalType(Message(27, 40, "forty"), "forty"), DispatchResult::kDone);
  EXPECT_EQ(SpoolNewExternalType(Message(27, 30, "thirty"), "thirty"), DispatchResult::kDone);
  // 20 lies between the first and second ranges, so no program takes it.
  EXPECT_EQ(SpoolNewExternalType(Message(27, 20, "twenty"), "twenty"), DispatchResult::kRefused);
  EXPECT_FALSE(programs[0].pending);
  EXPECT_TRUE(programs[1].pending);
  EXPECT_FALSE(programs[2].pending);
  EXPECT_EQ(NetFiles(), std::vector<std::string>{"TEMP1.NET"});
  const auto spooled = ParsePacket(ReadNet("TEMP1.NET"));
  ASSERT_EQ(spooled.size(), 2u);
  EXPECT_EQ(spooled[0].header.minor_type, 40);
  EXPECT_EQ(spooled[0].header.list_count, 0);
  EXPECT_EQ(spooled[0].body, "forty");
  EXPECT_EQ(spooled[1].body, "thirty");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"5 Unwanted new external type 20 from #8 @30"});
}

}  // namespace
