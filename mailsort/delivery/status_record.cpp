/*
 * Keeps the in-memory copy of the status record in CurrentMailsort().status in step with the file
 * when several instances run. LockStatus reads the file into memory and keeps it open.
 * UnlockStatus or SaveStatus writes the memory back and closes it. With one instance, Lock and
 * Unlock touch no file, and changes stay in memory. The open file is shared through
 * g_status_handle, where -1, and any value below 1, counts as not open. Any read that changes the
 * serial or the change counter marks the sub index cache as stale.
 */
#include "mailsort/delivery/status_record.h"

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/delivery/sub_cache_state.h"

namespace {

int g_status_handle = -1;

std::string StatusPath() { return StatusRecordName(CurrentRun().data_directory); }

}  // namespace

void RefreshStatus(bool keep_open) {
  // A handle already open is reused and read again from its start; otherwise the file is opened,
  // shared when it is to stay open and read-only when it is not.
  if (g_status_handle < 1) {
    g_status_handle = keep_open ? ShareOpen(StatusPath()) : ReadOnlyOpen(StatusPath());
  } else {
    PlatformSeek(g_status_handle, 0, 0);
  }
  // When the file cannot be opened nothing is read, and memory keeps its last values.
  if (g_status_handle < 1) {
    g_status_handle = -1;
    return;
  }
  // The old serial and change counter are kept, to tell afterwards whether another instance
  // changed the record.
  const uint32_t serial = StatusU32(kStatusMessageSerial);
  const uint8_t counter = CurrentMailsort().status[kStatusChangeCounter];
  // A short file leaves the bytes beyond its end as they were in memory.
  PlatformRead(g_status_handle, CurrentMailsort().status.data(), kStatusRecordSize);
  // A handle kept open is left for SaveStatus, which writes through it and closes it.
  if (!keep_open) g_status_handle = CloseFile(g_status_handle);
  if (StatusU32(kStatusMessageSerial) != serial || CurrentMailsort().status[kStatusChangeCounter] != counter) {
    SubIndexCacheState() = SubCacheState::kStatusChanged;
  }
}

void LockStatus() {
  if (CurrentMailsort().multi_instance) RefreshStatus(true);
}

bool UnlockStatus() {
  // With one instance nothing is written, and the step always succeeds.
  return !CurrentMailsort().multi_instance || SaveStatus();
}

void PeekStatus() {
  if (CurrentMailsort().multi_instance) RefreshStatus(false);
}

bool SaveStatus() {
  if (g_status_handle < 1) g_status_handle = ShareOpen(StatusPath());
  if (g_status_handle < 1) {
    g_status_handle = -1;
    // A status file that does not exist counts as saved; any other failure to open does not.
    return LastOpenError() == OpenError::kNotFound;
  }
  PlatformSeek(g_status_handle, 0, 0);
  const int64_t written =
      PlatformWrite(g_status_handle, CurrentMailsort().status.data(), kStatusRecordSize);
  g_status_handle = CloseFile(g_status_handle);
  // The handle is closed whether or not the write was whole; a short write returns false.
  return written == static_cast<int64_t>(kStatusRecordSize);
}

uint16_t StatusU16(size_t offset) { return GetU16(CurrentMailsort().status.data() + offset); }

uint32_t StatusU32(size_t offset) { return GetU32(CurrentMailsort().status.data() + offset); }

bool CountInStatus(size_t offset, int delta) {
  LockStatus();
  uint8_t* field = CurrentMailsort().status.data() + offset;
  // The field is 16 bits and wraps around, so a field at 0 with delta -1 becomes 65535.
  PutU16(field, static_cast<uint16_t>(GetU16(field) + delta));
  return UnlockStatus();
}

// Returns the serial as it was before the increment, read while the status is locked.
uint32_t TakeMessageSerial() {
  LockStatus();
  uint8_t* field = CurrentMailsort().status.data() + kStatusMessageSerial;
  const uint32_t serial = GetU32(field);
  PutU32(field, serial + 1);
  UnlockStatus();
  return serial;
}
