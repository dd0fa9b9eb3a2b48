// netxfer route through the binary, on a board whose routing database the
// real meshcalc wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/log_console.h"
#include "common/platform_files.h"
#include "netxfer/tests/route_e2e_support.h"

namespace netxfer_e2e {
namespace {

using testing_support::BuildPacket;

// A message as the checks spell it: number, to_system, list, from_system.
struct Seen {
  uint32_t number;
  uint16_t to_system;
  std::vector<uint16_t> list;
  // Defaults to 1 so that expectations for mail sent from this system can leave the sender out.
  uint16_t from_system = 1;
  bool operator==(const Seen&) const = default;
};

// Turns a packet into comparable `Seen` values while checking that the packet ends on a message
// boundary. It also checks that each body is still the one `Mail` builds for that number and that
// the main type is still 2, so a message left marked (as in the claimed-packet test) would fail
// here.
std::vector<Seen> Contents(const RoutedBoard& board, const std::string& name) {
  bool well_formed = false;
  std::vector<Seen> out;
  const std::vector<PacketMessage> messages = board.Messages(name, &well_formed);
  EXPECT_TRUE(well_formed) << name;
  for (const PacketMessage& m : messages) {
    out.push_back({m.header.timestamp, m.header.to_system, m.list, m.header.from_system});
    // The body travels unchanged.
    EXPECT_EQ(m.body, Mail(1, 1, m.header.timestamp).body) << name;
    EXPECT_EQ(m.header.main_type, 2) << name;
  }
  return out;
}

// gtest uses this to print `Seen` values in failure messages instead of raw bytes.
void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{" << s.number << " to " << s.to_system << " from " << s.from_system << " list";
  for (uint16_t x : s.list) *os << " " << x;
  *os << "}";
}

class RouteE2eTest : public testing::Test {
 protected:
  // Every test needs the routing database, so a meshcalc failure stops the test early and shows
  // meshcalc's output.
  void SetUp() override { ASSERT_TRUE(board_.meshcalc_ok) << board_.meshcalc_output; }
  RoutedBoard board_;
};

TEST_F(RouteE2eTest, EveryMessageGoesToTheFileOfItsNextHop) {
  // Traced: 10 to 4 goes via 2 into S2; 11 to 5 goes via 3 into Z3; 12 is local; 13 to 7 has no
  // route and goes to DEAD. List 14 splits into a {4,6} list message in S2, a single copy to 5 in
  // Z3 and a local copy. Message 15 has neither a system nor a list, so it is dead.
  board_.Write("P1-2-0.NET", BuildPacket({Mail(4, 1, 10), Mail(5, 1, 11), Mail(1, 1, 12),
                                          Mail(7, 1, 13), Mail(0, 1, 14, {4, 5, 6, 1}),
                                          Mail(0, 1, 15)}));
  // A packet from a second file name: 16 is sent on into S2 and 17 is held in Z3.
  board_.Write("P1-3-4.NET", BuildPacket({Mail(2, 1, 16), Mail(3, 1, 17)}));
  const std::string old_dead = BuildPacket({Mail(900, 1, 1)});
  // DEAD.NET already has content so the test can check that new dead mail is appended after it,
  // not written over it.
  board_.Write("DEAD.NET", old_dead);

  const ProgramResult result = board_.Route();
  EXPECT_EQ(result.status, 0) << result.output;
  // The counts are per copy, not per message: 3 + 3 + 2 + 2 = 10 copies from 8 messages, because
  // message 14 is counted once each as sent, held and local.
  EXPECT_NE(result.output.find("2 packets, 8 messages: 3 sent, 3 held, 2 local, 2 dead"),
            std::string::npos)
      << result.output;

  const struct {
    const char* file;
    std::vector<Seen> messages;
  } expected[] = {
      {"S2.NET", {{10, 4, {}}, {14, 0, {4, 6}}, {16, 2, {}}}},
      {"Z3.NET", {{11, 5, {}}, {14, 5, {}}, {17, 3, {}}}},
      {"LOCAL.NET", {{12, 1, {}}, {14, 1, {}}}},
      {"DEAD.NET", {{1, 900, {}}, {13, 7, {}}, {15, 0, {}}}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.file);
    EXPECT_EQ(Contents(board_, e.file), e.messages);
  }
  // The old dead mail must still be the file's exact prefix.
  EXPECT_EQ(board_.Read("DEAD.NET").substr(0, old_dead.size()), old_dead);
  // Both input packets are consumed, and no claim file is left behind.
  EXPECT_TRUE(board_.Files("P*").empty());
  EXPECT_TRUE(board_.Files("XFER*").empty());
  const std::string log = board_.inst.LogText();
  EXPECT_NE(log.find("- No route to @7: type 2 from #5 @1 kept in DEAD.NET\r\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("- No destination: type 2 from #5 @1 kept in DEAD.NET\r\n"), std::string::npos)
      << log;
}

TEST_F(RouteE2eTest, OnlyFinishedOutboundPacketsAreTaken) {
  // Names that look alike but are not finished outbound packets, and the
  // files netxfer itself appends to, stay exactly as they are.
  const std::string packet = BuildPacket({Mail(4, 1, 20)});
  // Each name varies one part of the pattern (extension, non-numeric part, missing first number,
  // extra suffix), and the rest are files that routing writes to. All must keep their bytes.
  const char* untouched[] = {"P1-2.001", "P1-2-X.NET", "P-2-1.NET", "P1-2-1.NETX",
                             "S2.NET",   "Z3.NET",     "DEAD.NET",  "S4.NET"};
  for (const char* name : untouched) board_.Write(name, packet);
  // A lower-case name is still taken. Its mail to 6 goes via 2, so it lands after the existing
  // packet in S2.NET, as the expected value below spells out.
  board_.Write("p1-2-7.net", BuildPacket({Mail(6, 1, 21)}));

  const ProgramResult result = board_.Route();
  EXPECT_EQ(result.status, 0) << result.output;
  for (const char* name : untouched) {
    SCOPED_TRACE(name);
    const std::string expected = std::string(name) == "S2.NET"
                                     ? packet + BuildPacket({Mail(6, 1, 21)})
                                     : packet;
    EXPECT_EQ(board_.Read(name), expected);
  }
  EXPECT_FALSE(board_.Has("p1-2-7.net"));
}

TEST_F(RouteE2eTest, MailInTransitIsNeverSentBackWhereItCameFrom) {
  // A packet meshcalc handed back carries mail of other systems: mail from
  // 2 for 6 would go back to 2, mail from 4 for 5 passes on.
  board_.Write("P1-3-0.NET", BuildPacket({Mail(6, 2, 30), Mail(5, 4, 31), Mail(0, 2, 32, {5, 6, 4}),
                                          Mail(6, 4, 33)}));
  const ProgramResult result = board_.Route();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Contents(board_, "DEAD.NET"),
            (std::vector<Seen>{{30, 6, {}, 2}, {32, 0, {6, 4}, 2}}));
  EXPECT_EQ(Contents(board_, "Z3.NET"), (std::vector<Seen>{{31, 5, {}, 4}, {32, 5, {}, 2}}));
  EXPECT_EQ(Contents(board_, "S2.NET"), (std::vector<Seen>{{33, 6, {}, 4}}));
  const std::string log = board_.inst.LogText();
  EXPECT_NE(log.find("- Route to @6 leads back to @2: type 2 from #5 @2 kept in DEAD.NET\r\n"),
            std::string::npos)
      << log;
}

TEST_F(RouteE2eTest, ClaimedPacketLeftByAStoppedRunIsFinishedFirst) {
  // The stopped run had routed and marked the first message.
  std::vector<PacketMessage> left = {Mail(4, 1, 40), Mail(6, 1, 41), Mail(2, 1, 42)};
  // Main type 0xFFFF marks message 40 as already routed, so the rerun must not write it again. The
  // expected S2.NET holds 40 only once, taken from the whole copy already there.
  left[0].header.main_type = 0xFFFF;
  board_.Write("XFER-3.CLM", BuildPacket(left));
  board_.Write("P1-2-0.NET", BuildPacket({Mail(4, 1, 43)}));
  // A copy of the stopped run's last message was cut short in S2.NET.
  const std::string whole = BuildPacket({Mail(4, 1, 40)});
  // The first 30 bytes of message 41 stand for an append cut off by the stop. The rerun must drop
  // it and write 41 whole.
  const std::string cut = BuildPacket({Mail(6, 1, 41)}).substr(0, 30);
  board_.Write("S2.NET", whole + cut);

  const ProgramResult result = board_.Route();
  EXPECT_EQ(result.status, 0) << result.output;
  // 43 comes after 42, so the claimed packet is finished before the new packet is taken.
  EXPECT_EQ(Contents(board_, "S2.NET"),
            (std::vector<Seen>{{40, 4, {}}, {41, 6, {}}, {42, 2, {}}, {43, 4, {}}}));
  EXPECT_TRUE(board_.Files("XFER*").empty());
  EXPECT_TRUE(board_.Files("P*").empty());
}

TEST_F(RouteE2eTest, DamagedRestOfAPacketIsKeptAsideAfterItsSoundMessages) {
  const std::string sound = BuildPacket({Mail(4, 1, 50), Mail(5, 1, 51)});
  // The third message is cut to 40 bytes. The two sound messages are still routed, and the whole
  // packet, damaged tail included, is kept under the BAD name.
  board_.Write("P1-2-0.NET", sound + BuildPacket({Mail(6, 1, 52)}).substr(0, 40));
  const ProgramResult result = board_.Route();
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(Contents(board_, "S2.NET"), (std::vector<Seen>{{50, 4, {}}}));
  EXPECT_EQ(Contents(board_, "Z3.NET"), (std::vector<Seen>{{51, 5, {}}}));
  ASSERT_EQ(board_.Files("XFER*"), (std::vector<std::string>{"XFER-0.BAD"}));
  EXPECT_EQ(board_.Read("XFER-0.BAD").size(), sound.size() + 40);
  // The damage offset logged is where the sound part ends.
  EXPECT_NE(board_.inst.LogText().find("! Outbound packet damaged at " +
                                       std::to_string(sound.size()) + ": kept as XFER-0.BAD\r\n"),
            std::string::npos);
  // A second run leaves the kept packet alone.
  EXPECT_EQ(board_.Route().status, 0);
  // S2.NET still holds one message, so the kept packet was not routed again.
  EXPECT_EQ(Contents(board_, "S2.NET").size(), 1u);
}

TEST_F(RouteE2eTest, CommandLinesThatCannotRouteSayWhyAndTouchNothing) {
  const std::string packet = BuildPacket({Mail(4, 1, 60)});
  board_.Write("P1-2-0.NET", packet);
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool remove_database;
    int status;
    const char* says;
  } cases[] = {
      {"no routing database", {"route"}, true, 2, "BBSDATA.NET: not found"},
      {"no command", {}, false, 2, "no command given"},
      {"command not built yet", {"poll"}, false, 2, "poll command is not built yet"},
      {"unknown long option", {"--fast", "route"}, false, 2, "--fast"},
  };
  // The first case deletes the database, so a copy is kept to put back before each later case.
  const std::string database = board_.Read("BBSDATA.NET");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.remove_database) {
      PlatformDelete(board_.Path("BBSDATA.NET"));
    } else {
      board_.Write("BBSDATA.NET", database);
    }
    // The config argument always comes first. The "no command" case therefore passes nothing after
    // it.
    std::vector<std::string> args{"!" + board_.inst.config_path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = testing_support::RunBinary("netxfer", args, board_.inst.root);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    // The packet must keep its bytes and no output file may appear in any failing case.
    EXPECT_EQ(board_.Read("P1-2-0.NET"), packet);
    EXPECT_FALSE(board_.Has("S2.NET"));
  }
}

TEST_F(RouteE2eTest, RoutesChangedByMeshcalcTakeEffectOnTheNextRun) {
  board_.Write("P1-2-0.NET", BuildPacket({Mail(7, 1, 70)}));
  EXPECT_EQ(board_.Route().status, 0);
  // With no route to 7 yet, the mail is dead.
  ASSERT_EQ(Contents(board_, "DEAD.NET"), (std::vector<Seen>{{70, 7, {}}}));
  // 7 joins behind 3; meshcalc hands DEAD.NET back as a P1-3 packet and
  // the next route sends the mail on.
  board_.Write("CONNECT.NET", "@1 2=1 3=1\r\n@2 1=1 4=1 6=1\r\n@3 1=1 5=1 7=1\r\n@4 2=1\r\n"
                              "@5 3=1\r\n@6 2=1\r\n@7 3=1\r\n");
  const ProgramResult meshcalc =
      testing_support::RunBinary("meshcalc", {"D", "!" + board_.inst.config_path}, board_.inst.root);
  ASSERT_EQ(meshcalc.status, 0) << meshcalc.output;
  // meshcalc has taken DEAD.NET back.
  EXPECT_FALSE(board_.Has("DEAD.NET"));
  EXPECT_EQ(board_.Route().status, 0);
  // After that, the next route sends the mail on toward 3.
  EXPECT_EQ(Contents(board_, "Z3.NET"), (std::vector<Seen>{{70, 7, {}}}));
  EXPECT_FALSE(board_.Has("DEAD.NET"));
}

}  // namespace
}  // namespace netxfer_e2e
