#include "mailsort/packet_recovery.h"

#include <vector>

#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/message_types.h"
#include "common/platform_clock.h"
#include "common/platform_positioned_io.h"
#include "mailsort/core/memory_budget.h"
#include "mailsort/skipped_copy.h"

bool IsHeaderValid(const NetMessageHeader& h) {
  if (h.list_count > 4096) return false;
  if (h.main_type != kProcessedType) {
    if (h.length > 32767) return false;
    if (h.main_type < kLowestMainType || h.main_type > kHighestMainType) return false;
  }
  if (h.to_system == 0) return true;
  return h.to_user <= 32767 && h.from_user <= 32767 && h.from_system != 0;
}

namespace {

// Headers past a candidate that must be plausible for it to be taken.
constexpr int kChainDepth = 2;

int64_t EndOfMessage(int64_t at, const NetMessageHeader& header) {
  return at + kHeaderSize + 2 * static_cast<int64_t>(header.list_count) +
         static_cast<int64_t>(header.length);
}

// True when the chain holds past a candidate header at `at`: its message
// ends exactly at the end of the file, or where another plausible header
// stands, and so on for kChainDepth headers. Body bytes that pass the
// plausibility test by chance rarely lead to one plausible header, let
// alone two. The candidate's own message must lie within the file; a later
// one that runs past the end (a packet cut short) is the first pass's to
// repair, as is a header cut short by the end of the file, which is tested
// as far as it goes (the missing bytes as zeros).
bool ChainHoldsPast(int handle, int64_t at, const NetMessageHeader& candidate,
                    int64_t file_length) {
  int64_t end = EndOfMessage(at, candidate);
  if (end > file_length) return false;
  for (int step = 0; step < kChainDepth && end < file_length; ++step) {
    uint8_t bytes[kHeaderSize] = {};
    const int64_t got = PlatformReadAt(handle, end, bytes, kHeaderSize);
    if (got < 1) return false;
    const NetMessageHeader next = DecodeHeader(bytes);
    if (!IsHeaderValid(next)) return false;
    if (got < static_cast<int64_t>(kHeaderSize)) return true;
    end = EndOfMessage(end, next);
  }
  return true;
}

// True when the message of a candidate header at `at` covers another
// plausible header whose chain lands exactly where the candidate's message
// ends. The bytes before a real header (a body's last bytes, a damaged
// header) read together with that header's first fields can pass for a
// header whose length happens to step over the real message and land on the
// next one; the chain through the covered header explains the same bytes
// with real messages, so the candidate is passed over and the scan reaches
// the covered header.
bool CoversAChainToItsEnd(int handle, int64_t at, const NetMessageHeader& candidate) {
  const int64_t end = EndOfMessage(at, candidate);
  const int64_t first = at + 1;
  if (end - first < static_cast<int64_t>(kHeaderSize)) return false;
  std::vector<uint8_t> span(static_cast<size_t>(end - first));
  if (PlatformReadAt(handle, first, span.data(), span.size()) !=
      static_cast<int64_t>(span.size())) {
    return false;
  }
  const int64_t last_start = static_cast<int64_t>(span.size()) - kHeaderSize;
  for (int64_t j = 0; j <= last_start; ++j) {
    int64_t p = j;
    while (p <= last_start) {
      const NetMessageHeader h = DecodeHeader(span.data() + p);
      if (!IsHeaderValid(h)) break;
      p = EndOfMessage(p, h);
    }
    if (p == static_cast<int64_t>(span.size()) && p != j) return true;
  }
  return false;
}

}  // namespace

bool RecoverPacket(int handle, uint64_t repair_offset) {
  const int64_t a = static_cast<int64_t>(repair_offset);
  const int64_t s = a + kHeaderSize;
  ConsoleWrite(Format("  Attempting recovery @%lld...", static_cast<long long>(s)));
  const int64_t file_length = PlatformLength(handle);

  int64_t window = file_length - s;
  if (window > kRecoveryWindow) window = kRecoveryWindow;
  if (window < 1) window = 1;
  if (!CanHold(static_cast<uint64_t>(window) + 1)) return false;
  std::vector<uint8_t> buffer(static_cast<size_t>(window) + 1, 0);
  PlatformReadAt(handle, s, buffer.data(), static_cast<size_t>(window));

  // A candidate is taken only when the chain holds past it: bytes at the
  // end of a body followed by the first fields of the next real header can
  // pass the plausibility test, and taking them would cover that real
  // header with the filler and repeat the damage at every message after it.
  // A candidate whose message would run past the end of the file is passed
  // over as well, and so is one whose message covers real messages.
  bool found = false;
  int64_t skipped = 0;
  for (int64_t i = 0; i < window - static_cast<int64_t>(kHeaderSize); ++i) {
    const NetMessageHeader candidate = DecodeHeader(buffer.data() + i);
    if (!IsHeaderValid(candidate)) continue;
    if (!ChainHoldsPast(handle, s + i, candidate, file_length)) continue;
    if (CoversAChainToItsEnd(handle, s + i, candidate)) continue;
    found = true;
    skipped = i;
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
  // (Packets of 4 GiB or more are refused before the first pass, so the
  // offset fits the copy's record.)
  CopySkippedBytes(handle, static_cast<uint32_t>(repair_offset),
                   kHeaderSize + static_cast<uint64_t>(skipped));
  WriteHeaderAt(handle, repair_offset, filler);

  const long long count = skipped;
  if (found) {
    ConsoleWrite(Format("  Success (skipped %lld bytes)\n", count));
    LogLine(Format("! Recovered local net packet by skipping %lld bytes.\r\n", count));
  } else {
    ConsoleWrite(Format("  Success (skipped last %lld bytes)\n", count));
    LogLine(Format("! Recovered local net packet by skipping last %lld bytes.\r\n", count));
  }
  return true;
}
