#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (compiler, CMake,
# GoogleTest, Graphviz for the network map, and clang with libFuzzer for the
# fuzz harnesses) when it is missing. Safe to run again. When something is
# missing and it cannot install (not root and no sudo, or no apt-get), it
# says what to install and exits with status 1.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v g++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
# Graphviz draws the network map (netmap); its test is skipped without it.
command -v dot >/dev/null 2>&1 || need+=(graphviz)
# clang and its libFuzzer runtime build the fuzz harnesses (scripts/fuzz.sh).
if ! command -v clang++ >/dev/null 2>&1; then
  need+=(clang libclang-rt-dev)
else
  fuzzer_runtime=$(clang++ -print-file-name="libclang_rt.fuzzer-${HOSTTYPE:-x86_64}.a" 2>/dev/null || true)
  case "$fuzzer_runtime" in
    /*) [ -e "$fuzzer_runtime" ] || need+=(libclang-rt-dev) ;;
    *) need+=(libclang-rt-dev) ;;
  esac
fi
if [ ! -e /usr/include/gtest/gtest.h ] && [ ! -e /usr/local/include/gtest/gtest.h ]; then
  need+=(libgtest-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0

cannot_install() {
  echo "setup: missing: ${need[*]}" >&2
  echo "setup: $1" >&2
  echo "setup: install them as root, for example:" >&2
  echo "         su -c 'apt-get update && apt-get install -y ${need[*]}'" >&2
  echo "setup: (other systems: a C++20 compiler, CMake 3.20 or later, make," >&2
  echo "        GoogleTest, and clang with libFuzzer), then run this command again." >&2
  exit 1
}

command -v apt-get >/dev/null 2>&1 || cannot_install "apt-get is not available here."
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || cannot_install "this user is not root and sudo is not installed."
  if sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
  elif [ -t 0 ]; then
    SUDO=(sudo)  # asks for the password on the terminal
  else
    cannot_install "sudo needs a password and there is no terminal to ask for it."
  fi
fi
echo "setup: installing ${need[*]}" >&2
"${SUDO[@]}" apt-get update
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
