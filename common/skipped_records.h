// LOCAL.BAD: the records of what packet repairs stepped over.
//
// Each repair of LOCAL.NET appends exactly the bytes its filler covers (the
// replaced header and the skipped bytes after it) to LOCAL.BAD in the
// network directory, as one record:
//
//   offset width
//   0      4     "SKIP"
//   4      u32   offset of the replaced header in LOCAL.NET
//   8      u32   time of the repair, seconds since 1970-01-01 UTC
//   12     u32   number of bytes that follow
//   16     ...   the bytes, as they stood in LOCAL.NET
//
// Records only ever follow one another. The sysop reads the file with the
// packet tool and deletes it when done.
#ifndef NETMAIL_COMMON_SKIPPED_RECORDS_H_
#define NETMAIL_COMMON_SKIPPED_RECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kSkippedCopyName[] = "LOCAL.BAD";
inline constexpr char kSkippedRecordMarker[] = "SKIP";
inline constexpr uint32_t kSkippedRecordHeaderSize = 16;

// The 16 bytes that open a record of count bytes.
void EncodeSkippedRecordHeader(uint32_t offset, uint32_t time, uint32_t count, uint8_t* bytes);

struct SkippedRecord {
  uint32_t offset = 0;
  uint32_t time = 0;
  std::string bytes;
};

// The records of a LOCAL.BAD image; *complete (when given) is false when the
// bytes end inside a record or a record does not start with the marker.
std::vector<SkippedRecord> ParseSkippedCopies(const std::string& file, bool* complete = nullptr);

#endif  // NETMAIL_COMMON_SKIPPED_RECORDS_H_
