/*
 * Dispatches net updates by minor type. The system list and the connection list go through
 * ReceiveWholeList, which refuses a list older than the stored one and records the list's stamp.
 * Named files go to ReceiveFile. Minors in the plain range look up their target file, write mode,
 * log line and notice in kPlainUpdates. A write that cannot be done now goes to NotNow before any
 * log line, count or notice, so a retried message leaves no duplicate.
 */
#include "mailsort/updates/net_update.h"

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/run_values.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/updates/named_file.h"
#include "mailsort/updates/received_writes.h"
#include "mailsort/updates/sysop_notice.h"
#include "mailsort/updates/update_stamps.h"

namespace {

enum class Mode { kReplace, kAppend };

// One row per plain minor. file builds the path from a directory, and passing "" yields the bare
// name.
struct Update {
  std::string (*file)(const std::string& directory);
  Mode mode;
  const char* log_line;
  const char* notice;  // nullptr: none
};

// Minors kMinorSubList to kMinorNetworksList, in order.
constexpr Update kPlainUpdates[] = {
    {SubListName, Mode::kReplace, "+Got SUBS.LST\r\n", "New SUBS.LST file received"},
    {NetworkNewsName, Mode::kReplace, "+Got VARNNEWS.NET\r\n", "New VARNNEWS.NET file received"},
    {FeedbackHeaderName, Mode::kReplace, "+Got FBACKHDR.NET\r\n", nullptr},
    {NetworkNewsName, Mode::kAppend, "+Got more VARNNEWS.NET info\r\n", nullptr},
    {CategoriesName, Mode::kReplace, "+Got CATEG.NET\r\n", nullptr},
    {NetworksListName, Mode::kReplace, "+Got NETWORKS.LST\r\n", nullptr},
};

// Minors kMinorSystemList and kMinorConnectionList: a whole list, taken only
// when it is not older than the stored one.
DispatchResult ReceiveWholeList(const NetMessageHeader& header, const std::string& body,
                                std::string (*file)(const std::string& directory),
                                U32Field stamp_field) {
  const std::string path = file(CurrentRun().network_directory);
  // The age check comes first, so an outdated list is refused without touching the stored file.
  if (IsOutdated(path, body)) {
    ErrorLine(header, kOutdated);
    return DispatchResult::kRefused;
  }
  const WriteOutcome outcome = ReplaceFileContent(path, body);
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  // The stamp is stored only after the file has been written, so a failed write leaves the stored
  // stamp where it was. A body without a readable stamp keeps the old one.
  int32_t stamp = 0;
  if (BodyStamp(body, &stamp)) StoreUpdateStamp(stamp_field, stamp);
  LogLine("+Got " + file("") + "\r\n");
  ++CurrentRun().message_counts.received_files;
  return DispatchResult::kDone;
}

}  // namespace

DispatchResult ReceiveNetUpdate(const NetMessageHeader& header, const std::string& body) {
  switch (header.minor_type) {
    case kMinorSystemList:
      return ReceiveWholeList(header, body, SystemListName, kStatusSystemListStamp);
    case kMinorConnectionList:
      return ReceiveWholeList(header, body, ConnectionListName, kStatusConnectListStamp);
    case kMinorNamedFile:
      return ReceiveFile(header, body);
    default:
      break;
  }
  // Minors outside the plain range that are not handled above are consumed with nothing written.
  if (header.minor_type < kMinorSubList || header.minor_type > kMinorNetworksList) {
    return DispatchResult::kDone;
  }
  // Per the tests, minor 6 picks the fourth row, which appends to the network news.
  const Update& update = kPlainUpdates[header.minor_type - kMinorSubList];
  const std::string path = update.file(CurrentRun().network_directory);
  const WriteOutcome outcome = update.mode == Mode::kReplace ? ReplaceFileContent(path, body)
                                                             : AppendToFile(path, body);
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  LogLine(update.log_line);
  ++CurrentRun().message_counts.received_files;
  if (update.notice != nullptr) NoticeToSysop(header, NoticeText(update.notice));
  return DispatchResult::kDone;
}
