#!/usr/bin/env bash
# Builds both programs and runs them on the sample installation: mailsort
# unpacks the sample LOCAL.NET, meshcalc analyzes the sample network.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
net=$(build/bin/make_sample "$work/")
cp demo/sample/net/* "$net" 2>/dev/null || true
cd "$work"
echo "== Sample installation in $work"
echo "== mailsort"
"$OLDPWD/build/bin/mailsort" "!$work/CONFIG.DAT" || true
echo
echo "== meshcalc Y"
"$OLDPWD/build/bin/meshcalc" "!$work/CONFIG.DAT" Y || true
echo
echo "== NETDAT0.LOG"
cat "$work/log/NETDAT0.LOG" 2>/dev/null | tr -d '\r' || true
echo "== Files of the network directory"
ls -l "$net"
echo "== Files of the data directory"
ls -l "$work/data"
