// Files of fixed-length records without a header, read whole.
#ifndef NETMAIL_COMMON_WHOLE_RECORDS_H_
#define NETMAIL_COMMON_WHOLE_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes of every whole record of the file at path, in one read (opened
// read-only); bytes beyond the last whole record are not returned. Empty
// when the file cannot be opened or read.
std::vector<uint8_t> ReadWholeRecords(const std::string& path, size_t record_size);

#endif  // NETMAIL_COMMON_WHOLE_RECORDS_H_
