// Shared file access with sharing modes and bounded retries, and the small
// text helpers both programs use.
//
// Handles are positive on success; anything below 1 means "not available",
// and callers skip the read or write they were about to do.
#ifndef NETMAIL_COMMON_FILE_ROUTINES_H_
#define NETMAIL_COMMON_FILE_ROUTINES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/platform_files.h"

// Which program is running: the two differ in retry waits and log handling.
enum class ProgramKind { kMailsort, kMeshcalc };
void SetProgramKind(ProgramKind kind);
ProgramKind CurrentProgram();

// Shortens the wait between retries (default 100 ms) so that tests can run
// the full attempt count quickly. The attempt counts never change.
void SetRetryDelayForTesting(int milliseconds);

// Attempts the last ShareOpen or ReadOnlyOpen made (for tests).
int LastOpenAttempts();

// How the last failed ShareOpen or ReadOnlyOpen ended (kNone after a
// success). Tells a missing file (kNotFound) from one that is there but
// cannot be had now (kDenied: still locked after the retries; kOther).
OpenError LastOpenError();

// Attempts made by ShareOpen at most (the first try and 500 retries).
inline constexpr int kShareOpenAttempts = 501;

// kCreateNew: only a file that does not exist yet under any spelling; an
// existing one ends the attempts at once with LastOpenError() kExists and is
// left untouched.
enum class ShareExtra { kExisting, kCreate, kCreateTruncate, kCreateNew };

// Opens read/write with deny-all sharing. While the open fails because the
// file is locked, retries (mailsort waits 100 ms between attempts, meshcalc
// does not wait) up to kShareOpenAttempts in all; a missing file or directory
// ends the attempts at once. Returns a handle or a negative value.
int ShareOpen(const std::string& path, ShareExtra extra = ShareExtra::kExisting);

// A board file kept open through the run once opened: each use takes the
// deny-all lock on the open handle and releases it again, instead of an open
// and a close. Between uses another program may open, lock, replace or
// delete the file as it could a closed one.
//
// Within a lock batch (SetLockBatchMilliseconds) the end of a use keeps the
// lock, so that the next message's use finds the file as this process left
// it; EndOfMessageInBatch lets every such lock go once the batch has lasted
// its time, and pauses briefly so that other programs get in.
struct KeptFile {
  std::string path;      // the path it was opened under
  int handle = -1;       // open through the run
  bool locked = false;   // during a use, or held over after one in a batch
  bool held_over = false;  // locked past the end of its last use
  // The last take found the lock held since the use before it (or still in
  // use): nothing can have changed the file in between.
  bool continued = false;
  // When set, the file's identity is taken each time its lock is let go,
  // into released (released_valid tells whether that worked).
  bool note_identity = false;
  bool released_valid = false;
  FileIdentity released;
  // The device and inode of the open handle, noted once when it is opened.
  uint64_t device = 0;
  uint64_t inode = 0;
  // What the path named when the lock was last taken (not held over): the
  // handle's file as it stood then, its length and times included
  // (taken_valid tells whether that is known).
  bool taken_valid = false;
  FileIdentity taken;
  bool peeking = false;  // read under a deny-write lock (PeekKeptFile)
};

// Takes the file at path for one use, locked deny-all: the kept handle when
// it is open under this path and the path still names the same file once the
// lock is held; otherwise (first use, another path, a file replaced or
// deleted by another program) the file is opened anew as ShareOpen(path,
// extra) opens it. The lock is retried as ShareOpen retries its open, and
// LastOpenAttempts and LastOpenError tell how it went. A lock held over from
// the use before is taken as it is (continued). The identity the path gave
// under the lock is kept in taken. Returns the handle or a negative value.
int TakeKeptFile(KeptFile* file, const std::string& path, ShareExtra extra);

// Takes the kept file at path for reading, with deny-write sharing, through
// the handle a TakeKeptFile left open, retried as ShareOpen retries; a lock
// this process holds over is used as it is (continued). Returns the handle;
// kKeptFileLocked when the file stayed locked through every attempt; -1 when
// there is no such handle or the path now names another file or none (the
// handle is then closed): the caller then opens the file as it would
// without a kept handle. EndPeekKeptFile ends the read.
inline constexpr int kKeptFileLocked = -2;
int PeekKeptFile(KeptFile* file, const std::string& path);
void EndPeekKeptFile(KeptFile* file);

