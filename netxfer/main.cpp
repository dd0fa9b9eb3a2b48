// netxfer: the transfer side of one network. "route" hands the network's
// finished outbound packets on towards their next hops.
#include <string>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "common/startup.h"
#include "common/usage_request.h"
#include "netxfer/route/route_command.h"

namespace {

std::string NetxferUsage() {
  return std::string(
             "Usage: netxfer [!config-path] [.network] route\n"
             "  route      route the network's outbound packets P*-*-n.NET to S<n>.NET,\n"
             "             Z<n>.NET, LOCAL.NET or DEAD.NET by the routing database\n") +
         kStartupArgumentsUsage + kUsageRequestsUsage;
}

// Four command words count as arguments, so screening does not reject them. Only route is carried
// out; the others are refused after parsing.
bool IsCommand(const std::string& argument) {
  return argument == "route" || argument == "receive" || argument == "poll" || argument == "run";
}

bool IsNetxferArgument(const std::string& argument) {
  return IsCommonArgument(argument) || IsCommand(argument);
}

}  // namespace

int main(int argc, char** argv) {
  // Bounded retries with waits between them, as the board's writers use.
  SetProgramKind(ProgramKind::kMailsort);
  // A usage or version request is answered before screening or configuration, and ends the program
  // with status 0.
  if (AnswerUsageRequest(argc, argv, "netxfer", NetxferUsage)) return 0;
  // Screening checks each argument with IsNetxferArgument. Any result other than kContinue is
  // returned as the exit status as it stands.
  const int screened = ScreenArguments("netxfer", argc, argv, IsNetxferArgument);
  if (screened != kContinue) return screened;
  StartupArgs args;
  std::string command;
  // An argument taken by the common parser is never read as a command. When several command words
  // appear, the last one wins.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!ParseCommonArgument(argument, &args) && IsCommand(argument)) command = argument;
  }
  // Without a command, the usage text is printed and the program exits with the route failure
  // status, not 0.
  if (command.empty()) {
    ConsoleWrite(NetxferUsage());
    ErrorLine("netxfer: no command given (route)");
    return kRouteCouldNotRun;
  }
  if (command != "route") {
    ErrorLine("netxfer: the " + command + " command is not built yet; only route is");
    return kRouteCouldNotRun;
  }
  RunValues& run = CurrentRun();
  // LoadConfiguration fills the shared run values. kRouteCouldNotRun is the status it gives back
  // when the configuration cannot be loaded.
  const int status = LoadConfiguration(args, kRouteCouldNotRun, &run);
  if (status != kContinue) return status;
  // The network directory comes from the loaded configuration, so it can only be checked after
  // loading succeeds.
  if (!PlatformDirectoryExists(run.network_directory)) {
    ErrorLine("netxfer: nothing routed: network directory " + run.network_directory +
              " not found");
    return kRouteCouldNotRun;
  }
  return RunRouteCommand(run);
}
