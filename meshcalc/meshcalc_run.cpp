#include "meshcalc/meshcalc_run.h"

#include <cstdlib>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"

void ParseMeshcalcArgument(const std::string& argument, MeshcalcArgs* args) {
  if (argument.empty()) return;
  switch (argument[0]) {
    case '!':
    case '.':
      ParseCommonArgument(argument, &args->startup);
      break;
    case 'B':
    case 'b':
      args->routing_bias = static_cast<float>(std::strtod(argument.c_str() + 1, nullptr));
      break;
    case 'D':
    case 'd':
      args->quiet = true;
      break;
    case 'Y':
    case 'y':
      args->send = true;
      break;
    default:
      break;
  }
}

int RunMeshcalc(const MeshcalcArgs& args) {
  SetQuiet(args.quiet);
  if (!args.quiet) ConsoleWrite(Format("\n\nnet%d: ", kVersion));
  RunValues& run = CurrentRun();
  const int status = LoadConfiguration(args.startup, 255, &run);
  if (status != kContinue) return status;
  LogLine(Format("\r\n#meshcalc.exe: net%u (%s, %s) [%s]\r\n", kVersion, BuildDate().c_str(),
                 BuildTime().c_str(), run.network_name.c_str()));
  const std::string status_path = run.data_directory + "status.dat";
  const int handle = ReadOnlyOpen(status_path);
  if (handle < 1) {
    ConsoleWrite(Format("%s NOT FOUND.\n", status_path.c_str()));
    return 255;
  }
  CloseFile(handle);
  // The analysis itself is not built yet.
  return 0;
}
