// LOCAL.BAD: a copy of what a packet repair steps over.
//
// Before the repair writes its filler over a damaged stretch of LOCAL.NET,
// exactly the bytes the filler will cover (the replaced header and the
// skipped bytes after it) are appended to LOCAL.BAD in the network
// directory, as one record:
//
//   offset width
//   0      4     "SKIP"
//   4      u32   offset of the replaced header in LOCAL.NET
//   8      u32   time of the repair, seconds since 1970-01-01 UTC
//   12     u32   number of bytes that follow
//   16     ...   the bytes, as they stood in LOCAL.NET
//
// Records only ever follow one another; a record that could not be written
// whole is cut off again, so the file stays a chain of whole records. The
// sysop reads it with the packet tool and deletes it when done.
#ifndef NETMAIL_MAILSORT_SKIPPED_COPY_H_
#define NETMAIL_MAILSORT_SKIPPED_COPY_H_

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kSkippedCopyName[] = "LOCAL.BAD";
inline constexpr char kSkippedRecordMarker[] = "SKIP";
inline constexpr uint32_t kSkippedRecordHeaderSize = 16;

// Appends the record for a repair at repair_offset of the open packet that
// will cover `covered` bytes from there (fewer when the file ends first).
// Returns false when nothing was kept: no network directory in this run,
// LOCAL.BAD not to be had, or a failed read or write.
bool CopySkippedBytes(int packet_handle, uint32_t repair_offset, uint64_t covered);

struct SkippedRecord {
  uint32_t offset = 0;
  uint32_t time = 0;
  std::string bytes;
};

// The records of a LOCAL.BAD image; *complete (when given) is false when the
// bytes end inside a record or a record does not start with the marker.
std::vector<SkippedRecord> ParseSkippedCopies(const std::string& file, bool* complete = nullptr);

#endif  // NETMAIL_MAILSORT_SKIPPED_COPY_H_
