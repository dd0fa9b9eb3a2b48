// The whole run of mailsort after its arguments are read.
#ifndef NETMAIL_MAILSORT_MAILSORT_RUN_H_
#define NETMAIL_MAILSORT_MAILSORT_RUN_H_

#include "common/startup.h"

// Runs start-up and the processing of LOCAL.NET; returns the exit status.
int RunMailsort(const StartupArgs& args);

#endif  // NETMAIL_MAILSORT_MAILSORT_RUN_H_
