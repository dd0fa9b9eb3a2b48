/*
 * Wraps an inner door and turns chosen calls into failures with an errno before they reach it.
 * Each overridden operation first calls Turn, which counts the call under its kind and decides
 * whether it fails; only a call that passes goes on to the inner door. Under a disk-full plan,
 * Open with create, FaultyWrite and Truncate first work out whether the call would create or
 * lengthen a file, but only while DiskFull holds, and pass that to Turn as grows. appending_ lets
 * an offset-less write find where it lands.
 */
#include "common/testing/fault_door.h"

#include <cerrno>

namespace testing_support {

FaultDoor::FaultDoor(OsDoor* inner) : ForwardingDoor(inner) {}

void FaultDoor::SetPlan(const FaultPlan& plan) {
  plan_ = plan;
  counts_.fill(0);
  injected_ = 0;
}

bool FaultDoor::DiskFull() const {
  // True once the next write would be the nth or later. With nth 2 and one write made, 1 + 1 >= 2
  // holds. Callers skip their length and existence lookups until then.
  return plan_.disk_full && plan_.nth != 0 && Count(FaultKind::kWrite) + 1 >= plan_.nth;
}

int FaultDoor::Turn(FaultKind kind, bool grows) {
  const uint64_t turn = ++counts_[static_cast<size_t>(kind)];
  if (plan_.nth == 0) return 0;
  bool fails = false;
  if (plan_.disk_full) {
    // Creating a file (an open) or growing one (a write, a truncate) needs
    // space; the disk fills at the nth write.
    const uint64_t writes = Count(FaultKind::kWrite) + (kind == FaultKind::kWrite ? 0 : 1);
    // An open or truncate is judged as if it were the next write. With nth 2 and one write made, a
    // growing truncate sees 2 and fails, while that first write saw 1 and went ahead.
    fails = grows && writes >= plan_.nth;
  } else {
    // Other kinds never fail here; with nth 2, a persistent plan fails turns 2, 3, 4 and so on,
    // and a plain one fails turn 2 alone.
    fails = kind == plan_.kind && (turn == plan_.nth || (plan_.persistent && turn > plan_.nth));
  }
  if (!fails) return 0;
  ++injected_;
  // A full disk always reports ENOSPC, whatever plan_.error holds.
  return plan_.disk_full ? ENOSPC : plan_.error;
}

int FaultDoor::Open(const std::string& path, const OpenRequest& request, OpenError* error) {
  // Only a create of a file not yet there counts as growing, so reopening an existing file with
  // create set still works on a full disk.
  const bool creates = request.create && DiskFull() && !inner()->FileExists(path);
  const int fault = Turn(FaultKind::kOpen, creates);
  // Maps the errno as a real open failure would be reported: EWOULDBLOCK as denied, ENOENT as not
  // found, anything else (ENOSPC too) as other.
  if (fault != 0) {
    *error = fault == EWOULDBLOCK ? OpenError::kDenied
             : fault == ENOENT    ? OpenError::kNotFound
                                  : OpenError::kOther;
    errno = fault;
    return -1;
  }
  const int handle = inner()->Open(path, request, error);
  // FaultyWrite uses these handles to place an offset-less write at the file's end.
  if (handle >= 1 && request.append) appending_.insert(handle);
  return handle;
}

void FaultDoor::Close(int handle) {
  // Forgotten on close, so a later handle with the same number is not taken as appending.
  appending_.erase(handle);
  inner()->Close(handle);
}

int64_t FaultDoor::Read(int handle, void* buffer, size_t count) {
  // Invalid handles pass through uncounted, so a read on a failed open's handle uses up no turn.
  if (handle < 1) return inner()->Read(handle, buffer, count);  // no operation
  if (const int fault = Turn(FaultKind::kRead, false)) {
    errno = fault;
    return -1;
  }
  return inner()->Read(handle, buffer, count);
}

int64_t FaultDoor::ReadAt(int handle, int64_t offset, void* buffer, size_t count) {
  if (handle < 1) return inner()->ReadAt(handle, offset, buffer, count);
  if (const int fault = Turn(FaultKind::kRead, false)) {
    errno = fault;
    return -1;
  }
  return inner()->ReadAt(handle, offset, buffer, count);
}

template <typename Move>
int64_t FaultDoor::FaultyWrite(int handle, int64_t offset, size_t count, Move move) {
  if (handle < 1) return move(count);  // fails in the inner door, uncounted
  bool grows = false;
  if (DiskFull()) {
    const int64_t length = inner()->Length(handle);
    int64_t at = offset;
    // With no offset, the write lands at the end for an append handle, else at the position
    // Seek(handle, 0, 1) reports.
    if (at < 0) at = appending_.count(handle) ? length : inner()->Seek(handle, 0, 1);
    // E.g. length 10, at 10, count 2 gives 12 > 10 and grows; at 4, count 2 stays within the file.
    grows = at + static_cast<int64_t>(count) > length;
  }
  const int fault = Turn(FaultKind::kWrite, grows);
  if (fault == 0) return move(count);
  // An 8-byte torn write moves 4 bytes and returns 4; a 1-byte one moves nothing and returns -1.
  const size_t part = plan_.torn ? count / 2 : 0;
  const int64_t moved = part > 0 ? move(part) : 0;
  // Set after the partial move, so the inner write cannot overwrite it.
  errno = fault;
  return moved > 0 ? moved : -1;
}

int64_t FaultDoor::Write(int handle, const void* buffer, size_t count) {
  return FaultyWrite(handle, -1, count,
                     [&](size_t bytes) { return inner()->Write(handle, buffer, bytes); });
}

int64_t FaultDoor::WriteAt(int handle, int64_t offset, const void* buffer, size_t count) {
  return FaultyWrite(handle, offset, count, [&](size_t bytes) {
    return inner()->WriteAt(handle, offset, buffer, bytes);
  });
}

bool FaultDoor::Truncate(int handle, int64_t length) {
  if (handle < 1) return inner()->Truncate(handle, length);
  // Only a truncate that lengthens the file counts as growing; shrinking goes ahead on a full
  // disk.
  const bool grows = DiskFull() && inner()->Length(handle) < length;
  if (const int fault = Turn(FaultKind::kTruncate, grows)) {
    errno = fault;
    return false;
  }
  return inner()->Truncate(handle, length);
}

RenameResult FaultDoor::RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int fault = Turn(FaultKind::kRename, false)) {
    errno = fault;
    return RenameResult::kFailed;
  }
  return inner()->RenameNoReplace(from, to);
}

bool FaultDoor::RenameReplace(const std::string& from, const std::string& to) {
  if (const int fault = Turn(FaultKind::kRename, false)) {
    errno = fault;
    return false;
  }
  return inner()->RenameReplace(from, to);
}

bool FaultDoor::Delete(const std::string& path) {
  if (const int fault = Turn(FaultKind::kDelete, false)) {
    errno = fault;
    return false;
  }
  return inner()->Delete(path);
}

OpenError FaultDoor::Lock(int handle, Sharing sharing) {
  if (const int fault = Turn(FaultKind::kLock, false)) {
    errno = fault;
    // The same mapping as in Open, except that not found is never given.
    return fault == EWOULDBLOCK ? OpenError::kDenied : OpenError::kOther;
  }
  return inner()->Lock(handle, sharing);
}

bool FaultDoor::Sync(int handle) {
  if (const int fault = Turn(FaultKind::kSync, false)) {
    errno = fault;
    return false;
  }
  return inner()->Sync(handle);
}

bool FaultDoor::SyncDirectory(const std::string& path) {
  if (const int fault = Turn(FaultKind::kSync, false)) {
    errno = fault;
    return false;
  }
  return inner()->SyncDirectory(path);
}

}  // namespace testing_support
