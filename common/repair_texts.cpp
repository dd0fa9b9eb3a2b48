/*
 * Builds the texts a packet repair shows on the console and in the log from a RepairReport. The
 * attempt text uses the scan start, and the outcome texts use the skipped byte count, worded as a
 * plain skip when found is set and as a skip of the last bytes otherwise.
 */
#include "common/repair_texts.h"

#include "common/log_console.h"

std::string RepairAttemptText(const RepairReport& report) {
  return Format("  Attempting recovery @%lld...", static_cast<long long>(report.scan_start));
}

std::string RepairSuccessText(const RepairReport& report) {
  const long long count = static_cast<long long>(report.skipped);
  return report.found ? Format("  Success (skipped %lld bytes)\n", count)
                      : Format("  Success (skipped last %lld bytes)\n", count);
}

std::string RepairLogLine(const RepairReport& report) {
  const long long count = static_cast<long long>(report.skipped);
  // The log line differs from the console text in its "!" prefix and its CR LF line end.
  return report.found
             ? Format("! Recovered local net packet by skipping %lld bytes.\r\n", count)
             : Format("! Recovered local net packet by skipping last %lld bytes.\r\n", count);
}
