/*
 * Keeps one fault plan and a count per operation kind; TakeFaultTurn counts each operation, then
 * decides from the plan whether it fails. SetFaultPlan zeroes the counts and the injected tally,
 * while ClearFaultPlan drops only the plan and leaves the counts running.
 */
#include "common/platform_faults.h"

#include <cerrno>

namespace {

FaultPlan g_plan;
uint64_t g_counts[3] = {0, 0, 0};
uint64_t g_injected = 0;

uint64_t& CountOf(FaultKind kind) { return g_counts[static_cast<int>(kind)]; }

}  // namespace

void SetFaultPlan(const FaultPlan& plan) {
  g_plan = plan;
  g_counts[0] = g_counts[1] = g_counts[2] = 0;
  g_injected = 0;
}

void ClearFaultPlan() { g_plan = FaultPlan{}; }

uint64_t FaultOperationCount(FaultKind kind) { return CountOf(kind); }

uint64_t InjectedFaultCount() { return g_injected; }

bool DiskFullActive() {
  return g_plan.disk_full && g_plan.nth != 0 &&
         CountOf(FaultKind::kWrite) + 1 >= g_plan.nth;
}

bool FailingWriteIsTorn() { return g_plan.torn; }

int TakeFaultTurn(FaultKind kind, bool grows) {
  const uint64_t turn = ++CountOf(kind);
  if (g_plan.nth == 0) return 0;
  bool fails = false;
  // A write's count already includes itself, while an open adds one for the write it would come
  // before: with nth 3 after two writes, a creating open fails because 2 + 1 >= 3.
  if (g_plan.disk_full) {
    // Creating a file (an open) or growing one (a write) needs space.
    fails = grows && (kind == FaultKind::kOpen || kind == FaultKind::kWrite) &&
            CountOf(FaultKind::kWrite) + (kind == FaultKind::kWrite ? 0 : 1) >= g_plan.nth;
  } else {
    fails = kind == g_plan.kind && (g_plan.persistent ? turn >= g_plan.nth : turn == g_plan.nth);
  }
  if (!fails) return 0;
  ++g_injected;
  return g_plan.disk_full ? ENOSPC : g_plan.error;
}
