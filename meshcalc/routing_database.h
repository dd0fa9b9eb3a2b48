// The routing database BBSDATA.NET, BBSDATA.IND and BBSDATA.ROU that the
// other programs of the board read, and the stamps of the three list files.
#ifndef NETMAIL_MESHCALC_ROUTING_DATABASE_H_
#define NETMAIL_MESHCALC_ROUTING_DATABASE_H_

#include <cstdint>

#include "meshcalc/model/network_model.h"

// Writes the routing database of model into its network directory and
// returns the number of routed records (this system's included).
int32_t WriteRoutingDatabase(NetworkModel* model);

#endif  // NETMAIL_MESHCALC_ROUTING_DATABASE_H_
