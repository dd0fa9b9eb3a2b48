#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, and runs each in turn.
#   scripts/fuzz.sh [seconds] [harness ...]
# seconds: time per harness (default 10). Without names every harness runs.
# Each starts from its seeds (fuzz/corpus/<name>) and what earlier runs found
# (build-fuzz/corpus/<name>); crashes, leaks and slow inputs are kept in
# build-fuzz/findings/<name>/ and make the script fail. Set FUZZ_JOBS=N to
# run N harnesses at once; FUZZ_ARGS adds libFuzzer options.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-10}
shift || true
dir=build-fuzz
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$dir" -DNETMAIL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target fuzzers >/dev/null

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    base=${source##*/}
    names+=("${base%_fuzz.cpp}")
  done
fi
# Harnesses that read files write them to a fresh temporary directory; a
# file system in memory makes them several times faster.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one harness; its output goes to build-fuzz/findings/<name>/fuzz.log.
run_one() {
  local name=$1
  local corpus=$dir/corpus/$name findings=$dir/findings/$name
  mkdir -p "$corpus" "$findings"
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
                 -artifact_prefix="$findings/" -print_final_stats=1)
  [ -f "fuzz/dict/$name.dict" ] && options+=(-dict="fuzz/dict/$name.dict")
  case "$name" in
    packet_walk) options+=(-max_len=8192) ;;
  esac
  # shellcheck disable=SC2086
  if "$dir/bin/${name}_fuzz" "${options[@]}" ${FUZZ_ARGS:-} "$corpus" "fuzz/corpus/$name" \
      >"$findings/fuzz.log" 2>&1; then
    echo "fuzz: $name: $(grep -E '^stat::number_of_executed_units' "$findings/fuzz.log" |
                          awk '{print $2}') runs, $(grep -E '^#[0-9]+.*(DONE|cov:)' \
                          "$findings/fuzz.log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')"
  else
    echo "fuzz: $name FAILED; see $findings/fuzz.log:" >&2
    grep -E "ERROR|check failed|SUMMARY|Test unit written" "$findings/fuzz.log" | head -8 >&2
    return 1
  fi
}

failed=0
jobs=${FUZZ_JOBS:-1}
if [ "$jobs" -le 1 ]; then
  for name in "${names[@]}"; do run_one "$name" || failed=1; done
else
  pids=()
  for name in "${names[@]}"; do
    run_one "$name" & pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
fi
exit $failed
