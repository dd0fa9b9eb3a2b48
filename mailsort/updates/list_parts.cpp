/*
 * Receives sub lists and the numbered, lettered and delta parts of the system and connection
 * lists, writing each into the network directory under a name taken from its minor type.
 * ReceiveListPart checks the decoding method, refuses an outdated non-delta part, and writes or
 * appends the part. It then empties the whole list for part 0, sends the receipt for a lettered
 * part, records the written file time and the body's stamp, touches the whole list file and drops
 * an obsolete system delta. The file time of the last part written stays in g_saved_list_time
 * across calls until ResetSavedListTime, and TouchListFile copies it onto the whole list file.
 */
#include "mailsort/updates/list_parts.h"

#include "common/file_names.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/outbound.h"
#include "common/platform_clock.h"
#include "common/file_routines.h"
#include "common/run_values.h"
#include "mailsort/core/not_now.h"
#include "mailsort/core/refusal_log.h"
#include "mailsort/updates/received_writes.h"
#include "mailsort/updates/update_stamps.h"

namespace {

constexpr uint16_t kLettered = 0x100;  // parts 0x101..0x1FF: A<xx> names
constexpr uint16_t kDeltas = 0x200;    // system list deltas from here

// Left as it was when the written part's time cannot be read, so the whole list may then take an
// earlier part's time.
FileStamp g_saved_list_time;

const char* ListName(uint16_t main_type) {
  return main_type == kMainSystemListPart ? "BBSLIST" : "CONNECT";
}

// The whole list file of the part's list.
std::string WholeListPath(uint16_t main_type, const std::string& directory) {
  return main_type == kMainSystemListPart ? SystemListName(directory)
                                      : ConnectionListName(directory);
}

// Parts come with the method-1 decoder, or with the decoder 0x100 + part
// number of their own (system list parts up to 0x2FF, connection list parts
// up to 0x1FF).
bool MethodFits(const NetMessageHeader& h) {
  if (h.method == 1) return true;
  const uint16_t low = h.minor_type & 0xFF;
  const uint16_t limit = h.main_type == kMainSystemListPart ? 0x300 : 0x200;
  // For example, system part 0x203 with method 0x103 fits (low byte 3, below 0x300). Part 0 needs
  // method 1, since a low byte of 0 never fits. Connection part 0x205 with 0x105 fails because it
  // is not below 0x200.
  return low != 0 && h.minor_type < limit && h.method == 0x100 + low;
}

}  // namespace

FileStamp SavedListTime() { return g_saved_list_time; }
void ResetSavedListTime() { g_saved_list_time = FileStamp{}; }

std::string ListPartFileName(uint16_t main_type, uint16_t m) {
  const bool system_list = main_type == kMainSystemListPart;
  // 0x100 and 0x200 themselves are not lettered and fall through to the decimal names 256 and 512.
  if (m > kLettered && m < kDeltas) {
    const int part = m - kLettered;
    return system_list ? SystemListHexPartName("", part) : ConnectionListHexPartName("", part);
  }
  return system_list ? SystemListPartName("", m) : ConnectionListPartName("", m);
}

DispatchResult ReceiveSubList(const NetMessageHeader& header, const std::string& body) {
  // A failed check still returns done, so the message is dropped with no log line and no retry.
  if (header.timestamp % kSubListCheckModulus != 0) return DispatchResult::kDone;
  // Minor 0 and anything from 999 up name the whole sub list file; 1 to 998 name a numbered part.
  const std::string name = header.minor_type == 0 || header.minor_type >= 999
                               ? SubListName("")
                               : SubListPartName("", header.minor_type);
  const std::string path = CurrentRun().network_directory + name;
  const WriteOutcome outcome = ReplaceFileContent(path, body);
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  LogLine("+Got " + name + "\r\n");
  ++CurrentRun().message_counts.received_files;
  return DispatchResult::kDone;
}

