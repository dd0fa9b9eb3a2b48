// Short notices for the board's users: one line of text appended to the
// notice file SMW.DAT (data directory, common/notice_record_layout.h), with
// the user's notice flag set in USER.LST where the record has one.
#ifndef NETMAIL_MAILSORT_RECORDS_NOTICE_FILE_H_
#define NETMAIL_MAILSORT_RECORDS_NOTICE_FILE_H_

#include <cstdint>
#include <string>

#include "common/notice_record_layout.h"

// Appends a notice (cut to 80 characters) for a local user and sets the
// user's notice flag where the record has one. Nothing happens for system
// other than 0, user 0 or 0xFFFF, or a missing or deleted user. Returns ""
// when the notice is written or not to be written, else what could not be
// read or written (USER.LST or SMW.DAT), for the caller's "!" line.
std::string WriteNotice(uint16_t user, uint16_t system, const std::string& text);

// Closes SMW.DAT, which stays open through the run (the end of a run).
void CloseNoticeFile();

#endif  // NETMAIL_MAILSORT_RECORDS_NOTICE_FILE_H_
