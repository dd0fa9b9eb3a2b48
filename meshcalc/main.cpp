// meshcalc: computes the routes of one network and writes the routing
// database.
#include <string>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/meshcalc_run.h"

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMeshcalc);
  MeshcalcArgs args;
  for (int i = 1; i < argc; ++i) ParseMeshcalcArgument(argv[i], &args);
  return RunMeshcalc(args);
}
