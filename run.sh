#!/usr/bin/env bash
# Installs what is missing, builds the game and its demo folder (build/demo) and starts it.
# Arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVO_TESTS=OFF -DKARVO_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
./tools/demo/build_demo.sh build build/demo
if [ ! -x build/karvo2 ]; then
  echo "The program has no entry point yet; the demo folder is at build/demo."
  exit 0
fi
exec build/demo/karvo2 "$PWD/build/demo" "$@"
