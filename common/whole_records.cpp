/*
 * Reads a headerless file of fixed-size records in one read. It trims the result to whole records
 * twice: once by the file's length and again by the byte count the read returned.
 */
#include "common/whole_records.h"

#include "common/file_routines.h"

std::vector<uint8_t> ReadWholeRecords(const std::string& path, size_t record_size) {
  std::vector<uint8_t> bytes;
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return bytes;
  const int64_t length = PlatformLength(handle);
  // For example, a 7-byte file with record_size 3 gives count 2 and a 6-byte buffer.
  const size_t count = length > 0 ? static_cast<size_t>(length) / record_size : 0;
  bytes.resize(count * record_size);
  const int64_t got = bytes.empty() ? 0 : PlatformRead(handle, bytes.data(), bytes.size());
  CloseFile(handle);
  const size_t whole = got > 0 ? static_cast<size_t>(got) / record_size : 0;
  bytes.resize(whole * record_size);
  return bytes;
}
