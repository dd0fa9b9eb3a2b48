/*
 * Files one answer to a subs information request in up to two places. It goes into SUBS.INF, which
 * is appended only when it already exists, and into a per-system file in the detail directory,
 * only when that directory exists. The SUBS.INF append is kept undoable, so that a failed detail
 * append takes it back before the message is left for the next run.
 */
#include "mailsort/updates/subs_info_response.h"

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "mailsort/core/not_now.h"
#include "mailsort/updates/received_writes.h"

DispatchResult ReceiveSubsInfoResponse(const NetMessageHeader& header, const std::string& body) {
  const std::string& dir = CurrentRun().network_directory;
  // Stays default-constructed (kNotOpened) when SUBS.INF is absent, which makes the UndoAppend
  // below a no-op.
  UndoableAppend collected;
  const std::string collected_path = SubsInfoName(dir);
  if (PlatformFileExists(collected_path)) {
    collected = AppendUndoable(collected_path, body);
    if (collected.outcome != WriteOutcome::kWritten) {
      return NotNow(header, WriteFailureCause(collected.outcome, collected_path));
    }
  }
  if (!PlatformDirectoryExists(SubsInfoResponseDirectoryName(dir))) return DispatchResult::kDone;
  const std::string detail_path = SubsInfoResponseName(dir, header.from_system);
  // The detail file is written last, so its own failure needs no undo and only the SUBS.INF append
  // is reverted.
  const WriteOutcome outcome = AppendToFile(detail_path, body);
  if (outcome != WriteOutcome::kWritten) {
    UndoAppend(collected);
    return NotNow(header, WriteFailureCause(outcome, detail_path));
  }
  return DispatchResult::kDone;
}
