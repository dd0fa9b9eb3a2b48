#include "mailsort/run_program.h"

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_process.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"

std::vector<std::string> SplitCommandLine(const std::string& command_line) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < command_line.size(); ++i) {
    if (i > 0 && command_line[i] == ' ') {
      args.emplace_back();
    } else {
      args.back() += command_line[i];
    }
  }
  return args;
}

int RunProgram(const std::string& command_line, int mode) {
  // A dry run starts nothing: its callers say what would have run.
  if (CurrentRun().dry_run) return -1;
  LogClose();
  // The program may need the board files a lock batch holds.
  ReleaseHeldFiles();
  std::vector<std::string> args = SplitCommandLine(command_line);
  const RunValues& run = CurrentRun();
  if (mode == 1) args.push_back(CurrentMailsort().handshake_argument);
  const int status = RunChildProgram(run.network_directory + args[0], args, false);
  if (status >= 0) return status;
  return RunChildProgram(args[0], args, true);
}
