#!/usr/bin/env bash
# Makes the demo road's reference pictures anew: update-references.sh [BUILD_DIR]
# (default build-test). Builds the demo folder with the tools of BUILD_DIR, plays
# tools/demo/road/road1.auto to road5.auto one after the other headless with BUILD_DIR/karvo2
# in the same folders, as the road test does, and copies every picture they capture into
# tools/demo/road/reference/. Look at the pictures before committing them: the road test
# (test_engine_demo_road) compares against them and never writes them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
exec "$ROOT/tools/demo/update_road_references.sh" "$HERE" "${1:-$ROOT/build-test}" road1.auto road2.auto road3.auto road4.auto road5.auto
