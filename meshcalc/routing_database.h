// The routing database that the other programs of the board read, and the
// stamps of the three list files. All three files lie in the network
// directory, are little-endian, have no header, and hold one entry per
// record of node_table, in node_table order:
//
//   BBSDATA.NET  68 bytes a record: the NodeRecord image (node_record.h)
//   BBSDATA.IND  u16 a record: system when the record has a route, else 0
//   BBSDATA.ROU  i16 a record: route as it stands (-1 without a route)
//
// BBSLIST.NET, CONNECT.NET and CALLOUT.NET (created empty when missing)
// then carry exactly the modification time of the new BBSDATA.NET, which
// the transfer program compares to see that the database is current.
#ifndef NETMAIL_MESHCALC_ROUTING_DATABASE_H_
#define NETMAIL_MESHCALC_ROUTING_DATABASE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "meshcalc/model/network_model.h"

// BBSDATA.NET is written in runs of at most this many records.
inline constexpr uint32_t kRoutingRunRecords = 256;

// Writes the routing database of model into its network directory and
// returns the number of routed records (this system's included). Each file
// is written beside itself, synced and renamed over the old one, holding
// the old one's deny-all lock throughout: a reader or a power cut sees the
// old file or the new one whole. A file that cannot be written keeps its
// old contents, and *failure (when given) tells the first such file and
// why ("PATH: cause"); only a failed allocation stops the program.
int32_t WriteRoutingDatabase(NetworkModel* model, std::string* failure = nullptr);

// What the routing database on disk says before it is rewritten, and
// whether a new analysis may replace it. A garbled system or callout list
// gives an analysis without this system or with only a few routes; writing
// it would hand the transfer program a network that is mostly gone. The old
// database is kept when it is well-formed (BBSDATA.NET whole records,
// BBSDATA.IND and BBSDATA.ROU two bytes a record) and the new analysis has
// no record of this system or routes fewer than half of the systems the old
// one routes. Without an old database, or with a malformed one, the new
// analysis is written. Deleting BBSDATA.NET accepts a smaller network.
struct RoutingSafeguard {
  bool keep_old = false;
  bool this_system_missing = false;  // the new analysis has no record of this system
  int32_t old_routed = 0;            // routed records of the database on disk
  int32_t new_routed = 0;            // routed records of the new analysis
};
RoutingSafeguard CheckRoutingSafeguard(const NetworkModel& model);

// The contents of BBSDATA.IND and BBSDATA.ROU for a node table.
std::vector<uint8_t> RoutingIndexBytes(const std::vector<NodeRecord>& nodes);
std::vector<uint8_t> RoutingRouteBytes(const std::vector<NodeRecord>& nodes);

#endif  // NETMAIL_MESHCALC_ROUTING_DATABASE_H_
