/*
 * Turns the stage reports of a packet repair into console text, log lines and run counts, and
 * gives the repair its memory check. The report hook captures the open packet's handle, so a made
 * repair copies its skipped bytes from the same file it repaired.
 */
#include "mailsort/repair_reporter.h"

#include <string>

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/repair_texts.h"
#include "common/run_values.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/skipped_copy.h"

namespace {

void Report(int handle, const RepairReport& report) {
  switch (report.stage) {
    case RepairStage::kAttempting:
      ConsoleWrite(RepairAttemptText(report));
      return;
    case RepairStage::kScanNotHeld:
      return;
    case RepairStage::kFillerNotWritten: {
      const std::string text =
          Format("! %s cannot be repaired: the filler header at offset %llu cannot be written; "
                 "LOCAL.NET left for the next run",
                 InboundPacketName(CurrentRun().network_directory).c_str(),
                 static_cast<unsigned long long>(report.offset));
      ConsoleWrite("\n" + text + "\n");
      LogLine(text + "\r\n");
      return;
    }
    case RepairStage::kRepaired:
      ++CurrentRun().counts.repairs;
      CurrentRun().counts.bytes_skipped += report.skipped;
      // The copy's result is not checked: the repair is counted, shown and logged even when
      // nothing could be kept in LOCAL.BAD.
      CopySkippedBytes(handle, report);
      ConsoleWrite(RepairSuccessText(report));
      LogLine(RepairLogLine(report));
      return;
  }
}

}  // namespace

RepairHooks MailsortRepairHooks(int handle) {
  RepairHooks hooks;
  hooks.report = [handle](const RepairReport& report) { Report(handle, report); };
  hooks.can_hold = [](uint64_t bytes) { return CanHold(bytes); };
  return hooks;
}
