// The operating-system side of file access: every open, lock, rename, delete,
// stamp and directory search of the system goes through here, and on to the
// door in use (os_door.h).
//
// File names are not case-sensitive: an existing file is found under any
// spelling of its name (exact spelling first, then the first directory entry,
// in byte order, that matches ignoring ASCII case). A backslash anywhere in a
// path is a directory separator.
//
// Sharing modes are whole-file flock(2) locks held for the life of a handle:
// deny all = exclusive, deny write = shared, deny none = no lock. flock locks
// belong to the open file, so two opens in one process conflict as they would
// between two programs.
#ifndef NETMAIL_COMMON_PLATFORM_FILES_H_
#define NETMAIL_COMMON_PLATFORM_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

enum class Sharing { kDenyAll, kDenyWrite, kDenyNone };
enum class Access { kRead, kReadWrite };

// How an open failed. kDenied: another open holds a conflicting lock (the DOS
// "access denied" that callers retry). kNotFound: file or directory missing.
// kExists: an exclusive create found the file already there. kOther:
// anything else (a directory in the file's place, no permission, an I/O
// error).
enum class OpenError { kNone, kDenied, kNotFound, kExists, kOther };

struct OpenRequest {
  Access access = Access::kRead;
  Sharing sharing = Sharing::kDenyNone;
  bool create = false;    // create the file when missing (mode 0644)
  bool truncate = false;  // cut to 0 bytes once the lock is held
  bool append = false;    // every write goes to the end of the file, in one step
  bool exclusive = false; // with create: only a new file; one that exists under
                          // any spelling fails with kExists and is left as it is
};

// Opens path. Returns a handle >= 1, or -1 with *error set. Handles are file
// descriptors offset by one, so that 0 and negative values are never valid.
// Every descriptor is close-on-exec.
int PlatformOpen(const std::string& path, const OpenRequest& request,
                 OpenError* error);

// Closes a handle (releasing its lock). Invalid handles are ignored.
void PlatformClose(int handle);

// Reads or writes at the current position. Returns the bytes moved, or -1.
int64_t PlatformRead(int handle, void* buffer, size_t count);
int64_t PlatformWrite(int handle, const void* buffer, size_t count);

// Positions the handle; whence is 0 (start), 1 (current), 2 (end).
// Returns the new position or -1.
int64_t PlatformSeek(int handle, int64_t offset, int whence);

// Length of the open file, or -1.
int64_t PlatformLength(int handle);

// Makes the written content of the open file durable (fsync). Returns true on
// success.
bool PlatformFlushToDisk(int handle);

// Cuts or extends the open file to length. Returns true on success.
bool PlatformTruncate(int handle, int64_t length);

// Backslashes become slashes.
std::string NormalizePath(const std::string& path);

// The path of an existing file under any spelling of its name (and of its
// directories); the normalized path itself when nothing matches.
std::string ResolveExisting(const std::string& path);

// True when a regular file exists under any spelling of path.
bool PlatformFileExists(const std::string& path);

// True when a directory exists under any spelling of path.
bool PlatformDirectoryExists(const std::string& path);

// Deletes a file found under any spelling. Returns true when one was removed.
bool PlatformDelete(const std::string& path);

enum class RenameResult { kDone, kTargetExists, kFailed };

// Renames from to to, never replacing an existing target (under any spelling).
RenameResult PlatformRenameNoReplace(const std::string& from,
                                     const std::string& to);

// Renames from to to, replacing any target.
bool PlatformRenameReplace(const std::string& from, const std::string& to);

// Makes the entries of a directory durable: the names created, renamed or
// deleted in it survive a power cut once this returns true.
bool PlatformSyncDirectory(const std::string& path);

// Modification time of a file, as seconds and nanoseconds. Returns false when
// the file does not exist.
struct FileStamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};
bool PlatformGetStamp(const std::string& path, FileStamp* stamp);
bool PlatformSetStamp(const std::string& path, const FileStamp& stamp);
// Copies the modification time of from onto to, exactly.
bool PlatformCopyStamp(const std::string& from, const std::string& to);

// Makes the file writable by its owner (the DOS "normal" attributes).
bool PlatformMakeWritable(const std::string& path);

// Regular files in directory whose names match pattern ('*' and '?'),
// ignoring ASCII case; names only, in byte order.
std::vector<std::string> PlatformFindFiles(const std::string& directory,
                                           const std::string& pattern);

// Subdirectories of directory, names only, in byte order.
std::vector<std::string> PlatformFindDirectories(const std::string& directory);
// Creates a directory (one level). Returns true when it exists afterwards.
bool PlatformMakeDirectory(const std::string& path);

// Creates a fresh directory under the system's temporary directory and
// returns its path with a trailing '/', or "" on failure.
std::string PlatformMakeTempDirectory();

// Removes a directory tree (files and subdirectories).
void PlatformRemoveTree(const std::string& path);

// ASCII-only case-insensitive equality and wildcard match.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
bool WildcardMatch(const std::string& pattern, const std::string& name);

// What tells one state of a file from another without reading it: the file
// itself (device and inode) and its length, modification and change times.
// Two equal identities taken at different moments mean the file was neither
// replaced nor, as far as the times' resolution shows, written in between.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  FileStamp modified;
  FileStamp changed;
};
bool operator==(const FileIdentity& a, const FileIdentity& b);

// The identity of an open file (fstat). False for an invalid handle.
bool PlatformIdentifyOpen(int handle, FileIdentity* identity);
// The identity of the regular file a path names under any spelling (stat).
// False when there is none.
bool PlatformIdentifyPath(const std::string& path, FileIdentity* identity);

// Takes the sharing lock of an open handle as an open with that sharing
// would (deny-none takes none), without waiting: kNone, kDenied while a
// conflicting lock is held, kOther on any other failure.
OpenError PlatformLock(int handle, Sharing sharing);
// Releases the lock of an open handle; the handle stays open.
void PlatformUnlock(int handle);

#endif  // NETMAIL_COMMON_PLATFORM_FILES_H_
