#include "mailsort/skipped_copy.h"

#include <algorithm>
#include <string>
#include <vector>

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

bool CopySkippedBytes(int packet_handle, const RepairReport& report) {
  const std::string& directory = CurrentRun().network_directory;
  if (directory.empty()) return false;
  // (Packets of 4 GiB or more are refused before the first pass, so the
  // offset fits the record.)
  if (report.covered > UINT32_MAX || report.offset > UINT32_MAX) return false;
  const uint64_t after_header =
      report.covered > report.replaced.size() ? report.covered - report.replaced.size() : 0;

  const int copy = ShareOpen(directory + kSkippedCopyName, ShareExtra::kCreate);
  if (copy < 1) return false;
  const int64_t start = PlatformSeek(copy, 0, 2);
  // The record's header and the replaced header's bytes go in one write.
  std::string head(kSkippedRecordHeaderSize, '\0');
  EncodeSkippedRecordHeader(static_cast<uint32_t>(report.offset),
                            static_cast<uint32_t>(NowSeconds()),
                            static_cast<uint32_t>(report.covered),
                            reinterpret_cast<uint8_t*>(head.data()));
  head += report.replaced;
  bool ok = start >= 0 &&
            PlatformWrite(copy, head.data(), head.size()) == static_cast<int64_t>(head.size()) &&
            CopyBytes(packet_handle, report.offset + report.replaced.size(), after_header, copy);
  // A record cut short would leave the file unreadable after it.
  if (!ok && start >= 0) PlatformTruncate(copy, start);
  CloseFile(copy);
  return ok;
}
