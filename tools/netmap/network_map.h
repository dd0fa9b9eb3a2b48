// A picture of a network from meshcalc's routing database: this system, the
// systems it calls directly, every other routed system joined to the system
// its mail leaves through, one column per hop count, and the systems without
// a route set apart. Written as Graphviz DOT; Graphviz draws it.
#ifndef NETMAIL_TOOLS_NETMAP_NETWORK_MAP_H_
#define NETMAIL_TOOLS_NETMAP_NETWORK_MAP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "meshcalc/model/node_record.h"

// The records of a BBSDATA.NET image (68 bytes each; a short tail is
// ignored).
std::vector<NodeRecord> DecodeRoutingDatabase(const std::string& bytes);

// The DOT text of the map. title names the network.
std::string NetworkMapDot(const std::vector<NodeRecord>& nodes, const std::string& title);

#endif  // NETMAIL_TOOLS_NETMAP_NETWORK_MAP_H_