// The kept handle for a read without a lock (as an open with deny-none
// sharing reads): the handle when it is open under path and the path still
// names its file; otherwise -1, and the handle of a file replaced or deleted
// meanwhile is closed.
int UseKeptFileUnlocked(KeptFile* file, const std::string& path);

// Ends a use: releases the lock, or holds it over while a batch is open, and
// keeps the handle open.
void ReleaseKeptFile(KeptFile* file);

// Closes the kept handle.
void CloseKeptFile(KeptFile* file);

// The longest time locks are held over across consecutive messages, in
// milliseconds; 0 (the default) releases them at the end of every use.
void SetLockBatchMilliseconds(int milliseconds);
int LockBatchMilliseconds();
// The setting as the environment variable VARN_BATCH_MS gives it: a whole
// number of milliseconds from 0 to 1000, else the default of 10.
int LockBatchFromEnvironment();
inline constexpr int kDefaultLockBatchMs = 10;
inline constexpr int kMaxLockBatchMs = 1000;

// The console setting for cron (SetConsoleForCron in log_console.h) as the
// environment variable NETMAIL_QUIET gives it: on when it is set to
// anything but "" or "0".
bool ConsoleForCronFromEnvironment();

// Called once a message is finished (its processed mark written): when the
// batch has lasted its time, every lock held over is let go and the process
// pauses a tenth of the batch time (at least 1 ms) before the next one.
void EndOfMessageInBatch();

// Lets every lock held over go now (before a child program runs, at the end
// of a run, and when an open finds a file locked). True when there was one.
bool ReleaseHeldFiles();

// Opens read-only with deny-write sharing. A file locked by a writer is
// retried 100 ms apart (mailsort up to kShareOpenAttempts, meshcalc for
// about 5 s); a missing file fails at once.
int ReadOnlyOpen(const std::string& path);

// Opens with deny-none sharing, once, without retry.
int OpenShared(const std::string& path, Access access = Access::kRead);

// Closes the handle if it is valid; always returns -1 for the caller to store.
int CloseFile(int handle);

// True when the file can be opened read-only with deny-write sharing. A file
// a writer holds locked is waited for as ReadOnlyOpen waits, so that a file
// being rewritten is not taken for a missing one; a missing file answers at
// once.
bool FileExists(const std::string& path);

// Moves size * count bytes between the file's position and buffer in chunks
// of at most 61440 bytes, stopping after a short chunk. Returns bytes moved.
uint32_t BlockTransfer(int handle, void* buffer, uint32_t size, uint32_t count,
                       bool write);

// The chunking of BlockTransfer over any transfer call: move(offset, bytes)
// returns the bytes it moved, or a negative value on failure.
uint32_t ChunkedTransfer(uint32_t total,
                         const std::function<int64_t(uint32_t, uint32_t)>& move);

// The whole file as text (the string's own terminator serves as the NUL that
// follows the bytes), or nothing when it cannot be opened.
std::optional<std::string> LoadTextFile(const std::string& path);

// LoadTextFile for a table whose absence means "no entries" (the tables
// read at start-up): a file that is there but cannot be opened or read whole
// (no permission, an I/O error) gives nothing too, and its path is noted in
// TablesNotRead(), so that a run can tell an unreadable table from an empty
// one and leave its mail alone.
std::optional<std::string> LoadTableFile(const std::string& path);
const std::vector<std::string>& TablesNotRead();

// Ends the field at position (its first blank, tab or NUL becomes NUL) and
// returns the start of the next field, past blanks and tabs, or the string's
// end.
char* NextField(char* position);

// Skips leading white space, takes an optional sign and decimal digits.
// No digits give 0. Wraps in 32 bits; callers keep the low 16 bits where the
// value is a 16-bit field.
int32_t ReadDecimal(const char* text);

#endif  // NETMAIL_COMMON_FILE_ROUTINES_H_
