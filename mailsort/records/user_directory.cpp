#include "mailsort/records/user_directory.h"

#include <algorithm>
#include <vector>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/log_console.h"
#include "common/platform_positioned_io.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/records/status_record.h"

namespace {

KeptFile g_users;
// The record last read or written while USER.LST has stayed locked since:
// a second read of that user (the count after the check) needs no read.
int g_record_user = -1;
std::vector<uint8_t> g_record;
UserRead g_user_read = UserRead::kRead;
bool g_names_loaded = false;
std::vector<uint8_t> g_names;  // whole entries only

// Takes USER.LST (kept open through the run, locked deny-all for each use)
// unless it is taken. On failure, kMissing when the file does not exist,
// kUnreadable when it is there but cannot be had.
UserRead OpenUsers() {
  if (TakeKeptFile(&g_users, UsersPath(), ShareExtra::kExisting) >= 1) {
    if (!g_users.continued) g_record_user = -1;
    return UserRead::kRead;
  }
  g_record_user = -1;
  return LastOpenError() == OpenError::kNotFound ? UserRead::kMissing : UserRead::kUnreadable;
}

int64_t RecordStart(uint16_t n) {
  return static_cast<int64_t>(n) * CurrentRun().user_record_length;
}

// The byte at offset in the buffer, or nullptr when it lies outside.
uint8_t* FieldAt(size_t offset, size_t width) {
  std::vector<uint8_t>& buffer = CurrentMailsort().user_buffer;
  return offset + width <= buffer.size() ? buffer.data() + offset : nullptr;
}

uint8_t FoldLetter(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

std::string EntryName(size_t index) {
  return GetFixedText(At(&g_names[index * kNameEntrySize], kNameEntryName),
                      kNameEntryName.kWidth);
}

}  // namespace

const std::string& UsersPath() {
  static KeptName kept;
  return NameIn(&kept, CurrentRun().data_directory, UserListName);
}

UserRead ReadUser(uint16_t n) {
  g_user_read = OpenUsers();
  if (g_user_read != UserRead::kRead) return g_user_read;
  // Nothing to read at the record's start means the file is not longer than
  // n * record length: the user does not exist. A failed read is not that.
  std::vector<uint8_t>& buffer = CurrentMailsort().user_buffer;
  if (g_record_user == n && g_record.size() == buffer.size()) {
    buffer = g_record;
    return g_user_read;
  }
  const int64_t got = PlatformReadAt(g_users.handle, RecordStart(n), buffer.data(), buffer.size());
  if (got <= 0) {
    g_record_user = -1;
    g_user_read = got == 0 ? UserRead::kMissing : UserRead::kUnreadable;
    return g_user_read;
  }
  std::fill(buffer.begin() + got, buffer.end(), 0);
  g_record = buffer;
  g_record_user = n;
  return g_user_read;
}

bool WriteUser(uint16_t n) {
  if (OpenUsers() != UserRead::kRead) return false;
  const std::vector<uint8_t>& buffer = CurrentMailsort().user_buffer;
  const int64_t written =
      PlatformWriteAt(g_users.handle, RecordStart(n), buffer.data(), buffer.size());
  const bool whole = written == static_cast<int64_t>(buffer.size());
  g_record_user = whole ? n : -1;
  if (whole) g_record = buffer;
  CloseUsers();
  return whole;
}

void CloseUsers() { ReleaseKeptFile(&g_users); }

void CloseUsersForGood() {
  CloseKeptFile(&g_users);
  g_record_user = -1;
}

bool UserMissing() { return g_user_read != UserRead::kRead; }

bool UserUnreadable() { return g_user_read == UserRead::kUnreadable; }

bool UserDeleted() {
  const uint8_t* status = FieldAt(CurrentRun().user_status_offset, 1);
  return status != nullptr && (*status & kUserDeletedBit) != 0;
}

void AddWaitingMail(int delta) {
  if (uint8_t* count = FieldAt(CurrentRun().waiting_mail_offset, 1)) {
    *count = static_cast<uint8_t>(*count + delta);
  }
}

uint8_t WaitingMail() {
  const uint8_t* count = FieldAt(CurrentRun().waiting_mail_offset, 1);
  return count != nullptr ? *count : 0;
}

int NoticeFlagsOffset() {
  const RunValues& run = CurrentRun();
  return NoticeFlagsOffsetFor(run.user_record_length, run.notice_flags_setting);
}

bool LoadNameIndex() {
  if (g_names_loaded) return true;
  const std::string path = NameIndexName(CurrentRun().data_directory);
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) {
    ConsoleWrite(Format("\n%s NOT FOUND.\n", path.c_str()));
    return false;
  }
  const int64_t length = PlatformLength(handle);
  const uint32_t count = length > 0 ? static_cast<uint32_t>(length / kNameEntrySize) : 0;
  g_names.assign(static_cast<size_t>(count) * kNameEntrySize, 0);
  const uint32_t got = BlockTransfer(handle, g_names.data(), kNameEntrySize, count, false);
  g_names.resize(got / kNameEntrySize * kNameEntrySize);
  CloseFile(handle);
  g_names_loaded = true;
  return true;
}

void ReleaseNameIndex() {
  g_names.clear();
  g_names.shrink_to_fit();
  g_names_loaded = false;
}

bool NameIndexLoaded() { return g_names_loaded; }

int CompareUserNames(const std::string& a, const std::string& b) {
  for (size_t i = 0;; ++i) {
    const uint8_t x = i < a.size() ? FoldLetter(static_cast<uint8_t>(a[i])) : 0;
    const uint8_t y = i < b.size() ? FoldLetter(static_cast<uint8_t>(b[i])) : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

uint16_t FindUserByName(const std::string& name) {
  if (!g_names_loaded) return 0;
  const size_t loaded = g_names.size() / kNameEntrySize;
  size_t low = 0;
  size_t high = std::min<size_t>(StatusU16(kStatusUserCount), loaded);
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = CompareUserNames(name, EntryName(middle));
    if (order == 0) return Get(&g_names[middle * kNameEntrySize], kNameEntryUser);
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}
