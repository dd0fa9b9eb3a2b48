// The run ledger netmail-runs.jsonl in the log directory: one JSON line per
// run of either program, saying when it ran, how it ended and what it did,
// for a scheduler's or a sysop's tools to read.
//
//   {"program": "mailsort", "version": 35, "network": "DEMONET",
//    "instance": 1, "start": "2026-12-14T11:32:34+00:00",
//    "end": "2026-12-14T11:32:35+00:00", "exit_status": 0, "counts": {...}}
//
// (on one line). The counts are those of run_counts.h, under the same names;
// the per-sub, per-code and per-network counts are objects.
#ifndef NETMAIL_COMMON_RUN_LEDGER_H_
#define NETMAIL_COMMON_RUN_LEDGER_H_

#include <string>

#include "common/platform_clock.h"
#include "common/run_counts.h"

struct LedgerEntry {
  std::string program;  // "mailsort" or "meshcalc"
  int version = 0;
  std::string network;  // the network's name
  int instance = 1;
  LocalTime start;
  LocalTime end;
  int exit_status = 0;
  RunCounts counts;
};

// A local time in ISO 8601 extended form with seconds and the offset from
// UTC: "2026-12-14T11:32:34+01:00".
std::string IsoTimeText(const LocalTime& t);

// The entry's JSON object on one line, ending in LF.
std::string LedgerLine(const LedgerEntry& entry);

// Ends a run in the ledger: appends the line of this run (CurrentRun()'s
// network, instance and counts, start until now, exit_status) to the ledger
// of the log directory, whole or not at all. Nothing when the configuration
// was never read (the log directory is not known). A line that cannot be
// written is said on standard error and gives false; the caller decides
// what that does to its exit status.
bool RecordRunInLedger(const std::string& program, const LocalTime& start, int exit_status);

#endif  // NETMAIL_COMMON_RUN_LEDGER_H_
