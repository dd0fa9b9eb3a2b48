// Where each message of an outbound packet goes next, and how a message with
// a destination list is split into one copy per next hop. Pure decisions over
// a routing table; nothing here touches a file.
#ifndef NETMAIL_NETXFER_ROUTE_NEXT_HOP_H_
#define NETMAIL_NETXFER_ROUTE_NEXT_HOP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/net_message.h"

// What the routing database and the callout list say about the systems,
// indexed by system number.
struct RouteTable {
  uint16_t this_system = 0;
  // The first hop towards each system (this system's own number for
  // itself), or -1 when the system is unknown or has no route.
  std::vector<int32_t> hop = std::vector<int32_t>(65536, -1);
  // True for a directly called system whose callout entry has ';': its mail
  // waits in Z<n>.NET for it to call.
  std::vector<uint8_t> hold = std::vector<uint8_t>(65536, 0);
};

enum class CopyTarget {
  kSystem,  // S<hop>.NET, or Z<hop>.NET when waits_for_call
  kLocal,   // LOCAL.NET of this system
  kDead,    // DEAD.NET
};

// Why a copy went to DEAD.NET (kNone for every other copy).
enum class DeadCause { kNone, kNoRoute, kNoDestination, kWouldReturn };

// One copy of a message: its header (to_system and list_count set for the
// copy; every other field as in the original) and its destination list.
struct RoutedCopy {
  CopyTarget target = CopyTarget::kDead;
  uint16_t hop = 0;        // the system it is handed to (kSystem)
  bool hold = false;       // kSystem: Z file instead of S file
  DeadCause cause = DeadCause::kNone;
  uint16_t dead_system = 0;  // kNoRoute, kWouldReturn: the first system concerned
  NetMessageHeader header;
  std::vector<uint16_t> list;
};

// The copies of one message. arrived_from is the system the packet came
// from (0 when unknown). A message that did not start here is in transit;
// a copy of it whose next hop is arrived_from, or the system it started
// from, would go back where it came from and goes to DEAD.NET instead.
// Copies come in the order their first destination appears in the message.
std::vector<RoutedCopy> PlanCopies(const NetMessageHeader& header,
                                   const std::vector<uint16_t>& list,
                                   const RouteTable& table, uint16_t arrived_from);

// The log line for a copy kept in DEAD.NET ("" for any other copy).
std::string DeadLine(const RoutedCopy& copy);

#endif  // NETMAIL_NETXFER_ROUTE_NEXT_HOP_H_
