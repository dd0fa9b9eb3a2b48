// The board's users: USER.LST and the name index NAMES.LST (data directory).
//
// USER.LST: one record per user number, record n at n * record length. The
// length and the positions of the three fields used here come from
// CONFIG.DAT (CurrentRun()): waiting_mail (u8, e-mail waiting, wraps at 256),
// user_status (u8, bit 0: deleted) and notice_flags (u16, bit 0x20: a short
// notice waits). Every other byte is the board's and is written back as read.
// The file is only ever used deny-all; ReadUser leaves it locked so that the
// following WriteUser completes a locked read-modify-write. Once opened it
// stays open through the run, unlocked between uses (KeptFile).
//
// NAMES.LST: 33-byte entries, no header, sorted by FindUserByName's order:
//   0   31 bytes  user name, NUL-terminated
//   31  u16       user number
//
// Called by the e-mail and notice handlers, by the dispatcher (LoadNameIndex
// before a message addressed by name) and by the frame (ReleaseNameIndex
// before a decoder program runs).
#ifndef NETMAIL_MAILSORT_RECORDS_USER_DIRECTORY_H_
#define NETMAIL_MAILSORT_RECORDS_USER_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/user_record_layout.h"


// How ReadUser ended. kMissing: USER.LST does not exist or is not longer
// than n * record length: there is no such user. kUnreadable: the file is
// there but could not be read now (still locked after the retries, no
// permission, a directory in its place, an I/O error): the caller leaves the
// message for the next run rather than take the user for unknown.
enum class UserRead { kRead, kMissing, kUnreadable };

// The path of USER.LST, for the lines that name it.
const std::string& UsersPath();

// Reads record n into CurrentMailsort().user_buffer; nothing is read unless
// it returns kRead. A record cut short by the end of the file reads as zeros
// beyond the end. USER.LST stays open after kRead.
UserRead ReadUser(uint16_t n);
// Writes the buffer as record n and releases USER.LST. Returns false when
// the file cannot be taken or the record was not written whole.
bool WriteUser(uint16_t n);
// Releases USER.LST's lock (the handle stays open).
void CloseUsers();
// Closes USER.LST's handle (the end of a run).
void CloseUsersForGood();
// True after a ReadUser that read nothing (kMissing or kUnreadable).
bool UserMissing();
// True after a ReadUser that ended kUnreadable.
bool UserUnreadable();

// Fields of the record in the buffer. A field whose configured position lies
// outside the record reads as 0 and is never written.
bool UserDeleted();
// Adds delta (wrapping in 8 bits) to the waiting-mail count; -1 takes back a
// count whose mail could not be delivered after all.
void AddWaitingMail(int delta = 1);
uint8_t WaitingMail();
// The offset of the notice_flags word, or -1 when the record has none. A
// configured offset above 0 and below the record length is the one: used
// when the word fits (up to record length - 2), none at record length - 1.
// Otherwise (0, or at or beyond the record length) 800 when records are 832
// bytes long; otherwise none.
int NoticeFlagsOffset();

// Loads NAMES.LST (read-only, whole) unless it is loaded. Returns false when
// it cannot be opened: "\n%s NOT FOUND.\n" has then been printed and the
// caller ends the program with status 0.
bool LoadNameIndex();
void ReleaseNameIndex();
bool NameIndexLoaded();

// The user number of the entry whose name equals name, or 0. Binary search
// over the first user_count entries of the status record (never more than
// are loaded). Letters a-z compare as A-Z; other bytes by unsigned value.
uint16_t FindUserByName(const std::string& name);

// The comparison the search uses: <0, 0, >0. A name ends at its NUL or at
// its end.
int CompareUserNames(const std::string& a, const std::string& b);

#endif  // NETMAIL_MAILSORT_RECORDS_USER_DIRECTORY_H_
