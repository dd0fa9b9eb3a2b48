// mailsort --dry-run (-n): what a run would do, without doing it.
//
// The run's directories (data, message texts, log, every network's
// directory) are copied into a private temporary directory, a copy of the
// configuration names the copies, and the whole run goes over them with
// RunValues::dry_run set, so that no separate program starts. What each
// message came to and the log lines the copy's log gained are printed; the
// copy is removed. The installation itself is only read.
#ifndef NETMAIL_MAILSORT_DRY_RUN_H_
#define NETMAIL_MAILSORT_DRY_RUN_H_

#include "common/startup.h"

// True for "--dry-run" and "-n".
bool IsDryRunArgument(const std::string& argument);

// Returns the exit status the run would end with, or kCouldNotRun when the
// copy cannot be made.
int RunDryRun(const StartupArgs& args);

#endif  // NETMAIL_MAILSORT_DRY_RUN_H_
