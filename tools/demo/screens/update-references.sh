#!/usr/bin/env bash
# Makes the screens' road's reference pictures anew: update-references.sh [BUILD_DIR] (default
# build-test). Builds the demo folder with the tools of BUILD_DIR, puts start.txt in place of
# its start script, plays screens1.auto and then screens2.auto headless with BUILD_DIR/karvo2 in
# the same folders, as tests/script/screens_program.cpp does, and copies every picture they
# capture into tools/demo/screens/reference/. Look at the pictures before committing them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../../.." && pwd)
exec "$ROOT/tools/demo/update_road_references.sh" "$HERE" "${1:-$ROOT/build-test}" --start "$HERE/start.txt" screens1.auto screens2.auto
