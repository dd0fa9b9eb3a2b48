// The next-hop decision and the split of destination lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meshcalc/model/node_record.h"
#include "netxfer/route/next_hop.h"
#include "netxfer/route/route_table_files.h"

namespace {

// This system 1 calls 2 and 3 (3 with ';'); 4 and 6 lie behind 2, 5 behind
// 3; 7 has no route; 8's record names this system as its first hop.
RouteTable SmallNetwork() {
  // Every hop not set below stays -1, so 7 and 900 have no route, and hop[1] = 1 is this system's
  // own record.
  RouteTable table;
  table.this_system = 1;
  table.hop[1] = 1;
  table.hop[2] = 2;
  table.hop[3] = 3;
  table.hop[4] = 2;
  table.hop[5] = 3;
  table.hop[6] = 2;
  // 8 names this system as its first hop, which PlanCopies treats as no route rather than as
  // local.
  table.hop[8] = 1;
  // Only 3 is held, so copies whose hop is 3 expect hold true.
  table.hold[3] = 1;
  return table;
}

// The user, type, length and timestamp are fixed so each test can check that PlanCopies leaves
// every field except the addressing unchanged.
NetMessageHeader Header(uint16_t to_system, uint16_t from_system, uint16_t list_count = 0) {
  NetMessageHeader h;
  h.to_system = to_system;
  h.to_user = 7;
  h.from_system = from_system;
  h.from_user = 9;
  h.main_type = 2;
  h.list_count = list_count;
  h.length = 11;
  h.timestamp = 123456;
  return h;
}

// A copy as the cases spell it: target, hop, hold, cause, to_system, list.
struct Expected {
  CopyTarget target;
  uint16_t hop;
  bool hold;
  DeadCause cause;
  uint16_t to_system;
  std::vector<uint16_t> list;
};

// PlanCopies ignores to_system whenever list is non-empty, so the list cases pass 0 for it.
struct Case {
  const char* name;
  uint16_t to_system;
  uint16_t from_system;
  std::vector<uint16_t> list;
  uint16_t arrived_from;
  std::vector<Expected> copies;
};

constexpr CopyTarget kS = CopyTarget::kSystem;
constexpr CopyTarget kLocal = CopyTarget::kLocal;
constexpr CopyTarget kDead = CopyTarget::kDead;
constexpr DeadCause kOk = DeadCause::kNone;

TEST(PlanCopiesTest, EachMessageGoesToItsNextHops) {
  // Worked case: the list {4, 5, 6, 1, 7} from this system gives one copy to hop 2 with list {4,
  // 6}, a held copy to 5 alone, a local copy for 1, and a no-route copy for 7, in the order each
  // group first appears. In the transit cases, a hop equal to from_system 2 or to arrived_from 3
  // makes the copy kWouldReturn. The made-here case still goes to 2 because it is not in transit.
  const Case cases[] = {
      {"direct system", 2, 1, {}, 0, {{kS, 2, false, kOk, 2, {}}}},
      {"behind a direct system", 4, 1, {}, 0, {{kS, 2, false, kOk, 4, {}}}},
      {"behind a system that calls us", 5, 1, {}, 0, {{kS, 3, true, kOk, 5, {}}}},
      {"this system", 1, 1, {}, 0, {{kLocal, 0, false, kOk, 1, {}}}},
      {"no route", 7, 1, {}, 0, {{kDead, 0, false, DeadCause::kNoRoute, 7, {}}}},
      {"unknown system", 900, 1, {}, 0, {{kDead, 0, false, DeadCause::kNoRoute, 900, {}}}},
      {"route back through this system", 8, 1, {}, 0,
       {{kDead, 0, false, DeadCause::kNoRoute, 8, {}}}},
      {"no destination at all", 0, 1, {}, 0,
       {{kDead, 0, false, DeadCause::kNoDestination, 0, {}}}},
      {"list split per hop in list order", 0, 1, {4, 5, 6, 1, 7}, 0,
       {{kS, 2, false, kOk, 0, {4, 6}},
        {kS, 3, true, kOk, 5, {}},
        {kLocal, 0, false, kOk, 1, {}},
        {kDead, 0, false, DeadCause::kNoRoute, 7, {}}}},
      {"list for one hop keeps its order", 0, 1, {6, 2, 4}, 0, {{kS, 2, false, kOk, 0, {6, 2, 4}}}},
      {"list naming one system twice", 0, 1, {4, 4}, 0, {{kS, 2, false, kOk, 4, {}}}},
      {"unrouted systems of a list stay together", 0, 1, {7, 900, 2}, 0,
       {{kDead, 0, false, DeadCause::kNoRoute, 0, {7, 900}}, {kS, 2, false, kOk, 2, {}}}},
      {"in transit onwards", 6, 4, {}, 0, {{kS, 2, false, kOk, 6, {}}}},
      {"in transit back to its sender", 6, 2, {}, 0,
       {{kDead, 2, false, DeadCause::kWouldReturn, 6, {}}}},
      {"in transit back to the system it came from", 5, 9, {}, 3,
       {{kDead, 3, false, DeadCause::kWouldReturn, 5, {}}}},
      {"in transit elsewhere than where it came from", 4, 9, {}, 3,
       {{kS, 2, false, kOk, 4, {}}}},
      {"made here, sent towards the system it names as arrival", 4, 1, {}, 2,
       {{kS, 2, false, kOk, 4, {}}}},
      {"list in transit: only the returning part is dead", 0, 2, {5, 6, 1}, 0,
       {{kS, 3, true, kOk, 5, {}},
        {kDead, 2, false, DeadCause::kWouldReturn, 6, {}},
        {kLocal, 0, false, kOk, 1, {}}}},
  };
  const RouteTable table = SmallNetwork();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // list_count is set to the list size, as a packet would carry it.
    const NetMessageHeader original =
        Header(c.to_system, c.from_system, static_cast<uint16_t>(c.list.size()));
    const std::vector<RoutedCopy> copies = PlanCopies(original, c.list, table, c.arrived_from);
    // The copy count is asserted first so the per-copy checks index only existing entries.
    ASSERT_EQ(copies.size(), c.copies.size());
    for (size_t i = 0; i < copies.size(); ++i) {
      SCOPED_TRACE(i);
      const RoutedCopy& got = copies[i];
      const Expected& want = c.copies[i];
      EXPECT_EQ(got.target, want.target);
      EXPECT_EQ(got.cause, want.cause);
      // hop and hold are compared only for system copies; the 0 given for local and no-route
      // copies is not checked.
      if (want.target == kS) {
        EXPECT_EQ(got.hop, want.hop);
        EXPECT_EQ(got.hold, want.hold);
      }
      // A returning copy's hop is checked because DeadLine prints it as the system the mail would
      // go back to.
      if (want.cause == DeadCause::kWouldReturn) {
        EXPECT_EQ(got.hop, want.hop);
      }
      EXPECT_EQ(got.header.to_system, want.to_system);
      EXPECT_EQ(got.list, want.list);
      // list_count must follow the list: 0 for a local or single-system copy, and the group size
      // otherwise.
      EXPECT_EQ(got.header.list_count, want.list.size());
      // Everything but the addressing travels unchanged.
      EXPECT_EQ(got.header.to_user, original.to_user);
      EXPECT_EQ(got.header.from_system, original.from_system);
      EXPECT_EQ(got.header.from_user, original.from_user);
      EXPECT_EQ(got.header.main_type, original.main_type);
      EXPECT_EQ(got.header.length, original.length);
      EXPECT_EQ(got.header.timestamp, original.timestamp);
    }
  }
}

