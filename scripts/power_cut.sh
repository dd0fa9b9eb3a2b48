#!/usr/bin/env bash
# The long power-cut walk: records one mailsort run over a packet of every
# kind of message, then builds the disk as a power cut at each sync and at
# random points may leave it, runs mailsort again on it and checks that
# nothing of the packet was lost.
#   scripts/power_cut.sh [states] [seed] [--kill-like]
# states: random cut points besides one at every sync (default 10000);
# seed: the first seed (default: the time). Each failing state prints a
# NETMAIL_POWER_CUT_ONLY=cut:seed:keep line that replays it alone:
#   NETMAIL_POWER_CUT_ONLY=... scripts/power_cut.sh
# --kill-like walks only cuts that keep every write (what the suite runs).
# Set VARN_BATCH_MS=0 to walk with lock batches off.
set -euo pipefail
cd "$(dirname "$0")/.."
states=${1:-10000}
seed=${2:-$(date +%s)}
test='PowerCutE2eTest.DISABLED_NoCutLosesAMessage'
[[ "${3:-}" == --kill-like ]] && test='PowerCutE2eTest.ACutThatKeepsEveryWriteLosesNothing'
# On the shared development machine builds and test runs go through nbuild
# and its lock; elsewhere straight through CMake.
lock=()
if command -v nbuild >/dev/null 2>&1; then
  nbuild --target mailsort_e2e_tests
  lock=(flock /tmp/netmail-build.lock)
else
  cmake -S . -B build >/dev/null
  cmake --build build -j"$(nproc)" --target mailsort_e2e_tests >/dev/null
fi
echo "power-cut walk: $states random states, seed $seed"
NETMAIL_POWER_CUT_STATES=$states NETMAIL_POWER_CUT_SEED=$seed \
  "${lock[@]}" build/bin/mailsort_e2e_tests --gtest_also_run_disabled_tests \
  --gtest_filter="$test"
