/*
 * Receives a named-file net update. The base name in the message is checked and turned into an
 * upper-case .NET or .ZIP name in the network directory, and the data is then appended to that
 * file or replaces it. NamedFileName is the filter, so only names it returns ever reach the writes
 * in ReceiveFile. Those writes go through the replace and append routines of received_writes. A
 * failed write hands the message to NotNow, while malformed or dropped input returns kDone and
 * consumes the message.
 */
#include "mailsort/updates/named_file.h"

#include <array>
#include <cstring>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/log_console.h"
#include "common/platform_files.h"
#include "common/run_values.h"
#include "mailsort/core/not_now.h"
#include "mailsort/updates/received_writes.h"
#include "mailsort/updates/sysop_notice.h"

namespace {

// Longest base name taken: "ABCDEFGH" passes, "ABCDEFGHI" is dropped.
constexpr size_t kMaxBaseName = 8;
constexpr uint16_t kReplaceFlag = 1;
constexpr uint16_t kZipFlag = 2;

// Files of the network directory that belong to a program, and device names.
constexpr std::array<const char*, 20> kReservedStarts = {
    "LOCAL", "CALLOUT", "CONTACT", "DEAD", "BBSDATA", "ALLOW",   "DISALLOW",
    "KILL",  "LASTSYS", "TEMP",    "EXT_LIST", "EXTERNAL", "EPROGS", "EPREPROC",
    "CON",   "COM",     "AUX",     "PRN",  "LPT",     "CLOCK$"};

// Plain ASCII ranges, so bytes such as 0xE9, spaces, dots and path separators all fail.
bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<std::string> NamedFileName(const std::string& base_name, bool zip) {
  // The empty check also keeps the name[0] access below in range.
  if (base_name.empty() || base_name.size() > kMaxBaseName) return std::nullopt;
  std::string name;
  for (char c : base_name) {
    if (!IsAsciiAlnum(c)) return std::nullopt;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // name[0] is a letter or digit here, so strchr can never match the set's terminating NUL.
  if (std::strchr("PSZNM", name[0]) != nullptr) return std::nullopt;
  for (const char* reserved : kReservedStarts) {
    // A prefix test: "TEMP1", "COM1" and "localx" (upper-cased to "LOCALX") are dropped along with
    // the bare words.
    if (name.compare(0, std::strlen(reserved), reserved) == 0) return std::nullopt;
  }
  return zip ? NamedZipFileName("", name) : NamedNetFileName("", name);
}

DispatchResult ReceiveFile(const NetMessageHeader& header, const std::string& body) {
  if (body.size() < 2) return DispatchResult::kDone;
  const uint16_t flags = GetU16(reinterpret_cast<const uint8_t*>(body.data()));
  // The search starts past the two flag bytes. A NUL at offset 2 yields an empty name, which
  // NamedFileName drops.
  const size_t name_end = body.find('\0', 2);
  if (name_end == std::string::npos) return DispatchResult::kDone;  // data length < 0
  const auto file_name =
      NamedFileName(body.substr(2, name_end - 2), (flags & kZipFlag) != 0);
  if (!file_name) return DispatchResult::kDone;
  const std::string path = CurrentRun().network_directory + *file_name;
  const std::string_view data = std::string_view(body).substr(name_end + 1);

  // Only the replace branch logs "+Got file" and notifies the sysop; appends are counted but
  // silent.
  if ((flags & kReplaceFlag) == 0) {
    // Nothing to add: the file is neither made nor touched.
    if (data.empty()) return DispatchResult::kDone;
    const WriteOutcome outcome = AppendToFile(path, data);
    if (outcome != WriteOutcome::kWritten) {
      return NotNow(header, WriteFailureCause(outcome, path));
    }
    ++CurrentRun().message_counts.received_files;
    return DispatchResult::kDone;
  }
  // Replace with no data deletes the file without a log line, a count or a notice.
  if (data.empty()) {
    PlatformDelete(path);
    return DispatchResult::kDone;
  }
  const WriteOutcome outcome = ReplaceFileContent(path, data);
  if (outcome != WriteOutcome::kWritten) return NotNow(header, WriteFailureCause(outcome, path));
  LogLine(Format("+Got file '%s'\r\n", file_name->c_str()));
  ++CurrentRun().message_counts.received_files;
  NoticeToSysop(header, Format("Received '%s' on %s", file_name->c_str(),
                       CurrentRun().network_name.c_str()));
  return DispatchResult::kDone;
}
