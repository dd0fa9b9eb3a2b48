// The texts mailsort shows for a packet repair, on the console and in
// NETDAT0.LOG, built from the repair's reports. The packet tool shows the
// same texts to say what mailsort would print.
#ifndef NETMAIL_COMMON_REPAIR_TEXTS_H_
#define NETMAIL_COMMON_REPAIR_TEXTS_H_

#include <string>

#include "common/packet_repair.h"

// "  Attempting recovery @%lld..." with the scan start; no line end, the
// outcome follows on the same line.
std::string RepairAttemptText(const RepairReport& report);

// The console text of a repair made: "  Success (skipped %lld bytes)\n", or
// "  Success (skipped last %lld bytes)\n" when nothing was found.
std::string RepairSuccessText(const RepairReport& report);

// The log line of a repair made: "! Recovered local net packet by skipping
// %lld bytes.\r\n", or "... by skipping last %lld bytes.\r\n".
std::string RepairLogLine(const RepairReport& report);

// The console text when the check of a packet does not end exactly at its
// end (a repair could not be made).
inline constexpr char kCheckOffTheEndText[] = "Error.\n";

#endif  // NETMAIL_COMMON_REPAIR_TEXTS_H_
