#include "mailsort/records/status_record.h"

#include "common/byte_order.h"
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
bool g_taken_for_save = false;

std::string StatusPath() { return StatusRecordName(CurrentRun().data_directory); }

// Reads the record into memory; a change of message_serial or of the change
// counter marks the sub index cache state.
void ReadRecord(int handle) {
  const uint32_t serial = StatusU32(kStatusMessageSerial);
  const uint8_t counter = CurrentMailsort().status[kStatusChangeCounter];
  // A short file leaves the bytes beyond its end as they were in memory.
  PlatformReadAt(handle, 0, CurrentMailsort().status.data(), kStatusRecordSize);
  if (StatusU32(kStatusMessageSerial) != serial || CurrentMailsort().status[kStatusChangeCounter] != counter) {
    SubIndexCacheState() = SubCacheState::kStatusChanged;
  }
}

}  // namespace

void RefreshStatus(bool keep_open) {
  const std::string path = StatusPath();
  if (g_taken_for_save && g_status.path == path) {
    ReadRecord(g_status.handle);
    return;
  }
  g_taken_for_save = false;
  if (keep_open) {
    if (TakeKeptFile(&g_status, path, ShareExtra::kExisting) < 1) return;
    g_taken_for_save = true;
    ReadRecord(g_status.handle);
    return;
  }
  const int kept = PeekKeptFile(&g_status, path);
  if (kept == kKeptFileLocked) return;
  if (kept >= 1) {
    ReadRecord(kept);
    EndPeekKeptFile(&g_status);
    return;
  }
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
  if (!(g_taken_for_save && g_status.path == path) &&
      TakeKeptFile(&g_status, path, ShareExtra::kExisting) < 1) {
    g_taken_for_save = false;
    return LastOpenError() == OpenError::kNotFound;
  }
  g_taken_for_save = false;
  const int64_t written =
      PlatformWriteAt(g_status.handle, 0, CurrentMailsort().status.data(), kStatusRecordSize);
  ReleaseKeptFile(&g_status);
  return written == static_cast<int64_t>(kStatusRecordSize);
}

uint16_t StatusU16(size_t offset) { return GetU16(CurrentMailsort().status.data() + offset); }

uint32_t StatusU32(size_t offset) { return GetU32(CurrentMailsort().status.data() + offset); }

bool CountInStatus(size_t offset, int delta) {
  LockStatus();
  uint8_t* field = CurrentMailsort().status.data() + offset;
  PutU16(field, static_cast<uint16_t>(GetU16(field) + delta));
  return UnlockStatus();
}

uint32_t TakeMessageSerial() {
  LockStatus();
  uint8_t* field = CurrentMailsort().status.data() + kStatusMessageSerial;
  const uint32_t serial = GetU32(field);
  PutU32(field, serial + 1);
  UnlockStatus();
  return serial;
}
