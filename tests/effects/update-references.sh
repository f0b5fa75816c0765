#!/usr/bin/env bash
# Makes the effect stage's reference pictures anew: update-references.sh [BUILD_DIR] (default
# build-test). Runs the stage test of BUILD_DIR headless in writing mode, which plays every scene
# of tests/support/effect_stage_scenes.cpp with the effect pictures of BUILD_DIR's effectart
# tool, and puts every capture into tests/effects/reference/. Look at the pictures before
# committing them: the stage test (test_effects_effect_stage) compares against them and never
# writes them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build-test}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/pictures" "$WORK/config" "$WORK/runtime"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0" \
XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" \
KARVO_TOOLS="$BUILD/tools" KARVO_EFFECT_REFERENCES="$WORK/pictures" \
  "$BUILD/tests/test_effects_effect_stage" --gtest_brief=1 >/dev/null ||
  { echo "update-references: the stage did not play its scenes" >&2; exit 1; }
mkdir -p "$HERE/reference"
rm -f "$HERE"/reference/*.png
cp "$WORK"/pictures/*.png "$HERE/reference/"
ls "$HERE/reference"
