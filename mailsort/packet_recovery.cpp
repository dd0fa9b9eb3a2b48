#include "mailsort/packet_recovery.h"

#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_clock.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/skipped_copy.h"

bool IsHeaderValid(const NetMessageHeader& h) {
  if (h.list_count > 4096) return false;
  if (h.main_type != kProcessedType) {
    if (h.length > 32767) return false;
    if (h.main_type < 1 || h.main_type > 64) return false;
  }
  if (h.to_system == 0) return true;
  return h.to_user <= 32767 && h.from_user <= 32767 && h.from_system != 0;
}

bool RecoverPacket(int handle, uint32_t repair_offset) {
  const int64_t a = repair_offset;
  const int64_t s = a + kHeaderSize;
  ConsoleWrite(Format("  Attempting recovery @%ld...", static_cast<long>(s)));
  const int64_t file_length = PlatformLength(handle);

  int64_t window = file_length - s;
  if (window > kRecoveryWindow) window = kRecoveryWindow;
  if (window < 1) window = 1;
  if (!CanHold(static_cast<uint64_t>(window) + 1)) return false;
  std::vector<uint8_t> buffer(static_cast<size_t>(window) + 1, 0);
  PlatformSeek(handle, s, 0);
  PlatformRead(handle, buffer.data(), static_cast<size_t>(window));

  bool found = false;
  int64_t skipped = 0;
  for (int64_t i = 0; i < window - static_cast<int64_t>(kHeaderSize); ++i) {
    const NetMessageHeader candidate = DecodeHeader(buffer.data() + i);
    if (!IsHeaderValid(candidate)) continue;
    found = true;
    skipped = i;
    // The message the found header introduces must lie wholly in the file,
    // its own 24 header bytes included; otherwise the rest is skipped.
    const int64_t end = s + i + kHeaderSize + 2 * static_cast<int64_t>(candidate.list_count) +
                        static_cast<int64_t>(candidate.length);
    if (end > file_length) skipped = file_length - s;
    break;
  }
  if (!found) {
    skipped = file_length - a - kHeaderSize;
    if (skipped < 0) skipped = 0;
  }

  NetMessageHeader filler;
  filler.to_system = 1;
  filler.to_user = 1;
  filler.from_system = 1;
  filler.from_user = 1;
  filler.main_type = kProcessedType;
  filler.timestamp = static_cast<uint32_t>(NowSeconds());
  filler.length = static_cast<uint32_t>(skipped);
  // Keep what the filler is about to cover for the sysop; a copy that
  // cannot be written is no reason to leave the packet damaged.
  CopySkippedBytes(handle, repair_offset, kHeaderSize + static_cast<uint64_t>(skipped));
  WriteHeaderAt(handle, repair_offset, filler);

  const long count = static_cast<long>(skipped);
  if (found) {
    ConsoleWrite(Format("  Success (skipped %ld bytes)\n", count));
    LogLine(Format("! Recovered local net packet by skipping %ld bytes.\r\n", count));
  } else {
    ConsoleWrite(Format("  Success (skipped last %ld bytes)\n", count));
    LogLine(Format("! Recovered local net packet by skipping last %ld bytes.\r\n", count));
  }
  return true;
}
