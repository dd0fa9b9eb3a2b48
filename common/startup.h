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

struct StartupArgs {
  std::string config_path = ConfigurationName("");
  int network_argument = -1;  // -1: not given
};

// Takes "!path" and ".n" (n starting with a digit); returns false for any
// other argument, which the caller may interpret or ignore.
bool ParseCommonArgument(const std::string& argument, StartupArgs* args);

// Reads the configuration image, the network table, selects the network and
// derives the run values. Missing configuration prints
// "CONFIGURATION FILE '%s' NOT FOUND.\n" and gives missing_config_status.
int LoadConfiguration(const StartupArgs& args, int missing_config_status,
                      RunValues* run);

// VARN_INSTANCE read as the instance number (1..999, anything else is 1).
int ReadInstanceNumber();

#endif  // NETMAIL_COMMON_STARTUP_H_
