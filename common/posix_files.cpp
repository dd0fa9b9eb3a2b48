/*
 * Maps the door's file and directory operations onto POSIX calls and matches names whatever their
 * letter case. A path is first tried exactly as normalized, and only when it is missing does
 * FindSpelling walk it component by component against sorted directory listings. Creation goes
 * through ResolveForCreate, so a new file lands inside an existing case variant of its directory
 * rather than beside it. Open hands back the descriptor plus one, and each handle method subtracts
 * one and rejects handles below 1. Reads and writes loop through MoveAllBytes until every byte has
 * moved.
 */
#include "common/posix_door.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/posix_io_loop.h"

namespace {

// Splits after the last slash and keeps the slash on dir: "a/b/c" gives "a/b/" and "c", "/x" gives
// "/" and "x", and a name with no slash gives an empty dir.
void SplitPath(const std::string& path, std::string* dir, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = "";
    *name = path;
  } else {
    *dir = path.substr(0, slash + 1);
    *name = path.substr(slash + 1);
  }
}

bool LstatExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  // An empty dir stands for the current directory.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  // The sort fixes which case variant wins: when "Mail" and "mail" both exist and "MAIL" is
  // sought, "Mail" comes first in byte order and is the one returned.
  std::sort(names.begin(), names.end());
  return names;
}

// Finds the existing spelling of a normalized path, component by component,
// only where the exact spelling does not exist. Returns "" when nothing fits.
std::string FindSpelling(const std::string& path) {
  // An empty path is returned as it is, and an exact spelling that exists costs a single stat.
  if (path.empty() || LstatExists(path)) return path;
  std::string dir, name;
  SplitPath(path, &dir, &name);
  // A path ending in a slash has no name left to match, so it is not found.
  if (name.empty()) return "";
  std::string real_dir = dir;
  if (!dir.empty() && dir != "/") {
    // The parent is resolved the same way first, so each missing component is matched against the
    // real listing of the one before it: for "/d/Box/a" with only "/d/box/A" on disk, "/d/Box"
    // resolves to "/d/box", then "a" matches "A".
    const std::string parent = FindSpelling(dir.substr(0, dir.size() - 1));
    if (parent.empty()) return "";
    real_dir = parent + "/";
  }
  for (const std::string& candidate : DirectoryNames(real_dir)) {
    if (EqualsIgnoreCase(candidate, name)) return real_dir + candidate;
  }
  return "";
}

// A missing component anywhere on the path counts as not found; EWOULDBLOCK is what a non-blocking
// flock reports when another descriptor holds a conflicting lock.
OpenError MapOpenErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return OpenError::kNotFound;
    case EWOULDBLOCK:
      return OpenError::kDenied;
    default:
      return OpenError::kOther;
  }
}

// Takes the flock lock that stands for a sharing mode, without waiting.
OpenError TakeLock(int fd, Sharing sharing) {
  // kDenyAll takes an exclusive lock and kDenyWrite a shared one; any other mode takes no lock and
  // always succeeds. LOCK_NB makes a held lock fail at once instead of waiting.
  int lock = 0;
  if (sharing == Sharing::kDenyAll) lock = LOCK_EX | LOCK_NB;
  if (sharing == Sharing::kDenyWrite) lock = LOCK_SH | LOCK_NB;
  if (lock == 0 || ::flock(fd, lock) == 0) return OpenError::kNone;
  return MapOpenErrno(errno);
}

// The spelling to use when creating: an existing case variant wins.
std::string ResolveForCreate(const std::string& path) {
  const std::string existing = FindSpelling(path);
  if (!existing.empty()) return existing;
  std::string dir, name;
  SplitPath(path, &dir, &name);
  // With no variant of the file itself, the parent's existing spelling is kept so the file is made
  // inside it: "/d/Box/new" with "/d/box" on disk gives "/d/box/new". With no parent found, the
  // path is used unchanged.
  if (!dir.empty() && dir != "/") {
    const std::string real_dir = FindSpelling(dir.substr(0, dir.size() - 1));
    if (!real_dir.empty()) return real_dir + "/" + name;
  }
  return path;
}

std::string GetTempBase() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  return tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
}

}  // namespace




