/*
 * Appends one encoded message to a packet file and, while a journal is on, records the length each
 * packet had before the message's first append. AppendToPacket builds the header, list and body in
 * one buffer, seeks to the end to learn the old length, notes it, writes, and truncates back on
 * failure. TakeBackJournaledAppends truncates or deletes each journaled path and then ends the
 * journal.
 */
#include "common/packet_writer.h"

#include "common/byte_order.h"
#include "common/file_routines.h"

#include <utility>
#include <vector>

namespace {

bool g_journal_on = false;
std::vector<std::pair<std::string, int64_t>> g_journal;  // path, length before

// Only the first append to a path is noted, so the recorded length is the one before all of this
// message's appends.
void NoteInJournal(const std::string& path, int64_t old_length) {
  if (!g_journal_on) return;
  for (const auto& entry : g_journal) {
    if (entry.first == path) return;
  }
  g_journal.emplace_back(path, old_length);
}

}  // namespace

void StartAppendJournal() {
  g_journal.clear();
  g_journal_on = true;
}

void EndAppendJournal() {
  g_journal.clear();
  g_journal_on = false;
}

bool TakeBackJournaledAppends() {
  bool all = true;
  for (const auto& [path, length] : g_journal) {
    // A length of 0 means the packet was empty or created by these appends, so it is deleted
    // rather than truncated.
    if (length == 0) {
      all = PlatformDelete(path) && all;
      continue;
    }
    const int handle = ShareOpen(path, ShareExtra::kExisting);
    all = handle >= 1 && PlatformTruncate(handle, length) && all;
    CloseFile(handle);
  }
  EndAppendJournal();
  return all;
}

bool AppendToPacket(const std::string& path, const NetMessageHeader& header,
                    const uint16_t* list, std::string_view body, bool* opened) {
  const int handle = ShareOpen(path, ShareExtra::kCreate);
  if (opened != nullptr) *opened = handle >= 1;
  if (handle < 1) return false;
  const uint32_t list_bytes = list != nullptr ? 2u * header.list_count : 0;
  std::string bytes(kHeaderSize + list_bytes, '\0');
  uint8_t* out = reinterpret_cast<uint8_t*>(bytes.data());
  EncodeHeader(header, out);
  for (uint32_t i = 0; i < list_bytes / 2; ++i) PutU16(out + kHeaderSize + 2 * i, list[i]);
  bytes.append(body);

  const int64_t old_length = PlatformSeek(handle, 0, 2);
  if (old_length >= 0) NoteInJournal(path, old_length);
  bool written = old_length >= 0 &&
                 PlatformWrite(handle, bytes.data(), bytes.size()) ==
                     static_cast<int64_t>(bytes.size());
  if (!written && old_length >= 0) PlatformTruncate(handle, old_length);
  CloseFile(handle);
  return written;
}
