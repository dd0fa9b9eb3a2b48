#include "common/file_routines.h"

#include <algorithm>

#include "common/platform_clock.h"

namespace {

ProgramKind g_program = ProgramKind::kMailsort;
int g_retry_delay_ms = 100;
int g_last_attempts = 0;
OpenError g_last_error = OpenError::kNone;
std::vector<std::string> g_tables_not_read;

// meshcalc's read-only opens wait about five seconds for a writer.
constexpr int kMeshcalcReadAttempts = 51;

// Opens with up to attempts tries while the file is locked. ShareOpen in
// mailsort waits after every failed try, the missing-file case included;
// read-only opens wait only between tries on a locked file.
enum class Wait { kNever, kAfterEveryFailure, kBetweenLockedTries };

int OpenWithRetry(const std::string& path, const OpenRequest& request,
                  int attempts, Wait wait) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    g_last_attempts = attempt + 1;
    OpenError error = OpenError::kNone;
    const int handle = PlatformOpen(path, request, &error);
    g_last_error = error;
    if (handle >= 1) return handle;
    if (error == OpenError::kExists) return -1;
    // A lock this process holds over in a batch may be what denies the
    // open: it is let go and the try made again at once.
    if (error == OpenError::kDenied && ReleaseHeldFiles()) {
      --attempt;
      continue;
    }
    const bool retry = error == OpenError::kDenied && attempt + 1 < attempts;
    if (wait == Wait::kAfterEveryFailure || (wait == Wait::kBetweenLockedTries && retry)) {
      SleepMilliseconds(g_retry_delay_ms);
    }
    if (!retry) return -1;
  }
  return -1;
}

}  // namespace

void SetProgramKind(ProgramKind kind) { g_program = kind; }
ProgramKind CurrentProgram() { return g_program; }
void SetRetryDelayForTesting(int milliseconds) { g_retry_delay_ms = milliseconds; }
int LastOpenAttempts() { return g_last_attempts; }
OpenError LastOpenError() { return g_last_error; }

int ShareOpen(const std::string& path, ShareExtra extra) {
  OpenRequest request;
  request.access = Access::kReadWrite;
  request.sharing = Sharing::kDenyAll;
  request.create = extra != ShareExtra::kExisting;
  request.truncate = extra == ShareExtra::kCreateTruncate;
  request.exclusive = extra == ShareExtra::kCreateNew;
  return OpenWithRetry(path, request, kShareOpenAttempts,
                       g_program == ProgramKind::kMailsort ? Wait::kAfterEveryFailure
                                                           : Wait::kNever);
}

namespace {

// The lock batch: its length, when its first lock was held over, and the
// kept files whose locks are held over now.
int g_batch_ms = 0;
int64_t g_batch_start_us = 0;
std::vector<KeptFile*> g_held;

// Lets the lock of a kept file go, noting its identity first when asked.
void LetGo(KeptFile* file) {
  if (!file->locked) return;
  if (file->note_identity) {
    file->released_valid = PlatformIdentifyOpen(file->handle, &file->released);
  }
  PlatformUnlock(file->handle);
  file->locked = false;
  file->held_over = false;
}

bool BatchOver() {
  return !g_held.empty() &&
         MonotonicMicroseconds() - g_batch_start_us >= int64_t{g_batch_ms} * 1000;
}

}  // namespace

