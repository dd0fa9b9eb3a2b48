/*
 * Keeps the in-memory status record in step with STATUS.DAT and writes changes back. In
 * multi-instance mode, LockStatus takes the file deny-all and reads it again. The caller then
 * changes fields in memory, and UnlockStatus writes the record and releases the lock;
 * g_taken_for_save links those two calls. A reread that changes the message serial or the change
 * counter marks the sub index cache.
 */
#include "mailsort/records/status_record.h"

#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/records/sub_cache_state.h"

namespace {

// STATUS.DAT, kept open through the run once taken. taken_for_save: taken
// deny-all by RefreshStatus(true) for the SaveStatus that follows.
KeptFile g_status;
// Set only after RefreshStatus(true) has taken the file, and cleared by every SaveStatus.
bool g_taken_for_save = false;

// The path is built again at each call, so comparisons with g_status.path notice a changed data
// directory.
std::string StatusPath() { return StatusRecordName(CurrentRun().data_directory); }

// Reads the record into memory; a change of message_serial or of the change
// counter marks the sub index cache state.
void ReadRecord(int handle) {
  // The old values are kept so they can be compared after the read.
  const uint32_t serial = StatusU32(kStatusMessageSerial);
  const uint8_t counter = StatusU8(kStatusChangeCounter);
  // A short file leaves the bytes beyond its end as they were in memory.
  PlatformReadAt(handle, 0, CurrentMailsort().status.data(), kStatusRecordSize);
  if (StatusU32(kStatusMessageSerial) != serial || StatusU8(kStatusChangeCounter) != counter) {
    SubIndexCacheState() = SubCacheState::kStatusChanged;
  }
}

}  // namespace

void RefreshStatus(bool keep_open) {
  const std::string path = StatusPath();
  // The file is already held for a pending save, so it is read again through that handle without
  // taking it a second time.
  if (g_taken_for_save && g_status.path == path) {
    ReadRecord(g_status.handle);
    return;
  }
  // A lock held for another path no longer counts as one for saving.
  g_taken_for_save = false;
  if (keep_open) {
    if (TakeKeptFile(&g_status, path, ShareExtra::kExisting) < 1) return;
    g_taken_for_save = true;
    ReadRecord(g_status.handle);
    return;
  }
  const int kept = PeekKeptFile(&g_status, path);
  // Another user holds the file; the record in memory is left as it is.
  if (kept == kKeptFileLocked) return;
  if (kept >= 1) {
    ReadRecord(kept);
    EndPeekKeptFile(&g_status);
    return;
  }
  // The file is not kept open here, so it is read through a one-off read-only handle.
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return;
  ReadRecord(handle);
  CloseFile(handle);
}

void LockStatus() {
  if (CurrentMailsort().multi_instance) RefreshStatus(true);
}

bool UnlockStatus() {
  return !CurrentMailsort().multi_instance || SaveStatus();
}

void PeekStatus() {
  if (CurrentMailsort().multi_instance) RefreshStatus(false);
}

bool SaveStatus() {
  const std::string path = StatusPath();
  // Taking is skipped when LockStatus already holds this path.
  if (!(g_taken_for_save && g_status.path == path) &&
      TakeKeptFile(&g_status, path, ShareExtra::kExisting) < 1) {
    g_taken_for_save = false;
    // A missing file counts as success, so the record lives on in memory; any other open failure
    // returns false.
    return LastOpenError() == OpenError::kNotFound;
  }
  // Cleared before the write, so that a failed write leaves no save pending.
  g_taken_for_save = false;
  const int64_t written =
      PlatformWriteAt(g_status.handle, 0, CurrentMailsort().status.data(), kStatusRecordSize);
  ReleaseKeptFile(&g_status);
  return written == static_cast<int64_t>(kStatusRecordSize);
}

uint8_t StatusU8(U8Field field) { return Get(CurrentMailsort().status.data(), field); }

uint16_t StatusU16(U16Field field) { return Get(CurrentMailsort().status.data(), field); }

uint32_t StatusU32(U32Field field) { return Get(CurrentMailsort().status.data(), field); }

void SetStatusU16(U16Field field, uint16_t value) {
  Put(CurrentMailsort().status.data(), field, value);
}

void SetStatusU32(U32Field field, uint32_t value) {
  Put(CurrentMailsort().status.data(), field, value);
}

bool CountInStatus(U16Field counter, int delta) {
  LockStatus();
  // The u16 cast wraps: 0xFFFF + 1 gives 0, and -1 on 0 gives 0xFFFF.
  SetStatusU16(counter, static_cast<uint16_t>(StatusU16(counter) + delta));
  return UnlockStatus();
}

uint32_t TakeMessageSerial() {
  LockStatus();
  const uint32_t serial = StatusU32(kStatusMessageSerial);
  SetStatusU32(kStatusMessageSerial, serial + 1);
  // A failed write is not reported here; the serial in memory has still advanced.
  UnlockStatus();
  return serial;
}
