// Fault injection for tests: the platform layer counts its opens, writes and
// renames, and a test can make one of them fail as a sick disk would, to see
// that no mail is lost whichever step of a run fails.
//
// What counts: an open is every PlatformOpen; a write every PlatformWrite,
// PlatformWriteAt and PlatformTruncate; a rename every PlatformRenameNoReplace
// and PlatformRenameReplace. Counting always runs; nothing fails until a test
// sets a plan, and a program never sets one.
#ifndef NETMAIL_COMMON_PLATFORM_FAULTS_H_
#define NETMAIL_COMMON_PLATFORM_FAULTS_H_

#include <cstdint>

enum class FaultKind { kOpen, kWrite, kRename };

struct FaultPlan {
  FaultKind kind = FaultKind::kWrite;
  // The operation of that kind, counted from 1 since the plan was set, that
  // fails. 0: nothing fails (the counts still run).
  uint64_t nth = 0;
  // The errno it fails with: ENOSPC, EIO or EACCES.
  int error = 0;
  // A failing write first moves the first half of its bytes, as a write cut
  // short by a failing disk does.
  bool torn = false;
  // A full disk from the nth write on (kind kWrite, error ENOSPC): every
  // later write or truncate that would make a file longer fails, and so does
  // an open that would create a file. Writes within a file's length still
  // go ahead, as they do on a full disk.
  bool disk_full = false;
  // Every operation of the kind from the nth on fails, not the nth alone
  // (a disk that has gone bad for good).
  bool persistent = false;
};

// Sets the plan and starts the counts from 0.
void SetFaultPlan(const FaultPlan& plan);
// No fault any more (space freed, the disk mended); the counts go on.
void ClearFaultPlan();

// Operations of the kind counted since the last SetFaultPlan.
uint64_t FaultOperationCount(FaultKind kind);
// Operations that were made to fail since the last SetFaultPlan.
uint64_t InjectedFaultCount();

// Used by the platform layer only. Counts one operation of the kind and
// returns 0 when it goes ahead, else the errno it must fail with. grows: the
// operation would make a file longer or create one (what a full disk
// refuses).
int TakeFaultTurn(FaultKind kind, bool grows);
// True when a full disk is planned and has begun: the platform layer then
// works out `grows` for each write (it costs a system call otherwise saved).
bool DiskFullActive();
// True when the failing write of the plan is torn.
bool FailingWriteIsTorn();

#endif  // NETMAIL_COMMON_PLATFORM_FAULTS_H_
