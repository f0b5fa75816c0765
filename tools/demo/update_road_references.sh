#!/usr/bin/env bash
# Makes a road's reference pictures anew, as the road's test plays it:
#   update_road_references.sh ROAD_DIR BUILD_DIR [--start START_TXT] SCRIPT...
# Builds the demo folder with the tools of BUILD_DIR (with START_TXT, assembled, in place of its
# start script), plays the road's automation SCRIPTs (files in ROAD_DIR) one after the other
# headless with BUILD_DIR/karvo2 in the same folders, and copies every picture they capture
# into ROAD_DIR/reference/ in place of the old ones.
set -euo pipefail
ROAD=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)
shift 2
START=
if [ "${1:-}" = --start ]; then
  START=$2
  shift 2
fi
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ROOT/tools/demo/build_demo.sh" "$BUILD" "$WORK/demo" >/dev/null
if [ -n "$START" ]; then
  "$BUILD/tools/scrasm" asm "$START" "$WORK/demo/script/start.scr"
fi
mkdir -p "$WORK/run" "$WORK/config" "$WORK/runtime"
for script in "$@"; do
  (
    cd "$WORK/run"
    # A sanitizer build reports the system libraries' known leaks as the tests do: not at all.
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" \
    XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" \
    KARVO_AUTOMATION="$ROAD/$script" "$BUILD/karvo2" "$WORK/demo"
  ) || { echo "update-references: $script did not play to its end" >&2; exit 1; }
done
mkdir -p "$ROAD/reference"
rm -f "$ROAD"/reference/*.png
cp "$WORK"/run/*.png "$ROAD/reference/"
ls "$ROAD/reference"
