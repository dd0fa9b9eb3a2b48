// A door that makes chosen operations fail as a sick or full disk would, so
// that a test can show that no mail is lost whichever step of a run fails.
// Every operation of a watched kind is counted; nothing fails until a plan
// is set.
//
// What counts as which kind: an open is every Open; a read every Read and
// ReadAt; a write every Write and WriteAt; a truncate every Truncate; a
// rename both renames; a delete every Delete; a lock every Lock (the locks
// taken by opens count as opens); a sync every Sync and SyncDirectory.
#ifndef NETMAIL_COMMON_TESTING_FAULT_DOOR_H_
#define NETMAIL_COMMON_TESTING_FAULT_DOOR_H_

#include <array>
#include <cstdint>
#include <set>

#include "common/os_door.h"

namespace testing_support {

enum class FaultKind { kOpen, kRead, kWrite, kTruncate, kRename, kDelete, kLock, kSync };
inline constexpr size_t kFaultKinds = 8;

struct FaultPlan {
  FaultKind kind = FaultKind::kWrite;
  // The operation of that kind, counted from 1 since the plan was set, that
  // fails. 0: nothing fails (the counts still run).
  uint64_t nth = 0;
  // The errno it fails with (ENOSPC, EIO, EACCES, EWOULDBLOCK for a lock...).
  int error = 0;
  // A failing write first moves the first half of its bytes, as a write cut
  // short by a failing disk does.
  bool torn = false;
  // Every operation of the kind from the nth on fails, not the nth alone.
  bool persistent = false;
  // A full disk from the nth write on: every later write or truncate that
  // would make a file longer fails with ENOSPC, and so does an open that
  // would create a file. Writes within a file's length still go ahead, as
  // they do on a full disk. kind and error are not used.
  bool disk_full = false;
};

class FaultDoor : public ForwardingDoor {
 public:
  explicit FaultDoor(OsDoor* inner);

  // Sets the plan and starts the counts from 0.
  void SetPlan(const FaultPlan& plan);
  // No fault any more (space freed, the disk mended); the counts go on.
  void ClearPlan() { plan_ = FaultPlan{}; }
  // Operations of the kind counted since the last SetPlan.
  uint64_t Count(FaultKind kind) const { return counts_[static_cast<size_t>(kind)]; }
  // Operations made to fail since the last SetPlan.
  uint64_t Injected() const { return injected_; }

  int Open(const std::string& path, const OpenRequest& request, OpenError* error) override;
  void Close(int handle) override;
  int64_t Read(int handle, void* buffer, size_t count) override;
  int64_t ReadAt(int handle, int64_t offset, void* buffer, size_t count) override;
  int64_t Write(int handle, const void* buffer, size_t count) override;
  int64_t WriteAt(int handle, int64_t offset, const void* buffer, size_t count) override;
  bool Truncate(int handle, int64_t length) override;
  RenameResult RenameNoReplace(const std::string& from, const std::string& to) override;
  bool RenameReplace(const std::string& from, const std::string& to) override;
  bool Delete(const std::string& path) override;
  OpenError Lock(int handle, Sharing sharing) override;
  bool Sync(int handle) override;
  bool SyncDirectory(const std::string& path) override;

 private:
  // Counts one operation of the kind; 0 when it goes ahead, else the errno
  // it fails with. grows: it would make a file longer or create one.
  int Turn(FaultKind kind, bool grows);
  bool DiskFull() const;
  // A write of count bytes at offset (-1: at the handle's position) through
  // move, which writes the bytes it is given.
  template <typename Move>
  int64_t FaultyWrite(int handle, int64_t offset, size_t count, Move move);

  FaultPlan plan_;
  std::array<uint64_t, kFaultKinds> counts_{};
  uint64_t injected_ = 0;
  std::set<int> appending_;  // handles opened for append
};

// Puts a door in use for the life of the object, and the one before back
// afterwards.
class DoorInUse {
 public:
  explicit DoorInUse(OsDoor* door) : previous_(UseDoor(door)) {}
  ~DoorInUse() { UseDoor(previous_); }
  DoorInUse(const DoorInUse&) = delete;
  DoorInUse& operator=(const DoorInUse&) = delete;

 private:
  OsDoor* previous_;
};

}  // namespace testing_support

#endif  // NETMAIL_COMMON_TESTING_FAULT_DOOR_H_