std::string PosixDoor::ResolveExisting(const std::string& path) {
  const std::string normal = NormalizePath(path);
  const std::string found = FindSpelling(normal);
  // When no spelling fits, the normalized path is returned anyway, so a later system call on it
  // reports the file as missing.
  return found.empty() ? normal : found;
}

int PosixDoor::Open(const std::string& path, const OpenRequest& request,
                 OpenError* error) {
  const std::string normal = NormalizePath(path);
  // O_CLOEXEC keeps the descriptor out of programs this process later execs.
  int flags = O_CLOEXEC;
  flags |= request.access == Access::kReadWrite ? O_RDWR : O_RDONLY;
  if (request.append) flags |= O_APPEND;
  // The exact spelling is tried first: it is what callers nearly always
  // pass, and it costs one system call. Only when it is missing are the
  // directories searched for a case variant (or, when creating, for the
  // spelling to create under).
  const bool create_new = request.create && request.exclusive;
  int fd = -1;
  if (create_new) {
    // The existing spelling (when there is one) is what O_EXCL then finds.
    fd = ::open(ResolveForCreate(normal).c_str(), flags | O_CREAT | O_EXCL, 0644);
    // EEXIST is reported apart from other failures so callers can tell an existing file from one
    // they may not create; other errors fall through to the common mapping below.
    if (fd < 0 && errno == EEXIST) {
      *error = OpenError::kExists;
      return -1;
    }
  } else {
    fd = ::open(normal.c_str(), flags, 0644);
  }
  // Only a missing file or directory starts the case search, and permission errors are reported as
  // they are. A plain create uses the search to pick the spelling to create under.
  if (fd < 0 && !create_new && (errno == ENOENT || errno == ENOTDIR)) {
    const std::string real =
        request.create ? ResolveForCreate(normal) : FindSpelling(normal);
    if (!real.empty()) {
      fd = ::open(real.c_str(), request.create ? flags | O_CREAT : flags, 0644);
    } else {
      // Set so that the mapping below reports kNotFound rather than whatever errno the listing
      // left behind.
      errno = ENOENT;
    }
  }
  if (fd < 0) {
    *error = MapOpenErrno(errno);
    return -1;
  }
  // Only regular files are files here. A read/write open of a directory
  // already failed with EISDIR, so only read-only opens need the check. A
  // directory in a file's place is not a missing file: kOther, as EISDIR.
  struct stat st;
  if (request.access == Access::kRead && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    *error = OpenError::kOther;
    return -1;
  }
  // The lock is taken before any truncation, so a file that another handle holds is refused
  // without being emptied.
  const OpenError locked = TakeLock(fd, request.sharing);
  if (locked != OpenError::kNone) {
    // close may change errno, so it is restored for callers that read it after a refused lock.
    const int err = errno;
    ::close(fd);
    errno = err;
    *error = locked;
    return -1;
  }
  if (request.truncate && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    *error = OpenError::kOther;
    return -1;
  }
  *error = OpenError::kNone;
  // Descriptor 3, for example, is handed out as handle 4.
  return fd + 1;
}

void PosixDoor::Close(int handle) {
  if (handle >= 1) ::close(handle - 1);
}

int64_t PosixDoor::Read(int handle, void* buffer, size_t count) {
  if (handle < 1) return -1;
  char* out = static_cast<char*>(buffer);
  // Returns count, fewer bytes when the end of the file comes first, or -1 only when the very
  // first read fails.
  return MoveAllBytes(count, [&](size_t done) {
    return ::read(handle - 1, out + done, count - done);
  });
}

int64_t PosixDoor::Write(int handle, const void* buffer, size_t count) {
  if (handle < 1) return -1;
  const char* in = static_cast<const char*>(buffer);
  return MoveAllBytes(count, [&](size_t done) {
    return ::write(handle - 1, in + done, count - done);
  });
}

int64_t PosixDoor::Seek(int handle, int64_t offset, int whence) {
  if (handle < 1) return -1;
  // Any whence other than 0 or 1 seeks from the end.
  const int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  return ::lseek(handle - 1, offset, w);
}

