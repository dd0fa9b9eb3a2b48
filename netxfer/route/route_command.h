// The route command as a run: reads the routing table of the selected
// network, routes, prints what it did and tells the exit status.
#ifndef NETMAIL_NETXFER_ROUTE_ROUTE_COMMAND_H_
#define NETMAIL_NETXFER_ROUTE_ROUTE_COMMAND_H_

#include "common/run_values.h"

// Exit statuses: 0 every outbound packet routed; 1 messages left for the
// next run (a file locked past the retries, a failed write or sync);
// 2 nothing could be routed (no routing database). Each status other than
// 0 comes with a line on standard error naming the cause and the path.
inline constexpr int kRouteDone = 0;
inline constexpr int kRouteLeftForNextRun = 1;
inline constexpr int kRouteCouldNotRun = 2;

int RunRouteCommand(const RunValues& run);

#endif  // NETMAIL_NETXFER_ROUTE_ROUTE_COMMAND_H_
