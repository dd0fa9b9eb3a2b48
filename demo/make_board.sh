#!/usr/bin/env bash
# Builds the demo's sample board in an empty directory: the installation
# (make_sample), DEMONET's system, connection and callout lists, the demo's
# stand-in decoder DE1, and the inbound packet LOCAL.NET made from
# demo/sample/local.txt. Prints DEMONET's network directory.
#   make_board.sh BUILD_BIN_DIR DIRECTORY
set -euo pipefail
bin=$1 dir=$2
src=$(cd "$(dirname "$0")" && pwd)
read -r net _ < <("$bin/make_sample" "$dir/")
cp "$src"/sample/net/* "$net"
cp "$bin/demo_decoder" "${net}DE1"
"$bin/netpkt" make "$src/sample/local.txt" "${net}LOCAL.NET" >/dev/null
echo "$net"
