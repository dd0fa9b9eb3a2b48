// Reads the routing table netxfer routes by: the routing database meshcalc
// writes (BBSDATA.NET, whose records carry each system's first hop) and
// this system's callout list (CALLOUT.NET, for the ';' modifier). Both are
// read as the board reads them, denying writers for the time of the read,
// so that meshcalc's rewrite is seen whole or not at all.
#ifndef NETMAIL_NETXFER_ROUTE_ROUTE_TABLE_FILES_H_
#define NETMAIL_NETXFER_ROUTE_ROUTE_TABLE_FILES_H_

#include <string>

#include "netxfer/route/next_hop.h"

// Fills table from the network directory. A system listed twice takes the
// record meshcalc's own lookup takes (the binary search over the sorted
// records). A missing CALLOUT.NET leaves every system without ';'. False,
// with *failure "PATH: cause", when BBSDATA.NET is missing, cannot be read
// or does not hold whole records.
bool LoadRouteTable(const std::string& directory, uint16_t this_system, RouteTable* table,
                    std::string* failure);

// The table of BBSDATA.NET's bytes and CALLOUT.NET's text.
RouteTable RouteTableOf(const std::string& database, const std::string& callout,
                        uint16_t this_system);

#endif  // NETMAIL_NETXFER_ROUTE_ROUTE_TABLE_FILES_H_
