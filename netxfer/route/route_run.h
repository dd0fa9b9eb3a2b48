// netxfer's route command: claims the network's finished outbound packets
// and hands every message in them on by its next hop: S<n>.NET (Z<n>.NET
// for a system marked ';' in the callout list), LOCAL.NET for this system,
// DEAD.NET with a log line when it cannot go anywhere.
//
// Each claimed packet is routed under its deny-all lock. A message's copies
// are appended whole (or the message is taken back whole), then the
// message is marked processed (main type 0xFFFF) in the claimed packet, so
// that a run killed at any point repeats at most the one message it was
// routing. Once every message is marked, the packets appended to are synced
// first and the claimed packet after them, and the claimed packet is
// deleted.
#ifndef NETMAIL_NETXFER_ROUTE_ROUTE_RUN_H_
#define NETMAIL_NETXFER_ROUTE_ROUTE_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "netxfer/route/next_hop.h"

struct RouteCounts {
  uint32_t packets = 0;   // claimed packets finished
  uint32_t messages = 0;  // messages routed
  uint32_t sent = 0;      // copies to S files
  uint32_t held = 0;      // copies to Z files
  uint32_t local = 0;     // copies to LOCAL.NET
  uint32_t dead = 0;      // copies to DEAD.NET
};

struct RouteOutcome {
  RouteCounts counts;
  // One "PATH: cause" per packet or file that kept messages for the next run.
  std::vector<std::string> left;
};

// Routes the claimed packet at path, held open and locked at handle (which
// stays open; the caller closes it). arrived_from: the system the packet
// came from, 0 when unknown. False, with *failure, when a message could not
// be handed on: the messages before it are routed and marked, the rest wait.
// A claimed packet whose rest cannot be walked (cut short, damaged) has its
// sound messages routed and is kept as XFER-<k>.BAD with a log line.
bool RouteClaimedPacket(const std::string& directory, const RouteTable& table,
                        const std::string& path, int handle, uint16_t arrived_from,
                        RouteCounts* counts, std::string* failure);

// Routes the claimed packets left by an earlier run, then claims and routes
// every outbound packet of directory.
RouteOutcome RouteNetwork(const std::string& directory, const RouteTable& table);

#endif  // NETMAIL_NETXFER_ROUTE_ROUTE_RUN_H_
