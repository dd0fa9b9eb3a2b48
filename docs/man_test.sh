#!/usr/bin/env bash
# Renders both manual pages with every groff warning on; any warning fails.
set -uo pipefail
dir=$1
command -v man >/dev/null 2>&1 || { echo "man is not installed: skipped"; exit 77; }
fail=0
for page in mailsort.8 meshcalc.8 netxfer.8; do
  warnings=$(MANWIDTH=80 man --warnings -l "$dir/$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL $page:"; echo "$warnings"; fail=1
  fi
  text=$(MANWIDTH=80 man -l "$dir/$page" 2>/dev/null)
  case "$text" in
    *"EXIT STATUS"*"SEE ALSO"*) ;;
    *) echo "FAIL $page: did not render"; fail=1 ;;
  esac
done
[ "$fail" -eq 0 ] && echo "every page renders without warnings"
exit "$fail"
