/*
 * Writes one notice for a local user. It first sets the user's notice-waiting flag in the user's
 * directory record, when the layout has one. The user is read into CurrentMailsort().user_buffer,
 * the flag is changed and the record is written back. Then the notice is appended through
 * g_notice_file, which stays open until CloseNoticeFile.
 */
#include "mailsort/records/notice_file.h"

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "common/file_names.h"
#include "common/run_values.h"
#include "mailsort/core/mailsort_state.h"
#include "mailsort/records/index_file.h"
#include "mailsort/records/user_directory.h"

namespace {

IndexFile g_notice_file;

}  // namespace

std::string WriteNotice(uint16_t user, uint16_t system, const std::string& text) {
  // Only system 0 users get notices, and user numbers 0 and 0xFFFF are refused without any file
  // access.
  if (system != 0 || user == 0 || user == 0xFFFF) return "";
  const UserRead read = ReadUser(user);
  if (read != UserRead::kRead || UserDeleted()) {
    CloseUsers();
    // A missing or deleted user is passed over silently; only an unreadable user file is reported.
    return read == UserRead::kUnreadable ? UsersPath() + " cannot be read" : "";
  }
  const int flags_offset = NoticeFlagsOffset();
  // A negative offset means the record has no notice flag, so the user file is closed unchanged.
  if (flags_offset >= 0) {
    uint8_t* flags = CurrentMailsort().user_buffer.data() + flags_offset;
    PutU16(flags, GetU16(flags) | kNoticeWaitingFlag);
    if (!WriteUser(user)) return UsersPath() + " cannot be written";
  } else {
    CloseUsers();
  }
  uint8_t record[kNoticeRecordSize] = {};
  // The text is cut at its first NUL and at kNoticeTextMax, and the rest of the zeroed record
  // stays 0; "hi\0x" stores "hi".
  const size_t length = std::min<size_t>(text.find('\0') == std::string::npos
                                             ? text.size()
                                             : text.find('\0'),
                                         kNoticeTextMax);
  std::memcpy(At(record, kNoticeText), text.data(), length);
  Put(record, kNoticeDestinationSystem, system);
  Put(record, kNoticeDestinationUser, user);
  const std::string path = NoticeFileName(CurrentRun().data_directory);
  // The free-slot check reads the two u16 that start at the destination system.
  if (AppendToIndex(&g_notice_file, path, record, kNoticeRecordSize,
                    kNoticeDestinationSystem.offset) != IndexWrite::kWritten) {
    return path + " cannot be written";
  }
  return "";
}

void CloseNoticeFile() { CloseKeptFile(&g_notice_file.kept); }
