// The platform calls for files, each handed to the door in use, and the
// name helpers that need no system call.
#include "common/platform_files.h"

#include <algorithm>

#include "common/os_door.h"
#include "common/platform_positioned_io.h"

// Every Platform call from here to PlatformRemoveTree forwards its arguments unchanged to the
// method of Door() with the same purpose and returns its result as it is, so the door does all the
// system work.
int PlatformOpen(const std::string& path, const OpenRequest& request, OpenError* error) {
  return Door().Open(path, request, error);
}
void PlatformClose(int handle) { Door().Close(handle); }
int64_t PlatformRead(int handle, void* buffer, size_t count) {
  return Door().Read(handle, buffer, count);
}
int64_t PlatformWrite(int handle, const void* buffer, size_t count) {
  return Door().Write(handle, buffer, count);
}
int64_t PlatformReadAt(int handle, int64_t offset, void* buffer, size_t count) {
  return Door().ReadAt(handle, offset, buffer, count);
}
int64_t PlatformWriteAt(int handle, int64_t offset, const void* buffer, size_t count) {
  return Door().WriteAt(handle, offset, buffer, count);
}
int64_t PlatformSeek(int handle, int64_t offset, int whence) {
  return Door().Seek(handle, offset, whence);
}
int64_t PlatformLength(int handle) { return Door().Length(handle); }
bool PlatformFlushToDisk(int handle) { return Door().Sync(handle); }
bool PlatformTruncate(int handle, int64_t length) { return Door().Truncate(handle, length); }
OpenError PlatformLock(int handle, Sharing sharing) { return Door().Lock(handle, sharing); }
void PlatformUnlock(int handle) { Door().Unlock(handle); }
bool PlatformIdentifyOpen(int handle, FileIdentity* identity) {
  return Door().IdentifyOpen(handle, identity);
}

std::string ResolveExisting(const std::string& path) { return Door().ResolveExisting(path); }
bool PlatformFileExists(const std::string& path) { return Door().FileExists(path); }
bool PlatformDirectoryExists(const std::string& path) { return Door().DirectoryExists(path); }
bool PlatformIdentifyPath(const std::string& path, FileIdentity* identity) {
  return Door().IdentifyPath(path, identity);
}
bool PlatformDelete(const std::string& path) { return Door().Delete(path); }
RenameResult PlatformRenameNoReplace(const std::string& from, const std::string& to) {
  return Door().RenameNoReplace(from, to);
}
bool PlatformRenameReplace(const std::string& from, const std::string& to) {
  return Door().RenameReplace(from, to);
}
bool PlatformSyncDirectory(const std::string& path) { return Door().SyncDirectory(path); }
bool PlatformGetStamp(const std::string& path, FileStamp* stamp) {
  return Door().GetStamp(path, stamp);
}
bool PlatformSetStamp(const std::string& path, const FileStamp& stamp) {
  return Door().SetStamp(path, stamp);
}
// Reads the stamp of from, then writes it onto to; the && stops after a failed read, so to is left
// untouched and false is returned.
bool PlatformCopyStamp(const std::string& from, const std::string& to) {
  FileStamp stamp;
  return PlatformGetStamp(from, &stamp) && PlatformSetStamp(to, stamp);
}
bool PlatformMakeWritable(const std::string& path) { return Door().MakeWritable(path); }
std::vector<std::string> PlatformFindFiles(const std::string& directory,
                                           const std::string& pattern) {
  return Door().FindFiles(directory, pattern);
}
std::vector<std::string> PlatformFindDirectories(const std::string& directory) {
  return Door().FindDirectories(directory);
}
bool PlatformMakeDirectory(const std::string& path) { return Door().MakeDirectory(path); }
std::string PlatformMakeTempDirectory() { return Door().MakeTempDirectory(); }
void PlatformRemoveTree(const std::string& path) { Door().RemoveTree(path); }

namespace {

// Folds only ASCII a to z to upper case; every other byte, including those of other encodings,
// stays as it is.
char FoldAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Compares byte by byte after folding, so "Status.Dat" equals "STATUS.DAT" but not "STATUS.DA".
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Walks pattern and name together; on a mismatch after a '*', that '*' takes one more name byte
// and matching resumes just past it. For "S*.NET" against "s812.net": S matches s, the '*' is
// recorded at name position 1, then '.' fails against 8, 1 and 2, each retry widening the star's
// share, until it meets '.' and N, E, T follow.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // Iterative glob with backtracking to the last '*'.
  size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string NormalizePath(const std::string& path) {
  // Only backslashes change; case, repeated slashes and dots stay as given.
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  // Every field must agree, nanoseconds included; two default identities, with size -1, compare
  // equal.
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.seconds == b.modified.seconds &&
         a.modified.nanoseconds == b.modified.nanoseconds &&
         a.changed.seconds == b.changed.seconds &&
         a.changed.nanoseconds == b.changed.nanoseconds;
}
