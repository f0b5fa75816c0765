#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test headless. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer serves the tests and the
# fuzz targets of the loaders of outside files. The project's libraries are shared in it, so that
# the test programs do not each carry a copy of them; line tables only keep file and line in
# sanitizer reports.
CC=clang CXX=clang++ cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DBUILD_SHARED_LIBS=ON \
  -DKARVO_SANITIZE=ON -DKARVO_FUZZ=ON -DKARVO_BENCH=OFF >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure

# Every fuzz target runs for a short fixed number of inputs from its seeds (README.md: longer
# campaigns).
fuzz/run.sh build-test smoke 300

# Benchmarks: an optimised build without sanitizers, tests or fuzz targets, run once so their
# figures show in the log.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKARVO_TESTS=OFF -DKARVO_FUZZ=OFF >/dev/null
cmake --build build-bench -j "$jobs"
for b in build-bench/bench/*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.05 || { echo "benchmark $b failed"; exit 1; }
done