TEST(PlanCopiesTest, DeadCopiesSayWhyInTheLog) {
  const RouteTable table = SmallNetwork();
  const struct {
    uint16_t to_system;
    uint16_t from_system;
    std::string line;
  } cases[] = {
      {7, 1, "- No route to @7: type 2 from #9 @1 kept in DEAD.NET\r\n"},
      {0, 1, "- No destination: type 2 from #9 @1 kept in DEAD.NET\r\n"},
      {6, 2, "- Route to @6 leads back to @2: type 2 from #9 @2 kept in DEAD.NET\r\n"},
      {2, 1, ""},
  };
  for (const auto& c : cases) {
    // Each case is a single destination with no list, so exactly one copy comes back. The copy to
    // direct system 2 is not dead and its line is empty.
    const std::vector<RoutedCopy> copies = PlanCopies(Header(c.to_system, c.from_system), {}, table, 0);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(DeadLine(copies[0]), c.line);
  }
}

// hops is 10000 for a record without a route and 1 otherwise. route is the first hop that
// RouteTableOf reads back.
std::string Record(uint16_t system, int16_t route) {
  NodeRecord r;
  r.system = system;
  r.route = route;
  r.hops = route < 0 ? 10000 : 1;
  std::string bytes(kNodeRecordSize, '\0');
  EncodeNodeRecord(r, reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

TEST(RouteTableOfTest, SystemListedTwiceTakesTheRecordTheBinarySearchMeets) {
  const struct {
    const char* name;
    std::string database;
    int32_t hop_of_5;
  } cases[] = {
      // The search meets the middle record first: the one without a route.
      {"unrouted duplicate met first", Record(1, 1) + Record(5, -1) + Record(5, 2), -1},
      {"routed duplicate met first", Record(1, 1) + Record(5, 2) + Record(5, -1), 2},
      {"search narrows to the later duplicate",
       Record(1, 1) + Record(5, -1) + Record(5, 3) + Record(6, 3) + Record(7, 3), 3},
      {"search narrows to the earlier duplicate",
       Record(1, 1) + Record(2, 2) + Record(3, 3) + Record(5, -1) + Record(5, 3), -1},
      {"single record", Record(1, 1) + Record(5, 3), 3},
      {"absent", Record(1, 1) + Record(4, 3), -1},
  };
  // Records are given in system order. The expected hop of 5 depends on which duplicate
  // FindRoutedNode returns, not on the duplicate's position alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty callout list sets no hold, so only the hop of 5 is checked here.
    EXPECT_EQ(RouteTableOf(c.database, "", 1).hop[5], c.hop_of_5);
  }
}

TEST(RouteTableOfTest, LastCalloutEntryOfASystemDecidesTheHold) {
  const struct {
    std::string callout;
    bool hold_3;
  } cases[] = {
      {"@3 ;\r\n", true},
      {"@3\r\n", false},
      {"@3 ;\r\n@3\r\n", false},
      {"@3\r\n@3 ;\r\n", true},
      {"@2 ;\r\n@3\r\n", false},
      {"", false},
  };
  // The hold flag is filled from the callout text alone; the database only supplies known systems.
  const std::string database = Record(1, 1) + Record(3, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callout);
    // The last entry for @3 decides; an entry only for another system, or no entry at all, leaves
    // 3 not held.
    EXPECT_EQ(RouteTableOf(database, c.callout, 1).hold[3] != 0, c.hold_3);
  }
}

}  // namespace
