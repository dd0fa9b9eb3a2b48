// The board's status record STATUS.DAT (data directory), shared with the BBS,
// meshcalc and other running copies of mailsort. The first 151 bytes are read
// and written whole; every byte not named here is carried unchanged.
//
//   offset width    field
//   62     7 bytes  change bytes; byte 64 is the message base change counter
//                   (only read here: a change marks the sub index cache
//                   stale), byte 66 meshcalc's network change counter
//   71     u16      user_count: NAMES.LST entries that are searched
//   77     u16      post_count: +1 for every post stored
//   79     u16      mail_count: +1 for every e-mail to a user other than #1
//   81     u16      feedback_count: +1 for every e-mail to user #1
//   87     u32      message_serial: next serial of a post header or of a text
//                   stored in a file of its own
//   98     u16      LINKTOOL acceptance flags
//   102    u16      network version (35), meshcalc
//   104    f32      routing bias, meshcalc
//   108    u32      update stamp of the connection list
//   112    u32      update stamp of the system list
//   116    f32      written by meshcalc on upgrade
//
// The record in memory is CurrentMailsort().status, read once at start-up. With
// multi-instance mode off, counters change in memory only and SaveStatus
// writes the record once at the end of the run. With it on, every change is a
// locked read-modify-write: LockStatus, change, UnlockStatus.
//
// Called by the delivery handlers, the sub index (PeekStatus before a sub is
// selected) and the frame (SaveStatus at the end of a single-instance run).
#ifndef NETMAIL_MAILSORT_RECORDS_STATUS_RECORD_H_
#define NETMAIL_MAILSORT_RECORDS_STATUS_RECORD_H_

#include <cstddef>
#include <cstdint>

inline constexpr size_t kStatusChangeCounter = 64;
inline constexpr size_t kStatusUserCount = 71;
inline constexpr size_t kStatusPostCount = 77;
inline constexpr size_t kStatusMailCount = 79;
inline constexpr size_t kStatusFeedbackCount = 81;
inline constexpr size_t kStatusMessageSerial = 87;

// Re-reads STATUS.DAT into memory. keep_open: taken deny-all and held for a
// following SaveStatus; otherwise read with deny-write sharing. The file is
// kept open through the run once taken, each use locking it anew.
// When the file cannot be opened the record in memory stays as it is. A
// change of message_serial or of the change counter marks the sub index
// cache state status_changed.
void RefreshStatus(bool keep_open);

// Multi-instance mode: RefreshStatus(true). Otherwise nothing.
void LockStatus();
// Multi-instance mode: SaveStatus. Otherwise nothing. False when the record
// could not be written back.
bool UnlockStatus();
// Multi-instance mode: RefreshStatus(false). Otherwise nothing.
void PeekStatus();
// Writes the 151-byte record at the start of STATUS.DAT (taking it deny-all
// when RefreshStatus has not) and ends the use. A missing file is not created
// (and is no failure: the record lives on in memory). False when the file is
// there but could not be opened (still locked, no permission) or written.
bool SaveStatus();

// Field access on the record in memory.
uint16_t StatusU16(size_t offset);
uint32_t StatusU32(size_t offset);

// Adds delta (wrapping; -1 takes a count back) to the u16 counter at offset,
// under LockStatus. False when the changed record could not be written back
// (UnlockStatus).
bool CountInStatus(size_t offset, int delta = 1);

// Takes the current message_serial and advances it by 1, under LockStatus.
uint32_t TakeMessageSerial();

#endif  // NETMAIL_MAILSORT_RECORDS_STATUS_RECORD_H_
