#!/usr/bin/env bash
# Makes the screens' road's reference pictures anew: update-references.sh [BUILD_DIR] (default
# build-test). Builds the demo folder with the tools of BUILD_DIR, puts start.txt in place of
# its start script, plays screens1.auto and then screens2.auto headless with BUILD_DIR/karvo2 in
# the same folders, as tests/script/screens_program.cpp does, and copies every picture they
# capture into tools/demo/screens/reference/. Look at the pictures before committing them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build-test}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ROOT/tools/demo/build_demo.sh" "$BUILD" "$WORK/demo" >/dev/null
"$BUILD/tools/scrasm" asm "$HERE/start.txt" "$WORK/demo/script/start.scr"
mkdir -p "$WORK/run" "$WORK/config" "$WORK/runtime"
for script in screens1.auto screens2.auto; do
  (
    cd "$WORK/run"
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
    LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0" \
    XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" \
    KARVO_AUTOMATION="$HERE/$script" "$BUILD/karvo2" "$WORK/demo"
  ) || { echo "update-references: $script did not play to its end" >&2; exit 1; }
done
mkdir -p "$HERE/reference"
rm -f "$HERE"/reference/*.png
cp "$WORK"/run/*.png "$HERE/reference/"
ls "$HERE/reference"
