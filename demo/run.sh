#!/usr/bin/env bash
# Builds both programs and runs them on the sample installation: mailsort
# unpacks the sample LOCAL.NET, meshcalc analyzes the sample network and
# mails its report to the sysop, and a second mailsort run delivers it.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
bash scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
net=$(build/bin/make_sample "$work/")
cp demo/sample/net/* "$net"
cd "$work"
show() { tr '\r' '\n' | sed '/^  Analyzing #/d; /\.\.\.    *$/d; /^ *$/d'; }

echo "== Sample installation in $work; LOCAL.NET holds 4 messages"
echo "== mailsort"
"$top/build/bin/mailsort" "!$work/CONFIG.DAT" | show
echo "== meshcalc Y (analysis report mailed to the sysop)"
"$top/build/bin/meshcalc" "!$work/CONFIG.DAT" Y | show
echo "== mailsort (delivers the report)"
"$top/build/bin/mailsort" "!$work/CONFIG.DAT" | show
echo "== NETDAT0.LOG"
tr -d '\r' < "$work/log/NETDAT0.LOG"
echo "== Mail and notices in the board"
"$top/build/bin/show_mail" "!$work/CONFIG.DAT"
echo "== Network directory"
ls -l "$net"