namespace {

enum class KeptLock { kHeld, kDenied, kStale };

// Whether path names the file the kept handle has (what it names goes to
// named).
bool PathNamesKeptHandle(const KeptFile& file, const std::string& path, FileIdentity* named) {
  return PlatformIdentifyPath(path, named) && named->device == file.device &&
         named->inode == file.inode;
}

// Takes the lock of the kept handle as an open with that sharing would, with
// ShareOpen's attempts. Under the lock, the path must still name the file the
// handle has (taken notes what it named): kStale when it names another file
// or none (replaced or deleted meanwhile) or the lock failed otherwise, with
// the lock let go; kDenied when it stayed locked through every attempt.
KeptLock LockKeptHandle(KeptFile* file, const std::string& path, Sharing sharing) {
  for (int attempt = 0; attempt < kShareOpenAttempts; ++attempt) {
    g_last_attempts = attempt + 1;
    g_last_error = PlatformLock(file->handle, sharing);
    if (g_last_error == OpenError::kNone) break;
    if (g_last_error == OpenError::kDenied && ReleaseHeldFiles()) {
      --attempt;  // this process's own held-over lock may have been in the way
      continue;
    }
    if (g_program == ProgramKind::kMailsort) SleepMilliseconds(g_retry_delay_ms);
    if (g_last_error != OpenError::kDenied) break;
  }
  if (g_last_error == OpenError::kDenied) return KeptLock::kDenied;
  if (g_last_error != OpenError::kNone) return KeptLock::kStale;
  if (PathNamesKeptHandle(*file, path, &file->taken)) {
    file->taken_valid = true;
    return KeptLock::kHeld;
  }
  PlatformUnlock(file->handle);
  return KeptLock::kStale;
}

// Starts a use or a read of a kept file: nothing is known of it yet, and a
// message that runs long does not keep the batch's other files locked.
void StartKeptUse(KeptFile* file) {
  file->continued = false;
  file->taken_valid = false;
  if (BatchOver()) ReleaseHeldFiles();
}

}  // namespace

int TakeKeptFile(KeptFile* file, const std::string& path, ShareExtra extra) {
  StartKeptUse(file);
  if (file->handle >= 1 && file->path == path) {
    if (file->locked) {  // in use, or held over from the use before
      file->continued = true;
      file->held_over = false;
      return file->handle;
    }
    switch (LockKeptHandle(file, path, Sharing::kDenyAll)) {
      case KeptLock::kHeld:
        file->locked = true;
        return file->handle;
      case KeptLock::kDenied:
        return -1;  // still locked after every attempt, as ShareOpen ends
      case KeptLock::kStale:
        break;  // opened anew below (or found missing)
    }
  }
  CloseKeptFile(file);
  file->handle = ShareOpen(path, extra);
  if (file->handle < 1) {
    file->handle = -1;
    return -1;
  }
  file->path = path;
  file->locked = true;
  file->taken_valid = PlatformIdentifyOpen(file->handle, &file->taken);
  file->device = file->taken_valid ? file->taken.device : 0;
  file->inode = file->taken_valid ? file->taken.inode : 0;
  return file->handle;
}

int PeekKeptFile(KeptFile* file, const std::string& path) {
  StartKeptUse(file);
  if (file->handle < 1 || file->path != path) return -1;
  if (file->locked) {  // held over from this process's last use
    file->continued = true;
    return file->handle;
  }
  switch (LockKeptHandle(file, path, Sharing::kDenyWrite)) {
    case KeptLock::kHeld:
      file->peeking = true;
      return file->handle;
    case KeptLock::kDenied:
      return kKeptFileLocked;
    case KeptLock::kStale:
      break;
  }
  CloseKeptFile(file);
  return -1;
}

int UseKeptFileUnlocked(KeptFile* file, const std::string& path) {
  if (file->handle < 1 || file->path != path) return -1;
  FileIdentity named;
  if (PathNamesKeptHandle(*file, path, &named)) return file->handle;
  CloseKeptFile(file);
  return -1;
}

void EndPeekKeptFile(KeptFile* file) {
  if (!file->peeking) return;
  PlatformUnlock(file->handle);
  file->peeking = false;
}

void ReleaseKeptFile(KeptFile* file) {
  if (!file->locked || file->held_over) return;
  if (g_batch_ms > 0) {
    if (g_held.empty()) g_batch_start_us = MonotonicMicroseconds();
    file->held_over = true;
    if (std::find(g_held.begin(), g_held.end(), file) == g_held.end()) g_held.push_back(file);
    return;
  }
  LetGo(file);
}

void CloseKeptFile(KeptFile* file) {
  g_held.erase(std::remove(g_held.begin(), g_held.end(), file), g_held.end());
  if (file->locked) LetGo(file);
  if (file->peeking) PlatformUnlock(file->handle);
  file->peeking = false;
  file->handle = CloseFile(file->handle);
  file->locked = false;
  file->held_over = false;
  file->continued = false;
  file->released_valid = false;
  file->taken_valid = false;
  file->device = 0;
  file->inode = 0;
  file->path.clear();
}

void SetLockBatchMilliseconds(int milliseconds) {
  ReleaseHeldFiles();
  g_batch_ms = std::clamp(milliseconds, 0, kMaxLockBatchMs);
}

int LockBatchMilliseconds() { return g_batch_ms; }

