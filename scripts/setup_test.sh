#!/usr/bin/env bash
# setup.sh on a machine that lacks the build tools, run by a user who is not
# root: without sudo (or without apt-get) it must name what to install, say
# to do it as root, and fail, instead of stopping on "sudo: command not found".
set -uo pipefail
setup=$(cd "$(dirname "$0")" && pwd)/setup.sh
bash_path=$(command -v bash)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0

# A PATH with nothing on it but a fake `id` that answers "not root" (and,
# in the second case, an apt-get that must not be reached).
make_path() {
  rm -rf "$work/bin" && mkdir -p "$work/bin"
  printf '#!%s\necho 1000\n' "$bash_path" > "$work/bin/id"
  if [ "$1" = with-apt ]; then
    printf '#!%s\necho ran >> "%s/apt-ran"\n' "$bash_path" "$work" > "$work/bin/apt-get"
  fi
  chmod +x "$work/bin"/*
}

check() {  # name, expected phrase
  out=$(PATH="$work/bin" "$bash_path" "$setup" 2>&1)
  rc=$?
  if [ "$rc" -eq 0 ]; then echo "FAIL $1: exit status 0"; fail=1; fi
  for phrase in "missing: cmake g++ make" "$2" "install them as root"; do
    case "$out" in
      *"$phrase"*) ;;
      *) echo "FAIL $1: no \"$phrase\" in:"; echo "$out"; fail=1 ;;
    esac
  done
  case "$out" in
    *"command not found"*) echo "FAIL $1: $out"; fail=1 ;;
  esac
  if [ -e "$work/apt-ran" ]; then echo "FAIL $1: apt-get was run"; fail=1; fi
}

make_path with-apt
check no-sudo "not root and sudo is not installed"
make_path without-apt
check no-apt "apt-get is not available"
[ "$fail" -eq 0 ] && echo "setup.sh reports what to install"
exit "$fail"
