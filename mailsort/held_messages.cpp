#include "mailsort/held_messages.h"

#include <algorithm>
#include <cstdio>

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_positioned_io.h"

namespace {

// Appends the message's bytes to the hold packet whole, or cuts the packet
// back to its old length. The bytes go over in pieces, so that a message
// too large to be held in memory (one reason for it to be kept) can be
// held here. False when they are not there whole.
bool AppendToHoldPacket(int packet, const KeptMessage& message, const std::string& hold_path) {
  constexpr uint64_t kPiece = 65536;
  const int hold = ShareOpen(hold_path, ShareExtra::kCreate);
  if (hold < 1) return false;
  const int64_t old_length = PlatformSeek(hold, 0, 2);
  bool written = old_length >= 0;
  std::string piece;
  for (uint64_t done = 0; written && done < message.span; done += piece.size()) {
    piece.resize(static_cast<size_t>(std::min(kPiece, message.span - done)));
    written = PlatformReadAt(packet, static_cast<int64_t>(message.offset + done), piece.data(),
                             piece.size()) == static_cast<int64_t>(piece.size()) &&
              PlatformWrite(hold, piece.data(), piece.size()) ==
                  static_cast<int64_t>(piece.size());
  }
  written = written && PlatformFlushToDisk(hold);
  if (!written && old_length >= 0) PlatformTruncate(hold, old_length);
  CloseFile(hold);
  return written;
}

// Cuts the hold packet back to length after a message could not be marked.
void CutHoldPacket(const std::string& hold_path, int64_t length) {
  const int hold = ShareOpen(hold_path, ShareExtra::kExisting);
  if (hold < 1) return;
  PlatformTruncate(hold, length);
  CloseFile(hold);
}

int64_t HoldPacketLength(const std::string& hold_path) {
  const int hold = OpenShared(hold_path, Access::kRead);
  const int64_t length = hold >= 1 ? PlatformLength(hold) : 0;
  CloseFile(hold);
  return length;
}

void WriteKeptRuns(const std::string& path, const std::map<KeptKey, uint32_t>& runs) {
  if (runs.empty()) {
    PlatformDelete(path);
    return;
  }
  const std::string text = FormatKeptRuns(runs);
  const int handle = ShareOpen(path, ShareExtra::kCreateTruncate);
  if (handle < 1) return;
  PlatformWrite(handle, text.data(), text.size());
  CloseFile(handle);
}

}  // namespace

uint64_t HeaderHash(const NetMessageHeader& header) {
  uint8_t bytes[kHeaderSize];
  EncodeHeader(header, bytes);
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::map<KeptKey, uint32_t> ParseKeptRuns(const std::string& text) {
  std::map<KeptKey, uint32_t> runs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    unsigned long long hash = 0;
    unsigned ordinal = 0, count = 0;
    char extra = 0;
    // A line that is not whole (a run killed while writing it) is dropped:
    // its message starts counting again.
    if (std::sscanf(line.c_str(), "%16llx %u %u%c", &hash, &ordinal, &count, &extra) >= 3 &&
        (extra == 0 || extra == '\r') && count > 0) {
      runs[{hash, ordinal}] = count;
    }
    start = end + 1;
  }
  return runs;
}

std::string FormatKeptRuns(const std::map<KeptKey, uint32_t>& runs) {
  std::string text;
  for (const auto& [key, count] : runs) {
    text += Format("%016llx %u %u\r\n", static_cast<unsigned long long>(key.first), key.second,
                   count);
  }
  return text;
}

bool HoldLongKeptMessages(int handle, const std::string& directory,
                          const std::vector<KeptMessage>& kept, uint32_t* held) {
  const std::string runs_path = KeptRunsName(directory);
  const std::string hold_path = HoldPacketName(directory);
  const std::map<KeptKey, uint32_t> before =
      ParseKeptRuns(LoadTextFile(runs_path).value_or(std::string()));
  std::map<KeptKey, uint32_t> after;
  std::map<uint64_t, uint32_t> seen;  // hash -> kept messages with it so far
  bool all_held = true;
  for (const KeptMessage& message : kept) {
    const uint64_t hash = HeaderHash(message.header);
    const KeptKey key{hash, seen[hash]++};
    const auto found = before.find(key);
    const uint32_t runs = (found != before.end() ? found->second : 0) + 1;
    if (runs >= kRunsBeforeHold) {
      const int64_t hold_length = HoldPacketLength(hold_path);
      if (AppendToHoldPacket(handle, message, hold_path)) {
        if (MarkProcessedAt(handle, message.offset, message.header)) {
          const NetMessageHeader& h = message.header;
          const std::string text = Format("! Held type %u/%u from #%u @%u in LOCAL.HLD after %u runs",
                                          h.main_type, h.minor_type, h.from_user,
                                          h.from_system, runs);
          ConsoleWrite(text + "\n");
          LogLine(text + "\r\n");
          if (held != nullptr) ++*held;
          continue;
        }
        CutHoldPacket(hold_path, hold_length);
      }
    }
    all_held = false;
    after[key] = runs;
  }
  if (!after.empty() || !before.empty() || PlatformFileExists(runs_path)) {
    WriteKeptRuns(runs_path, after);
  }
  return all_held;
}
