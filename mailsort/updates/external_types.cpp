/*
 * Decides whether a message of an external type is kept, and appends each kept one, header first,
 * to a spool file in the network directory. Main type 6 is checked against the numbers read from
 * the list file. Main type 27 is matched against the ranges of the external programs held in the
 * mailsort state. SpoolEntry rebuilds the packet entry, Spool appends it and turns a failed write
 * into a not-now result, and Refuse logs a refusal line with its code.
 */
#include "mailsort/updates/external_types.h"

#include <algorithm>
#include <vector>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/number_list.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/updates/received_writes.h"

namespace {

// The message as a packet entry: header with list_count 0, then the body.
std::string SpoolEntry(NetMessageHeader header, const std::string& body) {
  // The destination list was not kept with the message, so the count is zeroed to keep the entry
  // readable as a packet, and the length is set to the body actually written.
  header.list_count = 0;
  header.length = static_cast<uint32_t>(body.size());
  uint8_t bytes[kHeaderSize];
  EncodeHeader(header, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), kHeaderSize) + body;
}

DispatchResult Spool(const NetMessageHeader& header, const std::string& body,
                     const std::string& path) {
  const WriteOutcome outcome = AppendToFile(path, SpoolEntry(header, body));
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  return DispatchResult::kDone;
}

DispatchResult Refuse(const NetMessageHeader& header, int code) {
  ErrorLine(header, code);
  return DispatchResult::kRefused;
}

}  // namespace

DispatchResult SpoolExternalType(const NetMessageHeader& header, const std::string& body) {
  const std::string& dir = CurrentRun().network_directory;
  const std::string list_path = ExternalTypeListName(dir);
  // Without the list no type is accepted; a list that is there but cannot
  // be read now leaves the message for a run that can read it.
  int handle = ReadOnlyOpen(list_path);
  if (handle < 1) {
    if (LastOpenError() == OpenError::kNotFound) return Refuse(header, kUnwanted);
    return NotNow(header, "EXT_LIST.NET cannot be read");
  }
  const int64_t length = PlatformLength(handle);
  handle = CloseFile(handle);
  // The list is read whole, so its byte length plus 100 must fit the memory budget; a negative
  // length skips this check.
  if (length >= 0 && !CanHold(static_cast<uint64_t>(length) + 100)) {
    return Refuse(header, kOutOfMemory);
  }
  std::vector<uint16_t> types;
  switch (ReadNumberList(list_path, &types)) {
    case NumberListRead::kMissing:
      return Refuse(header, kUnwanted);
    case NumberListRead::kUnreadable:
      return NotNow(header, "EXT_LIST.NET cannot be read");
    case NumberListRead::kRead:
      break;
  }
  if (std::find(types.begin(), types.end(), header.minor_type) == types.end()) {
    return Refuse(header, kUnwanted);
  }
  return Spool(header, body, ExternalSpoolName(dir));
}

DispatchResult SpoolNewExternalType(const NetMessageHeader& header, const std::string& body) {
  std::vector<ExternalProgram>& programs = CurrentMailsort().external_programs;
  for (size_t i = 0; i < programs.size(); ++i) {
    // Ranges are inclusive at both ends and tried in order; the first program that holds the minor
    // type takes the message, and later programs are not tried even when their ranges overlap.
    if (header.minor_type < programs[i].lowest || header.minor_type > programs[i].highest) {
      continue;
    }
    const DispatchResult result =
        Spool(header, body,
              ExternalProgramSpoolName(CurrentRun().network_directory, static_cast<unsigned>(i)));
    // Only a written message marks the program pending; a not-now result leaves the flag as it
    // was.
    if (result == DispatchResult::kDone) programs[i].pending = true;
    return result;
  }
  return Refuse(header, kUnwanted);
}
