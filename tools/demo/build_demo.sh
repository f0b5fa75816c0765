#!/usr/bin/env bash
# Builds the demo game folder: build_demo.sh BUILD_DIR OUT_DIR.
# Every file tools/demo/parts/*.sh adds its share (in name order); each is sourced with
# BUILD (the build folder), TOOLS (its tools folder), SRC (this folder) and OUT set.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
mkdir -p "$2"
OUT=$(cd "$2" && pwd)
TOOLS=$BUILD/tools
SRC=$(cd "$(dirname "$0")" && pwd)
for d in data sprite bmp bmp/effect script music sound movie save voice mesh/map mesh/obj mesh/enemy; do
  mkdir -p "$OUT/$d"
done
for part in "$SRC"/parts/*.sh; do
  [ -f "$part" ] || continue
  # shellcheck source=/dev/null
  source "$part"
done
if [ -x "$BUILD/karvo2" ]; then
  cp -f "$BUILD/karvo2" "$OUT/karvo2"
fi