int LockBatchFromEnvironment() {
  const std::optional<std::string> value = GetEnvironment("VARN_BATCH_MS");
  if (!value || value->empty() || value->size() > 4) return kDefaultLockBatchMs;
  int ms = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return kDefaultLockBatchMs;
    ms = ms * 10 + (c - '0');
  }
  return ms <= kMaxLockBatchMs ? ms : kDefaultLockBatchMs;
}

bool ConsoleForCronFromEnvironment() {
  const std::optional<std::string> value = GetEnvironment("NETMAIL_QUIET");
  return value && !value->empty() && *value != "0";
}

void EndOfMessageInBatch() {
  if (!BatchOver()) return;
  ReleaseHeldFiles();
  SleepMilliseconds(std::max(1, g_batch_ms / 10));
}

bool ReleaseHeldFiles() {
  if (g_held.empty()) return false;
  // A file taken again in this batch and still in use stays locked; its
  // release ends the use as usual.
  for (KeptFile* file : g_held) {
    if (file->held_over) LetGo(file);
  }
  g_held.clear();
  return true;
}

int ReadOnlyOpen(const std::string& path) {
  OpenRequest request;
  request.access = Access::kRead;
  request.sharing = Sharing::kDenyWrite;
  const int attempts = g_program == ProgramKind::kMailsort
                           ? kShareOpenAttempts
                           : kMeshcalcReadAttempts;
  return OpenWithRetry(path, request, attempts, Wait::kBetweenLockedTries);
}

int OpenShared(const std::string& path, Access access) {
  OpenRequest request;
  request.access = access;
  request.sharing = Sharing::kDenyNone;
  OpenError error = OpenError::kNone;
  return PlatformOpen(path, request, &error);
}

int CloseFile(int handle) {
  if (handle >= 1) PlatformClose(handle);
  return -1;
}

bool FileExists(const std::string& path) {
  const int handle = ReadOnlyOpen(path);
  if (handle < 1) return false;
  CloseFile(handle);
  return true;
}

uint32_t ChunkedTransfer(uint32_t total,
                         const std::function<int64_t(uint32_t, uint32_t)>& move) {
  constexpr uint32_t kChunk = 61440;
  uint32_t remaining = total;
  uint32_t done = 0;
  while (remaining > 0) {
    const uint32_t chunk = remaining < kChunk ? remaining : kChunk;
    const int64_t moved = move(done, chunk);
    if (moved > 0) {
      remaining -= static_cast<uint32_t>(moved);
      done += static_cast<uint32_t>(moved);
    }
    if (moved < static_cast<int64_t>(chunk)) break;
  }
  return done;
}

uint32_t BlockTransfer(int handle, void* buffer, uint32_t size, uint32_t count,
                       bool write) {
  char* bytes = static_cast<char*>(buffer);
  return ChunkedTransfer(size * count, [&](uint32_t offset, uint32_t chunk) {
    return write ? PlatformWrite(handle, bytes + offset, chunk)
                 : PlatformRead(handle, bytes + offset, chunk);
  });
}

std::optional<std::string> LoadTextFile(const std::string& path) {
  const int handle = OpenShared(path, Access::kRead);
  if (handle < 1) return std::nullopt;
  const int64_t length = PlatformLength(handle);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  const int64_t got = text.empty() ? 0 : PlatformRead(handle, text.data(), text.size());
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  CloseFile(handle);
  return text;
}

std::optional<std::string> LoadTableFile(const std::string& path) {
  OpenRequest request;
  OpenError error = OpenError::kNone;
  const int handle = PlatformOpen(path, request, &error);
  if (handle < 1) {
    if (error != OpenError::kNotFound) g_tables_not_read.push_back(path);
    return std::nullopt;
  }
  const int64_t length = PlatformLength(handle);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  const int64_t got = text.empty() ? 0 : PlatformRead(handle, text.data(), text.size());
  CloseFile(handle);
  if (length < 0 || got != static_cast<int64_t>(text.size())) {
    g_tables_not_read.push_back(path);
    return std::nullopt;
  }
  return text;
}

const std::vector<std::string>& TablesNotRead() { return g_tables_not_read; }

char* NextField(char* position) {
  char* p = position;
  while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  if (*p != '\0') *p++ = '\0';
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

int32_t ReadDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' ||
         *p == '\f') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}
