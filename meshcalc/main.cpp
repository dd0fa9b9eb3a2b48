// meshcalc: computes the routes of one network and writes the routing
// database.
#include <new>
#include <string>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "meshcalc/meshcalc_run.h"

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMeshcalc);
  // Every table is allocated through new; a failed allocation anywhere ends
  // the program with the out-of-memory text and status 1.
  std::set_new_handler([] { RequireMemory(false); });
  MeshcalcArgs args;
  for (int i = 1; i < argc; ++i) ParseMeshcalcArgument(argv[i], &args);
  return RunMeshcalc(args);
}
