// Start-up shared by both programs: arguments common to both, configuration
// and network selection.
//
// Every function that can stop the program returns kContinue or the exit
// status to end with, after printing its console text.
#ifndef NETMAIL_COMMON_STARTUP_H_
#define NETMAIL_COMMON_STARTUP_H_

#include <string>

#include "common/file_names.h"
#include "common/run_values.h"

inline constexpr int kContinue = -1;

// The exit status of a run that could not do its job (a file it cannot go
// without is missing, an unknown "--" argument, ...). Each such stop also
// writes one line naming the cause and the path to standard error.
inline constexpr int kCouldNotRun = 2;

struct StartupArgs {
  std::string config_path = ConfigurationName("");
  int network_argument = -1;  // -1: not given
  // Copied into RunValues::dry_run: a run that must leave no trace of
  // itself, not even a line in the run ledger.
  bool dry_run = false;
};

// Takes "!path" and ".n" (n starting with a digit); returns false for any
// other argument, which the caller may interpret or ignore.
bool ParseCommonArgument(const std::string& argument, StartupArgs* args);

// Looks over the arguments before anything else happens: one that known()
// takes is left alone; any other that begins with "--" stops the program (a line on standard error, kCouldNotRun
// returned); any other is named on standard error as ignored and left
// alone. Returns kContinue otherwise. (Usage requests are
// answered before this.)
int ScreenArguments(const char* program, int argc, const char* const* argv,
                    bool (*known)(const std::string& argument));

// True for the arguments ParseCommonArgument takes.
bool IsCommonArgument(const std::string& argument);

// Reads the configuration image, the network table, selects the network and
// derives the run values. Missing configuration prints
// "CONFIGURATION FILE '%s' NOT FOUND.\n", says so on standard error and
// gives missing_config_status.
int LoadConfiguration(const StartupArgs& args, int missing_config_status,
                      RunValues* run);

// VARN_INSTANCE read as the instance number (1..999, anything else is 1).
int ReadInstanceNumber();

#endif  // NETMAIL_COMMON_STARTUP_H_
