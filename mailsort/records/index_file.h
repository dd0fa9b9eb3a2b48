// Files of fixed-size records that are appended to in the first free slot
// after the last record in use: the e-mail index EMAIL.DAT and the notice
// file SMW.DAT (data directory). A record is in use when its destination
// system or destination user (two u16 side by side) is not 0; free records
// at the end are reused, free records in the middle are not.
//
// Each file stays open through the run, locked deny-all for each append.
// While a lock is held over from one use to the next (a lock batch), the
// file's length and the slot after the last record written are known
// without reading.
#ifndef NETMAIL_MAILSORT_RECORDS_INDEX_FILE_H_
#define NETMAIL_MAILSORT_RECORDS_INDEX_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_routines.h"

// How an append ended. kPartlyWritten: the write failed and the slot could
// not be put back, so a record naming the new text may be there.
enum class IndexWrite { kWritten, kNotWritten, kPartlyWritten };

// One such file as the run keeps it.
struct IndexFile {
  KeptFile kept;
  bool tail_known = false;
  int64_t length = 0;
  uint32_t next_slot = 0;
};

// Opens the file at path (creating it), finds the slot after the last
// record in use and writes record (size bytes) there. The destination
// system and user of a record lie at dest_offset. When the write falls
// short, the slot is put back: a file that grew is cut to its old length and
// the slot's destination is cleared, so that no record is left in use.
IndexWrite AppendToIndex(IndexFile* file, const std::string& path, const uint8_t* record,
                         size_t size, size_t dest_offset);

// The slot a new record goes into, given whether each record (0..count-1)
// is in use: the first record after the last one in use, 0 when none is.
// in_use(i) is asked from count - 1 downward.
template <typename InUse>
uint32_t SlotAfterLastInUse(uint32_t count, InUse in_use) {
  uint32_t n = count;
  while (n > 0 && !in_use(n - 1)) --n;
  return n;
}

#endif  // NETMAIL_MAILSORT_RECORDS_INDEX_FILE_H_
