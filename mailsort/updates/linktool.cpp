/*
 * Chooses, from the status flags and a LINKTOOL message's method and minor type, the file the
 * message is stored in, and writes it there, replacing any earlier content. LinktoolFileName makes
 * the choice alone, so ReceiveLinktool only writes and counts.
 */
#include "mailsort/updates/linktool.h"

#include "common/file_names.h"
#include "common/run_values.h"
#include "mailsort/core/not_now.h"
#include "mailsort/records/status_record.h"
#include "mailsort/updates/received_writes.h"

std::string LinktoolFileName(uint16_t flags, const NetMessageHeader& h) {
  const uint16_t m = h.minor_type;
  const bool update = m % 2 == 0;
  if ((flags & kLinktoolAccepted) == 0) return "";
  if (h.method == 0 && update && (flags & kLinktoolDropUndecodedUpdates) != 0) return "";
  // Once both flag checks pass, minor types 4 and up go here whatever their method; for example
  // flags 0x8000, method 2, minor 4 gives LINKTOOL.DAT, because the method-1 rule below applies
  // only to types 0 to 3.
  if (m >= 4) return LinkToolDataName("");
  if (h.method != 1 && update) return "";
  // Bit 1 of the minor type picks the list and bit 0 picks a request over an update: 3 gives
  // CONNECT.REQ and 0 gives BBSLIST.UPD.
  if ((m & 2) != 0) return (m & 1) != 0 ? ConnectionListRequestName("") : ConnectionListUpdateName("");
  return (m & 1) != 0 ? SystemListRequestName("") : SystemListUpdateName("");
}

DispatchResult ReceiveLinktool(const NetMessageHeader& header, const std::string& body) {
  const uint16_t flags = StatusU16(kStatusLinktoolFlags);
  const std::string name = LinktoolFileName(flags, header);
  // A dropped message counts as done, so it is not left for a later run, and nothing is written or
  // logged.
  if (name.empty()) return DispatchResult::kDone;
  std::string content;
  if (header.minor_type >= 4) {
    // The header as held now: its length is the decoded one, its list count
    // is kept although no list follows.
    uint8_t bytes[kHeaderSize];
    EncodeHeader(header, bytes);
    content.assign(reinterpret_cast<const char*>(bytes), kHeaderSize);
  }
  content += body;
  const std::string path = CurrentRun().network_directory + name;
  const WriteOutcome outcome = ReplaceFileContent(path, content);
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  // Only a successful write counts as a received file.
  ++CurrentRun().message_counts.received_files;
  return DispatchResult::kDone;
}
