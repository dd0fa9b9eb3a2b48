/*
 * Appends a fixed-size record to an index file that stays open through the run, at the first free
 * slot after the last record in use. The cached length and next_slot in IndexFile are used only
 * while the kept lock carries over from the previous append; otherwise the tail is scanned again
 * from disk. When a write falls short, the file is cut back and the slot is cleared.
 */
#include "mailsort/records/index_file.h"

#include <algorithm>
#include <vector>

#include "common/byte_order.h"
#include "common/platform_positioned_io.h"

namespace {

// Reads the record at index of an open file into bytes; false on a short read.
bool ReadRecordAt(int handle, uint32_t index, size_t size, uint8_t* bytes) {
  // The index is widened to int64_t before it is multiplied, so index * size does not wrap in 32
  // bits.
  return PlatformReadAt(handle, static_cast<int64_t>(index) * size, bytes, size) ==
         static_cast<int64_t>(size);
}

}  // namespace

IndexWrite AppendToIndex(IndexFile* file, const std::string& path, const uint8_t* record,
                         size_t size, size_t dest_offset) {
  const int handle = TakeKeptFile(&file->kept, path, ShareExtra::kCreate);
  if (handle < 1) return IndexWrite::kNotWritten;
  // The lock did not carry over, so another program may have changed the file; the cached length
  // and slot are dropped.
  if (!file->kept.continued) file->tail_known = false;
  int64_t length = file->length;
  uint32_t slot = file->next_slot;
  if (!file->tail_known) {
    length = file->kept.taken_valid ? file->kept.taken.size : PlatformLength(handle);
    if (length < 0) {
      ReleaseKeptFile(&file->kept);
      return IndexWrite::kNotWritten;
    }
    // A partial record at the end is ignored: with size 40 and length 100, count is 2 and only
    // slots 1 and 0 are checked.
    const uint32_t count = static_cast<uint32_t>(length / static_cast<int64_t>(size));
    std::vector<uint8_t> bytes(size);
    slot = SlotAfterLastInUse(count, [&](uint32_t i) {
      // A record that cannot be read whole counts as free, so the scan moves on downward.
      if (!ReadRecordAt(handle, i, size, bytes.data())) return false;
      return GetU16(&bytes[dest_offset]) != 0 || GetU16(&bytes[dest_offset + 2]) != 0;
    });
  }
  // This is cleared before the write, so that a failed write leaves nothing cached and the next
  // append scans again.
  file->tail_known = false;
  const int64_t at = static_cast<int64_t>(slot) * static_cast<int64_t>(size);
  IndexWrite result = IndexWrite::kWritten;
  if (PlatformWriteAt(handle, at, record, size) != static_cast<int64_t>(size)) {
    // A slot that lay inside the old length did not grow the file, so nothing is cut; otherwise
    // the file is truncated back to its old length.
    bool restored = at + static_cast<int64_t>(size) <= length ||
                    PlatformTruncate(handle, length);
    const int64_t dest = at + static_cast<int64_t>(dest_offset);
    // The destination pair is zeroed only when it lies inside the old length, so that the old
    // record there is no longer counted as in use.
    if (dest + 4 <= length) {
      const uint8_t free_slot[4] = {};
      restored = PlatformWriteAt(handle, dest, free_slot, 4) == 4 && restored;
    }
    result = restored ? IndexWrite::kNotWritten : IndexWrite::kPartlyWritten;
  } else {
    file->tail_known = true;
    // max keeps the old length when a free slot inside the file was reused.
    file->length = std::max(length, at + static_cast<int64_t>(size));
    file->next_slot = slot + 1;
  }
  ReleaseKeptFile(&file->kept);
  return result;
}

