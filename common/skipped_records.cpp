/*
 * Writes and reads LOCAL.BAD records. EncodeSkippedRecordHeader lays out the 16-byte header.
 * ParseSkippedCopies walks a whole file image header by header and copies each record's bytes,
 * until the image ends or a record is cut short or lacks its marker.
 */
#include "common/skipped_records.h"

#include <cstring>

#include "common/byte_order.h"

void EncodeSkippedRecordHeader(uint32_t offset, uint32_t time, uint32_t count, uint8_t* bytes) {
  // Copies only the four marker characters and not the array's terminating NUL, so the offset
  // field starts at byte 4.
  std::memcpy(bytes, kSkippedRecordMarker, 4);
  PutU32(bytes + 4, offset);
  PutU32(bytes + 8, time);
  PutU32(bytes + 12, count);
}

std::vector<SkippedRecord> ParseSkippedCopies(const std::string& file, bool* complete) {
  std::vector<SkippedRecord> records;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  size_t at = 0;
  bool whole = true;
  while (at < file.size()) {
    if (file.size() - at < kSkippedRecordHeaderSize ||
        std::memcmp(bytes + at, kSkippedRecordMarker, 4) != 0) {
      // Parsing stops at the first bad record; the records before it are still returned, with
      // complete set false.
      whole = false;
      break;
    }
    SkippedRecord record;
    record.offset = GetU32(bytes + at + 4);
    record.time = GetU32(bytes + at + 8);
    const uint32_t count = GetU32(bytes + at + 12);
    at += kSkippedRecordHeaderSize;
    // Compares the bytes left with count instead of computing at + count, so a huge count cannot
    // overflow; e.g. 10 bytes left and a count of 12 stops here.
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