int64_t PosixDoor::Length(int handle) {
  struct stat st;
  if (handle < 1 || ::fstat(handle - 1, &st) != 0) return -1;
  return st.st_size;
}

bool PosixDoor::Sync(int handle) { return handle >= 1 && ::fsync(handle - 1) == 0; }

bool PosixDoor::Truncate(int handle, int64_t length) {
  if (handle < 1) return false;
  return ::ftruncate(handle - 1, length) == 0;
}

bool PosixDoor::FileExists(const std::string& path) {
  struct stat st;
  return ::stat(ResolveExisting(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixDoor::DirectoryExists(const std::string& path) {
  std::string p = NormalizePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  return ::stat(ResolveExisting(p).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixDoor::Delete(const std::string& path) {
  // Only an existing spelling is unlinked; a name with no match returns false without calling
  // unlink.
  const std::string found = FindSpelling(NormalizePath(path));
  return !found.empty() && ::unlink(found.c_str()) == 0;
}

RenameResult PosixDoor::RenameNoReplace(const std::string& from,
                                     const std::string& to) {
  const std::string source = FindSpelling(NormalizePath(from));
  if (source.empty()) return RenameResult::kFailed;
  const std::string target_normal = NormalizePath(to);
  // A case variant of the target counts as taken, even though the kernel would see a different
  // name and rename without complaint.
  if (!FindSpelling(target_normal).empty()) return RenameResult::kTargetExists;
  const std::string target = ResolveForCreate(target_normal);
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                  RENAME_NOREPLACE) == 0) {
    return RenameResult::kDone;
  }
  if (errno == EEXIST) return RenameResult::kTargetExists;
  // EINVAL and ENOSYS mean the kernel or file system does not offer RENAME_NOREPLACE; every other
  // error is final.
  if (errno != EINVAL && errno != ENOSYS) return RenameResult::kFailed;
  // File systems without RENAME_NOREPLACE: link fails when the target exists.
  if (::link(source.c_str(), target.c_str()) != 0) {
    return errno == EEXIST ? RenameResult::kTargetExists : RenameResult::kFailed;
  }
  ::unlink(source.c_str());
  return RenameResult::kDone;
}

bool PosixDoor::RenameReplace(const std::string& from, const std::string& to) {
  const std::string source = FindSpelling(NormalizePath(from));
  if (source.empty()) return false;
  // The target takes the spelling of an existing case variant, so rename replaces that file
  // instead of creating a sibling that differs only in case.
  return ::rename(source.c_str(), ResolveForCreate(NormalizePath(to)).c_str()) == 0;
}

bool PosixDoor::GetStamp(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::stat(ResolveExisting(path).c_str(), &st) != 0) return false;
  // Only the modification time is read, down to the nanosecond.
  stamp->seconds = st.st_mtim.tv_sec;
  stamp->nanoseconds = st.st_mtim.tv_nsec;
  return true;
}

bool PosixDoor::SetStamp(const std::string& path, const FileStamp& stamp) {
  struct timespec times[2];
  // UTIME_OMIT leaves the access time as it is, so only the modification time changes.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = stamp.seconds;
  times[1].tv_nsec = stamp.nanoseconds;
  return ::utimensat(AT_FDCWD, ResolveExisting(path).c_str(), times, 0) == 0;
}


bool PosixDoor::MakeWritable(const std::string& path) {
  struct stat st;
  const std::string real = ResolveExisting(path);
  if (::stat(real.c_str(), &st) != 0) return false;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type bits before owner write is added.
  return ::chmod(real.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

namespace {

// The names in a directory (its own spelling found whatever the case) whose
// entries are regular files (or, with directories, subdirectories) and
// match the pattern when one is given.
std::vector<std::string> ListEntries(const std::string& directory, bool directories,
                                     const std::string* pattern) {
  std::string dir = NormalizePath(directory);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string real_dir = dir;
  // The directory's own spelling is found first; a directory that cannot be found yields an empty
  // list rather than an error.
  if (!dir.empty() && dir != "/") {
    const std::string found = FindSpelling(dir.substr(0, dir.size() - 1));
    if (found.empty()) return {};
    real_dir = found + "/";
  }
  std::vector<std::string> out;
  for (const std::string& name : DirectoryNames(real_dir)) {
    if (pattern != nullptr && !WildcardMatch(*pattern, name)) continue;
    struct stat st;
    // An empty real_dir stands for the current directory, which is stat'ed through "./".
    const std::string full = (real_dir.empty() ? "./" : real_dir) + name;
    // stat follows symbolic links, so a link to a regular file is listed as a file; entries that
    // vanish or cannot be stat'ed are skipped.
    if (::stat(full.c_str(), &st) != 0) continue;
    if (directories ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) out.push_back(name);
  }
  return out;
}

}  // namespace

std::vector<std::string> PosixDoor::FindFiles(const std::string& directory,
                                           const std::string& pattern) {
  return ListEntries(directory, false, &pattern);
}

std::vector<std::string> PosixDoor::FindDirectories(const std::string& directory) {
  return ListEntries(directory, true, nullptr);
}

bool PosixDoor::MakeDirectory(const std::string& path) {
  std::string p = NormalizePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // A directory under any spelling counts as success. Otherwise only the last component is made,
  // with the exact spelling given, and a missing parent makes mkdir fail.
  if (DirectoryExists(p)) return true;
  return ::mkdir(p.c_str(), 0755) == 0;
}

std::string PosixDoor::MakeTempDirectory() {
  const std::string base = GetTempBase();
  std::string pattern = base + "/netmail.XXXXXX";
  // mkdtemp rewrites the six X characters in place, so the pattern is copied into a writable,
  // terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return "";
  // The result ends with a slash so that callers can append file names; an empty string means
  // creation failed.
  return std::string(buffer.data()) + "/";
}

void PosixDoor::RemoveTree(const std::string& path) {
  std::string dir = NormalizePath(path);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  struct stat st;
  // lstat does not follow links, so a symbolic link to a directory is unlinked itself and its
  // target is left alone. The path is used as spelled and is not case-resolved.
  if (::lstat(dir.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // Children go first because rmdir removes only an empty directory; every failure here is
    // ignored.
    for (const std::string& name : DirectoryNames(dir + "/")) {
      RemoveTree(dir + "/" + name);
    }
    ::rmdir(dir.c_str());
  } else {
    ::unlink(dir.c_str());
  }
}


namespace {

// Device and inode name the file; size and the two times show whether its contents or its metadata
// changed.
void IdentityOf(const struct stat& st, FileIdentity* identity) {
  identity->device = st.st_dev;
  identity->inode = st.st_ino;
  identity->size = st.st_size;
  identity->modified = FileStamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  identity->changed = FileStamp{st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

}  // namespace

bool PosixDoor::IdentifyOpen(int handle, FileIdentity* identity) {
  struct stat st;
  if (handle < 1 || ::fstat(handle - 1, &st) != 0) return false;
  IdentityOf(st, identity);
  return true;
}

bool PosixDoor::IdentifyPath(const std::string& path, FileIdentity* identity) {
  struct stat st;
  // The exact spelling first, as Open does; the directories are
  // searched only when it is missing.
  if (::stat(NormalizePath(path).c_str(), &st) != 0) {
    const std::string real = FindSpelling(NormalizePath(path));
    if (real.empty() || ::stat(real.c_str(), &st) != 0) return false;
  }
  // Directories and other entries that are not regular files are not identified.
  if (!S_ISREG(st.st_mode)) return false;
  IdentityOf(st, identity);
  return true;
}

OpenError PosixDoor::Lock(int handle, Sharing sharing) {
  if (handle < 1) return OpenError::kOther;
  // Takes the same lock that Open would take for this sharing mode, on a handle that is already
  // open.
  return TakeLock(handle - 1, sharing);
}

bool PosixDoor::SyncDirectory(const std::string& path) {
  std::string dir = ResolveExisting(path);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // An empty path means the current directory; an fsync on a directory descriptor makes the
  // entries made or renamed in it durable.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::fsync(fd) == 0;
  ::close(fd);
  return done;
}

void PosixDoor::Unlock(int handle) {
  // flock locks belong to the open file description, so LOCK_UN releases what Open or Lock took
  // through this handle.
  if (handle >= 1) ::flock(handle - 1, LOCK_UN);
}

