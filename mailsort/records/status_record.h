// mailsort's use of the board's status record STATUS.DAT (data directory),
// shared with the BBS, meshcalc and other running copies of mailsort. Its
// layout is common/status_layout.h: the first 151 bytes are read and written
// whole; every byte not named there is carried unchanged.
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

#include "common/status_layout.h"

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
uint8_t StatusU8(U8Field field);
uint16_t StatusU16(U16Field field);
uint32_t StatusU32(U32Field field);
// Sets a field of the record in memory only (the caller holds LockStatus
// around a change that must reach STATUS.DAT with several instances).
void SetStatusU16(U16Field field, uint16_t value);
void SetStatusU32(U32Field field, uint32_t value);

// Adds delta (wrapping; -1 takes a count back) to a u16 counter, under
// LockStatus. False when the changed record could not be written back
// (UnlockStatus).
bool CountInStatus(U16Field counter, int delta = 1);

// Takes the current message_serial and advances it by 1, under LockStatus.
uint32_t TakeMessageSerial();

#endif  // NETMAIL_MAILSORT_RECORDS_STATUS_RECORD_H_
