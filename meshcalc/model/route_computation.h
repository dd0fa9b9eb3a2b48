// Route computation: for every record of the node table, the first hop
// (route), the hop count and, in cost mode, the cost per kilobyte of the
// best route from this system.
//
// Routes start at the systems of CALLOUT.NET that this system can call
// (seeding, in callout order) and spread pass by pass over the connection
// data: each pass relaxes from the records improved in the pass before,
// until a pass improves nothing. Cost routing weighs cost plus
// routing_bias per hop; hop routing (group mode) takes the fewest hops and,
// among equal hops, the route through more '+' systems.
#ifndef NETMAIL_MESHCALC_MODEL_ROUTE_COMPUTATION_H_
#define NETMAIL_MESHCALC_MODEL_ROUTE_COMPUTATION_H_

#include <cstdint>
#include <vector>

#include "meshcalc/model/network_model.h"

// Passes stop after this many even if records still improve: a negative
// bias lets routes round a cycle for ever. On sound input the passes end
// long before (each pass extends the routes by one hop).
inline constexpr int kMaxRoutePasses = 65535;

// Seeding and passes (group_mode picks the relaxation: the records of the
// systems listed for a record's system in part_lists by hops, else the
// records its system connects to in connect_table, its last entry, by cost;
// route_passes.h). In cost mode the caller makes sure connect_table has an
// entry for this system. plus_count must hold node_count zero bytes.
void ComputeRoutes(NetworkModel* model);

// Gives every record of another group (not 0, not my_group) the route and
// hop count of its group's nearest reached record.
void ShareGroupRoutes(NetworkModel* model);

#endif  // NETMAIL_MESHCALC_MODEL_ROUTE_COMPUTATION_H_
