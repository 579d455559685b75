#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `make install PREFIX=...` does, and checks that
# a desktop finds the program there: exactly the program, its menu entry, its metainfo and its
# icons, each valid and naming the others.
#   check_install.sh <build folder> <source folder>
set -euo pipefail
build=$1
src=$2
. "$(dirname "$0")/common.sh"

root=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$root" "$log"' EXIT
cmake --install "$build" --prefix "$root/usr" > "$log" 2>&1 || { cat "$log"; fail "cmake --install failed"; }
check_tree "$root" /usr
echo "installed tree OK"
