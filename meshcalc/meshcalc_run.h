// The run of meshcalc: arguments, start-up and the analysis sequence.
#ifndef NETMAIL_MESHCALC_MESHCALC_RUN_H_
#define NETMAIL_MESHCALC_MESHCALC_RUN_H_

#include <string>

#include "common/startup.h"

struct MeshcalcArgs {
  StartupArgs startup;
  bool quiet = false;
  bool send = false;
  float routing_bias = 0.001f;
};

// Takes one command-line argument; unknown ones are ignored.
void ParseMeshcalcArgument(const std::string& argument, MeshcalcArgs* args);

// True for the arguments ParseMeshcalcArgument takes: "!path", ".n", and
// those beginning with B, D or Y (either case).
bool IsMeshcalcArgument(const std::string& argument);

// The exit status of a run whose routing database was not written: a file
// of it could not be replaced, or the new analysis would have replaced a
// good database with a far smaller one.
inline constexpr int kOutputNotWritten = 2;

// Runs the analysis; returns the exit status: 0 after a full run,
// kOutputNotWritten when the routing database was kept or not written, 255 when the
// configuration or status file is missing or nothing could be analyzed (a
// failed allocation ends the process with 1). Once the configuration is
// read, the run ends with its line in the run ledger (common/run_ledger.h).
int RunMeshcalc(const MeshcalcArgs& args);

#endif  // NETMAIL_MESHCALC_MESHCALC_RUN_H_
