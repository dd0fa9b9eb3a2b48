// The runs of separate programs around the processing of LOCAL.NET, and the
// finishing of the spool packets at the end of a run.
#ifndef NETMAIL_MAILSORT_CHILD_RUNS_H_
#define NETMAIL_MAILSORT_CHILD_RUNS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_values.h"

// The non-empty lines of a text split at runs of CR and LF.
std::vector<std::string> TextLines(const std::string& text);

// Runs "<line> .<network index>" for every line of EPREPROC.NET in the
// network directory, in order; results are not checked.
void RunPreprocessors(const RunValues& run);

// For every external program with its pending flag set or its TEMP file
// present (left by a run that was stopped), in table order: runs
// "<name> <network directory>TEMP<i>.NET .<network index>" and deletes the
// TEMP file. Results are not checked.
void RunPendingExternalPrograms(const RunValues& run);

// Gives the spool packet of this instance in every network's directory its
// outbound name; returns how many packets took one.
uint32_t FinishAllSpools(const RunValues& run);

#endif  // NETMAIL_MAILSORT_CHILD_RUNS_H_
