// meshcalc: computes the routes of one network and writes the routing
// database.
#include <new>
#include <string>

#include "common/file_routines.h"
#include "common/platform_clock.h"
#include "common/log_console.h"
#include "common/startup.h"
#include "common/usage_request.h"
#include "meshcalc/meshcalc_run.h"
#include "meshcalc/usage_text.h"

int main(int argc, char** argv) {
  SetProgramKind(ProgramKind::kMeshcalc);
  if (AnswerUsageRequest(argc, argv, "meshcalc", MeshcalcUsage)) return 0;
  const int screened = ScreenArguments("meshcalc", argc, argv, IsMeshcalcArgument);
  if (screened != kContinue) return screened;
  SetConsoleForCron(ConsoleForCronFromEnvironment());
  // Every table is allocated through new; a failed allocation anywhere ends
  // the program with the out-of-memory text and status 1.
  std::set_new_handler([] { RequireMemory(false); });
  // The tables of a large network take tens of megabytes at once.
  PrepareLargeHeap(64u << 20);
  MeshcalcArgs args;
  for (int i = 1; i < argc; ++i) ParseMeshcalcArgument(argv[i], &args);
  return RunMeshcalc(args);
}
