#!/usr/bin/env bash
# Makes the demo road's reference pictures anew: update-references.sh [BUILD_DIR]
# (default build-test). Builds the demo folder with the tools of BUILD_DIR, plays
# tools/demo/road/road1.auto and then road2.auto headless with BUILD_DIR/karvo2 in the same
# folders, as the road test does, and copies every picture they capture into
# tools/demo/road/reference/. Look at the pictures before committing them: the road test
# (test_engine_demo_road) compares against them and never writes them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build-test}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$ROOT/tools/demo/build_demo.sh" "$BUILD" "$WORK/demo" >/dev/null
mkdir -p "$WORK/run" "$WORK/config" "$WORK/runtime"
for script in road1.auto road2.auto; do
  (
    cd "$WORK/run"
    # A sanitizer build reports the system libraries' known leaks as the tests do: not at all.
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