void TouchListFile(const std::string& path) {
  const int handle = ShareOpen(path, ShareExtra::kCreate);
  // Nothing is stamped when the file can neither be opened nor created; the handle is closed only
  // after the stamp is set.
  if (handle < 1) return;
  PlatformSetStamp(path, g_saved_list_time);
  CloseFile(handle);
}

bool ReceiptNotice(const NetMessageHeader& part) {
  const RunValues& run = CurrentRun();
  const std::string text =
      Format("%s.%u received on @%u.%s on %s", ListName(part.main_type),
             static_cast<unsigned>(part.minor_type & 0xFF), static_cast<unsigned>(run.this_system),
             run.network_name.c_str(), DateText().c_str());
  NetMessageHeader h = ReplyHeader(part, 15, 0);
  h.length = static_cast<uint32_t>(text.size());
  return SendMessage(&h, nullptr, reinterpret_cast<const uint8_t*>(text.data()), nullptr);
}

DispatchResult ReceiveListPart(const NetMessageHeader& header, const std::string& body) {
  if (!MethodFits(header)) {
    ErrorLine(header, kBadMethod);
    return DispatchResult::kRefused;
  }
  const uint16_t m = header.minor_type;
  const bool system_list = header.main_type == kMainSystemListPart;
  const std::string& dir = CurrentRun().network_directory;
  const std::string path = dir + ListPartFileName(header.main_type, m);
  const bool delta = system_list && m >= kDeltas;
  // Deltas skip the outdated check, since each one adds to its file rather than replacing it.
  if (!delta && IsOutdated(path, body)) {
    ErrorLine(header, kOutdated);
    return DispatchResult::kRefused;
  }
  // Nothing else changes before this write succeeds, so a failed write leaves the status stamps,
  // the receipt and the whole list untouched.
  const WriteOutcome outcome = delta ? AppendToFile(path, body) : ReplaceFileContent(path, body);
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  // Part 0 is the index file of a divided list; the whole list file then
  // starts empty and the parts carry the systems.
  const std::string whole = WholeListPath(header.main_type, dir);
  if (m == 0) {
    const WriteOutcome emptied = ReplaceFileContent(whole, "\r\n");
    if (emptied != WriteOutcome::kWritten) {
      return NotNow(header, WriteFailureCause(emptied, whole));
    }
  }

  // A lettered part whose receipt cannot be sent waits for the next run:
  // storing it again writes the same content, and its stamp is not older
  // than itself.
  if (m > kLettered && m < kDeltas && !ReceiptNotice(header)) {
    return NotNow(header, Format("receipt for @%u not sent: cannot write %s",
                                 static_cast<unsigned>(header.from_system),
                                 SpoolPacketName("", CurrentRun().instance).c_str()));
  }
  FileStamp written;
  if (PlatformGetStamp(path, &written)) g_saved_list_time = written;
  int32_t stamp = 0;
  // Only a body that yields a stamp updates the list's stamp in the status record; otherwise the
  // stored stamp stays.
  if (BodyStamp(body, &stamp)) {
    StoreUpdateStamp(system_list ? kStatusSystemListStamp : kStatusConnectListStamp, stamp);
  }
  // Numbered parts 1 to 0xFF of either list and system deltas above 0x200 are touched. Part 0 has
  // already rewritten the whole file, and lettered parts and 0x100 leave it alone.
  if (m != 0 && (m < kLettered || (system_list && m > kDeltas))) {
    TouchListFile(whole);
  }
  if (system_list && m > 0 && m < kLettered) {
    // A new numbered system part makes its stored delta obsolete: part 7 removes part 7 +
    // kSystemListDeltaOffset, which is BBSLIST.519 in the tests. Connection parts keep theirs.
    PlatformDelete(SystemListPartName(dir, m + kSystemListDeltaOffset));
  }
  // The log names the part by its decimal minor type, so 0x105 is logged as 261 although its file
  // is A05.
  LogLine(Format("+Got %s.%d\r\n", ListName(header.main_type), static_cast<int>(m)));
  ++CurrentRun().message_counts.received_files;
  return DispatchResult::kDone;
}
