#include "mailsort/skipped_copy.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/file_routines.h"
#include "common/platform_clock.h"
#include "common/platform_files.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"

namespace {

constexpr size_t kCopyChunk = 65536;

// Copies count bytes from offset of the packet to the current position of
// the copy. False on any short read or write.
bool CopyBytes(int packet, uint64_t offset, uint64_t count, int copy) {
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(count, kCopyChunk)));
  while (count > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, kCopyChunk));
    if (PlatformReadAt(packet, static_cast<int64_t>(offset), chunk.data(), n) !=
        static_cast<int64_t>(n)) {
      return false;
    }
    if (PlatformWrite(copy, chunk.data(), n) != static_cast<int64_t>(n)) return false;
    offset += n;
    count -= n;
  }
  return true;
}

}  // namespace

bool CopySkippedBytes(int packet_handle, uint32_t repair_offset, uint64_t covered) {
  const std::string& directory = CurrentRun().network_directory;
  if (directory.empty()) return false;
  const int64_t length = PlatformLength(packet_handle);
  const uint64_t available = length > repair_offset ? static_cast<uint64_t>(length) - repair_offset : 0;
  covered = std::min(covered, available);
  if (covered > UINT32_MAX) return false;

  const int copy = ShareOpen(directory + kSkippedCopyName, ShareExtra::kCreate);
  if (copy < 1) return false;
  const int64_t start = PlatformSeek(copy, 0, 2);
  uint8_t header[kSkippedRecordHeaderSize];
  std::memcpy(header, kSkippedRecordMarker, 4);
  PutU32(header + 4, repair_offset);
  PutU32(header + 8, static_cast<uint32_t>(NowSeconds()));
  PutU32(header + 12, static_cast<uint32_t>(covered));
  bool ok = start >= 0 &&
            PlatformWrite(copy, header, sizeof header) == static_cast<int64_t>(sizeof header) &&
            CopyBytes(packet_handle, repair_offset, covered, copy);
  // A record cut short would leave the file unreadable after it.
  if (!ok && start >= 0) PlatformTruncate(copy, start);
  CloseFile(copy);
  return ok;
}

std::vector<SkippedRecord> ParseSkippedCopies(const std::string& file, bool* complete) {
  std::vector<SkippedRecord> records;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t at = 0;
  bool whole = true;
  while (at < file.size()) {
    if (file.size() - at < kSkippedRecordHeaderSize ||
        std::memcmp(bytes + at, kSkippedRecordMarker, 4) != 0) {
      whole = false;
      break;
    }
    SkippedRecord record;
    record.offset = GetU32(bytes + at + 4);
    record.time = GetU32(bytes + at + 8);
    const uint32_t count = GetU32(bytes + at + 12);
    at += kSkippedRecordHeaderSize;
    if (file.size() - at < count) {
      whole = false;
      break;
    }
    record.bytes = file.substr(at, count);
    at += count;
    records.push_back(std::move(record));
  }
  if (complete != nullptr) *complete = whole;
  return records;
}
