#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install`, checks
# what was installed, and runs the installed programs on a sample board:
# mailsort unpacks the sample LOCAL.NET, meshcalc analyzes the sample
# network and mails its report, mailsort delivers it, show_mail lists it,
# and netpkt checks a packet.
#   install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -uo pipefail
cmake=$1 build=$2 src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail=0
failed() { echo "FAIL: $*"; fail=1; }

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
expected="./bin/mailsort ./bin/meshcalc ./bin/netmap ./bin/netpkt ./bin/netxfer ./bin/show_mail ./share/doc/netmail/guide.md ./share/man/man8/mailsort.8 ./share/man/man8/meshcalc.8 ./share/man/man8/netxfer.8 "
[ "$installed" = "$expected" ] || failed "installed files: $installed"
bin=$prefix/bin

board=$work/board/
mkdir -p "$board"
net=$(bash "$src/demo/make_board.sh" "$build/bin" "$board") || { echo "FAIL: make_board.sh"; exit 1; }
cd "$board"

# The usage texts change no file of the demo board: every file's bytes, mode
# and time are the same before and after.
tree() { find "$board" -exec stat -c '%n %s %a %Y' {} + | sort; find "$board" -type f -exec md5sum {} + | sort; }
before=$(tree)
out=$("$bin/mailsort" --help) && [[ $out == *"Usage: mailsort"* ]] || failed "mailsort --help: $out"
out=$("$bin/meshcalc" -h) && [[ $out == *"Usage: meshcalc"* ]] || failed "meshcalc -h: $out"
out=$("$bin/mailsort" "!${board}CONFIG.DAT" --help) || failed "mailsort !CONFIG.DAT --help: $out"
[ "$(tree)" = "$before" ] || failed "a usage text changed the demo board"

# The sample packet holds a damaged message on purpose: check says "repair".
"$bin/netpkt" check "${net}LOCAL.NET" >/dev/null && failed "netpkt check did not see the damage"
out=$("$bin/mailsort" "!${board}CONFIG.DAT") || failed "mailsort status $?"
[[ $out == *"Unpacking DEMONET local mail..."* ]] || failed "mailsort output: $out"
[ -e "${net}LOCAL.NET" ] && failed "LOCAL.NET left after the run"
[ -e "${net}P1-2-0.NET" ] || failed "no returned mail in P1-2-0.NET"
[ -s "${net}LOCAL.BAD" ] || failed "the repair left nothing in LOCAL.BAD"
grep -q "#mailsort.exe: net35" "${board}log/NETDAT0.LOG" || failed "no mailsort start line"

out=$("$bin/meshcalc" "!${board}CONFIG.DAT" Y) || failed "meshcalc status $?: $out"
[ -s "${net}BBSDATA.NET" ] || failed "no routing database"
grep -q "#meshcalc.exe: AT  " "${board}log/NETDAT0.LOG" || failed "no meshcalc end line"
"$bin/netpkt" list "${net}LOCAL.NET" | grep -q "e-mail by number (2/0)  take" ||
  failed "the report is not in LOCAL.NET"

"$bin/mailsort" "!${board}CONFIG.DAT" >/dev/null || failed "second mailsort run"
out=$("$bin/show_mail" "!${board}CONFIG.DAT")
[[ $out == *"-- e-mail for #2 from #4 @20: \"Hello Alice\""* ]] || failed "show_mail: $out"
[[ $out == *"-- e-mail for #1 from #65535 @0: \"DEMONET Analysis as of "* ]] || failed "report not delivered: $out"

out=$("$bin/show_mail" "!${board}CONFIG.DAT" "#3" --titles)
[ "$out" = $'-- e-mail for #3 from #9 @30: "Meeting"\n-- notice for #3: Your file request is ready' ] ||
  failed "show_mail #3 --titles: $out"
out=$("$bin/show_mail" "!${board}CONFIG.DAT" "#3" --text 1)
[ "$out" = $'DAVE #9 @30\nSunday, December 13, 2026 9:40 am\nSee you at noon.' ] ||
  failed "show_mail #3 --text 1: $out"
out=$("$bin/show_mail" "!${board}CONFIG.DAT" --sub 0 --titles)
[ "$out" = $'== sub 0 "General" (GENERAL.SUB): 1 post(s)\n-- post 1 from #4 @20: "Welcome, newcomers"' ] ||
  failed "show_mail --sub 0 --titles: $out"
"$bin/show_mail" "!${board}CONFIG.DAT" --sub 2 >/dev/null 2>&1 && failed "show_mail --sub 2 (no such sub) succeeded"
if command -v dot >/dev/null 2>&1; then
  "$bin/netmap" "$net" "$work/map.svg" DEMONET >/dev/null && grep -q "<title>@1</title>" "$work/map.svg" ||
    failed "netmap did not draw the sample network"
fi
if command -v man >/dev/null 2>&1; then
  for page in mailsort meshcalc netxfer; do
    MANWIDTH=80 man -l "$prefix/share/man/man8/$page.8" 2>/dev/null | grep -q "EXIT STATUS" ||
      failed "installed $page.8 does not render"
  done
fi
[ "$fail" -eq 0 ] && echo "installed programs ran on the sample board"
exit "$fail"
