// The whole run of mailsort after its arguments are read.
#ifndef NETMAIL_MAILSORT_MAILSORT_RUN_H_
#define NETMAIL_MAILSORT_MAILSORT_RUN_H_

#include "common/startup.h"

// The exit status of a run that did its job but left messages for the next
// run, held some, or met a warning (the log or the counts not written).
inline constexpr int kRunIncomplete = 1;

// Runs start-up and the processing of LOCAL.NET; returns the exit status:
// 0 when the run did all there was to do, kRunIncomplete, kCouldNotRun
// when it could not do its job, 255 when memory ran out at start-up. Once
// the configuration is read, the run ends with its line in the run ledger
// (common/run_ledger.h) unless it is a dry run; a line that cannot be
// written turns a status of 0 into kRunIncomplete.
int RunMailsort(const StartupArgs& args);

#endif  // NETMAIL_MAILSORT_MAILSORT_RUN_H_
