/*
 * Runs one route pass over the selected network. It loads the routing table, routes, writes a
 * one-line summary of the counts, and turns what was left into the exit status.
 */
#include "netxfer/route/route_command.h"

#include "common/log_console.h"
#include "netxfer/route/route_run.h"
#include "netxfer/route/route_table_files.h"

int RunRouteCommand(const RunValues& run) {
  RouteTable table;
  std::string failure;
  // Without a table nothing is routed and the status is 2.
  if (!LoadRouteTable(run.network_directory, run.this_system, &table, &failure)) {
    ErrorLine("netxfer: nothing routed: " + failure);
    return kRouteCouldNotRun;
  }
  const RouteOutcome outcome = RouteNetwork(run.network_directory, table);
  const RouteCounts& c = outcome.counts;
  ConsoleWrite(Format("netxfer route %s: %u packets, %u messages: %u sent, %u held, %u local, "
                      "%u dead\n",
                      run.network_name.c_str(), c.packets, c.messages, c.sent, c.held, c.local,
                      c.dead));
  for (const std::string& left : outcome.left) {
    ErrorLine("netxfer: left for the next run: " + left);
  }
  // A single entry in left is enough to make the status 1.
  return outcome.left.empty() ? kRouteDone : kRouteLeftForNextRun;
}
