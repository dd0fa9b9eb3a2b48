#!/usr/bin/env bash
# Builds both programs and runs them on the sample installation: mailsort
# unpacks the sample LOCAL.NET, meshcalc analyzes the sample network and
# mails its report to the sysop, and a second mailsort run delivers it. Ends
# with an account of what happened.
#   bash demo/run.sh              the installation is removed at the end
#   bash demo/run.sh --keep DIR   the installation is built in DIR and kept
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
keep=""
case "${1:-}" in
  --keep)
    [ -n "${2:-}" ] || { echo "usage: bash demo/run.sh [--keep DIR]" >&2; exit 2; }
    keep=$2
    ;;
  "") ;;
  *) echo "usage: bash demo/run.sh [--keep DIR]" >&2; exit 2 ;;
esac

echo "== Setting up and building (a few minutes on a fresh machine; later runs are quick)"
bash scripts/setup.sh
mkdir -p build
cmake -S . -B build >build/demo-configure.log 2>&1 || { cat build/demo-configure.log; exit 1; }
# Progress as one line that counts up; the whole output is in build/demo-build.log.
if ! cmake --build build -j"$(nproc)" 2>&1 | tee build/demo-build.log |
    awk '/^\[ *[0-9]+%\]/ { printf "\r   %s built", $1 $2; fflush() } END { print "" }'; then
  tail -30 build/demo-build.log
  exit 1
fi
bin=$top/build/bin

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  [ -z "$(ls -A "$keep")" ] || { echo "demo: $keep is not empty" >&2; exit 2; }
  work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
net=$("$bin/make_sample" "$work/")
cp demo/sample/net/* "$net"
cd "$work"
show() { tr '\r' '\n' | sed '/^  Analyzing #/d; /\.\.\.    *$/d; /^ *$/d'; }

echo "== Sample installation in $work"
echo "== LOCAL.NET as it arrived (netpkt list)"
"$bin/netpkt" list "${net}LOCAL.NET" | sed 's/^/   /'
echo "== mailsort"
"$bin/mailsort" "!$work/CONFIG.DAT" | show
echo "== meshcalc Y (analysis report mailed to the sysop)"
"$bin/meshcalc" "!$work/CONFIG.DAT" Y | show
echo "== mailsort (delivers the report)"
"$bin/mailsort" "!$work/CONFIG.DAT" | show
echo "== NETDAT0.LOG"
tr -d '\r' < "$work/log/NETDAT0.LOG"
mail=$("$bin/show_mail" "!$work/CONFIG.DAT")
echo "== Mail and notices in the board (show_mail)"
echo "$mail"
echo "== Network directory"
ls -l "$net"

echo
echo "== What happened"
echo "Delivered into the board:"
echo "$mail" | sed -n 's/^-- /   /p'
echo "Refused (NETDAT0.LOG; the number is the refusal code):"
refused=$(tr -d '\r' < "$work/log/NETDAT0.LOG" | grep -E '^[0-9]+ ' || true)
if [ -n "$refused" ]; then echo "$refused" | sed 's/^/   /'; else echo "   nothing"; fi
echo "Sent out (outbound packets for the transfer program):"
sent=0
for packet in "$net"P1-*.NET; do
  [ -e "$packet" ] || continue
  sent=1
  "$bin/netpkt" list "$packet" | awk -v name="$(basename "$packet")" '
    /^@/ { kind = $0; sub(/^@[0-9]+ +/, "", kind); sub(/  (take|refuse|skip).*/, "", kind) }
    /^         to #/ { printf "   %s: %s %s %s %s %s %s %s\n", name, kind, $1, $2, $3, $4, $5, $6 }'
done
[ "$sent" -eq 1 ] || echo "   nothing"
echo "The analysis report (mailed to the sysop, user 1):"
echo "$mail" | grep -E 'hops?( away|\.)|systems total|routes? through|Everything is fine|unreachable' |
  sed 's/^/   /' || echo "   (no report found)"
if [ -n "$keep" ] && "$bin/netmap" "$net" "$work/map.svg" DEMONET >/dev/null 2>&1; then
  echo "A map of the network: $work/map.svg (open it in a web browser)."
fi
if [ -n "$keep" ]; then
  echo "The installation stays in $work: CONFIG.DAT, data/, text/, log/NETDAT0.LOG,"
  echo "and ${net} (routing database BBSDATA.*, outbound packets P1-*.NET)."
  echo "Look at a packet with: $bin/netpkt list ${net}P1-2-0.NET"
fi
