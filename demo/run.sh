#!/usr/bin/env bash
# Builds both programs and runs them on the sample board: a BBS with five
# users and two subs on two networks, DEMONET (200 systems) and OTHERNET.
# mailsort unpacks the night's LOCAL.NET (a message of every kind the board
# takes, one refused, one damaged), meshcalc analyzes DEMONET and mails its
# report to the sysop, and a second mailsort run delivers it. Ends with an
# account of what happened.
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
net=$(bash demo/make_board.sh "$bin" "$work")
net2=${work}/net2/
cd "$work"
show() { tr '\r' '\n' | sed '/^  Analyzing #/d; /\.\.\.    *$/d; /^ *$/d'; }
log() { tr -d '\r' < "$work/log/NETDAT0.LOG"; }

echo "== Sample board in $work"
echo "== LOCAL.NET as it arrived from DEMONET's hubs (netpkt list)"
"$bin/netpkt" list "${net}LOCAL.NET" | sed 's/^/   /'
echo "== mailsort"
"$bin/mailsort" "!$work/CONFIG.DAT" | show
echo "== meshcalc Y (analyzes DEMONET and mails the report to the sysop)"
"$bin/meshcalc" "!$work/CONFIG.DAT" Y | show
echo "== mailsort (delivers the report)"
"$bin/mailsort" "!$work/CONFIG.DAT" | show
echo "== NETDAT0.LOG"
log
mail=$("$bin/show_mail" "!$work/CONFIG.DAT")
echo "== E-mail and notices in the board (show_mail)"
echo "$mail"
echo "== Posts in the subs (show_mail --sub 0, --sub 1)"
"$bin/show_mail" "!$work/CONFIG.DAT" --sub 0
"$bin/show_mail" "!$work/CONFIG.DAT" --sub 1
echo "== What the repair skipped (netpkt bad LOCAL.BAD)"
"$bin/netpkt" bad "${net}LOCAL.BAD" | sed 's/^/   /'
echo "== DEMONET's network directory"
ls -l "$net"

echo
echo "== What happened"
echo "Delivered into the board:"
echo "$mail" | sed -n 's/^-- /   /p'
"$bin/show_mail" "!$work/CONFIG.DAT" --sub 0 --titles | sed -n 's/^-- post [0-9]* /   post in General /p'
"$bin/show_mail" "!$work/CONFIG.DAT" --sub 1 --titles | sed -n 's/^-- post [0-9]* /   post in Retro computing /p'
echo "Received for the network (NETDAT0.LOG):"
log | grep -E '^\+|^Sub type' | sed 's/^/   /'
[ -s "${net}EXTERNAL.NET" ] && echo "   EXTERNAL.NET: a message for the board's program of external type 300"
echo "Refused (NETDAT0.LOG; the number is the refusal code):"
refused=$(log | grep -E '^[0-9]+ ' || true)
if [ -n "$refused" ]; then echo "$refused" | sed 's/^/   /'; else echo "   nothing"; fi
echo "Damaged:"
log | grep -E '^! Recovered' | sed 's/^/   /'
echo "   the skipped bytes are kept in LOCAL.BAD (netpkt bad shows them)"
echo "Sent out (outbound packets for the transfer program):"
sent=0
for packet in "$net"P1-*.NET "$net2"P1-*.NET; do
  [ -e "$packet" ] || continue
  sent=1
  where=DEMONET; [ "${packet#"$net2"}" != "$packet" ] && where=OTHERNET
  "$bin/netpkt" list "$packet" | awk -v name="$where $(basename "$packet")" '
    /^@/ { kind = $0; sub(/^@[0-9]+ +/, "", kind); sub(/  (take|refuse|skip).*/, "", kind) }
    /^         to #/ {
      to = $2 " " $3; if ($7 == "list" && $8 != "0") { to = ""; for (i = 9; $i ~ /^@/; ++i) to = to " " $i; to = "subscribers" to }
      printf "   %s: %s to %s\n", name, kind, to }'
done
[ "$sent" -eq 1 ] || echo "   nothing"
echo "The analysis report (mailed to the sysop, user 1):"
echo "$mail" | grep -E 'hops?( away|\.)|systems total|routes? through|not connected' |
  sed 's/^/   /' || echo "   (no report found)"
if [ -n "$keep" ] && "$bin/netmap" "$net" "$work/map.svg" DEMONET >/dev/null 2>&1; then
  echo "A map of the network: $work/map.svg (open it in a web browser)."
fi
if [ -n "$keep" ]; then
  echo "The board stays in $work: CONFIG.DAT, data/, text/, log/NETDAT0.LOG,"
  echo "${net} (DEMONET: routing database BBSDATA.*, outbound packets P1-*.NET)"
  echo "and ${net2} (OTHERNET)."
  echo "Look at a packet with: $bin/netpkt list ${net}P1-2-0.NET"
fi
