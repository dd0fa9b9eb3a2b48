/*
 * Checks ParseDescription against BuildPacket from the test helpers. One description using every
 * word is compared byte for byte with a hand-built packet. Explicit length and list_count values
 * are shown to be kept, and each kind of mistake is shown to report its line.
 */
#include "tools/netpkt/packet_description.h"

#include <gtest/gtest.h>

#include "common/testing/installation.h"

namespace {

using testing_support::BuildPacket;
using testing_support::PacketMessage;

TEST(PacketDescriptionTest, BuildsHeadersListsAndBodiesInOrder) {
  // Covers a CR LF line, a hex from_user, trailing spaces kept in a text line, a tab between list
  // numbers and the 65535 upper limit.
  const std::string text =
      "# two messages\n"
      "message\n"
      "  to_system 1\r\n"
      "  to_user 2\n"
      "  from_system 40\n"
      "  from_user 0x3\n"
      "  main_type 2\n"
      "  timestamp 812345678\n"
      "  title Greetings\n"
      "  sender JOE #3 @40\n"
      "  date Sat Jul 01 08:56:43 1995\n"
      "  text first line\n"
      "  text second  line  \n"
      "  raw \\x1A\\0\\\\\n"
      "\n"
      "message\n"
      "  main_type 7\n"
      "  method 3\n"
      "  minor_type 65535\n"
      "  list 5 7\t9\n"
      "  string BOB\n";
  std::vector<DescribedMessage> messages;
  std::string error;
  ASSERT_TRUE(ParseDescription(text, 1000, &messages, &error)) << error;
  ASSERT_EQ(messages.size(), 2u);

  PacketMessage first;
  first.header.to_system = 1;
  first.header.to_user = 2;
  first.header.from_system = 40;
  first.header.from_user = 3;
  first.header.main_type = 2;
  first.header.timestamp = 812345678;
  // 48 is "Greetings\0" (10 bytes) plus the sender line (12) plus the date line (26). The raw line
  // adds 1A, a NUL and one backslash.
  first.body = std::string("Greetings\0JOE #3 @40\r\nSat Jul 01 08:56:43 1995\r\n", 48) +
               "first line\r\nsecond  line  \r\n" + std::string("\x1A\0\\", 3);
  first.header.length = static_cast<uint32_t>(first.body.size());
  PacketMessage second;
  second.header.main_type = 7;
  second.header.method = 3;
  second.header.minor_type = 65535;
  second.header.timestamp = 1000;  // the default: now
  second.list = {5, 7, 9};
  // No list_count word is given, so Finish counts the three list entries.
  second.header.list_count = 3;
  second.body = std::string("BOB\0", 4);
  second.header.length = 4;
  EXPECT_EQ(EncodePacket(messages), BuildPacket({first, second}));
}

TEST(PacketDescriptionTest, LengthAndListCountCanBeSetToMakeDamage) {
  std::vector<DescribedMessage> messages;
  std::string error;
  ASSERT_TRUE(ParseDescription("message\nmain_type 2\nraw abc\nlength 40000\nlist_count 2\n", 0,
                               &messages, &error));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header.length, 40000u);
  EXPECT_EQ(messages[0].header.list_count, 2u);
  // The header claims 40000 bytes and two list entries, yet only the 24 header bytes and "abc" are
  // encoded.
  EXPECT_EQ(EncodePacket(messages).size(), 24u + 3u);  // the bytes as written, no more
}

// Line numbers count blank lines, as the third case shows, and an empty rest fails the same way as
// a bad number.
TEST(PacketDescriptionTest, MistakesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"to_user 2\n", "line 1: 'message' must come first"},
      {"message\nfrm_user 2\n", "line 2: unknown word 'frm_user'"},
      {"message\n\nto_user 65536\n", "line 3: 'to_user' needs a number 0 to 65535"},
      {"message\nto_user two\n", "line 2: 'to_user' needs a number 0 to 65535"},
      {"message\nto_user\n", "line 2: 'to_user' needs a number 0 to 65535"},
      {"message\nlength 4294967296\n", "line 2: 'length' needs a 32-bit number"},
      {"message\nlist 1 x\n", "line 2: 'list' needs system numbers 0 to 65535"},
      {"message\nraw \\x4\n", "line 2: bad escape in 'raw'"},
      {"message\nraw \\q\n", "line 2: bad escape in 'raw'"},
      {"message\nraw a\\\n", "line 2: bad escape in 'raw'"},
  };
  for (const Case& c : cases) {
    std::vector<DescribedMessage> messages;
    std::string error;
    EXPECT_FALSE(ParseDescription(c.text, 0, &messages, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::vector<DescribedMessage> messages;
  std::string error;
  // A text of only comments and blanks is valid and yields no messages.
  EXPECT_TRUE(ParseDescription("# nothing\n\n", 0, &messages, &error));
  EXPECT_TRUE(messages.empty());
}

}  // namespace
