#include "mailsort/mailsort_run.h"

#include "common/log_console.h"
#include "common/run_values.h"

int RunMailsort(const StartupArgs& args) {
  RunValues& run = CurrentRun();
  MailsortStartupHooks hooks;
  const int status = MailsortStartup(args, hooks, &run);
  if (status != kContinue) return status;
  ConsoleWrite(Format("Unpacking %s local mail...\n", run.network_name.c_str()));
  // Processing of LOCAL.NET is not built yet.
  ConsoleWrite("\n");
  return 0;
}
