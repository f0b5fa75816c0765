#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build (-DKARVO_FUZZ=ON, see README.md) from their seeds.
#
#   fuzz/run.sh BUILD_DIR smoke [RUNS]                  every target for RUNS inputs (default
#                                                       300, its seeds included, libFuzzer seed
#                                                       1); fails on the first finding
#   fuzz/run.sh BUILD_DIR campaign SECONDS [TARGET...]  every target (or those named) for
#                                                       SECONDS each, FUZZ_PARALLEL at a time
#                                                       (default 2); with FUZZ_RUNS=N a target
#                                                       stops early after N inputs; with
#                                                       FUZZ_JOBS=J each target runs as J
#                                                       processes on one corpus (N/J inputs
#                                                       each, their runs added up)
#
# A campaign grows each target's corpus in BUILD_DIR/fuzz/work/TARGET (kept between campaigns)
# and writes what it finds to BUILD_DIR/fuzz/findings/TARGET/; its log is
# BUILD_DIR/fuzz/logs/TARGET.log (with FUZZ_JOBS, the processes' logs are in TARGET.jobs/).
# Each target ends with one line: runs, seconds, runs per second, corpus size and findings.
# Extra libFuzzer flags can be given in FUZZ_FLAGS.
#
# The game's log is written for every input in smoke runs and with FUZZ_LOG=1 (it costs ten
# times a loader's own work); campaigns run without it by default.
set -uo pipefail
[ $# -ge 2 ] || { sed -n '2,22p' "$0"; exit 2; }
BUILD=$(cd "$1" && pwd)
MODE=$2
shift 2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
FUZZ=$BUILD/fuzz
[ -d "$FUZZ/corpus" ] || { echo "no fuzz build in $BUILD (configure with -DKARVO_FUZZ=ON)"; exit 2; }

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
# A small quarantine and no filling of new blocks: freed memory is still poisoned and reused
# late, but an input's allocations no longer fault in fresh pages and fill them, which costs
# more than most loaders' own work.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:quarantine_size_mb=16:max_malloc_fill_size=0
export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

all_targets() {
  for t in "$FUZZ"/corpus/*/; do
    t=$(basename "$t")
    [ -x "$FUZZ/$t" ] && echo "$t"
  done
}

# One line from the libFuzzer logs of one target (the runs of several processes added up, the
# longest time): runs, seconds, rate, corpus.
summary() {
  local runs=0 secs=0 corpus r s c log
  for log in "$@"; do
    r=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    s=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | tail -1 | awk '{print $5}')
    c=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    runs=$((runs + ${r:-0}))
    [ "${s:-0}" -gt "$secs" ] && secs=$s
    [ -n "$c" ] && corpus=$c
  done
  runs=${runs:-0}
  secs=${secs:-0}
  local rate=$runs
  [ "$secs" -gt 0 ] && rate=$((runs / secs))
  echo "$runs runs in $secs s ($rate/s), corpus ${corpus:-?}"
}

# run TARGET WORKDIR FINDINGS LOG FLAGS...: one libFuzzer run; its exit code.
run() {
  local t=$1 work=$2 findings=$3 log=$4
  shift 4
  mkdir -p "$work" "$findings"
  # The seeds stay as built: new inputs go to the work folder, the first one named.
  "$FUZZ/$t" -artifact_prefix="$findings/" -print_final_stats=1 -rss_limit_mb=3072 -timeout=30 \
    "$@" ${FUZZ_FLAGS:-} "$work" "$FUZZ/corpus/$t" >"$log" 2>&1
}

case $MODE in
  smoke)
    runs=${1:-300}
    export FUZZ_LOG=${FUZZ_LOG:-1}
    tmp=$(mktemp -d "$FUZZ/smoke.XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
    status=0
    for t in $(all_targets); do
      # A fixed seed: the same inputs on every run, so a CI result can be replayed (campaigns
      # take a new seed each time, to find what is new).
      if run "$t" "$tmp/$t" "$tmp/$t.findings" "$tmp/$t.log" -runs="$runs" -seed=1; then
        echo "fuzz smoke $t: $(summary "$tmp/$t.log")"
      else
        echo "fuzz smoke $t FAILED:"
        tail -60 "$tmp/$t.log"
        mkdir -p "$FUZZ/findings/$t"
        cp "$tmp/$t.findings"/* "$FUZZ/findings/$t/" 2>/dev/null && echo "(input kept in $FUZZ/findings/$t)"
        status=1
      fi
    done
    exit $status
    ;;
  campaign)
    [ $# -ge 1 ] || { echo "campaign needs SECONDS"; exit 2; }
    secs=$1
    shift
    targets=${*:-$(all_targets)}
    parallel=${FUZZ_PARALLEL:-2}
    mkdir -p "$FUZZ/logs"
    jobs=${FUZZ_JOBS:-1}
    one() {
      local t=$1 rc found
      if [ "$jobs" -gt 1 ]; then
        # The processes take new inputs from each other through the work folder; each writes
        # its log as fuzz-N.log in the folder it starts in.
        local dir=$FUZZ/logs/$t.jobs
        rm -rf "$dir"
        mkdir -p "$dir"
        (cd "$dir" && run "$t" "$FUZZ/work/$t" "$FUZZ/findings/$t" "$FUZZ/logs/$t.log" -max_total_time="$secs" \
          -close_fd_mask=3 -jobs="$jobs" -workers="$jobs" ${FUZZ_RUNS:+-runs=$((FUZZ_RUNS / jobs + 1))})
        rc=$?
        found=$(ls "$FUZZ/findings/$t" 2>/dev/null | wc -l)
        echo "fuzz campaign $t: $(summary "$dir"/fuzz-*.log) in $jobs processes, exit $rc, findings $found"
        return
      fi
      run "$t" "$FUZZ/work/$t" "$FUZZ/findings/$t" "$FUZZ/logs/$t.log" -max_total_time="$secs" -close_fd_mask=3 \
        ${FUZZ_RUNS:+-runs=$FUZZ_RUNS}
      rc=$?
      found=$(ls "$FUZZ/findings/$t" 2>/dev/null | wc -l)
      echo "fuzz campaign $t: $(summary "$FUZZ/logs/$t.log"), exit $rc, findings $found"
    }
    for t in $targets; do
      while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
      one "$t" &
    done
    wait
    ;;
  *)
    sed -n '2,22p' "$0"
    exit 2
    ;;
esac
