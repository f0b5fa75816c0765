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
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display: run headless for a few seconds through automation (start-up dialog answered
  # with windowed start, FPS overlay on, Start pressed on the title screen and the prologue's
  # page clicked away), keep a picture of the story's first page and quit.
  shot="$PWD/build/screenshot.png"
  rm -f "$shot"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 \
  KARVO_AUTOMATION_SCRIPT="dialog 109 1001=0 1; at 2 key SHIFT+I; at 10 move 400 280; at 12 click; after 4 click; after +3 capture $shot; after +0.5 quit; timeout 30" \
    build/demo/karvo2 "$PWD/build/demo" "$@" || true
  if [ ! -f "$shot" ]; then
    echo "No screenshot was written." >&2
    exit 1
  fi
  echo "$shot"
  exit 0
fi
exec build/demo/karvo2 "$PWD/build/demo" "$@"
