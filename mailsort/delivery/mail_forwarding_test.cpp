/*
 * Tests how a forwarded message is rewritten and where it lands. ReturnAddressLine is checked
 * against a table of sender lines. ForwardToNetwork is run against a board whose network 1 is
 * OTHERNET, system 77. Each test then reads the spool packets back with Spool(n) to check what was
 * appended, what was left out and what a spool packet that cannot be opened does.
 */
#include "mailsort/delivery/mail_forwarding.h"

#include "common/file_names.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "mailsort/testing/delivery_fixture.h"

using namespace std::string_literals;

namespace {

// Trailing spaces before "#n" are dropped. A from_user of 0 keeps the name and leaves out "#n". A
// sender already in address form has its old address replaced by the new user and system. A lone
// opening quote pair is quoted again as it stands.
TEST(ReturnAddressLineTest, SenderLinesBecomeParsableAddresses) {
  struct Case {
    const char* sender;
    uint16_t from_user;
    uint16_t from_system;
    const char* expected;
  } cases[] = {
      {"JOHN SMITH #5", 5, 12, "``JOHN SMITH`` #5@12.NET1\r\n"},
      {"JOHN SMITH #5", 0, 12, "JOHN SMITH@12.NET1\r\n"},
      {"JOHN SMITH   #5", 5, 12, "``JOHN SMITH`` #5@12.NET1\r\n"},
      {"#5", 5, 12, "#5@12.NET1\r\n"},
      {"", 3, 9, "#3@9.NET1\r\n"},
      {"Jane", 3, 9, "``Jane`` #3@9.NET1\r\n"},
      {"Room #12b", 3, 9, "``Room #12b`` #3@9.NET1\r\n"},
      {"Pat #", 3, 9, "``Pat #`` #3@9.NET1\r\n"},
      {"``JOHN`` #5@12.NET2", 7, 30, "``JOHN`` #7@30.NET1\r\n"},
      {"``JOHN``Jim@12.NET2", 0, 30, "``JOHN`` Jim@12.NET2@30.NET1\r\n"},
      {"``JOHN", 4, 30, "````JOHN`` #4@30.NET1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReturnAddressLine(c.sender, c.from_user, c.from_system, "NET1"), c.expected)
        << c.sender;
  }
}

class ForwardToNetworkTest : public DeliveryTest {
 protected:
  void SetUp() override {
    // Network 1 is the target network in every test below; its system number, 77, is what
    // forwarded headers must carry as from_system.
    MakeBoard(2, 5);
    board->networks[1].net_name = "OTHERNET";
    board->networks[1].net_system = 77;
    board->WriteNetworks();
    Start();
  }
  // to_system 1234 lets a test see whether the forwarded header keeps the caller's destination or
  // drops it for a destination list.
  NetMessageHeader Header(uint16_t main_type) {
    NetMessageHeader h;
    h.to_system = 1234;
    h.to_user = 0;
    h.from_system = 12;
    h.from_user = 5;
    h.main_type = main_type;
    h.timestamp = 800000000;
    h.method = 0;
    return h;
  }
};

TEST_F(ForwardToNetworkTest, AppendsTheRewrittenMessageToTheTargetSpool) {
  // The title, the sender line ended by CR LF, then the rest; only the sender line is expected to
  // change.
  const std::string body = "Title\0JOHN SMITH #5\r\nDate\r\ntext"s;
  ForwardToNetwork(Header(7), body, 1, "John Smith", nullptr, 0);
  // Main type 2 is neither 7 nor 26, so the prefix "ignored" must not reach the spool.
  ForwardToNetwork(Header(2), body, 1, "ignored", nullptr, 0);
  const std::vector<uint16_t> list{3, 4};
  ForwardToNetwork(Header(26), "T\0S\rrest"s, 1, "GAMES", &list, 0);
  // Nothing goes into network 0's own spool; forwarded copies go only to the target network.
  EXPECT_TRUE(Spool(0).empty());
  const auto spool = Spool(1);
  ASSERT_EQ(spool.size(), 3u);
  const std::string rewritten =
      "Title\0``JOHN SMITH`` #5@12.NET1\r\nDate\r\ntext"s;
  EXPECT_EQ(spool[0].body, "John Smith\0"s + rewritten);
  EXPECT_EQ(spool[0].header.length, spool[0].body.size());
  EXPECT_EQ(spool[0].header.from_system, 77);
  // The forwarded header names the target network's system with user 0, not the original sender.
  EXPECT_EQ(spool[0].header.from_user, 0);
  EXPECT_EQ(spool[0].header.to_system, 1234);
  EXPECT_EQ(spool[0].header.main_type, 7);
  EXPECT_EQ(spool[0].header.timestamp, 800000000u);
  EXPECT_EQ(spool[1].body, rewritten);
  EXPECT_EQ(spool[2].header.list_count, 2);
  EXPECT_EQ(spool[2].list, list);
  // With a destination list the copy leaves with to_system 0, although Header set 1234.
  EXPECT_EQ(spool[2].header.to_system, 0);
  // The sub type string and its NUL come first, and the sender line "S" ended by a bare CR is
  // rewritten with CR LF.
  EXPECT_EQ(spool[2].body, "GAMES\0T\0``S`` #5@12.NET1\r\nrest"s);
}

// Tries both sides of each limit: a title of 79 or 80 characters, a sender line of 199 or 200
// characters, and bodies without a NUL or without a CR.
TEST_F(ForwardToNetworkTest, MessagesWithoutTheExpectedShapeAreNotForwarded) {
  struct Case {
    std::string body;
    bool forwarded;
  } cases[] = {
      {std::string(79, 't') + "\0S\r\nx"s, true},
      {std::string(80, 't') + "\0S\r\nx"s, false},
      {"Title\0no line end"s, false},
      {"no title at all", false},
      {"T\0"s + std::string(199, 's') + "\rx", true},
      {"T\0"s + std::string(200, 's') + "\rx", false},
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    // A message left out by these rules is no failure to write.
    EXPECT_TRUE(ForwardToNetwork(Header(2), c.body, 1, "", nullptr, 0));
    if (c.forwarded) ++expected;
    // The spool may grow only by the cases marked forwarded; a dropped case must leave the packet
    // unchanged.
    EXPECT_EQ(Spool(1).size(), expected) << c.body.substr(0, 20);
  }
}

TEST_F(ForwardToNetworkTest, ASpoolThatCannotBeWrittenIsReported) {
  const std::string spool = SpoolPacketName(board->NetDir(1), CurrentRun().instance);
  // A directory at the spool packet's path makes opening it fail.
  PlatformMakeDirectory(spool);
  EXPECT_FALSE(ForwardToNetwork(Header(2), "T\0S\rx"s, 1, "", nullptr, 0));
  PlatformRemoveTree(spool);
  EXPECT_TRUE(ForwardToNetwork(Header(2), "T\0S\rx"s, 1, "", nullptr, 0));
  // Only the second call's message is in the packet; the failed call left nothing behind.
  EXPECT_EQ(Spool(1).size(), 1u);
}

}  // namespace
